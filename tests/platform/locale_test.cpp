// Regional settings: number and date texts and tests for the three presets, the
// calendar arithmetic and rounding.
#include "platform/locale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "platform/localtime.h"
#include "platform/strings.h"

namespace gp {
namespace {

// `want` NAN: the text must not read.
void expectReads(std::optional<double> got, double want, const char* text, const char* where) {
  // NaN never equals anything, itself included, so this marker has to be tested with isnan.
  if (std::isnan(want)) {
    EXPECT_FALSE(got) << text << " in " << where;
    return;
  }
  // A fatal assertion leaves this helper alone, so the value is not dereferenced when empty, and
  // the caller's loop goes on with its next text.
  ASSERT_TRUE(got) << text << " in " << where;
  // The tolerance grows with the value: 1e-9 up to 1, but about 4.4e-5 for a date near 44190,
  // which is close to four seconds of a day.
  EXPECT_NEAR(*got, want, 1e-9 * std::max(1.0, std::fabs(want))) << text << " in " << where;
}

int thisYear() {
  return localTime(std::time(nullptr)).tm_year + 1900;
}

// Fifteen significant digits are kept and trailing zeros dropped, so 0.1 + 0.2 gives 0.3. Exponent
// form starts at 1E+15 and below 0.0001, with at least two exponent digits. The choice follows
// rounding: 999999999999999.9 needs a sixteenth digit, rounds up to 1E+15 and takes the exponent
// form.
TEST(LocaleNumberText, FifteenDigitsAndExponentForms) {
  struct Case { double v; const char* en; const char* it; };
  const Case cases[] = {
      {0, "0", "0"},
      {-0.0, "0", "0"},
      {1.5, "1.5", "1,5"},
      {-1.5, "-1.5", "-1,5"},
      {100, "100", "100"},
      {1234567.25, "1234567.25", "1234567,25"},
      {0.1 + 0.2, "0.3", "0,3"},
      {1.0 / 3, "0.333333333333333", "0,333333333333333"},
      {2.0 / 3, "0.666666666666667", "0,666666666666667"},
      {123456789012345, "123456789012345", "123456789012345"},
      {1e15, "1E+15", "1E+15"},
      {1e16, "1E+16", "1E+16"},
      {1234567890123456, "1.23456789012346E+15", "1,23456789012346E+15"},
      {999999999999999.9, "1E+15", "1E+15"},
      {0.0001, "0.0001", "0,0001"},
      {0.00001, "1E-05", "1E-05"},
      {0.000015, "1.5E-05", "1,5E-05"},
      {-2.5e-300, "-2.5E-300", "-2,5E-300"},
      {1.7976931348623157e308, "1.79769313486232E+308", "1,79769313486232E+308"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8(Locale::enUS().numberText(c.v)), c.en) << c.v;
    EXPECT_EQ(utf8(Locale::itIT().numberText(c.v)), c.it) << c.v;
  }
}

// A Single keeps seven significant digits, so 1234567 stays plain while 12345678 needs an
// exponent. Currency is passed as a whole number of ten-thousandths: 15000 is 1.5, and 1 is the
// smallest step, 0.0001.
TEST(LocaleNumberText, SingleAndCurrency) {
  const Locale& en = Locale::enUS();
  EXPECT_EQ(utf8(en.singleText(0.1f)), "0.1");
  EXPECT_EQ(utf8(en.singleText(3.14159274f)), "3.141593");
  EXPECT_EQ(utf8(en.singleText(1234567.0f)), "1234567");
  EXPECT_EQ(utf8(en.singleText(12345678.0f)), "1.234568E+07");
  EXPECT_EQ(utf8(en.currencyText(15000)), "1.5");
  EXPECT_EQ(utf8(en.currencyText(-12345)), "-1.2345");
  EXPECT_EQ(utf8(en.currencyText(10000)), "1");
  EXPECT_EQ(utf8(Locale::itIT().currencyText(1)), "0,0001");
  // The lowest int64_t has no positive counterpart, so its digits cannot be obtained by simply
  // negating the value.
  EXPECT_EQ(utf8(en.currencyText(INT64_MIN)), "-922337203685477.5808");
}

// A group separator is dropped wherever it stands between digits, not just before groups of three,
// so "1,5" is 15 in English. It may not lead the number or follow the decimal separator, which is
// why "1,234.5" fails in Italian. Hexadecimal is read as a signed 32-bit value: &H80000005 is
// 2147483653 - 4294967296 = -2147483643.
TEST(LocaleParseNumber, AcceptedForms) {
  struct Case { const char* text; double en; double it; };  // NAN: not a number there
  const double no = NAN;
  const Case cases[] = {
      {"12", 12, 12},
      {"  -12  ", -12, -12},
      {"+7", 7, 7},
      {"12-", -12, -12},
      {"1.5", 1.5, 15},         // "." groups in Italian
      {"1,5", 15, 1.5},
      {"1,234.5", 1234.5, no},
      {"1.234,5", no, 1234.5},
      {".5", 0.5, no},
      {",5", no, 0.5},
      {"5.", 5, 5},
      {"1E3", 1000, 1000},
      {"1e-2", 0.01, 0.01},
      {"2D2", 200, 200},
      {"&HFF", 255, 255},
      {"&hff", 255, 255},
      {"&O17", 15, 15},
      {"&H80000005", -2147483643.0, -2147483643.0},
      {"(5)", -5, -5},
      {"$5", 5, no},
      {"-$5", -5, no},
      {"\u20AC 5", no, 5},
      {"", no, no},
      {"   ", no, no},
      {"abc", no, no},
      {"1 2", no, no},
      {"1E", no, no},
      {".", no, no},
      {"--5", no, no},
      {"+5-", no, no},
      {"&H", no, no},
      {"&HG", no, no},
      {"&O8", no, no},
      {"(5", no, no},
      {"1e400", no, no},
  };
  for (const auto& c : cases) {
    auto en = Locale::enUS().parseNumber(u16(c.text));
    auto it = Locale::itIT().parseNumber(u16(c.text));
    expectReads(en, c.en, c.text, "en-US");
    expectReads(it, c.it, c.text, "it-IT");
  }
  // parseNumber gives no value both for a number too large and for text that is no number; this
  // call tells them apart. &H100000000 needs 33 bits, one more than the hexadecimal form holds.
  EXPECT_TRUE(Locale::enUS().numberOutOfRange(u"1e400"));
  EXPECT_FALSE(Locale::enUS().numberOutOfRange(u"abc"));
  EXPECT_TRUE(Locale::enUS().numberOutOfRange(u"&H100000000"));
}

TEST(LocaleDates, CalendarArithmetic) {
  EXPECT_EQ(makeDate(1899, 12, 30), 0);
  EXPECT_EQ(makeDate(1900, 1, 1), 2);
  EXPECT_EQ(makeDate(2020, 12, 25), 44190);
  // The whole part, -1, picks the day and the size of the fraction, 0.25, gives six hours. Plain
  // addition would give -0.75 instead.
  EXPECT_EQ(makeDate(1899, 12, 29, 6), -1.25);  // before the epoch the time counts forwards
  // makeDate carries parts that are out of range: month 13 is January of the next year, and day 0
  // is the last day of the month before.
  EXPECT_EQ(makeDate(2020, 13, 1), makeDate(2021, 1, 1));
  EXPECT_EQ(makeDate(2020, 3, 0), makeDate(2020, 2, 29));

  DateParts p = splitDate(-1.25);
  EXPECT_EQ(p.year, 1899);
  EXPECT_EQ(p.month, 12);
  EXPECT_EQ(p.day, 29);
  EXPECT_EQ(p.hour, 6);
  // Days of the week count from Sunday as 1.
  EXPECT_EQ(p.dayOfWeek, 6);  // Friday
  // The seconds round to 60, and the carry must pass through minutes and hours to the day, or the
  // time would show as 24:00.
  p = splitDate(makeDate(2020, 12, 25, 23, 59, 59.9999));  // rounds into the next day
  EXPECT_EQ(p.day, 26);
  EXPECT_EQ(p.hour, 0);
  EXPECT_EQ(splitDate(makeDate(2020, 12, 25)).dayOfWeek, 6);
  EXPECT_EQ(splitDate(makeDate(100, 1, 1)).year, 100);
  EXPECT_EQ(splitDate(makeDate(9999, 12, 31)).day, 31);

  // Unlike makeDate, validDate carries nothing and refuses such parts. Century years are leap
  // years when 400 divides them, and years start at 100.
  EXPECT_TRUE(validDate(2020, 2, 29));
  EXPECT_FALSE(validDate(2019, 2, 29));
  EXPECT_FALSE(validDate(1900, 2, 29));
  EXPECT_TRUE(validDate(2000, 2, 29));
  EXPECT_FALSE(validDate(2020, 4, 31));
  EXPECT_FALSE(validDate(99, 1, 1));
  EXPECT_FALSE(validDate(2020, 0, 1));
}

// A zero time is left out, and so is the date when the day number is 0; a value of 0 has neither
// and shows midnight. English leaves day and month unpadded, while Italian pads them to two
// digits.
TEST(LocaleDates, DateTextByLocale) {
  double d = makeDate(2020, 12, 25);
  double dt = makeDate(2020, 12, 25, 10, 30);
  double pm = makeDate(2020, 1, 5, 21, 5, 7);
  EXPECT_EQ(utf8(Locale::enUS().dateText(d)), "12/25/2020");
  EXPECT_EQ(utf8(Locale::itIT().dateText(d)), "25/12/2020");
  EXPECT_EQ(utf8(Locale::deDE().dateText(d)), "25.12.2020");
  EXPECT_EQ(utf8(Locale::enUS().dateText(dt)), "12/25/2020 10:30:00 AM");
  EXPECT_EQ(utf8(Locale::itIT().dateText(dt)), "25/12/2020 10:30:00");
  EXPECT_EQ(utf8(Locale::deDE().dateText(dt)), "25.12.2020 10:30:00");
  EXPECT_EQ(utf8(Locale::enUS().dateText(pm)), "1/5/2020 9:05:07 PM");
  EXPECT_EQ(utf8(Locale::itIT().dateText(pm)), "05/01/2020 21:05:07");
  EXPECT_EQ(utf8(Locale::enUS().dateText(0.5)), "12:00:00 PM");
  EXPECT_EQ(utf8(Locale::enUS().dateText(0)), "12:00:00 AM");
  EXPECT_EQ(utf8(Locale::itIT().dateText(0.75)), "18:00:00");
  EXPECT_EQ(utf8(Locale::enUS().dateText(-1.25)), "12/29/1899 6:00:00 AM");
  EXPECT_EQ(utf8(Locale::enUS().dateText(1)), "12/31/1899");
}

// The preset's own order is tried first and the other one when it does not fit, so only texts
// valid both ways, such as "2/3/2020", differ. Two-digit years up to 29 fall in the 2000s, and
// from 30 in the 1900s. Italian accepts English month names too, but not the reverse.
TEST(LocaleDates, ParseDateByLocale) {
  struct Case { const char* text; double en; double it; };
  const double no = NAN;
  const double xmas = makeDate(2020, 12, 25);
  const double jan13 = makeDate(2020, 1, 13);
  const double feb3 = makeDate(2020, 2, 3);
  const double mar2 = makeDate(2020, 3, 2);
  const Case cases[] = {
      {"12/25/2020", xmas, xmas},       // does not fit D/M/Y: read as M/D/Y
      {"25/12/2020", xmas, xmas},
      {"13/1/2020", jan13, jan13},
      {"2/3/2020", feb3, mar2},
      {"2-3-2020", feb3, mar2},
      {"2.3.2020", feb3, mar2},
      {"12/25/20", xmas, xmas},
      {"1/1/29", makeDate(2029, 1, 1), makeDate(2029, 1, 1)},
      {"1/1/30", makeDate(1930, 1, 1), makeDate(1930, 1, 1)},
      {"2020-12-25", xmas, xmas},
      {"2020/12/25", xmas, xmas},
      {"2020-12-25T10:30:00", makeDate(2020, 12, 25, 10, 30), makeDate(2020, 12, 25, 10, 30)},
      {"2020-12-25 10:30", makeDate(2020, 12, 25, 10, 30), makeDate(2020, 12, 25, 10, 30)},
      {"12/25/2020 10:30:00 PM", makeDate(2020, 12, 25, 22, 30), makeDate(2020, 12, 25, 22, 30)},
      {"12/25/2020 12:15 AM", makeDate(2020, 12, 25, 0, 15), makeDate(2020, 12, 25, 0, 15)},
      {"December 25, 2020", xmas, xmas},
      {"25 Dec 2020", xmas, xmas},
      {"25-dec-2020", xmas, xmas},
      {"25 dicembre 2020", no, xmas},
      {"Friday, December 25, 2020", xmas, xmas},
      {"10:30", 10.5 / 24, 10.5 / 24},
      {"10:30:15", (10.5 + 15.0 / 3600) / 24, (10.5 + 15.0 / 3600) / 24},
      {"10 PM", 22.0 / 24, 22.0 / 24},
      {"", no, no},
      {"5", no, no},
      {"12.5.3.1", no, no},
      {"2/30/2020", no, no},
      {"13/13/2020", no, no},
      {"1/1/10000", no, no},
      {"abc", no, no},
      {"Dec", no, no},
      {"25:00", no, no},
      {"10:60", no, no},
      {"13:00 PM", no, no},
      {"12/25/2020 x", no, no},
      {"12/25-2020", no, no},
      {"1,5", no, no},
  };
  for (const auto& c : cases) {
    auto en = Locale::enUS().parseDate(u16(c.text));
    auto it = Locale::itIT().parseDate(u16(c.text));
    expectReads(en, c.en, c.text, "en-US");
    expectReads(it, c.it, c.text, "it-IT");
  }
  // German dates with its own separator and month names.
  EXPECT_EQ(Locale::deDE().parseDate(u"25.12.2020"), xmas);
  // An empty optional never equals a number, so a failed read fails here as well.
  EXPECT_EQ(Locale::deDE().parseDate(u"25. M\u00E4rz 2020"), makeDate(2020, 3, 25));
  // Without a year: the current one.
  EXPECT_EQ(Locale::enUS().parseDate(u"12/25"), makeDate(thisYear(), 12, 25));
  EXPECT_EQ(Locale::itIT().parseDate(u"25/12"), makeDate(thisYear(), 12, 25));
  // 2020 cannot be a day, so the pair is read as month and year and gives the first of that month.
  EXPECT_EQ(Locale::enUS().parseDate(u"12/2020"), makeDate(2020, 12, 1));
  // Before the epoch, the time keeps running forwards.
  EXPECT_EQ(Locale::enUS().parseDate(u"12/29/1899 6:00"), -1.25);
}

// Either separator works and an encoding suffix is ignored. A name without a preset gives an empty
// result, not a default, so the caller has to choose the fallback.
TEST(LocaleNames, Presets) {
  EXPECT_EQ(Locale::byName("it_IT.UTF-8")->name, "it-IT");
  EXPECT_EQ(Locale::byName("de-DE")->name, "de-DE");
  EXPECT_EQ(Locale::byName("en_US")->name, "en-US");
  EXPECT_FALSE(Locale::byName("C"));
  EXPECT_FALSE(Locale::byName("fr_FR.UTF-8"));

  EXPECT_EQ(Locale::itIT().trueText, u"Vero");
  EXPECT_EQ(Locale::deDE().falseText, u"Falsch");
}

// Only exact halves go to the even neighbour: 2.5 gives 2, but 2.5001 gives 3. For -0.5 a negative
// zero would pass too, since it compares equal to 0.
TEST(LocaleRounding, HalvesToEven) {
  const double cases[][2] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2},
                             {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {7, 7}};
  for (const auto& c : cases) EXPECT_EQ(roundHalfEven(c[0]), c[1]) << c[0];
}

}  // namespace
}  // namespace gp
