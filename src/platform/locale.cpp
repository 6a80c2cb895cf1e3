// STUB: to be written. Regional settings presets, number and date texts and parsing.
#include "platform/locale.h"
#include <cmath>
namespace gp {
const Locale& Locale::enUS() { static Locale l{.name = "en-US"}; return l; }
const Locale& Locale::itIT() { static Locale l{.name = "it-IT", .decimalSeparator = u','}; return l; }
const Locale& Locale::deDE() { static Locale l{.name = "de-DE", .decimalSeparator = u','}; return l; }
std::optional<Locale> Locale::byName(std::string_view) { return enUS(); }
Locale Locale::fromEnvironment() { return enUS(); }
std::u16string Locale::numberText(double) const { return u"0"; }
std::u16string Locale::singleText(float) const { return u"0"; }
std::u16string Locale::currencyText(int64_t) const { return u"0"; }
std::u16string Locale::dateText(double) const { return u""; }
std::optional<double> Locale::parseNumber(std::u16string_view) const { return std::nullopt; }
std::optional<double> Locale::parseDate(std::u16string_view) const { return std::nullopt; }
double makeDate(int, int, int, int, int, double) { return 0; }
bool validDate(int, int, int) { return false; }
DateParts splitDate(double) { return {}; }
double roundHalfEven(double v) { return std::nearbyint(v); }
}  // namespace gp
