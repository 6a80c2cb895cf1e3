// The incremental search: the criterion rule by field type and locale, the operator
// choice, and the key-release handler over a real list (moves, no match, skips, errors).
#include <gtest/gtest.h>

#include "control/gridpick_p.h"
#include "support/list_fixture.h"
#include "platform/strings.h"

namespace gp {
namespace {

using test::messageBoxes;
using test::PeopleList;
using test::traceOf;

TEST(SearchCriterion, LiteralByFieldTypeAndLocale) {
  struct Case {
    const char* locale;
    int16_t type;
    const char16_t* text;
    const char16_t* criterion;  // nullptr: no criterion
    FindShape::Op op = FindShape::Op::AtLeast;
  };
  const Case cases[] = {
      {"en-US", ftype::Text, u"Ca", u"f >= \"Ca\""},
      {"en-US", ftype::Memo, u"  two words  ", u"f >= \"two words\""},
      {"en-US", ftype::Char, u" say \"x\" ", u"f >= \"say \"\"x\"\"\""},  // quotes doubled
      {"en-US", ftype::Text, u"", u"f >= \"\""},
      {"en-US", ftype::Text, u"   ", u"f >= \"\""},
      {"en-US", ftype::Text, u"a*", u"f >= \"a*\""},  // wildcards pass unchanged
      {"en-US", ftype::Date, u"12/24/1985", u"f >= #12/24/1985#"},
      {"en-US", ftype::Timestamp, u"1/2/2000 10:30", u"f >= #01/02/2000#"},
      {"en-US", ftype::Time, u"3/4/2001", u"f >= #03/04/2001#"},
      // The lookup of a bound value keeps the time of day.
      {"en-US", ftype::Timestamp, u"1/2/2000 10:30 PM", u"f = #01/02/2000 22:30:00#", FindShape::Op::Equal},
      {"en-US", ftype::Date, u"1/2/2000", u"f = #01/02/2000#", FindShape::Op::Equal},
      {"en-US", ftype::Text, u"a\"b", u"f = \"a\"\"b\"", FindShape::Op::Equal},
      {"en-US", ftype::Long, u"7", u"f = 7", FindShape::Op::Equal},
      {"en-US", ftype::BigInt, u"1234567890123457", u"f = 1234567890123457", FindShape::Op::Equal},
      {"en-US", ftype::Double, u"0.3333333333333333", u"f = 0.3333333333333333", FindShape::Op::Equal},
      {"en-US", ftype::Date, u"", nullptr},
      {"en-US", ftype::Date, u"   ", nullptr},
      {"en-US", ftype::Date, u"Carla", nullptr},
      {"en-US", ftype::Long, u"42", u"f >= 42"},
      {"en-US", ftype::Double, u"2.25", u"f >= 2.25"},
      {"en-US", ftype::Double, u"-1.5", u"f >= -1.5"},
      {"en-US", ftype::Integer, u"", nullptr},
      {"en-US", ftype::Integer, u"abc", nullptr},
      {"en-US", ftype::Boolean, u"1", u"f >= 1"},
      {"it-IT", ftype::Date, u"24/12/1985", u"f >= #12/24/1985#"},
      {"it-IT", ftype::Double, u"2,25", u"f >= 2.25"},
      {"it-IT", ftype::Currency, u"-0,5", u"f >= -0.5"},
      {"it-IT", ftype::Text, u"2,25", u"f >= \"2,25\""},
      {"it-IT", ftype::Long, u"x", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " type " + std::to_string(c.type) + " " +
                 headless::Form::formatValue(Variant(c.text)));
    headless::Form form;
    form.locale = *Locale::byName(c.locale);
    GridPick& g = form.add(Build::V196).control();
    auto crit = g.SearchCriterion(c.text, u"f", c.type, c.op);
    if (c.criterion) {
      ASSERT_TRUE(crit.has_value());
      EXPECT_EQ(*crit, c.criterion);
    } else {
      EXPECT_FALSE(crit.has_value()) << utf8(*crit);
    }
  }
}

TEST(SearchOperator, LikeForWildcardsAndBracketPairs) {
  struct Case { const char16_t* text; FindShape::Op op; };
  const Case cases[] = {
      {u"", FindShape::Op::AtLeast},      {u"abc", FindShape::Op::AtLeast},   {u"a*", FindShape::Op::Like},  {u"?b", FindShape::Op::Like},
      {u"#1", FindShape::Op::Like},  {u"[a]", FindShape::Op::Like}, {u"x[a-c]y", FindShape::Op::Like},
      {u"]", FindShape::Op::Like},   {u"a]b", FindShape::Op::Like}, {u"[", FindShape::Op::AtLeast},     {u"a[b", FindShape::Op::AtLeast},
      {u"]a[", FindShape::Op::AtLeast},   {u"]a[*", FindShape::Op::Like}, {u"[]", FindShape::Op::Like},  {u" ", FindShape::Op::AtLeast},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GridPick::SearchOperator(c.text), c.op) << utf8(c.text);
}

TEST(IncrementalSearch, TypingMovesTheListOnly) {
  PeopleList list;
  list.form.focusIn(*list.inst);
  list.g->letBoundText(u"1");
  ASSERT_EQ(list.row(), 1);
  list.g->Text2.setText(u"");
  list.form.clearTrace();

  list.form.type(u"C");
  EXPECT_EQ(list.row(), 3);  // the first Carla
  list.form.type(u"e");
  EXPECT_EQ(list.row(), 5);  // Cesare
  EXPECT_EQ(list.g->Text2.text(), u"Ce");
  EXPECT_EQ(list.g->getBoundText(), u"1");
  EXPECT_EQ(traceOf(list.form, {"event Change", "notice", "event KeyUp", "msgbox"}),
            (std::vector<std::string>{"event Change", "event KeyUp KeyCode=67 Shift=1",
                                      "event Change", "event KeyUp KeyCode=69 Shift=0"}));

  EXPECT_EQ(messageBoxes(list.form), 0);
}

TEST(IncrementalSearch, NoMatchMovesToTheLastRow) {
  // Listed by id: 1 Anna, 2 Bruno, 3 Carla, 4 Cesare, 5 Da"rio, 6 Carla, 7 Null.
  PeopleList list(Build::V196, Locale::enUS(), u"id", u"name",
                  u"SELECT id, name FROM people ORDER BY id");
  list.form.focusIn(*list.inst);
  list.g->letBoundText(u"2");
  list.g->Text2.setText(u"");
  list.form.clearTrace();
  list.form.type(u"Z");
  EXPECT_EQ(list.row(), 6);
  EXPECT_EQ(list.g->Text2.text(), u"Z");
  EXPECT_EQ(list.g->getBoundText(), u"2");
  EXPECT_EQ(GridPickTestAccess::state(*list.g).mIgnoreReposition, False);
  // A key that edits nothing searches too.
  list.g->Text2.setText(u"Cb");
  list.form.pressKey(key::Right);
  EXPECT_EQ(list.row(), 3);  // Cesare: the first row in list order at or after "Cb"
  EXPECT_EQ(messageBoxes(list.form), 0);
}

TEST(IncrementalSearch, SkipsButAlwaysRaisesKeyUpByReference) {
  PeopleList list;
  GridPick& g = *list.g;
  list.inst->onEvent = [](int32_t dispid, std::span<Variant> args) {
    if (dispid == event::KeyUp) args[0] = Variant::i2(0);
  };
  ASSERT_EQ(list.row(), 0);
  g.Text2.setText(u"Bruno");
  auto release = [&] {
    int16_t k = 65, s = 2;
    GridPickTestAccess::text2KeyUp(g, k, s);
    EXPECT_EQ(k, 0);  // the host's value comes back
    EXPECT_EQ(s, 2);
  };

  GridPickTestAccess::state(g).mIgnoreKeyUp = True;
  release();
  EXPECT_EQ(list.row(), 0);
  EXPECT_EQ(GridPickTestAccess::state(g).mIgnoreKeyUp, False);

  g.letSearchDisable(True);
  release();
  EXPECT_EQ(list.row(), 0);
  g.letSearchDisable(1);  // only -1 switches the search off
  release();
  EXPECT_EQ(list.row(), 2);
  EXPECT_EQ(g.getSearchDisable(), 1);

  // A numeric search field and a text that is not a number: no search.
  g.letListSearchField(Variant(u"score"));
  g.DBGrid1.moveToRow(0);
  g.Text2.setText(u"abc");
  release();
  EXPECT_EQ(list.row(), 0);
  g.Text2.setText(u"2.25");
  release();
  EXPECT_EQ(list.row(), 2);  // the first row with score >= 2.25 in list order
  EXPECT_EQ(messageBoxes(list.form), 0);
  EXPECT_EQ(traceOf(list.form, {"notice SearchDisable"}).size(), 2u);
}

TEST(IncrementalSearch, DateFieldByLocaleWithoutTheTime) {
  struct Case { const char* locale; const char16_t* text; int32_t row; bool matchesNoRow; };
  const Case cases[] = {
      {"en-US", u"2/5/1990", 1, true},         // 5 February: Anna, 1 May 1990
      {"it-IT", u"2/5/1990", 4, true},         // 2 May: the second Carla, 1999
      {"en-US", u"9/9/1999 18:00", 4, false},  // from midnight: the second Carla, not Cesare
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + utf8(c.text));
    PeopleList list(Build::V196, *Locale::byName(c.locale), u"id", u"born");
    list.g->Text2.setText(c.text);
    int16_t k = 0, s = 0;
    GridPickTestAccess::text2KeyUp(*list.g, k, s);
    EXPECT_EQ(list.row(), c.row);
    EXPECT_EQ(list.g->textMatchesNoRow(), c.matchesNoRow);  // a match is that very day
    EXPECT_EQ(messageBoxes(list.form), 0);
  }
}

TEST(IncrementalSearch, EmptyTextOnATextFieldFindsTheFirstNonNull) {
  PeopleList list;
  GridPick& g = *list.g;
  ASSERT_EQ(list.row(), 0);
  int16_t k = key::Back, s = 0;
  GridPickTestAccess::text2KeyUp(g, k, s);
  EXPECT_EQ(list.row(), 1);
}

TEST(IncrementalSearch, KeyReleasesThatMakeNoSearchStillRaiseKeyUp) {
  // Each case leaves the list on row 2 (Bruno) and types one letter, which a search would
  // move away from.
  struct Case {
    const char* what;
    const char16_t* search;
    const char16_t* source;
    const char16_t* typed;
    int16_t searchDisable;
  };
  const Case cases[] = {
      {"search disabled", u"name", test::kPeopleSource, u"C", True},
      {"number field, not a number", u"score", test::kPeopleSource, u"x", False},
      {"number field, blanks", u"score", test::kPeopleSource, u" ", False},
      {"date field, not a date", u"born", test::kPeopleSource, u"C", False},
      {"empty list", u"name", u"SELECT id, name FROM people WHERE id > 100", u"C", False},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PeopleList list(Build::V196, Locale::enUS(), u"id", c.search, c.source);
    const bool empty = list.g->getListRecordset()->recordCount() == 0;
    if (!empty) list.g->DBGrid1.moveToRow(2);
    list.g->letSearchDisable(c.searchDisable);
    list.form.focusIn(*list.inst);
    list.g->Text2.setText(u"");
    list.form.clearTrace();
    list.form.type(c.typed);
    EXPECT_EQ(list.row(), empty ? -1 : 2);
    EXPECT_EQ(list.g->Text2.text(), c.typed);
    const auto key = keyForCharacter(c.typed[0]);
    EXPECT_EQ(traceOf(list.form, {"event Change", "event ListValidate", "event KeyUp", "notice",
                                  "msgbox"}),
              (std::vector<std::string>{"event Change",
                                        "event KeyUp KeyCode=" + std::to_string(key.keyCode) +
                                            " Shift=" + std::to_string(key.shift)}));
    EXPECT_EQ(GridPickTestAccess::state(*list.g).mIgnoreReposition, False);
  }
}

TEST(IncrementalSearch, TheReleaseOfTheKeyThatChoseARowMakesNoSearch) {
  PeopleList list;
  GridPick& g = *list.g;
  g.letDropDownAuto(False);
  list.form.focusIn(*list.inst);
  list.form.pressKey(key::Down);  // into the list
  ASSERT_EQ(list.form.focusedChild(), ChildId::DBGrid1);
  list.form.gridRow(*list.inst, 4);  // the second Carla
  g.Text2.setText(u"x");
  list.form.clearTrace();

  // Enter chooses the row and moves the focus to Text2, where its release arrives.
  list.form.pressKey(key::Enter);
  ASSERT_EQ(list.form.focusedChild(), ChildId::Text2);
  EXPECT_EQ(g.Text2.text(), u"Carla");
  EXPECT_EQ(list.row(), 4);  // a search for "Carla" would land on the first one
  EXPECT_EQ(GridPickTestAccess::state(g).mIgnoreKeyUp, False);
  EXPECT_TRUE(traceOf(list.form, {"event ListValidate"}).empty());

  // The next release searches again; the first Carla it finds has the chosen row's
  // very text, so the list stays on the row chosen.
  list.form.pressKey(key::Right);
  EXPECT_FALSE(traceOf(list.form, {"event ListValidate"}).empty());
  EXPECT_EQ(list.row(), 4);
  EXPECT_EQ(messageBoxes(list.form), 0);
}

TEST(IncrementalSearch, ErrorsAreReportedOnceWithTheSiteCode) {
  // A field name the engine cannot read without brackets.
  PeopleList spaced(Build::V196, Locale::enUS(), u"id", u"first name",
                    u"SELECT id, \"first name\" FROM people");
  ASSERT_EQ(GridPickTestAccess::state(*spaced.g).mSearchFieldName, u"first name");
  spaced.form.focusIn(*spaced.inst);
  spaced.form.clearTrace();
  spaced.form.type(u"ab");
  auto boxes = traceOf(spaced.form, {"msgbox"});
  ASSERT_EQ(boxes.size(), 2u);  // one per key release
  for (const auto& box : boxes) EXPECT_NE(box.find("    /M_003 \\n\\n"), std::string::npos) << box;
  EXPECT_EQ(traceOf(spaced.form, {"event KeyUp"}).size(), 2u);
  EXPECT_EQ(GridPickTestAccess::state(*spaced.g).mIgnoreReposition, False);

  // No recordset at all: 91 is no exception at this site.
  PeopleList gone;
  gone.g->setListRecordset(Variant::nothing());
  gone.form.clearTrace();
  int16_t k = 65, s = 0;
  GridPickTestAccess::text2KeyUp(*gone.g, k, s);
  auto lines = traceOf(gone.form, {"msgbox", "event KeyUp"});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("msgbox \"91    /M_003 \\n\\n", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "event KeyUp KeyCode=65 Shift=0");

  // Regression: each later key said so again, the Enter that dismissed the box
  // included. Once for each opening of the list.
  gone.form.clearTrace();
  GridPickTestAccess::text2KeyUp(*gone.g, k, s);
  EXPECT_EQ(traceOf(gone.form, {"msgbox", "event KeyUp"}), (std::vector<std::string>{"event KeyUp KeyCode=65 Shift=0"}));
  gone.g->Data1.recordSource = u"SELECT id FROM nowhere";
  gone.g->ImpostaDataControl();  // fails and is reported on its own
  gone.form.clearTrace();
  GridPickTestAccess::text2KeyUp(*gone.g, k, s);
  GridPickTestAccess::text2KeyUp(*gone.g, k, s);
  EXPECT_EQ(messageBoxes(gone.form), 1);
  EXPECT_EQ(traceOf(gone.form, {"msgbox"}).at(0).rfind("msgbox \"91    /M_003 ", 0), 0u);
}

TEST(IncrementalSearch, AFindOntoAnotherRowWithTheSameTextKeepsTheRow) {
  // Regression: the second Carla was chosen; a key that changes nothing (End) found the
  // first Carla, which looks the same, and leaving the control then chose it.
  PeopleList list;
  GridPick& g = *list.g;
  g.letDropDownAuto(False);
  list.form.focusIn(*list.inst);
  list.form.gridRow(*list.inst, 4);  // the second Carla (id 6)
  ASSERT_EQ(g.getBoundText(), u"6");
  list.form.pressKey(key::End);
  EXPECT_EQ(list.row(), 4);
  list.form.focusOut();
  EXPECT_EQ(g.getBoundText(), u"6");

  // A find onto a row of another text still moves; so does one from no row at all.
  list.form.focusIn(*list.inst);
  list.form.type(u"e");  // "Carlae"
  EXPECT_EQ(list.row(), 5);  // Cesare
  g.Text2.setText(u"Carla");
  list.form.pressKey(key::End);
  EXPECT_EQ(list.row(), 3);
  EXPECT_EQ(messageBoxes(list.form), 0);

  // The same over a number field, whose texts come from the values: rows 5 and 6 (ids 3
  // and 6) both hold 9.
  PeopleList numbers(Build::V196, Locale::enUS(), u"id", u"n",
                     u"SELECT id, CASE WHEN id IN (3, 6) THEN 9 ELSE id END AS n FROM people ORDER BY n, id");
  numbers.g->letDropDownAuto(False);
  numbers.form.focusIn(*numbers.inst);
  numbers.form.gridRow(*numbers.inst, 6);  // id 6
  ASSERT_EQ(numbers.g->getBoundText(), u"6");
  ASSERT_EQ(numbers.g->Text2.text(), u"9");
  numbers.form.pressKey(key::End);
  EXPECT_EQ(numbers.row(), 6);
  numbers.form.focusOut();
  EXPECT_EQ(numbers.g->getBoundText(), u"6");
}

TEST(IncrementalSearch, TheTraceIsTheSameFromReusedEntriesAndAHostThatDoesNotListenGetsItsEvents) {
  PeopleList list;
  GridPick& g = *list.g;
  list.form.focusIn(*list.inst);
  auto release = [&](const char16_t* text) {
    g.Text2.setText(text);
    list.form.keyUp(65);
  };
  release(u"A");
  list.form.clearTrace();
  release(u"Ce");
  const auto fresh = list.form.traceLines();
  ASSERT_FALSE(fresh.empty());

  // The cleared entries (one of them a message box with its text) serve the next ones.
  release(u"A");
  list.inst->messageBox(u"left over");
  list.form.clearTrace();
  release(u"Ce");
  EXPECT_EQ(list.form.traceLines(), fresh);

  // Without a kept trace the entries still reach onTrace, and the host's events its
  // handler; with neither, nothing is recorded, but the events still arrive.
  std::vector<std::string> seen;
  std::vector<int32_t> events;
  list.inst->onEvent = [&](int32_t dispid, std::span<Variant>) { events.push_back(dispid); };
  list.form.clearTrace();
  list.form.keepTrace = false;
  list.form.onTrace = [&](const headless::TraceEntry& e) { seen.push_back(headless::Form::formatEntry(e)); };
  release(u"A");
  seen.clear();
  events.clear();
  release(u"Ce");
  EXPECT_EQ(seen, fresh);
  EXPECT_TRUE(list.form.trace.empty());
  const auto withTrace = events;
  list.form.onTrace = nullptr;
  release(u"A");
  events.clear();
  release(u"Ce");
  EXPECT_EQ(events, withTrace);
  EXPECT_FALSE(events.empty());
  EXPECT_TRUE(list.form.trace.empty());
}

TEST(IncrementalSearch, TheTextMatchesNoRowUntilTheTextOrTheListChanges) {
  PeopleList list;
  GridPick& g = *list.g;
  g.letDropDownAuto(False);
  list.form.focusIn(*list.inst);
  g.Text2.setText(u"");
  EXPECT_FALSE(g.textMatchesNoRow());
  list.form.type(u"Cx");
  EXPECT_TRUE(g.textMatchesNoRow());
  list.form.pressKey(key::Back);  // the release searches "C" again: Carla matches
  EXPECT_EQ(g.Text2.text(), u"C");
  EXPECT_FALSE(g.textMatchesNoRow());
  list.form.type(u"x");
  EXPECT_TRUE(g.textMatchesNoRow());
  g.ListRefresh();  // another list: not searched yet
  g.Text2.setText(u"Cx");
  EXPECT_FALSE(g.textMatchesNoRow());
  list.form.pressKey(key::End);
  EXPECT_TRUE(g.textMatchesNoRow());
  list.form.pressKey(key::Enter);  // chooses the last row: its text replaces the typed one
  EXPECT_EQ(g.Text2.text(), u"Da\"rio");
  EXPECT_FALSE(g.textMatchesNoRow());

  // A text that is no value of the search field's type matches no row either; an empty
  // one is not marked.
  PeopleList scores(Build::V196, Locale::enUS(), u"id", u"score");
  scores.form.focusIn(*scores.inst);
  scores.g->Text2.setText(u"");
  scores.form.type(u"ab");
  EXPECT_TRUE(scores.g->textMatchesNoRow());
  scores.form.pressKey(key::Back);
  scores.form.pressKey(key::Back);
  EXPECT_EQ(scores.g->Text2.text(), u"");
  EXPECT_FALSE(scores.g->textMatchesNoRow());
  // A number matches the row that holds it, not the next greater one.
  scores.form.type(u"3");
  EXPECT_FALSE(scores.g->textMatchesNoRow());
  scores.form.pressKey(key::Back);
  scores.form.type(u"4");
  EXPECT_EQ(scores.g->DBGrid1.currentRow(), 4);  // the first score from 4 on: 1000
  EXPECT_TRUE(scores.g->textMatchesNoRow());
}

TEST(IncrementalSearch, HostDroppingTheRecordsetInsideTheFindIsSafe) {
  PeopleList list;
  GridPick& g = *list.g;
  list.inst->onEvent = [&](int32_t dispid, std::span<Variant>) {
    if (dispid == event::ListValidate) g.setListRecordset(Variant::nothing());
  };
  g.Text2.setText(u"Carla");
  int16_t k = 0, s = 0;
  GridPickTestAccess::text2KeyUp(g, k, s);
  EXPECT_EQ(g.getListRecordset(), nullptr);
  EXPECT_EQ(GridPickTestAccess::state(g).mIgnoreReposition, False);
  EXPECT_EQ(messageBoxes(list.form), 0);
}

TEST(TypedTextChange, BoundTextRaisesChangeTwice) {
  // Fast mode too: Text1's handler then makes no lookup but still raises Change.
  for (int16_t fast : {False, True}) {
    SCOPED_TRACE(fast);
    PeopleList list(Build::V196, Locale::enUS(), u"name", u"name");
    list.g->letOnListOnly(False);
    list.g->ImpostaDataControl();
    ASSERT_EQ(GridPickTestAccess::state(*list.g).mTextIsBound, True);
    list.g->letFastMode(fast);
    list.form.focusIn(*list.inst);
    list.g->Text2.setText(u"");
    list.form.clearTrace();
    list.form.type(u"B");
    EXPECT_EQ(list.g->getBoundText(), u"B");
    EXPECT_EQ(list.row(), 2);  // searched; the bound value is the typed text
    EXPECT_EQ(traceOf(list.form, {"event Change", "notice", "event KeyUp", "msgbox"}),
              (std::vector<std::string>{"event Change", "notice BoundText", "event Change",
                                        "event KeyUp KeyCode=66 Shift=1"}));
    EXPECT_EQ(GridPickTestAccess::state(*list.g).mIgnoreBoundChange, False);
  }
}

}  // namespace
}  // namespace gp
