// Opening and closing the list: the two methods, the drop button, the DropDown family of
// properties, the focus notifications, and an open state restored from the store.
#include <gtest/gtest.h>

#include "control/gridpick_p.h"
#include "hosts/headless/headless_host.h"
#include "platform/strings.h"
#include "support/fixtures.h"

namespace gp {
namespace {

using Lines = std::vector<std::string>;

// Trace lines prefixed with the instance they came from.
Lines tagged(const headless::Form& form) {
  Lines out, plain = form.traceLines();
  for (size_t i = 0; i < plain.size(); ++i) out.push_back(std::to_string(form.trace[i].instance) + " " + plain[i]);
  return out;
}

bool shownOpen(headless::Instance& inst) {
  const State& s = GridPickTestAccess::state(inst.control());
  return s.mListShown != 0 && inst.surfaceHeight() == s.mOpen.height;
}

const char* kRows =
    "CREATE TABLE t(id INTEGER, name TEXT);"
    "INSERT INTO t VALUES (1, 'alpha'), (2, 'beta'), (3, 'gamma');";

// A site that logs every move and size of the control, and every change of a child's
// placement as it happens, in one sequence with the trace.
class RecordingInstance : public headless::Instance {
 public:
  explicit RecordingInstance(headless::Form& form) : Instance(form, 0, Build::V196), form_(form) {
    GridPick& g = control();
    watch("Text2", g.Text2.onLayoutChanged, g.Text2.placement, text2_);
    watch("Command1", g.Command1.onLayoutChanged, g.Command1.placement, button_);
    watch("DBGrid1", g.DBGrid1.onLayoutChanged, g.DBGrid1.placement, grid_);
    form.onTrace = [this](const headless::TraceEntry& e) {
      note(headless::Form::formatEntry(e) + " moving " + std::to_string(GridPickTestAccess::state(control()).mMovingList));
    };
  }
  ~RecordingInstance() override { form_.onTrace = nullptr; }
  Lines log;
  void clear() {
    log.clear();
    leftCol_ = control().DBGrid1.leftCol;
  }
  void setTop(double v) override { note("Top " + num(v)); Instance::setTop(v); }
  void setLeft(double v) override { note("Left " + num(v)); Instance::setLeft(v); }
  void setSurfaceWidth(float v) override { note("Width " + num(v)); Instance::setSurfaceWidth(v); }
  void setSurfaceHeight(float v) override { note("Height " + num(v)); Instance::setSurfaceHeight(v); }
  void zOrder(int position) override { note("ZOrder " + std::to_string(position)); Instance::zOrder(position); }

 private:
  static std::string num(double v) { return std::to_string(int64_t(v)); }
  void note(const std::string& line) {
    // Property 6 has no notification: it shows up at the next logged step.
    if (control().DBGrid1.leftCol != leftCol_) {
      leftCol_ = control().DBGrid1.leftCol;
      log.push_back("DBGrid1 leftCol " + std::to_string(leftCol_));
    }
    log.push_back(line);
  }
  void watch(const char* name, std::function<void()>& hook, const Placement& p, Placement& seen) {
    seen = p;
    hook = [this, name, &p, &seen] {
      const std::string n = name;
      if (p.visible != seen.visible) note(n + (p.visible ? " shown" : " hidden"));
      if (p.top != seen.top) note(n + " top " + num(p.top));
      if (p.left != seen.left) note(n + " left " + num(p.left));
      if (p.width != seen.width) note(n + " width " + num(p.width));
      if (p.height != seen.height) note(n + " height " + num(p.height));
      seen = p;
    };
  }
  headless::Form& form_;
  Placement text2_, button_, grid_;
  int16_t leftCol_ = 0;
};

TEST(OpenClose, StepsRunInTheirOrder) {
  headless::Form form;
  form.width = 6000;
  RecordingInstance inst(form);
  GridPick& g = inst.control();
  g.InitProperties();
  g.letColsField(u"A;B");
  g.letColsSize(u"1500;2000");
  inst.move(3000, 4000);  // near the right edge and the bottom: left and upward
  inst.resize(2580, 300);
  g.DBGrid1.leftCol = 1;
  inst.clear();

  g.ListaApri();
  EXPECT_EQ(inst.log, (Lines{"Command1 hidden", "Text2 hidden",
                             "DBGrid1 top -20", "Command1 top 2085", "Text2 top 2085",
                             "Command1 left 3575", "Text2 left 1175",
                             "Top 1915", "Left 1825", "Width 3755", "Height 2385", "ZOrder 0",
                             "DBGrid1 leftCol 0", "Command1 shown", "Text2 shown",
                             "Text2 width 2410", "Text2 width 2400",
                             "notice DropDown moving -1", "event Drop moving -1"}));
  inst.clear();
  g.ListaChiudi();
  EXPECT_EQ(inst.log, (Lines{"Command1 hidden", "Text2 hidden",
                             "Height 300", "Width 2580", "Left 3000", "Top 4000",
                             "DBGrid1 top 320", "Command1 top 0", "Text2 top 0",
                             "Text2 left 0", "Command1 left 2400",
                             "Command1 shown", "Text2 shown",
                             "notice DropDown moving -1", "event Drop moving -1"}));
  EXPECT_EQ(GridPickTestAccess::state(g).mMovingList, False);

  // A restored open state closed before any layout moves nothing, but its Drop still
  // comes from inside a closing.
  GridPickTestAccess::stored(g).DropDown = True;
  GridPickTestAccess::state(g).mListShown = False;
  inst.clear();
  g.ListaChiudi();
  EXPECT_EQ(inst.log, (Lines{"notice DropDown moving -1", "event Drop moving -1"}));
  EXPECT_EQ(GridPickTestAccess::state(g).mMovingList, False);
}

TEST(OpenClose, EachOpeningAndClosingRunsOnce) {
  headless::Form form;
  auto& inst = form.add(Build::V196);
  GridPick& g = inst.control();
  g.DBGrid1.leftCol = 3;
  const double textWidth = g.Text2.placement.width;
  form.clearTrace();

  g.ListaApri();
  g.ListaApri();
  EXPECT_EQ(g.getDropDown(), True);
  EXPECT_TRUE(shownOpen(inst));
  EXPECT_EQ(g.DBGrid1.leftCol, 0);
  EXPECT_TRUE(g.Text2.placement.visible);
  EXPECT_TRUE(g.Command1.placement.visible);
  EXPECT_EQ(g.Text2.placement.width, textWidth);
  g.ListaChiudi();
  g.ListaChiudi();
  EXPECT_EQ(g.getDropDown(), False);
  EXPECT_EQ(inst.surfaceHeight(), 300);
  EXPECT_EQ(form.traceLines(), (Lines{"notice DropDown", "event Drop", "notice DropDown", "event Drop"}));

  // The host's Drop handler sees the new value.
  std::vector<int16_t> seen;
  inst.onEvent = [&](int32_t id, std::span<Variant>) {
    if (id == event::Drop) seen.push_back(g.getDropDown());
  };
  g.ListaApri();
  g.ListaChiudi();
  EXPECT_EQ(seen, (std::vector<int16_t>{True, False}));
}

TEST(OpenClose, BringToFrontDecidesTheStackingOrder) {
  for (int16_t bring : {True, False}) {
    SCOPED_TRACE(bring);
    headless::Form form;
    auto& a = form.add(Build::V196, 120, 120);
    form.add(Build::V196, 120, 600);
    a.control().letBringToFront(bring);
    ASSERT_EQ(form.zIndexOf(a.id()), 1);
    a.control().ListaApri();
    EXPECT_EQ(form.zIndexOf(a.id()), bring ? 0 : 1);
    a.control().ListaChiudi();
    EXPECT_EQ(form.zIndexOf(a.id()), bring ? 0 : 1);
  }
}

TEST(OpenClose, DropDownSetterMovesTheListOnlyOnAChange) {
  struct Case {
    bool openBefore, unavailable;
    int16_t value;
    bool openAfter;
    Lines trace;
  };
  const Lines opened{"notice DropDown", "event Drop", "notice DropDown"};
  const Lines stored{"notice DropDown"};
  const Case cases[] = {
      {false, false, True, true, opened},
      {false, false, False, false, stored},
      {true, false, True, true, stored},
      {true, false, False, false, opened},
      {false, false, 1, true, opened},
      {true, false, 2, true, stored},
      // No list to open: the member keeps saying closed.
      {false, true, True, false, stored},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.openBefore << c.unavailable << c.value);
    headless::Form form;
    auto& inst = form.add(Build::V196);
    GridPick& g = inst.control();
    if (c.openBefore) g.ListaApri();
    GridPickTestAccess::state(g).mListUnavailable = flag(c.unavailable);
    form.clearTrace();
    g.letDropDown(c.value);
    EXPECT_EQ(shownOpen(inst), c.openAfter);
    EXPECT_EQ(g.getDropDown(), flag(c.openAfter));
    EXPECT_EQ(form.traceLines(), c.trace);
  }
}

TEST(OpenClose, PlainSettersStoreAndNotice) {
  headless::Form form;
  GridPick& g = form.add(Build::V196).control();
  form.clearTrace();
  g.letDropDownAuto(1);
  g.letBringToFront(False);
  g.letListHeight(1234);
  EXPECT_EQ(g.getDropDownAuto(), 1);  // stored as given
  EXPECT_EQ(g.getBringToFront(), False);
  EXPECT_EQ(g.getListHeight(), 1234);
  EXPECT_EQ(g.DBGrid1.placement.height, 2055);  // until the next layout
  EXPECT_EQ(form.traceLines(), (Lines{"notice DropDownAuto", "notice BringToFront", "notice ListHeight"}));
}

TEST(OpenClose, WithoutAListTheDropButtonOnlyFocusesTheText) {
  headless::Form form;
  auto& inst = form.add(Build::V196);
  GridPick& g = inst.control();
  form.focusIn(inst);
  g.ListaChiudi();
  GridPickTestAccess::state(g).mListUnavailable = True;
  g.Text2.setText(u"abc");
  g.Text2.setSelStart(1);
  form.clearTrace();
  form.click(inst, ChildId::Command1);
  EXPECT_EQ(form.traceLines(), (Lines{"event MouseDown Button=1 Shift=0 X=R4(0) Y=R4(0)",
                                      "event MouseUp Button=1 Shift=0 X=R4(0) Y=R4(0)"}));
  EXPECT_EQ(inst.focus(), ChildId::Text2);
  EXPECT_EQ(g.Text2.selStart(), 3);
  EXPECT_FALSE(shownOpen(inst));
}

TEST(OpenClose, DropButtonToggles) {
  headless::Form form;
  auto& inst = form.add(Build::V196);
  GridPick& g = inst.control();
  g.letDropDownAuto(False);
  form.click(inst, ChildId::Command1);
  EXPECT_TRUE(shownOpen(inst));
  EXPECT_EQ(inst.focus(), ChildId::Text2);
  EXPECT_EQ(g.Text2.selStart(), 0);  // empty text: the caret is not touched
  form.click(inst, ChildId::Command1);
  EXPECT_FALSE(shownOpen(inst));
}

TEST(OpenClose, TheClickWhosePressBroughtTheFocusLeavesTheListOpen) {
  // Regression: the press's focus opened the list (DropDownAuto) and the same click
  // closed it again, so the first click on another control's button did nothing.
  headless::Form form;
  auto& a = form.add(Build::V196, 120, 120);
  auto& b = form.add(Build::V196, 120, 900);
  form.focusIn(a);
  form.click(b, ChildId::Command1);
  EXPECT_TRUE(shownOpen(b));
  EXPECT_FALSE(shownOpen(a));
  EXPECT_EQ(b.focus(), ChildId::Text2);
  form.click(b, ChildId::Command1);  // with the focus inside, the button toggles
  EXPECT_FALSE(shownOpen(b));
  form.click(b, ChildId::Command1);
  EXPECT_TRUE(shownOpen(b));

  // A press that brought the focus but ended in no click leaves the next click a plain one.
  form.focusIn(a);
  b.setFocus(ChildId::Command1);
  int16_t button = 1, shift = 0;
  float x = 0, y = 0;
  b.control().Command1.mouse.mouseDown(button, shift, x, y);
  ASSERT_TRUE(shownOpen(b));
  form.click(b, ChildId::Command1);
  EXPECT_FALSE(shownOpen(b));

  // Ctrl in the text box toggles whatever came before.
  form.focusIn(a);
  b.setFocus(ChildId::Command1);
  form.pressKey(key::Ctrl);
  EXPECT_FALSE(shownOpen(b));
}

TEST(OpenClose, TabbingInAndOutOpensAndCloses) {
  for (int16_t autoDrop : {True, False}) {
    SCOPED_TRACE(autoDrop);
    headless::Form form;
    auto& a = form.add(Build::V196, 120, 120);
    auto& b = form.add(Build::V196, 120, 900);
    a.control().letDropDownAuto(autoDrop);
    b.control().letDropDownAuto(autoDrop);
    form.clearTrace();
    form.pressKey(key::Tab);  // into the first
    EXPECT_EQ(form.focusedChild(), ChildId::Text2);
    EXPECT_EQ(shownOpen(a), autoDrop != 0);
    form.pressKey(key::Tab);  // on to the second
    EXPECT_EQ(form.focusedInstance(), b.id());
    EXPECT_EQ(form.focusedChild(), ChildId::Text2);
    form.pressKey(key::Tab);  // out of the form
    EXPECT_FALSE(shownOpen(a));
    EXPECT_FALSE(shownOpen(b));
    if (autoDrop)
      EXPECT_EQ(tagged(form), (Lines{"0 notice DropDown", "0 event Drop",                       // in
                                     "0 notice DropDown", "0 event Drop",                       // out of a
                                     "1 notice DropDown", "1 event Drop",                       // into b
                                     "1 notice DropDown", "1 event Drop"}));                    // out
    else
      EXPECT_TRUE(form.trace.empty());
  }
}

TEST(OpenClose, FocusEntrySearchesInFastMode) {
  struct Case {
    Build build;
    int16_t fastMode, onListOnly, textIsBound;
    Lines trace;
  };
  const Lines keyUp{"event KeyUp KeyCode=0 Shift=0"};
  const Case cases[] = {
      {Build::V196, True, True, True, keyUp},
      {Build::V196, True, False, False, {}},
      {Build::V196, False, False, True, {}},
      {Build::V180, True, False, False, keyUp},
      // Build 1.80 looks the bound value up instead when only list values count.
      {Build::V180, True, True, True, {"event Change", "notice BoundText"}},
      {Build::V180, False, False, True, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.build) << c.fastMode << c.onListOnly << c.textIsBound);
    headless::Form form;
    auto& inst = form.add(c.build);
    GridPick& g = inst.control();
    g.letDropDownAuto(False);
    GridPickTestAccess::stored(g).SearchDisable = True;  // no list to search here
    GridPickTestAccess::stored(g).FastMode = c.fastMode;
    GridPickTestAccess::stored(g).OnListOnly = c.onListOnly;
    GridPickTestAccess::state(g).mTextIsBound = c.textIsBound;
    form.clearTrace();
    form.focusIn(inst);
    EXPECT_EQ(form.traceLines(), c.trace);
  }
}

TEST(OpenClose, FocusExitTakesTheListRowUnlessTheTextIsBound) {
  struct Case {
    Build build;
    int16_t onListOnly;
    Variant searchField;
    const char16_t* textAfter;
  };
  const Case cases[] = {
      {Build::V196, True, Variant::i2(0), u"2"},
      {Build::V196, False, Variant::i2(0), u"zz"},
      {Build::V196, False, Variant(u"name"), u"beta"},
      {Build::V180, True, Variant(u"name"), u"beta"},
      {Build::V180, False, Variant(u"name"), u"zz"},
  };
  test::TempDatabase db(kRows);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.build) << c.onListOnly);
    headless::Form form;
    auto& inst = form.add(c.build);
    GridPick& g = inst.control();
    g.letDropDownAuto(False);
    g.letOnListOnly(c.onListOnly);
    g.letListSearchField(c.searchField);
    g.letListDataBaseName(db.path16());
    g.letListRecordSource(u"t");
    form.focusIn(inst);
    form.gridRow(inst, 1);
    g.Text2.setText(u"zz");
    form.focusOut();
    EXPECT_EQ(g.Text2.text(), c.textAfter);
  }
}

TEST(OpenClose, RestoredOpenStateWaitsForTheFirstLayout) {
  headless::Form form;
  auto& inst = form.add(Build::V196);
  GridPick& g = inst.control();
  // As the restore step leaves a new instance: the member set, nothing laid out.
  GridPickTestAccess::state(g) = State{};
  GridPickTestAccess::stored(g).DropDown = True;
  form.clearTrace();
  inst.resize(2580, 300);
  EXPECT_TRUE(shownOpen(inst));
  EXPECT_EQ(inst.surfaceHeight(), 2385);
  EXPECT_EQ(inst.top(), 120);
  EXPECT_EQ(form.traceLines(), (Lines{"notice DropDown", "event Drop"}));
  g.ListaChiudi();
  EXPECT_EQ(inst.surfaceHeight(), 300);
  EXPECT_EQ(inst.surfaceWidth(), 2580);
  EXPECT_EQ(inst.left(), 120);

  // Closed before any layout: nothing was shown, so nothing moves.
  GridPickTestAccess::state(g) = State{};
  GridPickTestAccess::stored(g).DropDown = True;
  form.clearTrace();
  g.ListaChiudi();
  EXPECT_EQ(g.getDropDown(), False);
  EXPECT_EQ(inst.surfaceHeight(), 300);
  EXPECT_EQ(inst.surfaceWidth(), 2580);
  EXPECT_EQ(inst.left(), 120);
  EXPECT_EQ(inst.top(), 120);
  EXPECT_EQ(form.traceLines(), (Lines{"notice DropDown", "event Drop"}));
}

TEST(OpenClose, LoadedOpenShowsOpenOrClosesCleanly) {
  test::TempDatabase db(kRows);
  for (bool withList : {true, false}) {
    SCOPED_TRACE(withList);
    MemoryStore store;
    store.entries.emplace_back(u"DropDown", Variant::boolean(true));
    if (withList) {
      store.entries.emplace_back(u"ListDataBaseName", Variant(db.path16()));
      store.entries.emplace_back(u"ListRecordSource", Variant(u"t"));
    }
    headless::Form form;
    auto& inst = form.load(Build::V196, store, 300, 200);
    GridPick& g = inst.control();
    EXPECT_EQ(g.getDropDown(), flag(withList));
    EXPECT_EQ(shownOpen(inst), withList);
    EXPECT_EQ(inst.surfaceHeight(), withList ? 2385 : 300);
    EXPECT_EQ(inst.left(), 300);
    EXPECT_EQ(inst.top(), 200);
    Lines lines = form.traceLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "notice DropDown"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "event Drop") != lines.end(), withList);
    g.ListaChiudi();
    EXPECT_EQ(inst.surfaceHeight(), 300);
    EXPECT_EQ(inst.left(), 300);
    EXPECT_EQ(inst.top(), 200);
  }
}

TEST(OpenClose, FailuresAreReportedAndLeaveNoMoveRunning) {
  headless::Form form;
  auto& inst = form.add(Build::V196);
  GridPick& g = inst.control();
  inst.onEvent = [](int32_t id, std::span<Variant>) {
    if (id == event::Drop) throw Error(err::InvalidCall, u"Broken");
  };
  form.clearTrace();
  g.ListaApri();
  EXPECT_EQ(GridPickTestAccess::state(g).mMovingList, False);
  g.ListaChiudi();
  EXPECT_EQ(GridPickTestAccess::state(g).mMovingList, False);
  EXPECT_EQ(form.traceLines(), (Lines{"notice DropDown", "event Drop", "msgbox \"5    /M_011 \\n\\nBroken\"",
                                      "notice DropDown", "event Drop", "msgbox \"5    /M_010 \\n\\nBroken\""}));
  inst.onEvent = nullptr;
  inst.move(700, 120);
  form.paint(inst);
  EXPECT_EQ(GridPickTestAccess::state(g).mLayoutLeft, 700);
}

}  // namespace
}  // namespace gp
