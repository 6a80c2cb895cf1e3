// The list grid model over an in-memory recordset: columns, default layout, current row
// and navigation, row geometry and cell texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "grid/listgrid.h"

namespace gp {
namespace {

// Drives a ListGrid through its public calls and checks what it reports. Most tests start from
// GridFixture, which puts a twenty-row Recordset into the DataControl the grid is bound to. The
// current row belongs to that recordset, so tests move it through the grid or through rs and see
// the same position. Validate and Reposition calls go into log, where tests check that events come
// in order or not at all. The other tests build their own control and grid.
ColumnData textColumn(std::u16string name, std::vector<std::u16string> values) {
  ColumnData c;
  c.kind = ColumnData::Kind::Text;
  c.name = std::move(name);
  c.type = ftype::Text;
  // The size is read before the next line moves values away; afterwards it could be 0.
  c.nulls.assign(values.size(), false);
  c.texts = std::move(values);
  return c;
}

ColumnData numberColumn(std::u16string name, int16_t type, std::vector<double> values) {
  ColumnData c;
  c.kind = ColumnData::Kind::Number;
  c.name = std::move(name);
  c.type = type;
  c.nulls.assign(values.size(), false);
  for (double v : values) c.numbers.push_back(v);
  return c;
}

// Twenty rows: Name "Row 0".."Row 19", Qty 0, 1.5, 3, ...
struct GridFixture : ::testing::Test {
  // Declared before grid: members are built in order and destroyed in reverse, so the control the
  // grid is bound to outlives it.
  DataControl data;
  ListGrid grid{data};
  std::shared_ptr<Recordset> rs;
  std::vector<std::string> log;

  void SetUp() override {
    std::vector<std::u16string> names;
    std::vector<double> qty;
    for (int i = 0; i < 20; ++i) {
      std::string n = "Row " + std::to_string(i);
      names.emplace_back(n.begin(), n.end());
      qty.push_back(i * 1.5);
    }
    std::vector<ColumnData> cols;
    cols.push_back(textColumn(u"Name", names));
    cols.push_back(numberColumn(u"Qty", ftype::Double, qty));
    rs = std::make_shared<Recordset>(std::move(cols), 1);
    data.setRecordset(rs);
    rs->moveTo(0, action::MoveFirst);
    auto validate = [this](int16_t& a, int16_t&) { log.push_back("validate " + std::to_string(a)); };
    auto reposition = [this] { log.push_back("reposition"); };
    data.onValidate = validate;
    data.onReposition = reposition;
    rs->onValidate = validate;  // in case the data control does not forward them
    rs->onReposition = reposition;
    // (2055 - 255) / 255 is a little over 7, so visibleRows is 7, the page size behind the row
    // numbers in the tests below.
    grid.setHeight(2055);  // headings 255, then 7 rows of 255
    grid.setWidth(3000);
    // Last, so that a test finds only the events it caused itself.
    log.clear();
  }
};

TEST(GridColumns, CountFollowsAddAndRemoveAtOnce) {
  DataControl data;
  ListGrid grid(data);
  GridColumns& cols = *grid.columns;
  EXPECT_EQ(cols.count(), 2);  // the design layout: two blank columns
  auto c = cols.add(cols.count());
  EXPECT_EQ(cols.count(), 3);
  EXPECT_EQ(cols.item(2), c);
  EXPECT_EQ(c->visible, -1);
  EXPECT_GT(c->width, 0);
  grid.defColWidth = 1500;
  EXPECT_EQ(cols.add(0)->width, 1500);
  for (int16_t n = cols.count(); n > 0; --n) cols.remove(0);
  EXPECT_EQ(cols.count(), 0);
  // With no columns left only 0 is a valid place to add, so -1 and 1 lie just outside on either
  // side. The try block is there because EXPECT_THROW would not check the error number.
  for (int16_t bad : {-1, 1}) {
    SCOPED_TRACE(bad);
    try {
      cols.add(bad);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), err::SubscriptOutOfRange);
    }
  }
  EXPECT_THROW(cols.remove(0), Error);
  EXPECT_THROW(cols.item(0), Error);
}

TEST_F(GridFixture, DefaultLayoutIsOneColumnPerField) {
  grid.clearFields();
  EXPECT_EQ(grid.columns->count(), 0);
  grid.rebuildDefaultLayout();
  ASSERT_EQ(grid.columns->count(), 2);
  EXPECT_EQ(grid.columns->item(0)->dataField, u"Name");
  EXPECT_EQ(grid.columns->item(0)->caption, u"Name");
  EXPECT_EQ(grid.columns->item(1)->caption, u"Qty");
  for (auto& c : grid.columns->items) EXPECT_GT(c->width, 0);

  grid.defColWidth = 777;
  grid.clearFields();
  grid.rebuildDefaultLayout();
  EXPECT_EQ(grid.columns->item(0)->width, 777);
  EXPECT_EQ(grid.columns->item(1)->width, 777);

  data.setRecordset(nullptr);
  grid.clearFields();
  grid.rebuildDefaultLayout();
  EXPECT_EQ(grid.columns->count(), 0);
}

TEST(GridDefaultLayout, TextWidthGrowsWithLongestValueUpToCap) {
  auto widthFor = [](std::u16string value) {
    DataControl data;
    ListGrid grid(data);
    std::vector<ColumnData> cols;
    // The longer value comes second, so a width taken from the first row alone would fail the
    // test.
    cols.push_back(textColumn(u"T", {u"a", value}));
    data.setRecordset(std::make_shared<Recordset>(std::move(cols), 1));
    grid.rebuildDefaultLayout();
    return grid.columns->item(0)->width;
  };
  const float shortW = widthFor(u"abc"), midW = widthFor(std::u16string(20, u'x'));
  EXPECT_LT(shortW, midW);
  EXPECT_EQ(widthFor(std::u16string(200, u'x')), widthFor(std::u16string(80, u'x')));
  EXPECT_EQ(std::fmod(midW, 15.0f), 0.0f);  // whole pixels
}

TEST_F(GridFixture, CurrentRowIsTheRecordsets) {
  EXPECT_EQ(grid.rowCount(), 20);
  EXPECT_EQ(grid.currentRow(), 0);
  rs->moveTo(5, action::Find);
  EXPECT_EQ(grid.currentRow(), 5);
  data.setRecordset(nullptr);
  EXPECT_EQ(grid.currentRow(), -1);
  EXPECT_EQ(grid.rowCount(), 0);
  grid.moveToRow(3);  // nothing to move
  grid.keyDown(key::Down, 0);
}

// The number in the log is the action code that Validate receives. A move to the current row or to
// -1 raises no event, while 500 is cut to the last row, 19.
TEST_F(GridFixture, MoveToRowValidatesThenRepositions) {
  grid.moveToRow(4);
  EXPECT_EQ(rs->absolutePosition(), 4);
  EXPECT_EQ(log, (std::vector<std::string>{"validate 9", "reposition"}));
  log.clear();
  grid.moveToRow(4);  // already current
  grid.moveToRow(-1);
  EXPECT_TRUE(log.empty());
  grid.moveToRow(500);
  EXPECT_EQ(grid.currentRow(), 19);
}

TEST_F(GridFixture, NavigationKeysMoveAndKeepRowInView) {
  ASSERT_EQ(grid.visibleRows(), 7);
  struct Step { int16_t key, shift; int32_t row, top; };
  // Each step starts where the last one ended. From row 1 PageDown adds the 7 visible rows: row 8
  // becomes the bottom line, so the top is 8 - 7 + 1 = 2. From 15 it would reach 22, cut to 19
  // with top 13. PageUp then lands on 12, just above the view, and the top follows.
  const Step steps[] = {
      {key::Down, 0, 1, 0},      {key::PageDown, 0, 8, 2}, {key::PageDown, 0, 15, 9},
      {key::PageDown, 0, 19, 13}, {key::Down, 0, 19, 13},  {key::PageUp, 0, 12, 12},
      {key::Up, 0, 11, 11},       {key::Home, 0, 0, 0},     {key::Up, 0, 0, 0},
      {key::End, shiftbit::Ctrl, 19, 13}, {key::Home, shiftbit::Ctrl, 0, 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << "key " << s.key << " to row " << s.row);
    grid.keyDown(s.key, s.shift);
    EXPECT_EQ(grid.currentRow(), s.row);
    EXPECT_EQ(grid.topRow, s.top);
  }
}

TEST_F(GridFixture, OwnerSeesKeyFirstAndMaySwallowIt) {
  std::vector<int> seen;
  // The key comes by reference: setting it to 0 stops the grid from acting on it, so neither a
  // move nor an event follows. Shift+Down is let through and moves the row like plain Down.
  grid.keys.keyDown = [&](int16_t& k, int16_t& s) {
    seen.push_back(k);
    if (k == key::Down && s == 0) k = 0;
  };
  grid.keyDown(key::Down, 0);
  EXPECT_EQ(grid.currentRow(), 0);
  EXPECT_TRUE(log.empty());
  grid.keyDown(key::Down, shiftbit::Shift);
  EXPECT_EQ(grid.currentRow(), 1);
  grid.keyDown(key::Enter, 0);  // not a navigation key
  EXPECT_EQ(grid.currentRow(), 1);
  EXPECT_EQ(seen, (std::vector<int>{key::Down, key::Down, key::Enter}));
}

TEST_F(GridFixture, ShownTopRowPutsAJumpFirstAndScrollsTheGridsOwnMovesMinimally) {
  EXPECT_EQ(grid.shownTopRow(), 0);
  rs->moveTo(9, action::Find);  // a find: its row first, the rows after it in view
  EXPECT_EQ(grid.shownTopRow(), 9);
  grid.keyDown(key::Up, 0);     // the grid's own move out of view: one row up
  EXPECT_EQ(grid.shownTopRow(), 8);
  // Seven steps from row 8 end on 15. Rows 8 to 14 were in view, so the top moves by just one, to
  // 9.
  for (int i = 0; i < 7; ++i) grid.keyDown(key::Down, 0);
  EXPECT_EQ(grid.currentRow(), 15);
  EXPECT_EQ(grid.shownTopRow(), 9);  // the current row at the bottom
  rs->moveTo(18, action::Find);      // near the end: as far as the last page goes
  EXPECT_EQ(grid.shownTopRow(), 13);
  grid.topRow = 2;  // the user scrolls away: kept until the record moves again
  EXPECT_EQ(grid.shownTopRow(), 2);
  grid.topRow = 400;
  EXPECT_EQ(grid.shownTopRow(), 13);
}

TEST_F(GridFixture, RowGeometryComesFromTheFonts) {
  EXPECT_EQ(grid.rowHeight(), 255);  // 8.25 pt
  EXPECT_EQ(grid.headerHeight(), 255);
  grid.headFont->size = 12;
  EXPECT_GT(grid.headerHeight(), 255);
  // Back to the size whose heading is 255 high, which the y values below count on.
  grid.headFont->size = 8.25;
  struct Case { double y; int32_t row; };
  // Inside the rows the result is (y - 255) / 255 rounded down, plus topRow: 509 gives 0 and 510
  // gives 1. The heading, a negative y and a y equal to the grid's height give -1.
  for (const Case& c : {Case{-1, -1}, Case{100, -1}, Case{255, 0}, Case{509, 0}, Case{510, 1}, Case{2000, 6},
                        Case{2055, -1}}) {
    SCOPED_TRACE(c.y);
    EXPECT_EQ(grid.rowAt(c.y), c.row);
  }
  grid.topRow = 18;
  EXPECT_EQ(grid.rowAt(300), 18);
  // (800 - 255) / 255 rounds down to 2, and 18 + 2 is row 20, one past the last.
  EXPECT_EQ(grid.rowAt(800), -1);  // below the last row
}

TEST_F(GridFixture, CellTextUsesTheColumnsFieldAndFormat) {
  grid.clearFields();
  grid.rebuildDefaultLayout();
  grid.columns->item(1)->numberFormat = u"0.00";
  auto extra = grid.columns->add(2);
  extra->dataField = u"NoSuchField";
  auto unbound = grid.columns->add(3);
  const Locale& loc = Locale::enUS();
  // Row 3 holds 3 * 1.5 = 4.5, shown as 4.50. An unknown field, a column without a field and a row
  // or column out of range give an empty text, not an error.
  EXPECT_EQ(grid.cellText(3, 0, loc), u"Row 3");
  EXPECT_EQ(grid.cellText(3, 1, loc), u"4.50");
  EXPECT_EQ(grid.cellText(3, 2, loc), u"");
  EXPECT_EQ(grid.cellText(3, 3, loc), u"");
  EXPECT_EQ(grid.cellText(99, 0, loc), u"");
  EXPECT_EQ(grid.cellText(0, 9, loc), u"");
  EXPECT_EQ(grid.currentRow(), 0);  // reading cells moves nothing
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(grid.cellAlignment(0), 0);
  EXPECT_EQ(grid.cellAlignment(1), 1);  // general: numbers right
  grid.columns->item(1)->alignment = 2;
  EXPECT_EQ(grid.cellAlignment(1), 2);
}

TEST_F(GridFixture, PlacementAndFocusNotifyTheHost) {
  int changes = 0, focus = 0;
  // Set after SetUp has sized the grid, so the count holds just the three changes below.
  grid.onLayoutChanged = [&] { ++changes; };
  grid.onSetFocus = [&] { ++focus; };
  grid.setTop(315);
  grid.setWidth(4000);
  grid.setHeight(1000);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(grid.placement.top, 315);
  EXPECT_EQ(grid.placement.width, 4000);
  grid.setFocus();
  EXPECT_EQ(focus, 1);
}

TEST_F(GridFixture, LeftAndRightScrollTheColumns) {
  grid.clearFields();
  grid.rebuildDefaultLayout();
  grid.keyDown(key::Right, 0);
  EXPECT_EQ(grid.leftCol, 1);
  // With two columns, 1 is as far as the Right key scrolls, so a second press changes nothing.
  grid.keyDown(key::Right, 0);
  EXPECT_EQ(grid.leftCol, 1);
  grid.leftCol = 0;  // property 6 scrolls back to the start
  EXPECT_EQ(grid.shownLeftCol(), 0);
  EXPECT_EQ(grid.currentRow(), 0);
}

}  // namespace
}  // namespace gp
