// The literal language: what the writer writes, the reader reads back as the same value,
// for every variant type and at the edges of each; the forms the writer never writes
// still read; and what does not read says why.
#include "control/literal.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "platform/font.h"
#include "platform/locale.h"

namespace gp {
namespace {

std::string readError(std::string_view text) {
  try {
    readLiteral(text);
  } catch (const LiteralError& e) {
    return e.message;
  }
  ADD_FAILURE() << text << " should not read";
  return {};
}

TEST(Literal, EveryValueTheWriterWritesReadsBackEqual) {
  const Variant values[] = {
      Variant(), Variant::null(), Variant::nothing(), Variant::missing(),
      Variant::boolean(true), Variant::boolean(false), Variant::booleanRaw(1), Variant::booleanRaw(-32768),
      Variant::i2(-7), Variant::i2(INT16_MIN), Variant::i4(2055), Variant::i4(INT32_MIN), Variant::i4(5),
      Variant::r4(0.1f), Variant::r4(0), Variant::r4(FLT_MAX), Variant::r4(-FLT_MAX), Variant::r4(FLT_TRUE_MIN),
      Variant::r8(1.5), Variant::r8(2), Variant::r8(-0.0), Variant::r8(1e20), Variant::r8(-1.25e-7),
      Variant::r8(DBL_MAX), Variant::r8(5e-324), Variant::r8(9007199254740993.0),
      Variant::currency(12345678), Variant::currency(-5), Variant::currency(INT64_MIN), Variant::currency(INT64_MAX),
      Variant(u""), Variant(u"q\"uote\\ line\nfeed\ttab \u00e8 \U0001F600 >"),
      Variant(std::u16string(1, char16_t(0xD800))), Variant(std::u16string(1, char16_t(0xDFFF)) + u"x"),
      Variant(std::u16string(1, char16_t(1))), Variant(std::u16string(1, char16_t(0x7F))),
      Variant::date(makeDate(2020, 12, 25)), Variant::date(makeDate(1999, 1, 2, 3, 4, 5)),
      Variant::date(makeDate(100, 1, 1)), Variant::date(makeDate(9999, 12, 31, 23, 59, 59)),
      Variant::date(-1e7), Variant::date(1e300), Variant::date(0.25), Variant::date(2958466),
      Variant::date(45000.123456789),  // a time between whole seconds: no # form holds it
  };
  for (const Variant& v : values) {
    const std::string text = writeLiteral(v);
    SCOPED_TRACE(text);
    Variant back;
    ASSERT_NO_THROW(back = readLiteral(text));
    EXPECT_EQ(back.type(), v.type());
    EXPECT_TRUE(back == v) << "reads back as " << writeLiteral(back);
    if (v.isObject()) {
      EXPECT_EQ(back.rawObject(), nullptr);
    }
  }
  // Zero keeps its sign.
  EXPECT_TRUE(std::signbit(readLiteral(writeLiteral(Variant::r8(-0.0))).rawR8()));
  EXPECT_TRUE(std::signbit(readLiteral(writeLiteral(Variant::r4(-0.0f))).rawR4()));
  // NaN is no value equal to itself: its text stands for it.
  for (const Variant& v : {Variant::r8(NAN), Variant::r8(INFINITY), Variant::r8(-INFINITY), Variant::r4(NAN),
                           Variant::r4(-INFINITY), Variant::date(NAN), Variant::date(-INFINITY)}) {
    const std::string text = writeLiteral(v);
    const Variant back = readLiteral(text);
    EXPECT_EQ(back.type(), v.type()) << text;
    EXPECT_EQ(writeLiteral(back), text);
  }
}

TEST(Literal, FontsAndPicturesReadBackAsFreshObjectsWithTheirAttributes) {
  auto font = std::make_shared<Font>();
  font->name = u"Deja \"Vu\" >";
  font->size = 10.5;
  font->setBold(true);
  font->italic = true;
  const std::string text = writeLiteral(Variant::object(font));
  auto back = readLiteral(text).objectAs<Font>();
  ASSERT_TRUE(back) << text;
  EXPECT_NE(back, font);
  EXPECT_EQ(back->name, font->name);
  EXPECT_EQ(back->size, 10.5);
  EXPECT_TRUE(back->bold());
  EXPECT_TRUE(back->italic);
  EXPECT_EQ(writeLiteral(Variant::object(back)), text);

  auto picture = std::make_shared<Picture>(16, 15);
  auto p = readLiteral(writeLiteral(Variant::object(picture))).objectAs<Picture>();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 16);
  EXPECT_EQ(p->height, 15);
}

TEST(Literal, FormsTheWriterNeverWritesAndWhatDoesNotRead) {
  EXPECT_TRUE(readLiteral("  &HFFFF ") == Variant::i2(-1));
  EXPECT_TRUE(readLiteral("1.25@") == Variant::currency(12500));
  EXPECT_TRUE(readLiteral("#1/5/2020 10:30 PM#") == Variant::date(makeDate(2020, 1, 5, 22, 30, 0)));
  EXPECT_EQ(readLiteral(R"("\u00e8\u20AC")").rawString(), u"\u00e8\u20ac");
  struct Case { const char* text; const char* says; };
  const Case cases[] = {
      {"I2(40000)", "overflow"},         {"hello", "double quotes"},
      {"\"open", "closing quote"},       {R"("\q")", "unknown escape"},
      {R"("\u12")", "four hexadecimal"}, {"#2/30/2020#", "calendar"},
      {"#12/25/2020", "closing #"},      {"<Recordset RecordCount=1>", "cannot be written"},
      {"<Font Colour=1>", "no attribute"}, {"<Font Name>", "Name=value"},
      {"1 2", "more than one value"},    {"", "missing"},
  };
  for (const auto& c : cases) EXPECT_NE(readError(c.text).find(c.says), std::string::npos) << c.text;
}

}  // namespace
}  // namespace gp
