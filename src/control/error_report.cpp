// The error report text and each site's list of swallowed numbers.
#include "control/error_report.h"

#include <string>

namespace gp {

// Decides what happens to an error caught in a handler. siteSwallows looks up the site and number,
// and GridPick::report calls reportText, which takes its site code from siteCode, for the errors
// that remain.
std::u16string siteCode(ReportSite site) {
  int n = static_cast<int>(site);
  std::u16string code = u"    /M_0";
  // Site 7 gives 0 and 7, site 11 gives 1 and 1; from 100 on, n / 10 would pass the last digit
  // character.
  code += char16_t(u'0' + n / 10);
  code += char16_t(u'0' + n % 10);
  code += u' ';
  return code;
}

std::u16string reportText(ReportSite site, const Error& e) {
  std::string number = std::to_string(e.number());
  std::u16string text(number.begin(), number.end());
  text += siteCode(site);
  text += u"\n\n";
  text += e.description();
  return text;
}

bool siteSwallows(ReportSite site, int32_t number) {
  switch (site) {
    case ReportSite::Reposition:
      return number == err::NotInCollection || number == err::NoCurrentRecord ||
             number == err::ObjectRequired;
    case ReportSite::Text1Change:
      return number == err::ObjectRequired;
    case ReportSite::ReadProperties:
    case ReportSite::ImpostaDataControl:
      return number == err::FileNotFound || number == err::ObjectRequired;
    case ReportSite::Text2KeyUp:
    case ReportSite::Resize:
    case ReportSite::ListaChiudi:
    case ReportSite::ListaApri:
      return false;
  }
  // Reached by a value outside the enumerators, whose error is then shown.
  return false;
}

}  // namespace gp
