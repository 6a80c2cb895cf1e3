// Bound value synchronisation: list moves copying a row into both texts, the lookup of a
// bound value set from outside, BoundText, FastMode (both builds), OnListOnly, the flags
// left behind and the error sites of both handlers.
#include <gtest/gtest.h>

#include "control/gridpick_p.h"
#include "support/list_fixture.h"
#include "platform/strings.h"

namespace gp {
namespace {

using test::messageBoxes;
using test::PeopleList;
using test::traceOf;

const std::initializer_list<const char*> kSync = {"request", "event Change", "notice", "msgbox"};
using Lines = std::vector<std::string>;

TEST(ListMove, CopiesKeyAndNameAndRaisesChangeNoticeChange) {
  PeopleList list;
  list.form.gridRow(*list.inst, 3);
  EXPECT_EQ(list.g->getBoundText(), u"3");
  EXPECT_EQ(list.g->Text2.text(), u"Carla");
  EXPECT_EQ(traceOf(list.form, kSync),
            (Lines{"event Change", "notice BoundText", "event Change"}));

  list.form.gridRow(*list.inst, 0);  // a Null name shows as an empty text
  EXPECT_EQ(list.g->getBoundText(), u"7");
  EXPECT_EQ(list.g->Text2.text(), u"");
  EXPECT_EQ(GridPickTestAccess::state(*list.g).mIgnoreBoundChange, False);
  EXPECT_EQ(GridPickTestAccess::state(*list.g).mIgnoreKeyUp, False);

  // Moving onto a row with the same key and name changes no text: no event.
  list.form.clearTrace();
  list.g->DBGrid1.moveToRow(0);
  EXPECT_TRUE(traceOf(list.form, kSync).empty());
}

TEST(BoundText, AValueTheControlReportedFindsItsOwnRowAgain) {
  // Keys past 2^53 and doubles that 15 significant digits do not hold: the bound text
  // of a row the list moved to, set again, finds that row (and not a neighbour that
  // 15 digits would round it to).
  test::TempDatabase db{R"sql(
    CREATE TABLE k(id BIGINT, r REAL, name TEXT);
    INSERT INTO k VALUES (1234567890123456789, 1.0 / 3, 'a'), (1234567890123460, 0.1 + 0.2, 'b'),
                         (1234567890123457, 2.0 / 3, 'c'), (5, 0.3, 'd'), (-9007199254740993, 1e300 / 3, 'e');
  )sql"};
  for (const Locale* loc : {&Locale::enUS(), &Locale::itIT()}) {
    for (const char16_t* bound : {u"id", u"r"}) {
      SCOPED_TRACE(loc->name + " " + utf8(bound));
      headless::Form form;
      form.locale = *loc;
      auto& inst = form.add(Build::V196);
      GridPick& g = inst.control();
      g.letBoundField(Variant(bound));
      g.letListSearchField(Variant(u"name"));
      g.letListRecordSource(u"SELECT * FROM k");
      g.letListDataBaseName(db.path16());
      for (int32_t row = 0; row < 5; ++row) {
        const int32_t other = row == 0 ? 1 : 0;
        form.gridRow(inst, other);
        form.gridRow(inst, row);
        const std::u16string text = g.getBoundText();
        form.gridRow(inst, other);
        g.letBoundText(text);
        EXPECT_EQ(g.Data1.recordset()->noMatch(), 0) << utf8(text);
        EXPECT_EQ(g.DBGrid1.currentRow(), row) << utf8(text);
      }
    }
  }
}

TEST(ListMove, SearchDisableLeavesTheTextsAlone) {
  PeopleList list;
  list.g->letSearchDisable(True);
  list.form.gridRow(*list.inst, 3);
  EXPECT_EQ(list.g->getBoundText(), u"");
  EXPECT_EQ(list.g->Text2.text(), u"");
}

TEST(BoundText, SetterLooksTheKeyUp) {
  PeopleList list;
  GridPick& g = *list.g;
  g.letBoundText(u"5");
  EXPECT_EQ(g.getBoundText(), u"5");
  EXPECT_EQ(g.Text2.text(), u"Da\"rio");
  EXPECT_EQ(list.row(), 6);
  // A new text runs the Text1 handler twice: skip path, then the lookup.
  EXPECT_EQ(traceOf(list.form, kSync),
            (Lines{"request BoundText allowed", "event Change", "notice BoundText",
                   "notice BoundText", "event Change", "event Change", "notice BoundText"}));

  list.form.clearTrace();
  g.letBoundText(u"99");  // no row holds it
  EXPECT_EQ(g.getBoundText(), u"99");
  EXPECT_EQ(g.Text2.text(), u"");

  list.form.clearTrace();
  g.letBoundText(u"99");  // the same text: no notification of Text1, still a lookup
  EXPECT_EQ(traceOf(list.form, kSync),
            (Lines{"request BoundText allowed", "notice BoundText", "event Change",
                   "notice BoundText"}));
  EXPECT_EQ(GridPickTestAccess::state(g).mIgnoreBoundChange, False);

  g.letBoundText(u"4");
  EXPECT_EQ(g.Text2.text(), u"Cesare");
  g.letBoundText(u"abc");  // not a number for a numeric field: no search
  EXPECT_EQ(g.Text2.text(), u"Cesare");
  EXPECT_EQ(list.row(), 5);
  EXPECT_EQ(messageBoxes(list.form), 0);
  EXPECT_EQ(GridPickTestAccess::state(g).mIgnoreReposition, False);
  EXPECT_EQ(GridPickTestAccess::state(g).mIgnoreBoundChange, False);
}

TEST(BoundText, RefusedEditChangesNothing) {
  PeopleList list;
  list.g->letBoundText(u"1");
  list.form.allowEdits = false;
  list.form.clearTrace();
  list.g->letBoundText(u"3");
  EXPECT_EQ(list.g->getBoundText(), u"1");
  EXPECT_EQ(list.g->Text2.text(), u"Anna");
  EXPECT_EQ(traceOf(list.form), (Lines{"request BoundText denied"}));
}

TEST(BoundText, NumberAndDateKeysByLocale) {
  struct Case {
    const char* locale;
    const char16_t* bound;
    const char16_t* key;
    const char16_t* shown;
  };
  const Case cases[] = {
      {"en-US", u"score", u"2.25", u"Bruno"},
      {"it-IT", u"score", u"2,25", u"Bruno"},
      {"it-IT", u"score", u"1000", u"Carla"},
      {"en-US", u"score", u"-1", u"Cesare"},
      {"en-US", u"born", u"12/24/1985", u"Carla"},
      {"it-IT", u"born", u"24/12/1985", u"Carla"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + utf8(c.key));
    PeopleList list(Build::V196, *Locale::byName(c.locale), c.bound, u"name");
    list.g->letBoundText(c.key);
    EXPECT_EQ(list.g->Text2.text(), c.shown);
    EXPECT_EQ(list.g->getBoundText(), c.key);
    EXPECT_EQ(messageBoxes(list.form), 0);
  }
}

TEST(BoundText, AKeyThatIsNoValueOfTheFieldStartsNoSearch) {
  struct Case { const char16_t* bound; const char16_t* key; };
  const Case cases[] = {
      {u"score", u"abc"}, {u"score", u""}, {u"born", u"Carla"}, {u"born", u"  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(c.bound) + " " + utf8(c.key));
    PeopleList list(Build::V196, Locale::enUS(), c.bound, u"name");
    list.g->DBGrid1.moveToRow(2);
    list.g->Text2.setText(u"shown");
    list.form.clearTrace();
    list.g->letBoundText(c.key);
    EXPECT_EQ(list.row(), 2);
    EXPECT_EQ(list.g->Text2.text(), u"shown");
    EXPECT_EQ(list.g->getBoundText(), c.key);
    EXPECT_TRUE(traceOf(list.form, {"event ListValidate", "msgbox"}).empty());
    // Skip path and lookup path both raise it.
    EXPECT_EQ(traceOf(list.form, {"event Change"}).size(), 2u);
  }
}

TEST(BoundText, TextAndDateTimeKeysAreFoundAsTheyAre) {
  // A double quote in a text key.
  PeopleList quoted(Build::V196, Locale::enUS(), u"name", u"id");
  quoted.g->letBoundText(u"Da\"rio");
  EXPECT_EQ(quoted.g->Text2.text(), u"5");
  EXPECT_EQ(messageBoxes(quoted.form), 0);

  // A date key with a time of day: the row it came from is found again.
  PeopleList dated(Build::V196, Locale::enUS(), u"born", u"name");
  dated.form.gridRow(*dated.inst, 5);
  const std::u16string key = dated.g->getBoundText();
  ASSERT_EQ(dated.g->Text2.text(), u"Cesare");
  dated.g->letBoundText(u"12/24/1985");
  EXPECT_EQ(dated.g->Text2.text(), u"Carla");
  dated.g->letBoundText(key);
  EXPECT_EQ(dated.g->Text2.text(), u"Cesare");
  EXPECT_EQ(dated.row(), 5);
  EXPECT_EQ(messageBoxes(dated.form), 0);
}

TEST(FastMode, OnLeavesTheTextsAloneOffResynchronisesQuietly) {
  PeopleList list;
  GridPick& g = *list.g;
  g.letBoundText(u"1");
  list.form.clearTrace();
  g.letFastMode(True);
  list.form.gridRow(*list.inst, 3);
  EXPECT_EQ(g.getBoundText(), u"1");
  EXPECT_EQ(g.Text2.text(), u"Anna");

  // Fast mode with OnListOnly: BoundText changes Text1 only, with the setter's notice.
  g.letBoundText(u"2");
  EXPECT_EQ(g.getBoundText(), u"2");
  EXPECT_EQ(g.Text2.text(), u"Anna");
  EXPECT_EQ(traceOf(list.form, kSync),
            (Lines{"notice FastMode", "request BoundText allowed", "notice BoundText"}));

  list.form.clearTrace();
  g.letFastMode(False);
  EXPECT_EQ(list.row(), 2);
  EXPECT_EQ(g.Text2.text(), u"Bruno");
  EXPECT_EQ(GridPickTestAccess::state(g).mQuietSync, False);
  // Only Text2's own change raises Change.
  EXPECT_EQ(traceOf(list.form, kSync), (Lines{"notice FastMode", "event Change"}));
}

TEST(FastMode, Build180ResynchronisesLoudly) {
  PeopleList list(Build::V180);
  GridPick& g = *list.g;
  g.letBoundText(u"1");
  g.letFastMode(True);
  g.letBoundText(u"2");
  list.form.clearTrace();
  g.letFastMode(False);
  EXPECT_EQ(g.Text2.text(), u"Bruno");
  EXPECT_EQ(traceOf(list.form, kSync),
            (Lines{"notice FastMode", "event Change", "event Change", "notice BoundText"}));
}

TEST(FastMode, OnlyMinusOneCountsAsOnButAnyNonZeroSkipsTheResync) {
  PeopleList list;
  GridPick& g = *list.g;
  g.letBoundText(u"1");
  list.form.clearTrace();
  g.letFastMode(1);
  EXPECT_EQ(traceOf(list.form, kSync), (Lines{"notice FastMode"}));
  list.form.gridRow(*list.inst, 3);  // 1 is not true: the move copies the row
  EXPECT_EQ(g.getBoundText(), u"3");
  EXPECT_EQ(g.getFastMode(), 1);
}

TEST(FastMode, TypedTextBoundRaisesChangeWithoutLookup) {
  PeopleList list(Build::V196, Locale::enUS(), u"name", u"name");
  GridPick& g = *list.g;
  g.letOnListOnly(False);
  g.ImpostaDataControl();
  g.letFastMode(True);
  list.form.clearTrace();
  g.letBoundText(u"Cesare");
  EXPECT_EQ(g.Text2.text(), u"Cesare");
  EXPECT_EQ(list.row(), 0);  // no lookup
}

TEST(OnListOnly, FalseMakesTheTypedTextTheBoundValue) {
  PeopleList list(Build::V196, Locale::enUS(), u"name", u"name");
  GridPick& g = *list.g;
  g.letOnListOnly(False);
  EXPECT_EQ(traceOf(list.form), (Lines{"notice OnListOnly"}));
  EXPECT_EQ(GridPickTestAccess::state(g).mTextIsBound, False);  // until the fields are resolved again
  g.ImpostaDataControl();
  ASSERT_EQ(GridPickTestAccess::state(g).mTextIsBound, True);

  // Moving onto the second Carla writes both texts and looks the value up inside the
  // move: the list ends on the first Carla.
  list.form.clearTrace();
  list.form.gridRow(*list.inst, 4);
  EXPECT_EQ(g.getBoundText(), u"Carla");
  EXPECT_EQ(g.Text2.text(), u"Carla");
  EXPECT_EQ(list.row(), 3);
  EXPECT_EQ(traceOf(list.form, kSync),
            (Lines{"event Change", "event Change", "notice BoundText"}));

  // Setting BoundText copies it into Text2.
  g.letBoundText(u"Anna");
  EXPECT_EQ(g.Text2.text(), u"Anna");
  EXPECT_EQ(list.row(), 1);

  g.letOnListOnly(True);
  g.ImpostaDataControl();
  EXPECT_EQ(GridPickTestAccess::state(g).mTextIsBound, False);
  list.form.gridRow(*list.inst, 4);
  EXPECT_EQ(list.row(), 4);
}

TEST(FastModeAndOnListOnly, TracesOfASetterAndAListMove) {
  // Bound field and search field are both name, so OnListOnly false makes the typed text
  // the bound value. Rows: 0 Null, 1 Anna, 2 Bruno, 3 Carla, 4 Carla, 5 Cesare, 6 Da"rio.
  const std::initializer_list<const char*> kWithFinds = {"request", "event Change", "notice",
                                                         "msgbox", "event ListValidate Action=8"};
  const std::string find = "event ListValidate Action=8 Save=0";
  struct Case {
    int16_t fastMode, onListOnly;
    Lines setter;     // BoundText = "Cesare"
    int32_t setterRow;
    const char16_t* setterShown;
    Lines move;       // the user moves the list onto the second Carla
    int32_t moveRow;
  };
  const Case cases[] = {
      {False, True,
       {"request BoundText allowed", "event Change", "notice BoundText", "notice BoundText", find,
        "event Change", "event Change", "notice BoundText"},
       5, u"Cesare",
       {"event Change", "notice BoundText", "event Change"}, 4},
      {True, True, {"request BoundText allowed", "notice BoundText"}, 0, u"", {}, 4},
      {False, False,
       {"request BoundText allowed", "event Change", find, "event Change", "notice BoundText",
        "notice BoundText", find, "event Change", "notice BoundText"},
       5, u"Cesare",
       {"event Change", find, "event Change", "notice BoundText"}, 3},
      {True, False,
       {"request BoundText allowed", "event Change", "event Change", "notice BoundText",
        "notice BoundText", "event Change", "notice BoundText"},
       0, u"Cesare", {}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("FastMode " + std::to_string(c.fastMode) + " OnListOnly " + std::to_string(c.onListOnly));
    PeopleList list(Build::V196, Locale::enUS(), u"name", u"name");
    GridPick& g = *list.g;
    g.letOnListOnly(c.onListOnly);
    g.ImpostaDataControl();
    ASSERT_EQ(GridPickTestAccess::state(g).mTextIsBound, flag(c.onListOnly == False));
    g.letFastMode(c.fastMode);
    list.form.clearTrace();

    g.letBoundText(u"Cesare");
    EXPECT_EQ(traceOf(list.form, kWithFinds), c.setter);
    EXPECT_EQ(g.getBoundText(), u"Cesare");
    EXPECT_EQ(list.row(), c.setterRow);
    EXPECT_EQ(g.Text2.text(), c.setterShown);

    g.Text2.setText(u"x");  // with the text bound this writes Text1 too
    list.form.clearTrace();
    list.form.gridRow(*list.inst, 4);
    EXPECT_EQ(traceOf(list.form, kWithFinds), c.move);
    EXPECT_EQ(list.row(), c.moveRow);
    const bool follows = c.fastMode == False;
    EXPECT_EQ(g.getBoundText(), follows ? u"Carla" : c.onListOnly == False ? u"x" : u"Cesare");
    EXPECT_EQ(g.Text2.text(), follows ? u"Carla" : u"x");
    EXPECT_EQ(messageBoxes(list.form), 0);
    EXPECT_EQ(GridPickTestAccess::state(g).mIgnoreReposition, False);
    EXPECT_EQ(GridPickTestAccess::state(g).mIgnoreBoundChange, False);
    EXPECT_EQ(GridPickTestAccess::state(g).mIgnoreKeyUp, False);
  }
}

TEST(Reposition, AlwaysClearsTheFlags) {
  PeopleList list;
  State& st = GridPickTestAccess::state(*list.g);
  st.mIgnoreReposition = True;
  st.mIgnoreBoundChange = True;
  st.mIgnoreKeyUp = True;
  GridPickTestAccess::reposition(*list.g);
  EXPECT_EQ(st.mIgnoreReposition, False);
  EXPECT_EQ(st.mIgnoreBoundChange, False);
  EXPECT_EQ(st.mIgnoreKeyUp, False);
  EXPECT_EQ(list.g->getBoundText(), u"");  // skipped: nothing copied
}

TEST(Reposition, SwallowedErrorsShowNothing) {
  // 3265: the names belong to another recordset.
  PeopleList list;
  PeopleList other(Build::V196, Locale::enUS(), u"s", u"s", u"SELECT score AS s FROM people");
  list.g->setListRecordset(Variant::object(other.g->getListRecordset()));
  list.form.clearTrace();
  list.form.gridRow(*list.inst, 2);
  EXPECT_EQ(list.g->getBoundText(), u"");
  EXPECT_EQ(messageBoxes(list.form), 0);

  // 3021: an empty list has no current record.
  PeopleList empty(Build::V196, Locale::enUS(), u"id", u"name",
                   u"SELECT id, name FROM people WHERE id > 100");
  GridPickTestAccess::reposition(*empty.g);
  EXPECT_EQ(messageBoxes(empty.form), 0);
  empty.g->letBoundText(u"3");  // nothing to search: Change is still raised
  EXPECT_EQ(traceOf(empty.form, {"event Change"}).size(), 2u);

  // 91: no recordset at all.
  list.g->setListRecordset(Variant::nothing());
  GridPickTestAccess::reposition(*list.g);
  EXPECT_EQ(messageBoxes(list.form), 0);
}

TEST(Reposition, OtherErrorsAreReportedOnceAndEndTheCopy) {
  PeopleList list;
  bool fail = true;
  list.inst->onEvent = [&](int32_t dispid, std::span<Variant>) {
    if (dispid == event::Change && fail) {
      fail = false;
      throw Error(err::InvalidCall);
    }
  };
  list.form.gridRow(*list.inst, 3);
  auto boxes = traceOf(list.form, {"msgbox"});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("msgbox \"5    /M_001 \\n\\n", 0), 0u) << boxes[0];
  EXPECT_EQ(list.g->getBoundText(), u"3");
  EXPECT_EQ(list.g->Text2.text(), u"");  // the second write was not made
  EXPECT_EQ(GridPickTestAccess::state(*list.g).mIgnoreBoundChange, False);
  EXPECT_EQ(GridPickTestAccess::state(*list.g).mIgnoreKeyUp, False);
}

TEST(Text1Change, ErrorSite) {
  // 91 is swallowed.
  PeopleList none;
  none.g->setListRecordset(Variant::nothing());
  none.form.clearTrace();
  none.g->letBoundText(u"3");
  EXPECT_EQ(messageBoxes(none.form), 0);
  EXPECT_EQ(traceOf(none.form, {"event Change"}).size(), 2u);

  // A table-type recordset cannot find: reported once, Change still raised.
  PeopleList table(Build::V196, Locale::enUS(), u"id", u"name", u"people");
  table.g->letListRecordsetType(0);
  table.g->ImpostaDataControl();
  table.form.clearTrace();
  table.g->letBoundText(u"3");
  auto boxes = traceOf(table.form, {"msgbox"});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("msgbox \"3251    /M_002 \\n\\n", 0), 0u) << boxes[0];
  EXPECT_EQ(traceOf(table.form, {"event Change"}).size(), 2u);
  EXPECT_EQ(GridPickTestAccess::state(*table.g).mIgnoreReposition, False);

  // 3265 is swallowed by the Reposition handler but not here: a recordset without the
  // search field finds the key and cannot show it.
  PeopleList keysOnly;
  PeopleList other(Build::V196, Locale::enUS(), u"id", u"id", u"SELECT id FROM people ORDER BY id");
  keysOnly.g->setListRecordset(Variant::object(other.g->getListRecordset()));
  keysOnly.form.clearTrace();
  keysOnly.g->letBoundText(u"4");
  EXPECT_EQ(keysOnly.row(), 3);
  boxes = traceOf(keysOnly.form, {"msgbox"});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("msgbox \"3265    /M_002 \\n\\n", 0), 0u) << boxes[0];
  EXPECT_EQ(traceOf(keysOnly.form, {"event Change"}).size(), 2u);
}

}  // namespace
}  // namespace gp
