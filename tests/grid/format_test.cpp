// Value formats of the list grid's columns under en-US, it-IT and de-DE.
#include <gtest/gtest.h>

#include <string>

#include "grid/listgrid.h"
#include "platform/strings.h"

namespace gp {
namespace {

// Checks formatValue by table: a row gives a locale name, a Variant, a format text and the exact
// text expected, and the tests group rows by kind of format. runTable looks up the locale, formats
// the value and compares, so a new case is a new row. Rows share no state and can stand in any
// order. General Date and the empty format on a date are instead compared with the locale's own
// dateText.
struct Case {
  const char* locale;
  Variant value;
  std::u16string format;
  std::u16string expected;
};

void runTable(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // The result of byName is dereferenced unchecked, so a row may only use a locale name that
    // byName knows.
    const Locale loc = *Locale::byName(c.locale);
    // Names the failing row in the test's narrow output, hence the UTF-8; the value itself is not
    // in it.
    SCOPED_TRACE(std::string(c.locale) + " format [" + utf8(c.format) + "] expects [" + utf8(c.expected) + "]");
    EXPECT_EQ(formatValue(c.value, c.format, loc), c.expected);
  }
}

Variant r8(double v) { return Variant::r8(v); }

// Up to four sections split by semicolons serve positive, negative, zero and null values. A
// negative value in its own section loses its minus, so -1234.5 gives ($1,234.50), while an empty
// second section falls back to the first and -3 keeps its sign.
TEST(FormatValue, NumberPatterns) {
  // Two trailing commas divide by 1000 twice: 1234567 becomes 1.234567, and 0.0,, shows 1.2. 9.996
  // in 0.00E+00 rounds to 10.00, which carries into the exponent as 1.00E+01. The double 2.675
  // lies slightly below its written value, so rounding the binary number would give 2.67. Currency
  // counts ten-thousandths: 12345678 is 1234.5678.
  runTable({
      {"en-US", r8(1234.567), u"", u"1234.567"},
      {"en-US", Variant::null(), u"", u""},
      {"en-US", Variant(), u"0.00", u""},
      {"en-US", r8(1234.567), u"#,##0.00", u"1,234.57"},
      {"en-US", r8(-1234.567), u"#,##0.00", u"-1,234.57"},
      {"en-US", r8(1234567.891), u"#,##0", u"1,234,568"},
      {"en-US", r8(0), u"#,##0", u"0"},
      {"en-US", r8(0), u"#,###", u""},
      {"en-US", r8(5), u"000", u"005"},
      {"en-US", r8(0.5), u"#.##", u".5"},
      {"en-US", r8(5), u"#.##", u"5."},
      {"en-US", r8(1.5), u"0.0#", u"1.5"},
      {"en-US", r8(1.256), u"0.0#", u"1.26"},
      {"en-US", r8(5.5), u".00", u"5.50"},
      {"en-US", r8(0.1234), u"0.0%", u"12.3%"},
      {"en-US", r8(1234.5), u"0.00E+00", u"1.23E+03"},
      {"en-US", r8(0.000123), u"0.00E+00", u"1.23E-04"},
      {"en-US", r8(1234.5), u"0.00E-00", u"1.23E03"},
      {"en-US", r8(9.996), u"0.00E+00", u"1.00E+01"},
      {"en-US", r8(0), u"0.00E+00", u"0.00E+00"},
      {"en-US", r8(1234567), u"#,##0,,\"M\"", u"1M"},
      {"en-US", r8(1234567), u"0.0,,", u"1.2"},
      {"en-US", r8(1234.5), u"$#,##0.00;($#,##0.00)", u"$1,234.50"},
      {"en-US", r8(-1234.5), u"$#,##0.00;($#,##0.00)", u"($1,234.50)"},
      {"en-US", r8(0), u"0.00;(0.00);\"zero\"", u"zero"},
      {"en-US", r8(-3), u"0;;\"zero\"", u"-3"},
      {"en-US", Variant::null(), u"0;-0;zero;\"none\"", u"none"},
      {"en-US", r8(5), u"0 \"kg\"", u"5 kg"},
      {"en-US", r8(5), u"0 'kg'", u"5 kg"},  // double quotes arrive as apostrophes
      {"en-US", r8(5), u"0\\%", u"5%"},
      // Halves away from zero, on the value's own decimal digits.
      {"en-US", r8(2.675), u"0.00", u"2.68"},
      {"en-US", r8(-2.5), u"0", u"-3"},
      {"en-US", r8(0.5), u"0", u"1"},
      {"en-US", r8(0.285), u"0.0%", u"28.5%"},
      {"en-US", r8(-0.001), u"0.00", u"0.00"},
      {"en-US", Variant::r4(0.1f), u"0.000000", u"0.100000"},
      {"en-US", Variant::currency(12345678), u"0.00", u"1234.57"},
      {"en-US", Variant::i4(-42), u"0.0", u"-42.0"},
      {"en-US", Variant::boolean(true), u"0", u"-1"},
      // Texts: numbers in the locale's writing are formatted, other texts pass through.
      {"en-US", Variant(u"12.5"), u"0.00", u"12.50"},
      {"en-US", Variant(u"abc"), u"0.00", u"abc"},
      {"en-US", Variant(u"abc"), u"Standard", u"abc"},
      {"it-IT", r8(1234.567), u"", u"1234,567"},
      {"it-IT", r8(1234.567), u"#,##0.00", u"1.234,57"},
      {"it-IT", r8(0.1234), u"0.0%", u"12,3%"},
      {"it-IT", r8(1234.5), u"0.00E+00", u"1,23E+03"},
      {"it-IT", r8(-1234.5), u"$#,##0.00;($#,##0.00)", u"($1.234,50)"},
      {"it-IT", Variant(u"12,5"), u"0.00", u"12,50"},
  });
}

// The locale decides more than separators: a negative Currency stands in parentheses under en-US
// but takes a leading minus under it-IT. Percent multiplies before it rounds, so 0.12345 becomes
// 12.345 and then 12.35%.
TEST(FormatValue, NamedFormats) {
  runTable({
      {"en-US", r8(1234.567), u"General Number", u"1234.567"},
      {"en-US", r8(1234.5), u"Currency", u"$1,234.50"},
      {"en-US", r8(-1234.5), u"Currency", u"($1,234.50)"},
      {"en-US", r8(1234.5), u"Fixed", u"1234.50"},
      {"en-US", r8(1234.5), u"Standard", u"1,234.50"},
      {"en-US", r8(0.12345), u"Percent", u"12.35%"},
      {"en-US", r8(1234.5), u"Scientific", u"1.23E+03"},
      {"en-US", r8(0), u"Yes/No", u"No"},
      {"en-US", r8(3), u"Yes/No", u"Yes"},
      {"en-US", Variant::boolean(true), u"True/False", u"True"},
      {"en-US", r8(0), u"On/Off", u"Off"},
      {"en-US", r8(1234.5), u"currency", u"$1,234.50"},  // names in any case
      {"it-IT", r8(1234.5), u"Currency", u"\u20AC 1.234,50"},
      {"it-IT", r8(-1234.5), u"Currency", u"-\u20AC 1.234,50"},
      {"it-IT", r8(1234.5), u"Standard", u"1.234,50"},
      {"it-IT", Variant::boolean(true), u"True/False", u"Vero"},
  });
}

TEST(FormatValue, DatePatterns) {
  const Variant d = Variant::date(makeDate(2000, 3, 5, 14, 7, 9));  // a Sunday
  const Variant morning = Variant::date(makeDate(2000, 3, 5, 9, 30, 0));
  // For w q y ww: Sunday is weekday 1, March lies in quarter 1, 31 + 29 + 5 makes day 65 of a leap
  // year, and week 11 follows from weeks starting on Sunday, with Saturday 1 January alone in week
  // 1. The it-IT text 05/03/2000 is read day first, hence marzo.
  runTable({
      {"en-US", d, u"dd/mm/yyyy", u"05/03/2000"},
      {"en-US", d, u"mmm d, yyyy", u"Mar 5, 2000"},
      {"en-US", d, u"hh:nn", u"14:07"},
      {"en-US", d, u"hh:mm:ss", u"14:07:09"},  // m after h is minutes
      {"en-US", d, u"h:nn AM/PM", u"2:07 PM"},
      {"en-US", morning, u"h:nn am/pm", u"9:30 am"},
      {"en-US", d, u"dddd d mmmm yy", u"Sunday 5 March 00"},
      {"en-US", d, u"ddd m/d", u"Sun 3/5"},
      {"en-US", d, u"w q y ww", u"1 1 65 11"},
      {"en-US", d, u"yyyy-mm-dd\"T\"hh:nn", u"2000-03-05T14:07"},
      {"en-US", d, u"Long Date", u"Sunday, March 5, 2000"},
      {"en-US", d, u"Medium Date", u"05-Mar-00"},
      {"en-US", d, u"Short Date", u"3/5/2000"},
      {"en-US", d, u"Long Time", u"2:07:09 PM"},
      {"en-US", d, u"Medium Time", u"02:07 PM"},
      {"en-US", d, u"Short Time", u"14:07"},
      {"en-US", Variant(u"2000-03-05"), u"dd/mm/yyyy", u"05/03/2000"},
      {"en-US", Variant(u"hello"), u"dd/mm/yyyy", u"hello"},
      {"en-US", Variant::null(), u"dd/mm/yyyy", u""},
      {"it-IT", d, u"dd/mm/yyyy", u"05/03/2000"},
      {"it-IT", d, u"dddd d mmmm", u"domenica 5 marzo"},
      {"it-IT", d, u"Long Date", u"domenica 5 marzo 2000"},
      {"it-IT", d, u"Medium Date", u"05-mar-00"},
      {"it-IT", d, u"Short Date", u"05/03/2000"},
      {"it-IT", d, u"Long Time", u"14:07:09"},
      {"it-IT", d, u"Medium Time", u"14:07"},
      {"it-IT", Variant(u"05/03/2000"), u"mmmm yyyy", u"marzo 2000"},
      {"de-DE", d, u"dd/mm/yyyy hh:nn", u"05.03.2000 14:07"},  // "/" is the locale's
  });
  for (const char* name : {"en-US", "it-IT"}) {
    const Locale loc = *Locale::byName(name);
    EXPECT_EQ(formatValue(d, u"General Date", loc), loc.dateText(d.rawR8())) << name;
    EXPECT_EQ(formatValue(d, u"", loc), loc.dateText(d.rawR8())) << name;
  }
}

TEST(FormatValue, OddValuesAndPatternsShowSomethingSound) {
  // 1e20 is too large for a 64-bit integer, so its digits cannot be grouped by way of one. Date
  // -1.25 counts from 1899-12-30: the whole part goes one day back and the fraction is a time
  // within that day, giving the 29th, day 363; rounding down would give the 28th.
  runTable({
      {"en-US", r8(1e20), u"#,##0", u"100,000,000,000,000,000,000"},
      {"en-US", r8(-1e-300), u"0.00", u"0.00"},
      {"en-US", r8(1e-300), u"0.00E+00", u"1.00E-300"},
      {"en-US", r8(1e12), u"dd/mm/yyyy", u"1000000000000"},  // past the last date
      {"en-US", r8(5), u"0 \"kg", u"5 kg"},                  // unterminated quote
      {"en-US", r8(5), u"0\\", u"5"},                        // dangling escape
      {"en-US", r8(5), u";;;", u""},
      {"en-US", Variant::date(-1.25), u"yyyy-mm-dd y", u"1899-12-29 363"},
  });
}

// @ fills an unused place with a blank, & leaves it out. Places fill from the right and surplus
// text goes in front: abcdef has six characters for the four places of @@-@@, hence abcd-ef. A
// leading ! fills from the left, so the blanks come last.
TEST(FormatValue, TextPatterns) {
  runTable({
      {"en-US", Variant(u"ab"), u"@@@@", u"  ab"},
      {"en-US", Variant(u"ab"), u"&&&&", u"ab"},
      {"en-US", Variant(u"abcdef"), u"@@-@@", u"abcd-ef"},
      {"en-US", Variant(u"ab"), u"!@@@@", u"ab  "},
      {"en-US", Variant(u"Milano"), u">", u"MILANO"},
      {"en-US", Variant(u"Milano"), u"<", u"milano"},
  });
}

}  // namespace
}  // namespace gp
