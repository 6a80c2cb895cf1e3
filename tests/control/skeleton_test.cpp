// The control object as created and placed: children, design settings, defaults.
#include <gtest/gtest.h>

#include "control/gridpick_p.h"
#include "control/error_report.h"
#include "hosts/headless/headless_host.h"
#include "support/fixtures.h"

namespace gp {
namespace {

TEST(Skeleton, NewInstanceHasNoSourceAndDesignChildren) {
  headless::Form form;
  auto& inst = form.add(Build::V196);
  GridPick& g = inst.control();
  EXPECT_EQ(GridPickTestAccess::state(g).mBoundFieldName, u"");
  EXPECT_EQ(GridPickTestAccess::state(g).mTextIsBound, 0);
  EXPECT_EQ(GridPickTestAccess::state(g).mListUnavailable, 0);
  EXPECT_FALSE(g.Text1.placement.visible);
  EXPECT_EQ(g.Text2.placement.width, 2400);  // the first layout: control width less the button
  EXPECT_EQ(g.Command1.placement.left, 2400);
  EXPECT_EQ(g.Data1.connect, u"Access");
  EXPECT_EQ(inst.surfaceWidth(), 2580);
  EXPECT_EQ(inst.surfaceHeight(), 300);
  EXPECT_EQ(GridPick::propertyPages().size(), 4u);
}

TEST(Skeleton, Build180StartsLarger) {
  headless::Form form;
  auto& inst = form.add(Build::V180);
  EXPECT_EQ(inst.surfaceWidth(), 2745);
  EXPECT_EQ(inst.surfaceHeight(), 525);
}

TEST(ErrorReport, SiteCodesAndSwallowLists) {
  struct Case { ReportSite site; const char16_t* code; std::vector<int> swallowed; };
  const Case cases[] = {
      {ReportSite::Reposition, u"    /M_001 ", {3265, 3021, 91}},
      {ReportSite::Text1Change, u"    /M_002 ", {91}},
      {ReportSite::Text2KeyUp, u"    /M_003 ", {}},
      {ReportSite::ReadProperties, u"    /M_005 ", {3024, 91}},
      {ReportSite::Resize, u"    /M_006 ", {}},
      {ReportSite::ImpostaDataControl, u"    /M_007 ", {3024, 91}},
      {ReportSite::ListaChiudi, u"    /M_010 ", {}},
      {ReportSite::ListaApri, u"    /M_011 ", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.site));
    EXPECT_EQ(siteCode(c.site), c.code);
    for (int n : {3265, 3021, 91, 3024, 13, 6, 3251}) {
      bool expected = std::find(c.swallowed.begin(), c.swallowed.end(), n) != c.swallowed.end();
      EXPECT_EQ(siteSwallows(c.site, n), expected) << n;
    }
  }
  EXPECT_EQ(reportText(ReportSite::ImpostaDataControl, Error(3078, u"No table")),
            u"3078    /M_007 \n\nNo table");
}

}  // namespace
}  // namespace gp

namespace gp {
namespace {

// Over a real list: the grid's row moves with Down and End, each move is validated
// before it happens and its Reposition reaches the control, which copies the row.
TEST(Skeleton, GridMovesValidateThenRepositionIntoTheControl) {
  test::TempDatabase db(
      "CREATE TABLE People (ID INTEGER, Name VARCHAR(40));"
      "INSERT INTO People VALUES (1,'Anna'),(2,'Bruno'),(3,'Carla'),(4,'Dario');");
  headless::Form form;
  auto& inst = form.add(Build::V196);
  GridPick& g = inst.control();
  g.letListDataBaseName(db.path16());
  g.letListRecordSource(u"People");
  form.focusIn(inst);
  form.pressKey(key::Down);  // into the list
  ASSERT_EQ(form.focusedChild(), ChildId::DBGrid1);
  form.clearTrace();

  form.pressKey(key::Down);
  EXPECT_EQ(g.DBGrid1.currentRow(), 1);
  EXPECT_EQ(g.getBoundText(), u"2");
  form.pressKey(key::End);
  EXPECT_EQ(g.DBGrid1.currentRow(), 3);
  EXPECT_EQ(g.getBoundText(), u"4");
  EXPECT_EQ(g.getText(), u"4");  // both fields are the first one by default

  // Each move: Validate first, then the Reposition's copy of the row (Change, notice).
  std::vector<std::string> kinds;
  for (const auto& line : form.traceLines()) {
    if (line.rfind("event ListValidate", 0) == 0) kinds.push_back("validate");
    if (line == "notice BoundText") kinds.push_back("copy");
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"validate", "copy", "validate", "copy"}));
}

}  // namespace
}  // namespace gp
