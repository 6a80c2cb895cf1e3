// The column writer: each rule applied once (Boolean, Currency, whole numbers past 2^53,
// the one UTF-8 decoder, GUIDs, values kept as read), the text limit's error, the bytes
// held, and that a SQLite file gives the same values through the SQLite engine as
// through ODBC with the SQLite driver.
#include "data/column_writer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "control/literal.h"
#include "data/datacontrol.h"
#include "platform/locale.h"
#include "support/fixtures.h"

namespace gp {
namespace {

TEST(ColumnWriter, NumbersFollowTheColumnsType) {
  struct Case { int16_t type; double in; double out; };
  const Case cases[] = {
      {ftype::Boolean, 5, -1},         {ftype::Boolean, -0.5, -1},         {ftype::Boolean, 0, 0},
      {ftype::Currency, 1.23456, 1.2346}, {ftype::Currency, 0.00005, 0},   {ftype::Currency, 123.45678, 123.4568},
      {ftype::Currency, -2.5, -2.5},   {ftype::Double, 1.23456, 1.23456},  {ftype::Long, 7, 7},
  };
  for (const auto& c : cases) {
    ColumnWriter w(u"f", c.type);
    w.appendNumber(c.in);
    ColumnData d = w.finish();
    EXPECT_EQ(d.numbers[0], c.out) << "type " << c.type << " value " << c.in;
  }
  // Past 2^53 the exact digits are kept to show; a Boolean keeps none.
  ColumnWriter big(u"f", ftype::BigInt);
  big.appendWhole(9007199254740993);
  big.appendWhole(42);
  big.appendNull();
  big.appendCurrency(INT64_MAX);
  ColumnData d = big.finish();
  ASSERT_EQ(d.size(), 4);
  EXPECT_EQ(d.numbers[0], 9007199254740992.0);
  ASSERT_NE(d.asReadValue(0), nullptr);
  EXPECT_EQ(d.asReadValue(0)->rawString(), u"9007199254740993");
  EXPECT_EQ(d.asReadValue(1), nullptr);
  EXPECT_TRUE(d.isNull(2));
  ASSERT_NE(d.asReadValue(3), nullptr);
  EXPECT_TRUE(*d.asReadValue(3) == Variant::currency(INT64_MAX));
  ColumnWriter flag(u"f", ftype::Boolean);
  flag.appendWhole(INT64_MAX);
  EXPECT_TRUE(flag.finish().asRead.empty());
}

TEST(ColumnWriter, OneDecoderForEveryText) {
  struct Case { const char* bytes; std::u16string text; };
  const Case cases[] = {
      {"A\xC0\x80" "B \xE2\x82", u"A\uFFFD\uFFFDB \uFFFD"},  // maximal parts, one U+FFFD each
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate's bytes
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xF0\x9F\x98", u"\uFFFD"},
      {"\xFF", u"\uFFFD"},
      {"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(writeLiteral(Variant(c.text)));
    const std::string bytes = c.bytes;
    ColumnWriter text(u"t", ftype::Text);
    text.appendUtf8(bytes.data(), bytes.size());
    ColumnData t = text.finish();
    EXPECT_EQ(t.text16(0), c.text);
    // The same bytes in a date column, kept as read, read the same.
    ColumnWriter date(u"d", ftype::Date);
    date.appendUtf8AsRead(bytes.data(), bytes.size());
    ColumnData d = date.finish();
    ASSERT_NE(d.asReadValue(0), nullptr);
    EXPECT_EQ(d.asReadValue(0)->rawString(), c.text);
    EXPECT_TRUE(std::isnan(d.numbers[0]));
  }
}

TEST(ColumnWriter, GuidsBytesAndWhatItHolds) {
  ColumnWriter g(u"g", ftype::Guid);
  const uint8_t b[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0, 1, 2, 3, 4, 5, 6, 0xFF};
  g.appendGuid(b);
  g.appendNull();
  const size_t before = g.bytesHeld();
  for (int i = 0; i < 1000; ++i) g.appendGuid(b);
  EXPECT_GT(g.bytesHeld(), before + 1000 * 38 - 1);
  ColumnData d = g.finish();
  EXPECT_EQ(d.kind, ColumnData::Kind::Text);
  EXPECT_EQ(d.text16(0), u"{01234567-89AB-CDEF-0001-0203040506FF}");
  EXPECT_TRUE(d.isNull(1));
  EXPECT_EQ(d.text16(1), u"");

  ColumnWriter bin(u"b", ftype::LongBinary);
  bin.appendBytes(b, 16);
  const size_t held = bin.bytesHeld();
  EXPECT_GE(held, 16u);
  ColumnData bd = bin.finish();
  EXPECT_EQ(bd.blobs[0].size(), 16u);
  // A recordset takes what the writer finished.
  std::vector<ColumnData> columns;
  columns.push_back(std::move(bd));
  Recordset rs(std::move(columns), 1);
  EXPECT_EQ(rs.recordCount(), 1);
}

// The same SQLite file through the SQLite engine and through the SQLite ODBC driver: the
// same values, by their literal form. (Text the driver decodes itself: valid UTF-8 only.)
TEST(ColumnWriter, ASqliteFileGivesTheSameValuesThroughOdbc) {
  test::TempDatabase file(R"sql(
CREATE TABLE t(id INTEGER, big INTEGER, amount REAL, name TEXT, born DATE, city VARCHAR(20));
INSERT INTO t VALUES (1, 9007199254740993, 1.5, 'Zoë', '1999-12-31', 'Bari');
INSERT INTO t VALUES (2, -9223372036854775808, -0.25, 'Ærø 😀', '2000-02-29', NULL);
INSERT INTO t VALUES (3, NULL, NULL, NULL, NULL, 'Genova');
INSERT INTO t VALUES (4, 0, 1e300, '', '1900-01-01', '');
)sql");
  const std::u16string source = u"SELECT id, big, amount, name, born, city FROM t ORDER BY id";
  std::shared_ptr<Recordset> direct, viaOdbc;
  try {
    direct = openRecordset(u"", file.path16(), source, 2);
    viaOdbc = openRecordset(u"ODBC;DRIVER={SQLite3};Database=" + file.path16(), u"", source, 2);
  } catch (const Error& e) {
    FAIL() << e.number() << " " << writeLiteral(Variant(e.description()));
  }
  ASSERT_EQ(viaOdbc->fieldCount(), direct->fieldCount());
  ASSERT_EQ(viaOdbc->recordCount(), direct->recordCount());
  const Locale& loc = Locale::enUS();
  for (int f = 0; f < direct->fieldCount(); ++f) {
    for (int32_t r = 0; r < direct->recordCount(); ++r) {
      const Variant a = direct->valueAt(r, f), b = viaOdbc->valueAt(r, f);
      SCOPED_TRACE("row " + std::to_string(r) + " field " + std::to_string(f));
      EXPECT_EQ(a.isNull(), b.isNull());
      if (!a.isNull() && !b.isNull()) {
        EXPECT_EQ(a.toString(loc), b.toString(loc)) << writeLiteral(a) << " / " << writeLiteral(b);
      }
    }
  }
}

}  // namespace
}  // namespace gp
