// Rows a host holds as the list's source: the snapshot they give holds the same values,
// types and finds as the same rows read from a database; types come from the values when
// the host gives none; cells of the wrong kind match nothing; the data control reads a
// row source in place of its record source.
#include "data/row_source.h"

#include <gtest/gtest.h>

#include <cmath>

#include "data/datacontrol.h"
#include "data/engines/engine.h"
#include "platform/strings.h"
#include "support/fixtures.h"

namespace gp {
namespace {

// Rows in a table of variants.
struct TableSource : RowSource {
  std::vector<RowField> names;
  std::vector<std::vector<Variant>> rows;
  int reads = 0;
  std::vector<RowField> fields() override { ++reads; return names; }
  int32_t rowCount() override { return int32_t(rows.size()); }
  Variant value(int32_t row, int field) override { return rows[size_t(row)][size_t(field)]; }
};

// The rows of a recordset, handed over as a host would: by value, with the types given.
std::shared_ptr<TableSource> copyOf(Recordset& rs) {
  auto s = std::make_shared<TableSource>();
  for (int f = 0; f < rs.fieldCount(); ++f) s->names.push_back({rs.column(f).name, rs.column(f).type});
  for (int32_t r = 0; r < rs.recordCount(); ++r) {
    s->rows.emplace_back();
    for (int f = 0; f < rs.fieldCount(); ++f) s->rows.back().push_back(rs.valueAt(r, f));
  }
  return s;
}

const char* kPeople = R"sql(
  CREATE TABLE People (ID INTEGER PRIMARY KEY, Name VARCHAR(20), Born DATE, Score REAL);
  INSERT INTO People VALUES (1, 'Ann', '1990-02-03', 1.5), (2, 'Bob', NULL, -2),
    (3, NULL, '2001-12-31', NULL), (4, 'bobby', '1975-07-01', 1e10), (5, 'Carl', '1990-02-03', 0.25);
)sql";

TEST(RowSource, GivesTheSnapshotAndFindsOfTheSameRowsFromADatabase) {
  test::TempDatabase db(kPeople);
  auto fromDb = openFileRecordset(db.path16(), u"SELECT * FROM People ORDER BY Name", 1);
  auto source = copyOf(*fromDb);
  auto fromHost = openRowSource(*source, 1);
  ASSERT_EQ(fromHost->fieldCount(), fromDb->fieldCount());
  ASSERT_EQ(fromHost->recordCount(), fromDb->recordCount());
  for (int f = 0; f < fromDb->fieldCount(); ++f) {
    EXPECT_EQ(fromHost->column(f).name, fromDb->column(f).name);
    EXPECT_EQ(fromHost->column(f).type, fromDb->column(f).type);
    for (int32_t r = 0; r < fromDb->recordCount(); ++r)
      EXPECT_EQ(fromHost->valueAt(r, f), fromDb->valueAt(r, f)) << "field " << f << " row " << r;
  }
  for (const char16_t* c : {u"Name >= 'b'", u"Name Like 'bo*'", u"ID = 4", u"Score >= 1", u"Born = #02/03/1990#",
                            u"Name = 'Zed'", u"Name Is Null"}) {
    SCOPED_TRACE(utf8(c));
    fromDb->findFirst(c);
    fromHost->findFirst(c);
    EXPECT_EQ(fromHost->noMatch(), fromDb->noMatch());
    EXPECT_EQ(fromHost->position(), fromDb->position());
  }
}

TEST(RowSource, TypesFromTheValuesAndCellsOfAnotherKind) {
  TableSource s;
  s.names = {{u"n", 0}, {u"t", 0}, {u"d", 0}, {u"x", 0}, {u"b", 0}, {u"f", ftype::Long}};
  s.rows = {{Variant::null(), Variant(u"a"), Variant::date(40000), Variant(), Variant::boolean(true), Variant(u"7")},
            {Variant::i4(3), Variant::r8(2.5), Variant(u"not a date"), Variant(), Variant::boolean(false),
             Variant::i2(8)},
            {Variant::r8(4.5), Variant(), Variant::null(), Variant(), Variant::boolean(true), Variant(u"x")}};
  auto rs = openRowSource(s, 2);
  EXPECT_EQ(rs->column(0).type, ftype::Long);  // the first value that is not Null
  EXPECT_EQ(rs->column(1).type, ftype::Text);
  EXPECT_EQ(rs->column(2).type, ftype::Date);
  EXPECT_EQ(rs->column(3).type, ftype::Text);  // no value at all
  EXPECT_EQ(rs->column(4).type, ftype::Boolean);
  EXPECT_EQ(rs->column(5).type, ftype::Long);  // given
  EXPECT_TRUE(rs->valueAt(0, 0).isNull());
  EXPECT_EQ(rs->valueAt(2, 0), Variant::r8(4.5));  // a Long field keeps the number it was given
  EXPECT_EQ(rs->valueAt(1, 1), Variant(u"2.5"));   // a number in a text field is its text
  EXPECT_EQ(rs->valueAt(1, 2), Variant(u"not a date"));
  // A text in a number field is kept as read and matches no comparison.
  EXPECT_EQ(rs->valueAt(0, 5), Variant(u"7"));
  rs->findFirst(u"f >= 0");
  EXPECT_EQ(rs->position(), 1);
  rs->findFirst(u"f = 7");
  EXPECT_EQ(rs->noMatch(), -1);
}

TEST(RowSource, ErrorsAndTheBudget) {
  TableSource unnamed;
  unnamed.names = {{u"", 0}};
  try {
    openRowSource(unnamed, 1);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), err::NotInCollection);
  }
  TableSource many;
  many.names = {{u"t", ftype::Text}};
  for (int i = 0; i < 5000; ++i) many.rows.push_back({Variant(std::u16string(200, u'x'))});
  OpenLimits limits;
  limits.memoryCeiling = 100000;
  LimitedBudget budget(limits);
  try {
    openRowSource(many, 1, &budget);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), err::OutOfMemory);
  }
  try {
    openRowSource(many, 7);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), err::InvalidPropertyValue);
  }
}

TEST(RowSource, TheDataControlReadsItInPlaceOfTheRecordSourceAtEachRefresh) {
  auto s = std::make_shared<TableSource>();
  s->names = {{u"id", 0}, {u"name", 0}};
  s->rows = {{Variant::i4(1), Variant(u"Ann")}, {Variant::i4(2), Variant(u"Bob")}};
  DataControl dc;
  dc.connect = u"no such engine";  // not used for a row source
  dc.rowSource = s;
  int repositions = 0;
  dc.onReposition = [&] { ++repositions; };
  dc.refresh();
  ASSERT_TRUE(dc.recordset());
  EXPECT_EQ(dc.recordset()->recordCount(), 2);
  EXPECT_EQ(dc.recordset()->position(), 0);
  EXPECT_EQ(repositions, 1);
  s->rows.push_back({Variant::i4(3), Variant(u"Cy")});
  dc.refresh();
  EXPECT_EQ(dc.recordset()->recordCount(), 3);
  EXPECT_EQ(s->reads, 2);
  dc.rowSource = nullptr;
  try {
    dc.refresh();
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), 3170);  // the record source's settings count again
  }
}

}  // namespace
}  // namespace gp
