// The conversions of paths.h, through char8_t paths: the standard library takes those as
// UTF-8 on every system, where a char path is the system's code page on Windows.
#include "platform/paths.h"

#include "platform/strings.h"

namespace gp {

std::filesystem::path pathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::filesystem::path pathFromUtf16(std::u16string_view utf16) { return pathFromUtf8(utf8(utf16)); }

std::string utf8Path(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

std::u16string utf16Path(const std::filesystem::path& path) { return u16(utf8Path(path)); }

}  // namespace gp
