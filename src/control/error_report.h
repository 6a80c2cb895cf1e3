// The error report: the one form in which handlers with error handling show an error
// they do not expect. Text: the number in decimal, the site code, two line feeds, the
// error's own text; a modal box with an OK button only.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/error.h"

namespace gp {

// Site codes: four blanks, "/M_0", two digits, one blank.
enum class ReportSite : int {
  Reposition = 1,       // swallows 3265, 3021, 91
  Text1Change = 2,      // swallows 91
  Text2KeyUp = 3,       // swallows nothing
  ReadProperties = 5,   // swallows 3024, 91 (they set mListUnavailable)
  Resize = 6,           // swallows nothing
  ImpostaDataControl = 7,  // swallows 3024, 91 (they set mListUnavailable)
  ListaChiudi = 10,
  ListaApri = 11,
};

std::u16string siteCode(ReportSite site);  // "    /M_007 "
std::u16string reportText(ReportSite site, const Error& e);
// The numbers a site swallows without a message.
bool siteSwallows(ReportSite site, int32_t number);

}  // namespace gp
