// Variant conversions under the en-US and it-IT presets: texts, numbers with rounding
// and overflow, truth words, dates, colours, Null and objects with a value.
#include "platform/variant.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/strings.h"

namespace gp {
namespace {

// Runs the value type's conversions through tables and single checks, passing a locale because
// separators, truth words and date order depend on it. Two small object classes stand for objects
// with and without a default value, and failures are turned into error numbers that can be
// compared like results. Null, missing, nothing and empty are treated as four distinct inputs.
const Locale& en = Locale::enUS();
const Locale& it = Locale::itIT();

// A field-like object whose default value is the variant it holds.
class Field : public Object {
 public:
  explicit Field(Variant v) : v_(std::move(v)) {}
  std::u16string typeName() const override { return u"Field"; }
  // Lets conversions look through the object and work on value() instead.
  bool hasValue() const override { return true; }
  Variant value() const override { return v_; }

 private:
  Variant v_;
};
// Doesn't override hasValue, so conversions find no value to look through and end in a type
// mismatch.
class Plain : public Object {
 public:
  std::u16string typeName() const override { return u"Plain"; }
};

// Returns 0 when nothing was thrown, so a comparison with an error code fails if the call
// unexpectedly succeeds. Exceptions of other types pass through and fail the test.
int errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.number();
  }
  return 0;
}

TEST(VariantText, ByLocale) {
  struct Case { Variant v; const char* en; const char* it; };
  // Currency holds ten-thousandths, so 12345 prints as 1.2345. A raw boolean of 1 prints the same
  // word as the usual true value.
  const Case cases[] = {
      {Variant(), "", ""},
      {Variant(u"  as is "), "  as is ", "  as is "},
      {Variant::i2(-5), "-5", "-5"},
      {Variant::i4(123456), "123456", "123456"},
      {Variant::r8(1.5), "1.5", "1,5"},
      {Variant::r8(1e16), "1E+16", "1E+16"},
      {Variant::r4(0.25f), "0.25", "0,25"},
      {Variant::currency(12345), "1.2345", "1,2345"},
      {Variant::boolean(true), "True", "Vero"},
      {Variant::boolean(false), "False", "Falso"},
      {Variant::booleanRaw(1), "True", "Vero"},
      {Variant::date(makeDate(2020, 12, 25, 10, 30)), "12/25/2020 10:30:00 AM", "25/12/2020 10:30:00"},
      {Variant::object(std::make_shared<Field>(Variant::r8(2.5))), "2.5", "2,5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8(c.v.toString(en)), c.en);
    EXPECT_EQ(utf8(c.v.toString(it)), c.it);
  }
}

TEST(VariantConversion, NullMissingAndObjectsWithoutValue) {
  // A field holding Null must behave as Null itself, isNull included, so both inputs share the
  // same expectations.
  const Variant bad[] = {Variant::null(), Variant::object(std::make_shared<Field>(Variant::null()))};
  for (const auto& v : bad) {
    EXPECT_TRUE(v.isNull());
    EXPECT_EQ(errorOf([&] { v.toString(en); }), err::InvalidUseOfNull);
    EXPECT_EQ(errorOf([&] { v.toI2(en); }), err::InvalidUseOfNull);
    EXPECT_EQ(errorOf([&] { v.toBoolean(en); }), err::InvalidUseOfNull);
    EXPECT_EQ(errorOf([&] { v.toDate(en); }), err::InvalidUseOfNull);
    EXPECT_FALSE(v.isNumeric(en));
    EXPECT_FALSE(v.isDate(en));
  }
  // None of these has a value to convert, which is a type mismatch and not the Null error.
  const Variant mismatched[] = {Variant::nothing(), Variant::object(std::make_shared<Plain>()),
                                Variant::missing()};
  for (const auto& v : mismatched) {
    EXPECT_FALSE(v.isNull());
    EXPECT_EQ(errorOf([&] { v.toString(en); }), err::TypeMismatch);
    EXPECT_EQ(errorOf([&] { v.toR8(en); }), err::TypeMismatch);
    EXPECT_FALSE(v.isNumeric(en));
  }
  EXPECT_EQ(Variant().toI4(en), 0);
  EXPECT_EQ(Variant().toBoolean(en), 0);
  EXPECT_EQ(Variant().toDate(en), 0);
}

TEST(VariantConversion, IntegersRoundHalfToEvenAndOverflow) {
  struct Case { Variant v; int32_t i2; int32_t i4; };  // kOverflow where it overflows
  // Works as a marker, so a case whose correct result is 2147483647 can't be expressed in this
  // table.
  const int32_t kOverflow = INT32_MAX;  // no case expects this value
  // Rounding comes before the range check: 32767.4 becomes 32767 and fits an i2, 32767.5 ties to
  // the even 32768 and overflows, and -32768.5 ties to -32768 and fits. Currency 25000 is 2.5 and
  // gives 2; 35000 is 3.5 and gives 4.
  const Case cases[] = {
      {Variant::r8(0.5), 0, 0},
      {Variant::r8(1.5), 2, 2},
      {Variant::r8(2.5), 2, 2},
      {Variant::r8(-2.5), -2, -2},
      {Variant::r8(-3.5), -4, -4},
      {Variant::r4(2.5f), 2, 2},
      {Variant::currency(25000), 2, 2},
      {Variant::currency(35000), 4, 4},
      {Variant::r8(32767.4), 32767, 32767},
      {Variant::r8(32767.5), kOverflow, 32768},
      {Variant::r8(-32768.5), -32768, -32768},
      {Variant::i4(40000), kOverflow, 40000},
      {Variant::r8(2147483647.5), kOverflow, kOverflow},
      {Variant::r8(-2147483648.5), kOverflow, -2147483647 - 1},
      {Variant(u"2.5"), 2, 2},
      {Variant(u" 1,234 "), 1234, 1234},
      {Variant(u"99999"), kOverflow, 99999},
      {Variant(u"1e400"), kOverflow, kOverflow},
      {Variant(u"true"), -1, -1},
      {Variant(u"FALSE"), 0, 0},
      {Variant::boolean(true), -1, -1},
      {Variant::date(1.5), 2, 2},
  };
  for (const auto& c : cases) {
    // Strings are traced by their text, other cases only by type name, so a failing number has to
    // be found from the expected value in the message.
    SCOPED_TRACE(utf8(c.v.isString() ? c.v.rawString() : varTypeName(c.v.type())));
    if (c.i2 == kOverflow) EXPECT_EQ(errorOf([&] { c.v.toI2(en); }), err::Overflow);
    else EXPECT_EQ(c.v.toI2(en), c.i2);
    if (c.i4 == kOverflow) EXPECT_EQ(errorOf([&] { c.v.toI4(en); }), err::Overflow);
    else EXPECT_EQ(c.v.toI4(en), c.i4);
  }
  // 1e39 is beyond the largest float, about 3.4e38, and 1e18 scaled by 10000 is 1e22, beyond a
  // 64-bit integer.
  EXPECT_EQ(errorOf([] { Variant::r8(1e39).toR4(en); }), err::Overflow);
  EXPECT_EQ(errorOf([] { Variant::r8(1e18).toCurrency(en); }), err::Overflow);
  // 0.03125 and 0.09375 are exact in binary, so scaling gives true ties: 312.5 goes to 312 and
  // 937.5 to 938.
  EXPECT_EQ(Variant::r8(0.03125).toCurrency(en), 312);  // the fifth decimal halves to even
  EXPECT_EQ(Variant::r8(0.09375).toCurrency(en), 938);
  EXPECT_EQ(Variant::r8(-0.09375).toCurrency(en), -938);
}

TEST(VariantConversion, TextsByLocale) {
  EXPECT_EQ(Variant(u"1,5").toR8(it), 1.5);
  EXPECT_EQ(Variant(u"1,5").toR8(en), 15);  // grouping in English
  EXPECT_EQ(Variant(u"1.234,5").toR8(it), 1234.5);
  EXPECT_EQ(Variant(u"Vero").toI2(it), -1);
  EXPECT_EQ(Variant(u"falso").toBoolean(it), 0);
  EXPECT_EQ(Variant(u"True").toBoolean(it), -1);  // English words are always understood
  EXPECT_EQ(errorOf([] { Variant(u"Vero").toBoolean(en); }), err::TypeMismatch);
  EXPECT_EQ(Variant(u"0").toBoolean(en), 0);
  EXPECT_EQ(Variant(u"-3.5").toBoolean(en), -1);
  EXPECT_EQ(errorOf([] { Variant(u"abc").toR8(en); }), err::TypeMismatch);
  EXPECT_EQ(errorOf([] { Variant(u"").toI2(en); }), err::TypeMismatch);
  EXPECT_EQ(errorOf([] { Variant(u"maybe").toBoolean(en); }), err::TypeMismatch);
  EXPECT_EQ(errorOf([] { Variant(u"12/25/2020").toR8(en); }), err::TypeMismatch);
  EXPECT_EQ(Variant(u"$1,234.56").toCurrency(en), 12345600);
}

TEST(VariantConversion, DatesAndColours) {
  EXPECT_EQ(Variant(u"25/12/2020").toDate(it), makeDate(2020, 12, 25));
  EXPECT_EQ(Variant(u"12/25/2020").toDate(en), makeDate(2020, 12, 25));
  EXPECT_EQ(Variant::r8(44190.5).toDate(en), 44190.5);
  EXPECT_EQ(errorOf([] { Variant(u"soon").toDate(en); }), err::TypeMismatch);
  EXPECT_EQ(errorOf([] { Variant::r8(3e6).toDate(en); }), err::Overflow);
  Variant d = Variant(u"12/25/2020").convertTo(VarType::Date, en);
  EXPECT_EQ(d.type(), VarType::Date);
  EXPECT_EQ(utf8(d.toString(it)), "25/12/2020");

  // A colour is 32 unsigned bits: a negative Long keeps its bit pattern, and a Double above the
  // Long range is accepted if it fits, so 2147483653 gives 0x80000005 while 5e9 overflows.
  EXPECT_EQ(Variant::i4(int32_t(0x80000005u)).toColor(en), 0x80000005u);
  EXPECT_EQ(Variant::r8(2147483653.0).toColor(en), 0x80000005u);
  EXPECT_EQ(Variant::i2(-1).toColor(en), 0xFFFFFFFFu);
  EXPECT_EQ(Variant(u"&H80000008").toColor(en), 0x80000008u);
  EXPECT_EQ(Variant(u"255").toColor(en), 255u);
  EXPECT_EQ(errorOf([] { Variant::r8(5e9).toColor(en); }), err::Overflow);
}

TEST(VariantConversion, ConvertToKeepsOrNormalises) {
  Variant raw = Variant::booleanRaw(1);
  EXPECT_EQ(raw.convertTo(VarType::Boolean, en).rawI2(), 1);  // stored as given
  // An Integer is converted, not kept as given, so 1 becomes the usual true value, -1.
  EXPECT_EQ(Variant::i2(1).convertTo(VarType::Boolean, en).rawI2(), -1);
  EXPECT_EQ(Variant(u"7").convertTo(VarType::Integer, en), Variant::i2(7));
  EXPECT_EQ(Variant::r8(2.5).convertTo(VarType::Long, en), Variant::i4(2));
  EXPECT_EQ(Variant::i2(3).convertTo(VarType::String, it), Variant(u"3"));
  EXPECT_EQ(Variant::r8(0.5).convertTo(VarType::Currency, en), Variant::currency(5000));
  EXPECT_EQ(errorOf([] { Variant::i2(1).convertTo(VarType::Null, en); }), err::TypeMismatch);
  EXPECT_EQ(errorOf([] { Variant::i2(1).convertTo(VarType::Object, en); }), err::TypeMismatch);
  EXPECT_EQ(Variant::null().convertTo(VarType::Null, en).type(), VarType::Null);

  auto obj = std::make_shared<Plain>();
  // Objects compare by identity, and numbers by type as well as value, so Integer 1 and Long 1
  // differ.
  EXPECT_EQ(Variant::object(obj), Variant::object(obj));
  EXPECT_FALSE(Variant::object(obj) == Variant::object(std::make_shared<Plain>()));
  EXPECT_FALSE(Variant::i2(1) == Variant::i4(1));
  EXPECT_FALSE(Variant::null() == Variant::missing());
  EXPECT_EQ(utf8(varTypeName(VarType::Currency)), "Currency");
}

TEST(VariantTests, NumericAndDate) {
  EXPECT_TRUE(Variant().isNumeric(en));
  EXPECT_TRUE(Variant::boolean(true).isNumeric(en));
  EXPECT_TRUE(Variant::currency(1).isNumeric(en));
  // Convertible doesn't mean numeric: a date and the word True both convert to integers, yet are
  // reported as not numeric.
  EXPECT_FALSE(Variant::date(1).isNumeric(en));
  EXPECT_TRUE(Variant(u" 12.5 ").isNumeric(en));
  EXPECT_TRUE(Variant(u"12,5").isNumeric(it));
  EXPECT_FALSE(Variant(u"12,5.5").isNumeric(it));
  EXPECT_FALSE(Variant(u"").isNumeric(en));
  EXPECT_FALSE(Variant(u"True").isNumeric(en));
  EXPECT_TRUE(Variant::object(std::make_shared<Field>(Variant::i2(3))).isNumeric(en));

  EXPECT_TRUE(Variant::date(0).isDate(en));
  EXPECT_TRUE(Variant(u"25/12/2020").isDate(it));
  EXPECT_FALSE(Variant(u"12").isDate(en));
  // Likewise toDate accepts a Double, but isDate doesn't report one as a date.
  EXPECT_FALSE(Variant::r8(44190).isDate(en));
  EXPECT_TRUE(Variant::object(std::make_shared<Field>(Variant(u"1/2/2020"))).isDate(en));

  Variant f = Variant::object(std::make_shared<Field>(Variant::i2(5)));
  EXPECT_EQ(f.resolved(), Variant::i2(5));
  EXPECT_EQ(f.toI4(en), 5);
  // With no object to ask for a value, resolving gives back nothing itself.
  EXPECT_EQ(Variant::nothing().resolved(), Variant::nothing());
}

}  // namespace
}  // namespace gp
