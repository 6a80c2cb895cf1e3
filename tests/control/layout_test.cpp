// The layout routine's closed and open geometry, as stored and as the opening and the
// closing apply it, and the Paint check that starts a layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include <optional>

#include "control/gridpick_p.h"
#include "control/layout.h"
#include "support/geometry_fixture.h"
#include "hosts/headless/headless_host.h"
#include "platform/strings.h"
#include "support/fixtures.h"

namespace gp {
namespace {

using test::Geometry;
using test::closedOf;
using test::openOf;
using test::shownOf;

// The widths AssettaGrid gives the columns of a ColsSize list: whole twips.
std::vector<float> columnWidths(std::u16string_view sizes) {
  std::vector<float> widths;
  if (sizes.empty()) return widths;
  std::string text = utf8(std::u16string(sizes)) + ";";
  for (size_t at = 0, semi; (semi = text.find(';', at)) != std::string::npos; at = semi + 1)
    widths.push_back(float(std::trunc(std::stod(text.substr(at, semi - at)))));
  return widths;
}

TEST(Layout, ClosedAndOpenGeometry) {
  struct Case {
    const char* name;
    Build build = Build::V196;
    double formWidth = 9000, formHeight = 6000;
    std::optional<double> scaleHeight = 5600;
    double left = 120, top = 120, width = 2580, height = 300;
    const char16_t* sizes = u"";  // ColsSize over as many columns
    int32_t listHeight = 2055;
    Geometry open, closed;
  };
  const Geometry kClosed{120, 120, 2580, 300, 0, 0, 0, 2400, 320};
  const Case cases[] = {
      {.name = "no columns: as wide as the closed control",
       .open = {120, 120, 2580, 2385, 0, 0, 0, 2400, 320}, .closed = kClosed},
      {.name = "columns widen the list", .sizes = u"1500;2000.5",
       .open = {120, 120, 3755, 2385, 0, 0, 0, 2400, 320}, .closed = kClosed},
      {.name = "moves left at the right margin", .formWidth = 6000, .left = 3000,
       .sizes = u"1500;2000",
       .open = {120, 1825, 3755, 2385, 0, 1175, 0, 3575, 320},
       .closed = {120, 3000, 2580, 300, 0, 0, 0, 2400, 320}},
      {.name = "halves of position round to even", .formWidth = 6000.5, .left = 3000.5,
       .top = 121.5, .sizes = u"1500;2000",
       .open = {122, 1825, 3755, 2385, 0, 1175, 0, 3575, 320},
       .closed = {122, 3000, 2580, 300, 0, 0, 0, 2400, 320}},
      {.name = "capped at the margin, never left of 100", .formWidth = 4000, .left = 150,
       .sizes = u"3000;3000",
       .open = {120, 100, 3700, 2385, 0, 50, 0, 2450, 320},
       .closed = {120, 150, 2580, 300, 0, 0, 0, 2400, 320}},
      {.name = "the closed width wins over the margin", .formWidth = 2000, .left = 500,
       .sizes = u"3000",
       .open = {120, 500, 2580, 2385, 0, 0, 0, 2400, 320},
       .closed = {120, 500, 2580, 300, 0, 0, 0, 2400, 320}},
      {.name = "opens upward near the bottom", .top = 4000,
       .open = {1915, 120, 2580, 2385, 2085, 0, 2085, 2400, -20},
       .closed = {4000, 120, 2580, 300, 0, 0, 0, 2400, 320}},
      {.name = "no room above: opens downward", .top = 1000, .listHeight = 5000,
       .open = {1000, 120, 2580, 5330, 0, 0, 0, 2400, 320},
       .closed = {1000, 120, 2580, 300, 0, 0, 0, 2400, 320}},
      {.name = "ScaleHeight is the inner height", .top = 3500,
       .open = {1415, 120, 2580, 2385, 2085, 0, 2085, 2400, -20},
       .closed = {3500, 120, 2580, 300, 0, 0, 0, 2400, 320}},
      {.name = "without ScaleHeight the Height stands in", .scaleHeight = std::nullopt,
       .top = 3500,
       .open = {3500, 120, 2580, 2385, 0, 0, 0, 2400, 320},
       .closed = {3500, 120, 2580, 300, 0, 0, 0, 2400, 320}},
      {.name = "ListHeight sets the grid's height", .listHeight = 1000,
       .open = {120, 120, 2580, 1330, 0, 0, 0, 2400, 320}, .closed = kClosed},
      {.name = "build 1.80 size", .build = Build::V180, .width = 2745, .height = 525,
       .open = {120, 120, 2745, 2610, 0, 0, 0, 2565, 545},
       .closed = {120, 120, 2745, 525, 0, 0, 0, 2565, 545}},
      // The text box takes no negative width: the button and the open width follow the
      // width it has, not the one asked for.
      {.name = "narrower than the button", .width = 100,
       .open = {120, 120, 255, 2385, 0, 0, 0, 0, 320},
       .closed = {120, 120, 100, 300, 0, 0, 0, 0, 320}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The pure halves, from the inputs a new control gives the layout.
    LayoutInputs in;
    in.left = c.left;
    in.top = c.top;
    in.containerWidth = c.formWidth;
    in.innerHeight = c.scaleHeight.value_or(c.formHeight);
    in.surfaceWidth = c.width;
    in.surfaceHeight = c.height;
    in.textWidth = 2415;
    in.textHeight = 285;
    in.buttonWidth = 180;
    in.listHeight = c.listHeight;
    const LayoutResult r = layOutOpen(layOutClosed(in, Layout{}), in, columnWidths(c.sizes));
    EXPECT_FALSE(r.error);
    EXPECT_EQ(r.reached, LayoutReach::Done);
    EXPECT_EQ(r.layout.open, c.open);
    EXPECT_EQ(r.layout.closed, c.closed);

    // The same through a control in a form, and as the opening and the closing apply it.
    headless::Form form;
    form.width = c.formWidth;
    form.height = c.formHeight;
    form.scaleHeight = c.scaleHeight;
    auto& inst = form.add(c.build, c.left, c.top, c.width, c.height);
    GridPick& g = inst.control();
    std::u16string fields;
    for (char16_t ch : std::u16string(c.sizes))
      if (ch == u';') fields += u"F;";
    g.letColsField(std::u16string(c.sizes).empty() ? u"" : fields + u"F");
    g.letColsSize(c.sizes);
    g.letListHeight(c.listHeight);
    inst.resize(c.width, c.height);

    const State& s = GridPickTestAccess::state(g);
    EXPECT_EQ(openOf(s), c.open);
    EXPECT_EQ(closedOf(s), c.closed);
    EXPECT_EQ(g.Text2.placement.width, std::max(0.0, c.width - g.Command1.placement.width));
    EXPECT_EQ(g.Text2.placement.height, c.height);
    EXPECT_EQ(g.Command1.placement.height, c.height);
    EXPECT_EQ(g.DBGrid1.placement.height, c.listHeight);
    EXPECT_EQ(g.DBGrid1.placement.width, c.open.width);
    EXPECT_EQ(g.DBGrid1.placement.left, 0);

    form.clearTrace();
    g.ListaApri();
    EXPECT_EQ(shownOf(inst), c.open);
    g.ListaChiudi();
    EXPECT_EQ(shownOf(inst), c.closed);
    // The Resize and Paint that the moves delivered changed nothing.
    EXPECT_EQ(openOf(s), c.open);
    EXPECT_EQ(closedOf(s), c.closed);
    EXPECT_EQ(form.traceLines(), (std::vector<std::string>{"notice DropDown", "event Drop",
                                                            "notice DropDown", "event Drop"}));
  }
}

TEST(Layout, ColumnWidthsAreSummedRoundingEachStep) {
  test::TempDatabase db("CREATE TABLE t(a TEXT, b TEXT); INSERT INTO t VALUES ('x', 'y');");
  headless::Form form;
  auto& inst = form.add(Build::V196);
  GridPick& g = inst.control();
  g.DBGrid1.defColWidth = 1000.5f;  // the default layout gives both columns this width
  g.letListDataBaseName(db.path16());
  g.letListRecordSource(u"t");
  inst.resize(1000, 300);
  ASSERT_EQ(g.DBGrid1.columns->count(), 2);
  ASSERT_EQ(g.DBGrid1.columns->item(1)->width, 1000.5f);
  // 1000.5 -> 1000, 2000.5 -> 2000 (halves to even), then 255.
  EXPECT_EQ(GridPickTestAccess::state(g).mOpen.width, 2255);
}

TEST(Layout, AFailedSumKeepsThePartialWidth) {
  headless::Form form;
  auto& inst = form.add(Build::V196);
  GridPick& g = inst.control();
  const State& s = GridPickTestAccess::state(g);
  ASSERT_EQ(s.mOpen.width, 2580);
  g.letColsField(u"A;B;C");
  g.letColsSize(u"1000;3000000000;7");  // the second sum leaves the 32-bit range
  form.clearTrace();
  inst.move(200, 500);
  inst.resize(2580, 300);
  ASSERT_EQ(form.trace.size(), 1u);
  EXPECT_EQ(utf8(form.trace[0].text), "6    /M_006 \n\nOverflow");
  // The width summed so far is kept; the later steps keep the previous layout's values.
  EXPECT_EQ(s.mOpen.width, 1000);
  EXPECT_EQ(s.mClosed.left, 200);
  EXPECT_EQ(s.mOpen.buttonLeft, 2400);
  EXPECT_EQ(s.mOpen.left, 200);
  EXPECT_EQ(s.mLayoutTop, 500);
  EXPECT_EQ(s.mClosed.top, 120);
  EXPECT_EQ(s.mLayingOut, False);
}

// A failing step stops the pure layout where it stands: what it computed before is new,
// the rest is the previous layout's, and the reach says which children's sizes to apply.
TEST(Layout, AFailingStepKeepsThePreviousValuesAfterIt) {
  Layout previous;
  previous.open = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  previous.closed = previous.open;
  LayoutInputs in;
  in.left = 200;
  in.top = 500;
  in.containerWidth = 9000;
  in.innerHeight = 6000;
  in.surfaceWidth = 2580;
  in.surfaceHeight = 300;
  in.textWidth = 2400;
  in.textHeight = 300;
  in.buttonWidth = 180;
  in.listHeight = 2055;

  LayoutResult closed = layOutClosed(in, previous);
  ASSERT_FALSE(closed.error);
  ASSERT_EQ(closed.reached, LayoutReach::ButtonPlaced);
  const float widths[] = {1000, 3e9f, 7};
  const LayoutResult r = layOutOpen(closed, in, widths);
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->number(), err::Overflow);
  EXPECT_EQ(r.reached, LayoutReach::ButtonPlaced);
  EXPECT_EQ(r.layout.open.width, 1000);  // summed so far
  EXPECT_EQ(r.layout.open.left, 200);
  EXPECT_EQ(r.layout.open.buttonLeft, 8);
  EXPECT_EQ(r.layout.closed.top, 1);

  in.top = 1e10;
  const LayoutResult early = layOutClosed(in, previous);
  ASSERT_TRUE(early.error);
  EXPECT_EQ(early.reached, LayoutReach::None);
  EXPECT_EQ(early.layout.left, 200);
  EXPECT_EQ(early.layout.top, 0);
  EXPECT_EQ(early.layout.closed, previous.closed);

  in.top = 500;
  in.innerHeightError = Error(438);
  const LayoutResult unread = layOutClosed(in, previous);
  ASSERT_TRUE(unread.error);
  EXPECT_EQ(unread.error->number(), 438);
  EXPECT_EQ(unread.layout.containerWidth, 9000);
  EXPECT_EQ(unread.layout.containerHeight, 0);
}

TEST(Layout, Build180WithoutScaleHeightReportsEveryLayout) {
  headless::Form form;
  form.scaleHeight = std::nullopt;
  auto& inst = form.add(Build::V180);
  inst.resize(3000, 525);
  std::vector<std::string> boxes;
  for (const auto& e : form.trace)
    if (e.kind == headless::TraceEntry::Kind::MessageBox) boxes.push_back(utf8(e.text));
  // Two sizings, each a Resize and then a Paint that finds nothing laid out and tries
  // again: one box per layout.
  ASSERT_EQ(boxes.size(), 4u);
  for (const auto& b : boxes) EXPECT_EQ(b.rfind("438    /M_006 \n\n", 0), 0u) << b;
  const State& s = GridPickTestAccess::state(inst.control());
  EXPECT_EQ(s.mLayingOut, False);
  // Members read before the failing one keep their new values; the rest were never set.
  EXPECT_EQ(s.mLayoutContainerWidth, 9000);
  EXPECT_EQ(s.mClosed.height, 0);

  // The same container with ScaleHeight lays out in build 1.80.
  form.scaleHeight = 5600;
  form.clearTrace();
  inst.resize(3000, 525);
  EXPECT_TRUE(form.trace.empty());
  EXPECT_EQ(s.mLayoutContainerHeight, 5600);
  EXPECT_EQ(s.mClosed.height, 525);
}

TEST(Layout, PaintLaysOutAfterMovesAndContainerResizes) {
  headless::Form form;
  form.width = 6000;
  auto& inst = form.add(Build::V196, 3000, 120);
  GridPick& g = inst.control();
  g.letColsField(u"A;B");
  g.letColsSize(u"1500;2000");
  inst.resize(2580, 300);
  const State& s = GridPickTestAccess::state(g);
  ASSERT_EQ(s.mOpen.left, 1825);

  // A Left equal to the open Left is no move (an opening left it there).
  inst.move(1825, 120);
  form.paint(inst);
  EXPECT_EQ(s.mLayoutLeft, 3000);

  inst.move(2000, 120);
  form.paint(inst);
  EXPECT_EQ(s.mLayoutLeft, 2000);
  EXPECT_EQ(s.mClosed.left, 2000);

  inst.move(2000, 400);
  form.paint(inst);
  EXPECT_EQ(s.mClosed.top, 400);

  form.width = 8000;
  form.paint(inst);
  EXPECT_EQ(s.mLayoutContainerWidth, 8000);
  EXPECT_EQ(s.mOpen.left, 2000);  // room enough now

  form.scaleHeight = 700;
  form.paint(inst);
  EXPECT_EQ(s.mLayoutContainerHeight, 700);
  EXPECT_EQ(s.mOpen.top, 400);  // no room above either: still downward

  // A colour alone starts no layout; the next layout follows it.
  form.backColor = 0x00FF00;
  form.paint(inst);
  EXPECT_NE(inst.surfaceBackColor(), 0x00FF00u);
  inst.resize(2580, 300);
  EXPECT_EQ(inst.surfaceBackColor(), 0x00FF00u);
}

TEST(Layout, NothingIsLaidOutWhileTheListIsOpen) {
  headless::Form form;
  auto& inst = form.add(Build::V196);
  GridPick& g = inst.control();
  g.ListaApri();
  g.letListHeight(1000);
  inst.move(500, 500);
  form.width = 5000;
  form.paint(inst);
  inst.resize(3000, 2385);
  EXPECT_EQ(GridPickTestAccess::state(g).mLayoutLeft, 120);
  EXPECT_EQ(g.DBGrid1.placement.height, 2055);
  EXPECT_EQ(GridPickTestAccess::state(g).mOpen.height, 2385);

  inst.resize(2580, 2385);  // the host gives the open size back
  g.ListaChiudi();
  // The closing applies the stored geometry; the first paint after it catches up.
  EXPECT_EQ(inst.left(), 120);
  inst.move(500, 500);
  form.paint(inst);
  EXPECT_EQ(GridPickTestAccess::state(g).mLayoutLeft, 500);
  EXPECT_EQ(GridPickTestAccess::state(g).mLayoutContainerWidth, 5000);
  EXPECT_EQ(g.DBGrid1.placement.height, 1000);
  EXPECT_EQ(GridPickTestAccess::state(g).mOpen.height, 1330);
}

}  // namespace
}  // namespace gp
