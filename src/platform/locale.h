// The user's regional settings, as the platform's variant conversions use them.
// A Locale is a plain value: every conversion that depends on regional settings takes
// one as an argument; nothing reads process-wide state behind the caller's back.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gp {

enum class DateOrder { MDY, DMY, YMD };

struct Locale {
  std::string name;                 // "en-US", "it-IT", "de-DE"
  char16_t decimalSeparator = u'.';
  char16_t groupSeparator = u',';
  DateOrder dateOrder = DateOrder::MDY;
  char16_t dateSeparator = u'/';
  char16_t timeSeparator = u':';
  std::u16string shortDateFormat;   // pattern in the grid's format letters, e.g. u"m/d/yyyy"
  std::u16string longDateFormat;    // e.g. u"dddd, mmmm d, yyyy"
  std::u16string timeFormat;        // e.g. u"h:nn:ss AMPM"
  std::u16string currencySymbol;    // e.g. u"$"
  bool currencySymbolFirst = true;
  std::u16string trueText = u"True";
  std::u16string falseText = u"False";
  std::u16string amText = u"AM";
  std::u16string pmText = u"PM";
  std::array<std::u16string, 12> monthNames;
  std::array<std::u16string, 12> monthAbbrevs;
  std::array<std::u16string, 7> dayNames;     // Sunday first
  std::array<std::u16string, 7> dayAbbrevs;

  static const Locale& enUS();
  static const Locale& itIT();
  static const Locale& deDE();
  // "en-US", "en_US", "it-IT", "it_IT.UTF-8", "de-DE"...; nullopt for an unknown name.
  static std::optional<Locale> byName(std::string_view name);
  // From LC_ALL, then LC_NUMERIC, then LANG; en-US when none names a known locale.
  static Locale fromEnvironment();

  // "The text of" values: numbers with this decimal separator and no grouping, at most
  // 15 significant digits, exponent form (1E+16, 1E-05) for very large or small
  // magnitudes; dates in the short date form, with the time when it is not midnight,
  // and the time alone for a date of day 0.
  std::u16string numberText(double value) const;
  // A number's text that reads back as the very same double: numberText when it does;
  // else a whole number in all its digits (below 2^63 in magnitude) and any other in
  // the fewest significant digits (16 or 17) that read back.
  std::u16string exactNumberText(double value) const;
  std::u16string singleText(float value) const;  // 7 significant digits
  std::u16string currencyText(int64_t scaled) const;  // up to 4 decimals
  std::u16string dateText(double date) const;
  const std::u16string& boolText(bool value) const { return value ? trueText : falseText; }

  // The platform's number test and conversion of a text: optional blanks, sign,
  // digits with grouping, one decimal separator, exponent; also &H / &O forms and a
  // currency symbol. Returns nullopt when the text is not a number.
  std::optional<double> parseNumber(std::u16string_view text) const;
  // True for a text that is a well-formed number beyond a double's range (1E+400),
  // which conversions report as an overflow rather than a type mismatch.
  bool numberOutOfRange(std::u16string_view text) const;
  // The date test and conversion: day, month and year in this locale's order with
  // "/", "-", "." or the locale's separator, month names, ISO yyyy-mm-dd, an optional
  // time of day; nullopt when the text is not a date.
  std::optional<double> parseDate(std::u16string_view text) const;
};

// Dates are day counts since 30 December 1899, the time as the fraction.
double makeDate(int year, int month, int day, int hour = 0, int minute = 0, double second = 0);
bool validDate(int year, int month, int day);

// The day count of a date of the proleptic Gregorian calendar, for a month 1-12 and any
// day (days past the month's end carry over). Arithmetic alone, inline for the engines'
// row loops; makeDate counts its days by it.
constexpr int64_t dayCount(int64_t year, int64_t month, int64_t day) {
  const int64_t y = year - (month <= 2);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;                                         // 0-399
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;  // from 1 March
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 693899;  // 693899: 30 December 1899 counted from 1 March of year 0
}

// A day count and a time of day as one date value, makeDate's last step. Before the
// epoch the day counts backwards but the time still runs forwards from midnight, so the
// fraction adds to the magnitude.
inline double dateWithTime(int64_t days, int hour, int minute, double second) {
  const double serial = double(days);
  const double frac = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  if (serial < 0) {
    const double whole = serial + std::floor(frac);
    const double part = frac - std::floor(frac);
    return whole - part;
  }
  return serial + frac;
}
struct DateParts { int year, month, day, hour, minute, second, dayOfWeek /* 1 = Sunday */; };
DateParts splitDate(double date);

// Round to the nearest integer, halves to the even neighbour.
double roundHalfEven(double value);

}  // namespace gp
