// The helpers of windows_p.h.
#include "platform/win/windows_p.h"

namespace gp::win {

// Turns an error code into text that fits inside a longer message, and never returns an empty
// string.
std::u16string systemText(DWORD code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the function stores a pointer through this argument, hence the cast and
  // the later LocalFree.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string text;
  if (n && buffer) text.assign(reinterpret_cast<const char16_t*>(buffer), n);
  if (buffer) LocalFree(buffer);
  // The closing full stop goes too, so callers can put the text in parentheses or continue the
  // sentence.
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' ' || text.back() == u'.'))
    text.pop_back();
  if (text.empty()) {
    const std::string digits = std::to_string(code);
    text = u"system error " + std::u16string(digits.begin(), digits.end());
  }
  return text;
}

}  // namespace gp::win
