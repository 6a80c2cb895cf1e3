// Keys and clicks in the text box and the list: which row is chosen, what the list does
// afterwards, where the focus goes, and which events reach the host.
#include <gtest/gtest.h>

#include <algorithm>

#include "control/gridpick_p.h"
#include "support/geometry_fixture.h"
#include "hosts/headless/headless_host.h"
#include "platform/strings.h"
#include "support/fixtures.h"

namespace gp {
namespace {

using Lines = std::vector<std::string>;
using test::closedOf;
using test::Geometry;
using test::openOf;
using test::shownOf;

// Plays a user's keys, typing and clicks into a control over a small temporary table and checks
// what they leave behind. Typing in Text2 searches and moves the current row of DBGrid1; a choice
// then puts that row's id in Text1 and its name in Text2, raises BeenChosen, and may close the
// list, which raises Drop. A click in the list takes a longer way, queuing an Enter that chooses
// when the form pumps it. listOn prepares the control, and ownEvents, has and isOpen read the
// outcome.
const char* kRows =
    "CREATE TABLE t(id INTEGER, name TEXT);"
    "INSERT INTO t VALUES (1, 'alpha'), (2, 'beta'), (3, 'gamma');";

// A control listing t: bound value id, shown and searched name.
headless::Instance& listOn(headless::Form& form, const test::TempDatabase& db, int16_t autoDrop,
                           const char16_t* source = u"t") {
  auto& inst = form.add(Build::V196);
  GridPick& g = inst.control();
  g.letDropDownAuto(autoDrop);
  // No bound field is set here; the tests then find the first column, id, in Text1 after a choice.
  g.letListSearchField(Variant(u"name"));
  g.letListDataBaseName(db.path16());
  g.letListRecordSource(source);
  return inst;
}

// The events and queued keys of this part, without Change, ListValidate and notices (the
// list source's, tested there).
Lines ownEvents(const headless::Form& form) {
  // The order of the trace is kept, so tests can compare sequences as well as look for single
  // lines.
  Lines out;
  for (const auto& line : form.traceLines())
    if ((line.rfind("event ", 0) == 0 && line != "event Change" &&
         line.rfind("event ListValidate", 0) != 0) ||
        line.rfind("keys ", 0) == 0)
      out.push_back(line);
  return out;
}

// Matches the start of a line, so "event KeyDown" finds the event whatever its arguments are.
bool has(const Lines& lines, const std::string& prefix) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

bool isOpen(headless::Instance& inst) {
  // Asks both the internal state and the public property. If the two disagreed, the list would
  // count as closed, and a test expecting it open would fail.
  return GridPickTestAccess::state(inst.control()).mListShown != 0 && inst.control().getDropDown() == True;
}

TEST(Keys, TextBoxAndListKeyTable) {
  enum Where { InText, InList };
  struct Case {
    int16_t key;
    Where where;
    int16_t autoDrop;
    bool openBefore;
    bool chosen, openAfter;
    ChildId focus;
    bool keyDownToHost;
  };
  const auto T = ChildId::Text2, L = ChildId::DBGrid1;
  // Enter chooses in all five of its rows, even with the list closed. Ctrl flips the list between
  // open and closed, choosing on the way when pressed in the list but not in the text. Up and Down
  // in the text move the focus to the list without choosing. Escape stays with the control when
  // pressed in the list but goes on to the host from the text, as an ordinary key does.
  const Case cases[] = {
      {key::Enter, InList, False, true, true, true, T, false},
      {key::Enter, InList, False, false, true, false, T, false},
      {key::Enter, InList, True, true, true, false, T, false},
      {key::Ctrl, InList, False, true, true, false, T, false},
      {key::Ctrl, InList, True, false, true, true, T, false},
      {key::Escape, InList, True, true, false, true, L, false},
      {key::Enter, InText, False, false, true, true, T, false},
      {key::Enter, InText, True, true, true, false, T, false},
      {key::Ctrl, InText, False, true, false, false, T, false},
      {key::Ctrl, InText, True, false, false, true, T, false},
      {key::Up, InText, True, true, false, true, L, false},
      {key::Down, InText, False, false, false, true, L, false},  // opens first
      {'A', InText, True, false, false, false, T, true},
      {key::Escape, InText, True, true, false, true, T, true},
  };
  test::TempDatabase db(kRows);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << (c.where == InList ? " in list" : " in text")
                                    << " auto " << c.autoDrop << " open " << c.openBefore);
    headless::Form form;
    auto& inst = listOn(form, db, c.autoDrop);
    GridPick& g = inst.control();
    form.focusIn(inst);
    // Emptied first so that the search runs on "g" alone and not on text left by the setup.
    g.Text2.setText(u"");
    form.type(u"g");  // the search puts the list on gamma; nothing is chosen yet
    ASSERT_EQ(g.DBGrid1.currentRow(), 2);
    // Moves the focus into the list and leaves the row where it is. This has to come before the
    // list is opened or closed below, because Down itself opens a closed list.
    if (c.where == InList) form.pressKey(key::Down);
    if (c.openBefore) g.ListaApri();
    else g.ListaChiudi();
    const std::u16string boundBefore = g.Text1.text();
    // Drops the events of the setup, among them what opening or closing the list has just raised.
    form.clearTrace();

    form.pressKey(c.key);
    const Lines events = ownEvents(form);
    EXPECT_EQ(has(events, "event BeenChosen"), c.chosen);
    if (c.chosen) {
      EXPECT_EQ(g.Text1.text(), u"3");
      EXPECT_EQ(g.Text2.text(), u"gamma");
      // The caret goes behind the text: "gamma" has five characters.
      EXPECT_EQ(g.Text2.selStart(), 5);
    } else {
      EXPECT_EQ(g.Text1.text(), boundBefore);
    }
    EXPECT_EQ(isOpen(inst), c.openAfter);
    EXPECT_EQ(inst.focus(), c.focus);
    EXPECT_EQ(has(events, "event KeyDown"), c.keyDownToHost);
    if (c.keyDownToHost) {
      // The space at the end closes the number, so that KeyCode=27 would not be satisfied by a
      // code such as 270.
      EXPECT_TRUE(has(events, "event KeyDown KeyCode=" + std::to_string(c.key) + " "));
    }
    // Searches the full trace, because ownEvents would have filtered a message box out.
    EXPECT_FALSE(has(form.traceLines(), "msgbox"));
  }
}

TEST(Keys, UpAndDownShowTheListAndTheRowTheyActOn) {
  // Regressions: with the list closed Down put the focus into a list nobody saw; with it
  // open and scrolled away (a wheel), the row the arrow keys act on stayed out of view.
  test::TempDatabase db(
      "CREATE TABLE t(id INTEGER, name TEXT);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)"
      "INSERT INTO t SELECT i, printf('row %02d', i) FROM n;");
  headless::Form form;
  auto& inst = listOn(form, db, False);
  GridPick& g = inst.control();
  form.focusIn(inst);
  // DropDownAuto is off, so the focus alone did not open the list and Down has to do it.
  ASSERT_FALSE(isOpen(inst));
  form.pressKey(key::Down);
  EXPECT_TRUE(isOpen(inst));
  EXPECT_EQ(inst.focus(), ChildId::DBGrid1);
  EXPECT_EQ(g.DBGrid1.currentRow(), 0);  // the row does not move

  // Puts the focus back without closing the list, which sets up the second situation: open, but
  // scrolled.
  g.Text2.setFocus();
  g.DBGrid1.topRow = 25;  // the user scrolled the list: row 0 is out of view
  form.pressKey(key::Up);
  EXPECT_EQ(inst.focus(), ChildId::DBGrid1);
  // Up only enters the list: it brings row 0 back into view and does not move the row. The next
  // key is handled by the list and goes from row 0 to 1.
  EXPECT_EQ(g.DBGrid1.topRow, 0);
  form.pressKey(key::Down);  // the list's own
  EXPECT_EQ(g.DBGrid1.currentRow(), 1);

  // No list to open: the focus stays in the text box.
  g.ListaChiudi();
  g.Text2.setFocus();
  // Set directly in the state, to get a list that cannot open without needing a broken source.
  GridPickTestAccess::state(g).mListUnavailable = True;
  form.clearTrace();
  form.pressKey(key::Down);
  EXPECT_EQ(inst.focus(), ChildId::Text2);
  // With no list opened there is no Drop to report.
  EXPECT_FALSE(has(form.traceLines(), "event Drop"));
}

TEST(Keys, AUserTabsInSearchesChoosesClicksAndTabsOut) {
  test::TempDatabase db(kRows);
  headless::Form form;
  form.width = 6000;
  // Near the right edge and the bottom: the list opens to the left and upward.
  auto& inst = listOn(form, db, True);
  GridPick& g = inst.control();
  g.letColsField(u"id;name");
  g.letColsSize(u"1500;2000");
  inst.move(3000, 4000);
  // The right edge lies at 3000 + 2580 = 5580, just 420 short of the form's width, while the two
  // columns need 1500 + 2000 = 3500. There is no room to the right, so the open position below
  // starts at 1825, left of the control's 3000, and at 1915, above its 4000.
  inst.resize(2580, 300);
  const State& s = GridPickTestAccess::state(g);
  ASSERT_EQ(s.mOpen.top, 1915);
  ASSERT_EQ(s.mOpen.left, 1825);
  // Both geometries are taken before any key is pressed, and each later step is compared with
  // them, so the control has to return to exactly the same place.
  const Geometry closed = closedOf(s), open = openOf(s);
  ASSERT_EQ(shownOf(inst), closed);
  form.clearTrace();

  form.pressKey(key::Tab);
  EXPECT_EQ(inst.focus(), ChildId::Text2);
  EXPECT_TRUE(isOpen(inst));
  EXPECT_EQ(shownOf(inst), open);

  // The search moves the row to gamma but does not complete the text, which stays as typed.
  form.type(u"ga");
  EXPECT_EQ(g.Text2.text(), u"ga");
  EXPECT_EQ(g.DBGrid1.currentRow(), 2);
  form.pressKey(key::Down);  // into the list; the row stays
  EXPECT_EQ(inst.focus(), ChildId::DBGrid1);
  EXPECT_EQ(g.DBGrid1.currentRow(), 2);
  // From row 2 the two Ups go to 1 and 0, and Down returns to 1, which is beta.
  form.pressKey(key::Up);
  form.pressKey(key::Up);
  form.pressKey(key::Down);
  EXPECT_EQ(g.DBGrid1.currentRow(), 1);
  EXPECT_EQ(g.Text2.text(), u"beta");  // each row shows as the list moves

  form.clearTrace();
  form.pressKey(key::Enter);
  // BeenChosen comes before Drop, so the host learns of the choice before the list closes. The
  // Enter's KeyDown is kept from the host, but its KeyUp still arrives.
  EXPECT_EQ(ownEvents(form), (Lines{"event BeenChosen", "event Drop", "event KeyUp KeyCode=13 Shift=0"}));
  EXPECT_FALSE(isOpen(inst));
  EXPECT_EQ(shownOf(inst), closed);
  EXPECT_EQ(g.getBoundText(), u"2");
  EXPECT_EQ(g.Text2.text(), u"beta");
  EXPECT_EQ(inst.focus(), ChildId::Text2);
  EXPECT_EQ(g.Text2.selStart(), 4);
  EXPECT_EQ(g.Text2.selLength(), 0);

  form.click(inst, ChildId::Text2);  // opens again
  EXPECT_EQ(shownOf(inst), open);
  form.clearTrace();
  form.click(inst, ChildId::DBGrid1, 2);
  // The click itself chooses nothing; it queues {ENTER}. The form pumps by itself here, so the
  // choice follows within the same call.
  EXPECT_EQ(ownEvents(form), (Lines{"event MouseDown Button=1 Shift=0 X=R4(0) Y=R4(0)",
                                    "event MouseUp Button=1 Shift=0 X=R4(0) Y=R4(0)",
                                    "keys \"{ENTER}\"", "event BeenChosen", "event Drop",
                                    "event KeyUp KeyCode=13 Shift=0"}));
  EXPECT_EQ(shownOf(inst), closed);
  EXPECT_EQ(g.getBoundText(), u"3");
  EXPECT_EQ(g.Text2.text(), u"gamma");
  EXPECT_EQ(g.Text2.selStart(), 5);

  form.click(inst, ChildId::Command1);
  EXPECT_EQ(shownOf(inst), open);
  form.clearTrace();
  form.pressKey(key::Tab);  // out: the list closes, the choice stays
  // -1 means that no instance on the form has the focus.
  EXPECT_EQ(form.focusedInstance(), -1);
  EXPECT_EQ(ownEvents(form), Lines{"event Drop"});
  EXPECT_EQ(shownOf(inst), closed);
  EXPECT_EQ(g.getBoundText(), u"3");
  EXPECT_EQ(g.Text2.text(), u"gamma");
  EXPECT_FALSE(has(form.traceLines(), "msgbox"));
}

TEST(Keys, ClickInTheListChoosesAfterThePump) {
  test::TempDatabase db(kRows);
  headless::Form form;
  // Holds the queued key back until pump is called, which makes the time between click and choice
  // visible.
  form.autoPump = false;
  auto& inst = listOn(form, db, True);
  GridPick& g = inst.control();
  form.focusIn(inst);
  ASSERT_TRUE(isOpen(inst));
  form.clearTrace();

  form.click(inst, ChildId::DBGrid1, 1);
  // Up to here the host has seen the mouse events alone. BeenChosen and Drop must wait for the
  // queued Enter.
  EXPECT_EQ(ownEvents(form), (Lines{"event MouseDown Button=1 Shift=0 X=R4(0) Y=R4(0)",
                                    "event MouseUp Button=1 Shift=0 X=R4(0) Y=R4(0)",
                                    "keys \"{ENTER}\""}));
  form.clearTrace();
  form.pump();
  EXPECT_EQ(ownEvents(form), (Lines{"event BeenChosen", "event Drop", "event KeyUp KeyCode=13 Shift=0"}));
  EXPECT_EQ(g.Text1.text(), u"2");
  EXPECT_EQ(g.Text2.text(), u"beta");
  EXPECT_FALSE(isOpen(inst));
  EXPECT_EQ(inst.focus(), ChildId::Text2);

  // Any button's release chooses, the right one too.
  g.ListaApri();
  form.clearTrace();
  // Row 0 with the right button: the release queues the same Enter as the left button does.
  form.click(inst, ChildId::DBGrid1, 0, button::Right);
  form.pump();
  EXPECT_TRUE(has(ownEvents(form), "event BeenChosen"));
  EXPECT_EQ(g.Text2.text(), u"alpha");
}

TEST(Keys, NothingToChooseLeavesEverythingAlone) {
  test::TempDatabase empty("CREATE TABLE t(id INTEGER, name TEXT);");
  // Two ways of having nothing to choose: no list source at all, and a source whose table has no
  // rows.
  for (bool withSource : {false, true}) {
    SCOPED_TRACE(withSource);
    headless::Form form;
    auto& inst = withSource ? listOn(form, empty, True) : form.add(Build::V196);
    GridPick& g = inst.control();
    GridPickTestAccess::stored(g).SearchDisable = True;
    form.focusIn(inst);
    ASSERT_TRUE(isOpen(inst));
    // Marker texts, so that a choice made from no row would show by emptying or replacing them.
    g.Text1.setText(u"kept");
    g.Text2.setText(u"typed");
    form.clearTrace();

    form.pressKey(key::Enter);
    // Tries the second way in as well: the click queues an Enter, which must come to nothing just
    // like the key pressed before it.
    form.click(inst, ChildId::DBGrid1, 0);
    const Lines events = ownEvents(form);
    EXPECT_FALSE(has(events, "event BeenChosen"));
    EXPECT_FALSE(has(events, "event Drop"));
    EXPECT_FALSE(has(form.traceLines(), "msgbox"));
    EXPECT_TRUE(isOpen(inst));
    EXPECT_EQ(g.Text1.text(), u"kept");
    EXPECT_EQ(g.Text2.text(), u"typed");
  }
}

TEST(Keys, MouseEventsPassOnUntranslated) {
  for (ChildId where : {ChildId::Text2, ChildId::Command1, ChildId::Surface, ChildId::DBGrid1}) {
    SCOPED_TRACE(int(where));
    headless::Form form;
    auto& inst = form.add(Build::V196);
    // Turned off so that a click does not open the list and add a Drop to the expected lines.
    inst.control().letDropDownAuto(False);
    form.clearTrace();
    form.click(inst, where, -1, button::Right, 5.5f, 7.25f);
    // The coordinates 5.5 and 7.25 are exact in single precision, so any scaling or rounding on
    // the way would change the text.
    Lines expected{"event MouseDown Button=2 Shift=0 X=R4(5.5) Y=R4(7.25)",
                   "event MouseUp Button=2 Shift=0 X=R4(5.5) Y=R4(7.25)"};
    // Only the list turns a release into an Enter. With no source there is no row to choose, so no
    // further event follows.
    if (where == ChildId::DBGrid1) expected.push_back("keys \"{ENTER}\"");
    EXPECT_EQ(ownEvents(form), expected);
  }
}

TEST(Keys, ClickAndDoubleClickInTheText) {
  for (int16_t autoDrop : {True, False}) {
    SCOPED_TRACE(autoDrop);
    headless::Form form;
    auto& inst = form.add(Build::V196);
    GridPick& g = inst.control();
    g.letDropDownAuto(autoDrop);
    form.focusIn(inst);
    // Needed for the automatic case, where taking the focus has already opened the list and the
    // click would have nothing left to open.
    g.ListaChiudi();
    form.clearTrace();
    form.click(inst, ChildId::Text2);
    Lines expected{"event MouseDown Button=1 Shift=0 X=R4(0) Y=R4(0)",
                   "event MouseUp Button=1 Shift=0 X=R4(0) Y=R4(0)", "event Click"};
    // The list opens on Click, after the mouse events, so Drop comes last.
    if (autoDrop) expected.push_back("event Drop");
    EXPECT_EQ(ownEvents(form), expected);
    // True is -1, so the flag is compared with 0 and not with 1.
    EXPECT_EQ(isOpen(inst), autoDrop != 0);

    form.clearTrace();
    form.dblClick(inst);
    EXPECT_TRUE(has(ownEvents(form), "event DblClick"));
    EXPECT_FALSE(has(ownEvents(form), "event Drop"));  // open already, or not automatic
  }
}

TEST(Keys, HostChangesToKeyArgumentsGoBack) {
  headless::Form form;
  auto& inst = form.add(Build::V196);
  GridPick& g = inst.control();
  form.focusIn(inst);
  // Touches KeyPress alone, so the KeyDown check below sees a code that nobody changed.
  inst.onEvent = [](int32_t id, std::span<Variant> args) {
    if (id == event::KeyPress) args[0] = Variant::i2(0);
  };
  int16_t keyCode = 'Q', shift = 0;
  // Calls the text box's key handler directly with variables, since the point is what is written
  // back into them.
  g.Text2.keys.keyDown(keyCode, shift);
  EXPECT_EQ(keyCode, 'Q');
  int16_t ascii = 'q';
  g.Text2.keys.keyPress(ascii);
  EXPECT_EQ(ascii, 0);
  // Keys the control acts on come back as 0.
  keyCode = key::Up;
  // A shift value other than 0, to show that the control clears both arguments and not just the
  // key code.
  shift = shiftbit::Ctrl;
  g.Text2.keys.keyDown(keyCode, shift);
  EXPECT_EQ(keyCode, 0);
  EXPECT_EQ(shift, 0);
}

}  // namespace
}  // namespace gp
