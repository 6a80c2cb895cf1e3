// The grid's columns as the five Cols lists build them, the default layout, and the
// Columns property.
#include <gtest/gtest.h>

#include "hosts/headless/headless_host.h"
#include "platform/strings.h"
#include "support/fixtures.h"

namespace gp {
namespace {

std::vector<std::u16string> dataFields(GridPick& g) {
  std::vector<std::u16string> out;
  for (const auto& c : g.DBGrid1.columns->items) out.push_back(c->dataField);
  return out;
}

TEST(ColumnList, FieldListSyntax) {
  struct Case {
    const char16_t* list;
    std::vector<std::u16string> fields;  // empty: the default layout (no recordset: none)
  };
  const Case cases[] = {
      {u"", {}},
      {u"   ", {}},
      {u";", {}},
      {u"  ;  ", {}},
      {u"A; B ;C", {u"A", u"B", u"C"}},
      {u"A;;B", {u"A", u"", u"B"}},
      {u"A;", {u"A"}},
      {u";A", {u"A"}},
      {u";;A", {u"", u"A"}},
      {u"A;;", {u"A", u""}},
      {u";;", {u""}},
      {u"\"A\";B", {u"'A'", u"B"}},
  };
  headless::Form form;
  GridPick& g = form.add(Build::V196).control();
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(c.list));
    g.letColsField(u"X;Y;Z;W");  // something to replace
    g.letColsField(c.list);
    EXPECT_EQ(dataFields(g), c.fields);
    EXPECT_EQ(g.getColsField(), c.list);  // the getter gives the text as set
    for (const auto& col : g.DBGrid1.columns->items) EXPECT_EQ(col->visible, True);
  }
}

TEST(ColumnList, TheLongestFieldListIsRebuiltWhole) {
  // 32767 items, the most a collection counts, replaced by a shorter list and back.
  headless::Form form;
  GridPick& g = form.add(Build::V196).control();
  std::u16string longList;
  for (int i = 0; i < 32767; ++i) longList += u"F" + u16(std::to_string(i)) + u";";
  g.letColsField(longList);
  g.letColsField(u"A;B");
  EXPECT_EQ(dataFields(g), (std::vector<std::u16string>{u"A", u"B"}));
  g.letColsField(longList);
  g.AssettaGrid();
  auto fields = dataFields(g);
  ASSERT_EQ(fields.size(), 32767u);
  EXPECT_EQ(fields.front(), u"F0");
  EXPECT_EQ(fields.back(), u"F32766");
}

TEST(ColumnList, AttributesGoToColumnsInOrder) {
  headless::Form form;
  GridPick& g = form.add(Build::V196).control();
  g.letColsField(u"A;B;C");
  const auto fresh = *g.DBGrid1.columns->item(2);  // what the grid gives a new column

  g.letColsCaption(u"One;\"Two\"");     // fewer items: the third keeps the grid's own
  g.letColsSize(u"-900;900.7;x;5000");  // more items: the fourth is ignored
  g.letColsFormat(u"0.00;;\"d\"");
  g.letColsAlignment(u"2;7;;");
  auto col = [&](int i) { return *g.DBGrid1.columns->item(int16_t(i)); };
  ASSERT_EQ(g.DBGrid1.columns->count(), 3);
  EXPECT_EQ(col(0).caption, u"One");
  EXPECT_EQ(col(1).caption, u"'Two'");
  EXPECT_EQ(col(2).caption, fresh.caption);
  EXPECT_EQ(col(0).width, 900);
  EXPECT_EQ(col(1).width, 900);
  EXPECT_EQ(col(2).width, 0);
  EXPECT_EQ(col(0).numberFormat, u"0.00");
  EXPECT_EQ(col(1).numberFormat, u"");
  EXPECT_EQ(col(2).numberFormat, u"'d'");
  EXPECT_EQ(col(0).alignment, 2);
  EXPECT_EQ(col(1).alignment, 3);
  EXPECT_EQ(col(2).alignment, 0);

  // Clearing a list leaves that attribute as the grid makes it; every setter rebuilds.
  g.letColsAlignment(u"");
  EXPECT_EQ(col(0).alignment, fresh.alignment);
  EXPECT_EQ(col(0).width, 900);
}

TEST(ColumnList, SettersNoticeByNameThenRebuild) {
  headless::Form form;
  auto& inst = form.add(Build::V196);
  GridPick& g = inst.control();
  g.ListaApri();  // rebuilding works while the list is open too
  form.clearTrace();
  g.letColsField(u"A;B");
  g.letColsCaption(u"a");
  g.letColsSize(u"100");
  g.letColsFormat(u"f");
  g.letColsAlignment(u"1");
  EXPECT_EQ(form.traceLines(), (std::vector<std::string>{"notice ColsField", "notice ColsCaption",
                                                          "notice ColsSize", "notice ColsFormat",
                                                          "notice ColsAlignment"}));
  EXPECT_EQ(g.DBGrid1.columns->item(0)->caption, u"a");
  EXPECT_EQ(g.DBGrid1.columns->item(0)->width, 100);
  EXPECT_EQ(g.DBGrid1.columns->item(0)->numberFormat, u"f");
  EXPECT_EQ(g.DBGrid1.columns->item(0)->alignment, 1);
}

TEST(ColumnList, FailureStopsSilently) {
  headless::Form form;
  GridPick& g = form.add(Build::V196).control();
  g.letColsField(u"A;B");
  g.letColsFormat(u"f;g");
  form.clearTrace();
  // A width no column can hold stops the build there: formats are not applied.
  g.letColsSize(u"1E300");
  EXPECT_EQ(dataFields(g), (std::vector<std::u16string>{u"A", u"B"}));
  EXPECT_EQ(g.DBGrid1.columns->item(0)->numberFormat, u"");
  EXPECT_EQ(form.traceLines(), std::vector<std::string>{"notice ColsSize"});
}

TEST(ColumnList, EmptyFieldListGivesTheDefaultLayout) {
  test::TempDatabase db("CREATE TABLE t(id INTEGER, name TEXT, born DATE);"
                        "INSERT INTO t VALUES (1, 'a', '2000-01-01');");
  headless::Form form;
  GridPick& g = form.add(Build::V196).control();
  g.letListDataBaseName(db.path16());
  g.letListRecordSource(u"t");
  g.letColsField(u"name");
  g.letColsCaption(u"Only");
  ASSERT_EQ(dataFields(g), std::vector<std::u16string>{u"name"});
  // Back to one column per field, whatever the other lists hold.
  g.letColsField(u" ; ");
  EXPECT_EQ(g.DBGrid1.columns->count(), 3);
  EXPECT_NE(g.DBGrid1.columns->item(0)->caption, u"Only");
}

TEST(ColumnList, ColumnsPropertyHandsOutTheGridsColumns) {
  headless::Form form;
  GridPick& g = form.add(Build::V196).control();
  g.letColsField(u"A;B");
  Variant none = Variant::missing();
  EXPECT_EQ(g.getColumns(none).objectAs<GridColumns>(), g.DBGrid1.columns);
  Variant one = Variant::i2(1);
  EXPECT_EQ(g.getColumns(one).objectAs<GridColumn>()->dataField, u"B");
  Variant text = Variant(u"0");
  EXPECT_EQ(g.getColumns(text).objectAs<GridColumn>()->dataField, u"A");
  Variant past = Variant::i2(2);
  try {
    g.getColumns(past);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), err::SubscriptOutOfRange);
  }
}

}  // namespace
}  // namespace gp
