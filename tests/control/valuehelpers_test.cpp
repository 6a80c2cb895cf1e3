// The value helpers under en-US (decimal ".") and it-IT (decimal ","): Null handling,
// trimming, quote replacement, the tolerant leading-number parse and the criterion
// number text. The argument must come back unchanged.
#include <gtest/gtest.h>

#include "hosts/headless/headless_host.h"

namespace gp {
namespace {

struct Helpers {
  headless::Form form;
  GridPick* g;
  explicit Helpers(const Locale& loc) {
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
    Variant in = c.in;
    Variant r = h.g->UnNull2(in);
    ASSERT_TRUE(r.isString());
    EXPECT_EQ(r.rawString(), c.out);
    EXPECT_EQ(in, c.in);
  }
}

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
  double val2;
  const char16_t* valxsql;
};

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
  };
  for (const auto& c : cases) {
    Helpers h(*Locale::byName(c.locale));
    SCOPED_TRACE(std::string(c.locale) + " " + headless::Form::formatValue(c.in));
    Variant in = c.in;
    Variant v = h.g->Val2(in);
    ASSERT_EQ(v.type(), VarType::Double);
    EXPECT_DOUBLE_EQ(v.rawR8(), c.val2);
    EXPECT_EQ(h.g->ValxSQL(in), c.valxsql);
    EXPECT_EQ(in, c.in);
  }
}

TEST(Val2AndValxSQL, NullGivesIntegerZeroAndTextZero) {
  for (const char* loc : {"en-US", "it-IT"}) {
    Helpers h(*Locale::byName(loc));
    Variant n = Variant::null();
    EXPECT_EQ(h.g->Val2(n), Variant::i2(0));
    EXPECT_EQ(h.g->ValxSQL(n), u"0");
    EXPECT_TRUE(n.isNull());
  }
}

TEST(Val2AndValxSQL, ErrorsPassToTheCaller) {
  Helpers h(Locale::enUS());
  Variant huge = u"1E400";
  try {
    h.g->Val2(huge);
    ADD_FAILURE() << "no overflow";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), err::Overflow);
  }
  Variant font = Variant::object(std::make_shared<Font>());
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
