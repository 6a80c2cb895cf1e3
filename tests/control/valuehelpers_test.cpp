// The value helpers under en-US (decimal ".") and it-IT (decimal ","): Null handling,
// trimming, quote replacement, the tolerant leading-number parse and the criterion
// number text. The argument must come back unchanged.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "platform/strings.h"

namespace gp {
namespace {

// Runs the value helpers of a control on a headless form whose locale the test chooses. Helpers
// sets up the form and the control; the tests then pass Variants through UnNull, UnNull2,
// UnNullxSQL, Val2 and ValxSQL and check the results. The table tests also compare the argument
// with its source after the call. The later tests cover the round trip of doubles, Null, and
// errors that must reach the caller.
struct Helpers {
  headless::Form form;
  // Not owned: it comes from the instance the form made, so use it only while this object lives.
  GridPick* g;
  explicit Helpers(const Locale& loc) {
    // Set before the control is added, so that nothing it may read on creation comes from another
    // locale.
    form.locale = loc;
    g = &form.add(Build::V196).control();
  }
};

TEST(UnNull, NullBecomesEmptyAndOtherValuesKeepTheirType) {
  Helpers h(Locale::enUS());
  Variant n = Variant::null();
  EXPECT_EQ(h.g->UnNull(n).type(), VarType::Empty);
  EXPECT_TRUE(n.isNull());
  Variant five = Variant::i2(5);
  EXPECT_EQ(h.g->UnNull(five), Variant::i2(5));
  // The outer blanks stay; trimming belongs to UnNull2 and UnNullxSQL.
  Variant s = u"  ab ";
  EXPECT_EQ(h.g->UnNull(s), Variant(u"  ab "));
}

TEST(UnNull2, TrimsBlanksOnlyAndGivesText) {
  Helpers h(Locale::itIT());
  struct Case { Variant in; const char16_t* out; };
  const Case cases[] = {
      {Variant(u"  ab  "), u"ab"},
      {Variant(u"\tab\t"), u"\tab\t"},  // only character 32 is trimmed
      {Variant::null(), u""},
      {Variant(), u""},
      {Variant::r8(1.5), u"1,5"},       // the locale's text of a number
      {Variant::i2(-3), u"-3"},
  };
  for (const auto& c : cases) {
    // The helpers take a non-const reference, so each case passes a copy and compares it with the
    // untouched c.in afterwards.
    Variant in = c.in;
    Variant r = h.g->UnNull2(in);
    // Null and Empty must also give a string, an empty one; rawString below relies on it.
    ASSERT_TRUE(r.isString());
    EXPECT_EQ(r.rawString(), c.out);
    EXPECT_EQ(in, c.in);
  }
}

// Each double quote becomes one single quote, so three in a row give three, and the blanks at both
// ends go as in UnNull2.
TEST(UnNullxSQL, ReplacesEveryDoubleQuoteAfterTrimming) {
  Helpers h(Locale::enUS());
  struct Case { Variant in; const char16_t* out; };
  const Case cases[] = {
      {Variant(u"say \"hi\""), u"say 'hi'"},
      {Variant(u"  plain  "), u"plain"},
      {Variant(u"\"\"\""), u"'''"},
      {Variant::null(), u""},
  };
  for (const auto& c : cases) {
    Variant in = c.in;
    EXPECT_EQ(h.g->UnNullxSQL(in).rawString(), c.out);
    EXPECT_EQ(in, c.in);
  }
}

struct NumberCase {
  const char* locale;
  Variant in;
  // Compared exactly, without a tolerance.
  double val2;
  // Written with "." as the decimal point under either locale.
  const char16_t* valxsql;
};

// Blanks, tabs and line ends inside the text are dropped, so " 1 2\t3\n" gives 123. The parse then
// stops at the first character that doesn't fit: "2.5D-1x" takes D as an exponent mark, stops at x
// and gives 0.25, and "1E" has no exponent digits and gives 1. Text without a leading number gives
// 0, not an error.
TEST(Val2AndValxSQL, LeadingNumberParseByLocale) {
  const NumberCase cases[] = {
      // en-US: "." is the decimal point, "," stops the parse.
      {"en-US", Variant(u"12.5"), 12.5, u"12.5"},
      {"en-US", Variant(u"1,234.5"), 1, u"1"},
      {"en-US", Variant(u"12,5"), 12, u"12"},
      {"en-US", Variant(u" 1 2\t3\n"), 123, u"123"},
      {"en-US", Variant(u"&HFF"), 255, u"255"},
      {"en-US", Variant(u"&O17"), 15, u"15"},
      {"en-US", Variant(u"&h1g"), 1, u"1"},
      {"en-US", Variant(u"1E3"), 1000, u"1000"},
      {"en-US", Variant(u"2.5D-1x"), 0.25, u"0.25"},
      {"en-US", Variant(u"- 4.5e+1"), -45, u"-45"},
      {"en-US", Variant(u".5"), 0.5, u"0.5"},
      {"en-US", Variant(u"5."), 5, u"5"},
      {"en-US", Variant(u"1.2.3"), 1.2, u"1.2"},
      {"en-US", Variant(u"1E"), 1, u"1"},
      {"en-US", Variant(u"abc"), 0, u"0"},
      {"en-US", Variant(u"-"), 0, u"0"},
      {"en-US", Variant(u"-0"), 0, u"0"},
      {"en-US", Variant(u"1E-400"), 0, u"0"},
      {"en-US", Variant(u"5"), 5, u"5"},
      {"en-US", Variant(u","), 0, u"0"},
      {"en-US", Variant(u""), 0, u"0"},
      {"en-US", Variant(), 0, u"0"},
      {"en-US", Variant::r8(1.5), 1.5, u"1.5"},
      {"en-US", Variant(u"1E16"), 1e16, u"1E+16"},
      // it-IT: "," is the decimal separator; a "." becomes ";" and so stops the parse.
      {"it-IT", Variant(u"12,5"), 12.5, u"12.5"},
      {"it-IT", Variant(u"12.5"), 12, u"12"},
      {"it-IT", Variant(u"1.234,5"), 1, u"1"},
      {"it-IT", Variant(u"-0,25"), -0.25, u"-0.25"},
      {"it-IT", Variant(u"7"), 7, u"7"},
      {"it-IT", Variant(u","), 0, u"0"},
      {"it-IT", Variant(u"."), 0, u"0"},
      {"it-IT", Variant::r8(1.5), 1.5, u"1.5"},
      {"it-IT", Variant::r8(-2.75), -2.75, u"-2.75"},
      {"it-IT", Variant::i2(12), 12, u"12"},
      {"it-IT", Variant(u"1E-5"), 1e-5, u"1E-05"},
      // Past 15 significant digits: whole numbers in all their digits, others in the
      // fewest digits that read back as the same double.
      {"en-US", Variant(u"1234567890123457"), 1234567890123457, u"1234567890123457"},
      {"en-US", Variant(u"1234567890123456789"), 1234567890123456789.0, u"1234567890123456768"},
      {"en-US", Variant(u"-9007199254740993"), -9007199254740992.0, u"-9007199254740992"},
      {"en-US", Variant(u"0.3333333333333333"), 1.0 / 3, u"0.3333333333333333"},
      {"it-IT", Variant(u"0,30000000000000004"), 0.1 + 0.2, u"0.30000000000000004"},
      {"en-US", Variant(u"3.3333333333333335e299"), 1e300 / 3, u"3.3333333333333335E+299"},
      // A double's own text has 15 digits, and so has what Val2 reads from it.
      {"en-US", Variant::r8(1.0 / 3), 0.333333333333333, u"0.333333333333333"},
  };
  for (const auto& c : cases) {
    Helpers h(*Locale::byName(c.locale));
    SCOPED_TRACE(std::string(c.locale) + " " + headless::Form::formatValue(c.in));
    // One copy serves both calls, so a change made by Val2 would also show in the check at the
    // end.
    Variant in = c.in;
    Variant v = h.g->Val2(in);
    // The result is a Double whatever came in, even for Empty or an Integer such as 12; Null is
    // the exception, tested further down.
    ASSERT_EQ(v.type(), VarType::Double);
    EXPECT_EQ(v.rawR8(), c.val2);
    EXPECT_EQ(h.g->ValxSQL(in), c.valxsql);
    EXPECT_EQ(in, c.in);
  }
}

TEST(Val2AndValxSQL, TheCriterionNumberReadsBackAsTheSameDouble) {
  // What a criterion finds rests on it: the parser reads the number back with from_chars.
  Helpers h(Locale::enUS());
  std::vector<double> values = {1.0 / 3, 2.0 / 3, 0.1, 1e-5 / 3, 123456.789012345678, 9007199254740993.0,
                                4.9e-300, 1.7976931348623157e308, -2.5e-7 / 7, 1e21 + 65536};
  // Runs from 3.142857... at k = 1 up to 2^63, where neighbouring doubles lie 2048 apart and both
  // addends are lost. This covers fractions as well as whole numbers of more than 15 digits.
  for (int k = 1; k < 64; ++k) values.push_back(std::ldexp(1.0, k) + 1 + 1.0 / 7);
  for (double x : values) {
    char typed[64];
    // to_chars writes the shortest text that reads back as x, with "." as the decimal point, which
    // is why the locale is en-US. It adds no terminating zero, so the string is built up to the
    // returned end pointer.
    Variant in(u16(std::string(typed, std::to_chars(typed, typed + sizeof typed, x).ptr)));
    // If Val2 already reads another number, the check of ValxSQL below would mean nothing, so the
    // test stops.
    ASSERT_EQ(h.g->Val2(in).rawR8(), x);
    const std::string text = utf8(h.g->ValxSQL(in));
    double back = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), back);
    // from_chars also reports success when it stops early: "1,5" would give 1. Only an end pointer
    // at the end of the text shows that all of it was read.
    EXPECT_TRUE(r.ec == std::errc() && r.ptr == text.data() + text.size()) << text;
    EXPECT_EQ(back, x) << text;
  }
}

TEST(Val2AndValxSQL, NullGivesIntegerZeroAndTextZero) {
  for (const char* loc : {"en-US", "it-IT"}) {
    Helpers h(*Locale::byName(loc));
    Variant n = Variant::null();
    // Null gives an Integer 0, whereas Empty gives a Double 0 in the table above.
    EXPECT_EQ(h.g->Val2(n), Variant::i2(0));
    EXPECT_EQ(h.g->ValxSQL(n), u"0");
    EXPECT_TRUE(n.isNull());
  }
}

TEST(Val2AndValxSQL, ErrorsPassToTheCaller) {
  Helpers h(Locale::enUS());
  // Above the largest double, about 1.8E308, so it overflows; the opposite case, 1E-400, gives 0
  // without an error.
  Variant huge = u"1E400";
  try {
    h.g->Val2(huge);
    // Reached only when nothing was thrown; without it a missing error would pass unnoticed.
    ADD_FAILURE() << "no overflow";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), err::Overflow);
  }
  Variant font = Variant::object(std::make_shared<Font>());
  // The unary plus turns each lambda into a plain function pointer. Lambdas each have a type of
  // their own, and the braced list needs a single one.
  for (auto call : {+[](GridPick& g, Variant& v) { g.Val2(v); },
                    +[](GridPick& g, Variant& v) { g.ValxSQL(v); },
                    +[](GridPick& g, Variant& v) { g.UnNull2(v); },
                    +[](GridPick& g, Variant& v) { g.UnNullxSQL(v); }}) {
    try {
      call(*h.g, font);
      ADD_FAILURE() << "no type mismatch";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), err::TypeMismatch);
    }
  }
}

}  // namespace
}  // namespace gp
