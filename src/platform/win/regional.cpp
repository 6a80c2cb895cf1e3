// The Windows side of regional.h: GetUserDefaultLocaleName.
#include "platform/regional.h"
#include "platform/strings.h"
#include "platform/win/windows_p.h"

namespace gp {

// Gives a list of one name, or an empty list when the system has none to offer.
std::vector<std::string> userLocaleNames() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  const int n = GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
  // The count includes the closing null: "en-US" gives 6, of which 5 are kept.
  if (n <= 1) return {};
  return {utf8(std::u16string_view(reinterpret_cast<const char16_t*>(name), size_t(n - 1)))};
}

}  // namespace gp
