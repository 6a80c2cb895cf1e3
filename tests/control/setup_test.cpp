// List source setup: field resolution, the error handling of ImpostaDataControl, the
// data control properties, ListRecordset, ListRefresh and the forwarding of the data
// control's Error and Validate.
#include <gtest/gtest.h>

#include "control/gridpick_p.h"
#include "support/list_fixture.h"

namespace gp {
namespace {

using test::messageBoxes;
using test::PeopleList;
using test::traceOf;

// Checks how the list source is opened and how its bound and search fields are resolved. Setting a
// field, the source or the database name on an open list runs the setup at once, so most tests set
// a property and then read the internal state. ImpostaDataControl handles its own errors, by a
// flag or a message box, and starts on the first row; ListRefresh throws to its caller and keeps
// the bound value. The form's trace records events, notices and boxes, and is cleared where a test
// must count only what follows.
TEST(FieldResolution, NamesAreExactIndexesRoundHalfToEven) {
  // Fields of the source: id, name, born, score, ID.
  const char16_t* source = u"SELECT id, name, born, score, id AS ID FROM people";
  // The bound value is always taken as a name, so the number 2 finds no field and gives id, the
  // first one. The search value may also be an index from 0 to 4. Index 5 is past the end and
  // takes the bound field, score, while the ties 2.5 and 3.5 round to the even 2 (born) and 4
  // (ID).
  struct Case {
    const char* what;
    Variant bound, search;
    const char16_t* boundName;
    const char16_t* searchName;
  };
  const Case cases[] = {
      {"defaults", Variant::i2(0), Variant::i2(0), u"id", u"id"},
      {"names", Variant(u"score"), Variant(u"name"), u"score", u"name"},
      {"case matters", Variant(u"NAME"), Variant(u"Name"), u"id", u"id"},
      {"upper-case name", Variant(u"ID"), Variant(u"ID"), u"ID", u"ID"},
      {"blanks trimmed", Variant(u"  name "), Variant(u" born"), u"name", u"born"},
      {"bound number is a name", Variant::i2(2), Variant(u"nosuch"), u"id", u"id"},
      {"search index", Variant(u"name"), Variant::i2(2), u"name", u"born"},
      {"search index as text", Variant(u"name"), Variant(u"3"), u"name", u"score"},
      {"index past the last field", Variant(u"score"), Variant::i2(5), u"score", u"score"},
      {"last index", Variant(u"score"), Variant::i2(4), u"score", u"ID"},
      {"half to even down", Variant(u"score"), Variant::r8(2.5), u"score", u"born"},
      {"half to even up", Variant(u"score"), Variant::r8(3.5), u"score", u"ID"},
      {"small negative rounds to 0", Variant(u"score"), Variant::r8(-0.4), u"score", u"id"},
      {"Empty is index 0", Variant(u"born"), Variant(), u"born", u"id"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PeopleList list(Build::V196, Locale::enUS(), u"id", u"name", source);
    list.g->letBoundField(c.bound);
    list.g->letListSearchField(c.search);
    EXPECT_EQ(GridPickTestAccess::state(*list.g).mBoundFieldName, c.boundName);
    EXPECT_EQ(GridPickTestAccess::state(*list.g).mSearchFieldName, c.searchName);
    EXPECT_EQ(messageBoxes(list.form), 0);
    // The properties give back exactly what was set, blanks and fractions included. The resolved
    // names live only in the state.
    EXPECT_EQ(list.g->getBoundField(), c.bound);
    EXPECT_EQ(list.g->getListSearchField(), c.search);
  }
}

// A text that names no field is read as a number in the form's locale, then rounded like a numeric
// index. The comma is the decimal sign under it-IT, so the same rule serves both texts.
TEST(FieldResolution, DecimalTextIndexFollowsTheLocale) {
  PeopleList us(Build::V196, Locale::enUS());
  us.g->letListSearchField(Variant(u"2.5"));
  EXPECT_EQ(GridPickTestAccess::state(*us.g).mSearchFieldName, u"born");  // 2.5 -> 2
  PeopleList it(Build::V196, Locale::itIT());
  it.g->letListSearchField(Variant(u"2,6"));
  EXPECT_EQ(GridPickTestAccess::state(*it.g).mSearchFieldName, u"score");  // 2,6 -> 3
}

TEST(FieldResolution, TypesAndTextIsBound) {
  PeopleList list;
  // This is a reference to the live state, so the later checks see each change without fetching it
  // again.
  const State& st = GridPickTestAccess::state(*list.g);
  EXPECT_EQ(st.mBoundFieldName, u"id");
  EXPECT_FALSE(ftype::isText(st.mBoundFieldType) || ftype::isDate(st.mBoundFieldType));
  EXPECT_TRUE(ftype::isText(st.mSearchFieldType));
  EXPECT_EQ(st.mTextIsBound, False);
  EXPECT_EQ(st.mListUnavailable, False);

  // OnListOnly alone changes nothing until the fields are resolved again.
  list.g->letBoundField(Variant(u"name"));
  EXPECT_EQ(st.mTextIsBound, False);  // OnListOnly is true
  list.g->letOnListOnly(False);
  EXPECT_EQ(st.mTextIsBound, False);
  // The bound and search fields are both name by now, and OnListOnly is off. This run combines the
  // two into mTextIsBound; with OnListOnly on again, the next run clears it although the fields
  // are still the same.
  list.g->ImpostaDataControl();
  EXPECT_EQ(st.mTextIsBound, True);
  list.g->letOnListOnly(True);
  list.g->ImpostaDataControl();
  EXPECT_EQ(st.mTextIsBound, False);
}

// The unavailable flag tells of a setup that failed, not of a list that is absent: it is False on
// a new instance that has no recordset, and becomes True only after the run below.
TEST(ImpostaDataControl, ANewInstanceHasNoFieldsUntilItRuns) {
  headless::Form form;
  GridPick& g = form.add(Build::V196).control();
  const State& st = GridPickTestAccess::state(g);
  EXPECT_EQ(st.mBoundFieldName, u"");
  EXPECT_EQ(st.mSearchFieldName, u"");
  EXPECT_EQ(st.mTextIsBound, False);
  EXPECT_EQ(st.mListUnavailable, False);
  EXPECT_EQ(g.getListRecordset(), nullptr);

  // Without a record source there is no recordset: 91, silently.
  form.clearTrace();
  g.ImpostaDataControl();
  EXPECT_EQ(st.mListUnavailable, True);
  EXPECT_EQ(st.mBoundFieldName, u"");
  EXPECT_EQ(messageBoxes(form), 0);
}

TEST(ImpostaDataControl, MissingDatabaseMarksTheListUnavailableSilently) {
  PeopleList list;
  GridPick& g = *list.g;
  g.letDropDownAuto(False);
  g.letListDataBaseName(list.db.dir().u16string() + u"/missing.sqlite");
  EXPECT_EQ(GridPickTestAccess::state(g).mListUnavailable, True);
  EXPECT_EQ(messageBoxes(list.form), 0);
  // SQLite creates a missing file when it opens one with its default flags. That would turn the
  // error into an empty database, so the test makes sure no file appears.
  EXPECT_FALSE(std::filesystem::exists(list.db.dir() / "missing.sqlite"));
  // The names of the last good run stay.
  EXPECT_EQ(GridPickTestAccess::state(g).mSearchFieldName, u"name");

  // The drop button neither opens nor closes the list meanwhile.
  list.form.click(*list.inst, ChildId::Command1);
  EXPECT_EQ(g.getDropDown(), False);
  EXPECT_TRUE(traceOf(list.form, {"event Drop"}).empty());

  // A good path is enough to recover: the setter runs the setup again, which clears the flag, and
  // the same click now opens the list.
  g.letListDataBaseName(list.db.path16());
  EXPECT_EQ(GridPickTestAccess::state(g).mListUnavailable, False);
  list.form.click(*list.inst, ChildId::Command1);
  EXPECT_EQ(g.getDropDown(), True);
  EXPECT_EQ(traceOf(list.form, {"event Drop"}).size(), 1u);
}

// An empty source ends like a missing database, with the flag set and no box. The errors in the
// next test do the reverse: they show a box and leave the flag alone.
TEST(ImpostaDataControl, NoRecordSourceIsError91Silently) {
  PeopleList list;
  list.g->letListRecordSource(u"");
  EXPECT_EQ(GridPickTestAccess::state(*list.g).mListUnavailable, True);
  EXPECT_EQ(messageBoxes(list.form), 0);
}

TEST(ImpostaDataControl, OtherErrorsAreReportedOnceAndSkipTheLaterSteps) {
  PeopleList list;
  list.g->letListRecordSource(u"nosuchtable");
  auto boxes = traceOf(list.form, {"msgbox"});
  ASSERT_EQ(boxes.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test:
  // error number, site code, then any message text.
  EXPECT_EQ(boxes[0].rfind("msgbox \"3078    /M_007 \\n\\n", 0), 0u) << boxes[0];
  EXPECT_EQ(GridPickTestAccess::state(*list.g).mListUnavailable, False);  // keeps its value

  // A negative index names no field: 3265, reported; the bound field is already set.
  PeopleList neg;
  // This setter already runs a complete setup of its own. Clearing the trace after it leaves only
  // the box of the failing search field to be counted.
  neg.g->letBoundField(Variant(u"score"));
  neg.form.clearTrace();
  // Unlike an index past the last field, which falls back to the bound field, a negative one is an
  // error.
  neg.g->letListSearchField(Variant::i2(-1));
  boxes = traceOf(neg.form, {"msgbox"});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("msgbox \"3265    /M_007 \\n\\n", 0), 0u) << boxes[0];
  EXPECT_EQ(GridPickTestAccess::state(*neg.g).mBoundFieldName, u"score");
  EXPECT_EQ(GridPickTestAccess::state(*neg.g).mSearchFieldName, u"name");  // step 3 did not finish
}

TEST(ImpostaDataControl, AnEndlessSourceStopsWithAnErrorAlsoFromAFormFile) {
  const char16_t* endless =
      u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x AS id, 'n' || x AS name FROM c";
  test::TempDatabase db(test::kPeopleSql);
  headless::Form form;
  // The ceiling has to be in place before load, because the stored properties start the endless
  // query there. 8u << 20 is 8388608 bytes, the 8 MB named in the message.
  form.onPlaced = [](headless::Instance& inst) { inst.control().Data1.limits.memoryCeiling = 8u << 20; };
  MemoryStore store;
  store.entries = {{u"ListDataBaseName", Variant(db.path16())}, {u"ListRecordSource", Variant(endless)}};
  GridPick& g = form.load(Build::V196, store).control();
  auto boxes = traceOf(form, {"msgbox"});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("msgbox \"7    /M_007 \\n\\nOut of memory: the list's rows would hold more than 8 MB", 0), 0u)
      << boxes[0];
  EXPECT_EQ(g.Data1.recordset(), nullptr);

  // Over an open list, the list stays.
  g.letListRecordSource(test::kPeopleSource);
  // Holding the recordset lets the last check compare identity: after the failed open the control
  // must still have this very object, not an equal one opened again.
  auto open = g.Data1.recordset();
  ASSERT_NE(open, nullptr);
  form.clearTrace();
  g.letListRecordSource(endless);
  EXPECT_EQ(messageBoxes(form), 1);
  EXPECT_EQ(g.Data1.recordset(), open);
}

// The row whose name is Null comes first in this list, with id 7. The setup starts on row 0 and
// copies it, so the bound text goes from 3 to 7 and the shown text becomes empty. ListRefresh
// would have kept the 3.
TEST(ImpostaDataControl, RefreshCopiesTheFirstRowWithThePreviousNames) {
  PeopleList list;
  list.g->letBoundText(u"3");
  ASSERT_EQ(list.g->Text2.text(), u"Carla");
  list.g->ImpostaDataControl();
  EXPECT_EQ(list.row(), 0);
  EXPECT_EQ(list.g->getBoundText(), u"7");  // the first row's key
  EXPECT_EQ(list.g->Text2.text(), u"");     // its Null name
}

TEST(ImpostaDataControl, BuildsTheFindIndexesOfTheSearchAndBoundFields) {
  // So that the first key release and the first lookup cost no more than later ones.
  PeopleList list;  // bound id (0), search name (1)
  auto rs = list.g->Data1.recordset();
  // Numbers are field positions in the source. Field 2 is neither bound nor searched, so no index
  // is built for it.
  EXPECT_TRUE(rs->hasIndex(0));
  EXPECT_TRUE(rs->hasIndex(1));
  EXPECT_FALSE(rs->hasIndex(2));

  // The search switched off: the key releases find nothing, the lookups still do.
  list.g->letSearchDisable(True);
  list.g->ImpostaDataControl();
  // Fetched again after each setup, since the earlier pointer may still hold the list that was
  // replaced, with its indexes.
  rs = list.g->Data1.recordset();
  EXPECT_TRUE(rs->hasIndex(0));
  EXPECT_FALSE(rs->hasIndex(1));

  // A table-type list has no finds, so no indexes; and nothing is reported.
  list.g->letSearchDisable(False);
  list.g->letListRecordsetType(0);
  list.g->ImpostaDataControl();
  rs = list.g->Data1.recordset();
  EXPECT_FALSE(rs->hasIndex(0) || rs->hasIndex(1));
  EXPECT_EQ(messageBoxes(list.form), 0);
  EXPECT_EQ(GridPickTestAccess::state(*list.g).mListUnavailable, False);
}

TEST(ListRefresh, BuildsTheIndexesOfTheFieldsAlreadyResolved) {
  PeopleList list;  // bound id (0), search name (1)
  list.g->ListRefresh();
  auto rs = list.g->Data1.recordset();
  EXPECT_TRUE(rs->hasIndex(0));
  EXPECT_TRUE(rs->hasIndex(1));
  EXPECT_FALSE(rs->hasIndex(2));
}

// A list long enough that its index builds are still running when the next step comes.
const char* kLongListSql = R"sql(
CREATE TABLE long(id INTEGER, name TEXT);
INSERT INTO long WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < 199999)
  SELECT (i * 7919) % 200000, 'N' || ((i * 104729) % 200000) FROM c;
)sql";

TEST(ImpostaDataControl, AListReplacedOrGoneWhileItsIndexesBuildIsLeftSafely) {
  // The builds run in the background as the list opens; reopening, refreshing, another
  // source or the control's end replaces or frees the list under them. The sanitizer
  // builds check that nothing reads a freed list; the key release after each still finds
  // the row the scan finds.
  test::TempDatabase db(kLongListSql);
  const char* steps[] = {"reopen", "refresh", "other source", "other source then back", "control gone"};
  for (const char* step : steps) {
    SCOPED_TRACE(step);
    headless::Form form;
    headless::Instance& inst = form.add(Build::V196);
    GridPick& g = inst.control();
    g.letBoundField(Variant(u"id"));
    g.letListSearchField(Variant(u"name"));
    g.letListRecordSource(u"long");
    g.letListDataBaseName(db.path16());
    const std::string what = step;
    // The form is local to the loop body, so leaving the iteration here destroys it and its
    // control right after the list was opened, while the builds may still be running.
    if (what == "control gone") continue;
    if (what == "reopen") g.ImpostaDataControl();
    if (what == "refresh") g.ListRefresh();
    // The prefix matches both of the last source steps. The "then back" one goes on to the next
    // line as well, and so replaces the list twice in a row.
    if (what.rfind("other source", 0) == 0) g.letListRecordSource(u"SELECT id, name FROM long WHERE id > 5");
    if (what == "other source then back") g.letListRecordSource(u"long");
    form.focusIn(inst);
    // The multipliers share no factor with 200000, so the table holds each name from N0 to N199999
    // once, in mixed order. Compared as text, N99999 is the greatest: six-digit names start with
    // N1, and a shorter run of nines sorts before it.
    g.Text2.setText(u"N99999");  // one row's name is at or after it
    form.keyUp(u'9');
    auto rs = g.Data1.recordset();
    ASSERT_NE(rs, nullptr);
    // The scan supplies the expected row without relying on an index, so an index left from a
    // replaced list would show up as a different row.
    EXPECT_EQ(g.DBGrid1.currentRow(), rs->scanFind(u"name >= \"N99999\"", 0, true));
    EXPECT_TRUE(rs->hasIndex(0) && rs->hasIndex(1));
  }
}

TEST(ListSourceProperties, SettersStoreAndNotify) {
  PeopleList list;
  GridPick& g = *list.g;
  g.letConnect(u"");
  g.letDefaultCursorType(1);
  g.letDefaultType(1);
  g.letOptions(4);
  g.letListRecordsetType(2);
  EXPECT_EQ(g.getConnect(), u"");
  EXPECT_EQ(g.getDefaultCursorType(), 1);
  EXPECT_EQ(g.getDefaultType(), 1);
  EXPECT_EQ(g.getOptions(), 4);
  EXPECT_EQ(g.getListRecordsetType(), 2);
  EXPECT_EQ(g.getListRecordSource(), test::kPeopleSource);
  EXPECT_EQ(g.getListDataBaseName(), list.db.path16());
  EXPECT_EQ(traceOf(list.form), (std::vector<std::string>{
                                    "notice Connect", "notice DefaultCursorType",
                                    "notice DefaultType", "notice Options",
                                    "notice ListRecordsetType"}));
  // They take effect at the next refresh only.
  EXPECT_EQ(g.getListRecordset()->recordsetType(), 1);
}

TEST(ListRecordset, AcceptsARecordsetOrNothingAndNothingElse) {
  PeopleList list;
  GridPick& g = *list.g;
  auto rs = g.getListRecordset();
  ASSERT_TRUE(rs);
  EXPECT_EQ(rs->recordCount(), 7);

  // Empty is refused while Nothing is accepted below, so the two must not be treated alike. An
  // object of another class is refused as well.
  for (const Variant& bad : {Variant(u"rs"), Variant::i2(1), Variant(),
                             Variant::object(std::make_shared<Font>())}) {
    try {
      g.setListRecordset(bad);
      // Reached only when the setter did not throw; without it a wrongly accepted value would pass
      // unnoticed.
      ADD_FAILURE() << headless::Form::formatValue(bad);
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), err::TypeMismatch);
    }
  }
  EXPECT_EQ(g.getListRecordset(), rs);
  EXPECT_TRUE(traceOf(list.form).empty());

  // The local pointer keeps the recordset alive while the control holds none, so the same object
  // can be put back afterwards.
  g.setListRecordset(Variant::nothing());
  EXPECT_EQ(g.getListRecordset(), nullptr);
  g.setListRecordset(Variant::object(rs));
  EXPECT_EQ(g.getListRecordset(), rs);
  EXPECT_EQ(traceOf(list.form), (std::vector<std::string>{"notice ListRecordset",
                                                          "notice ListRecordset"}));
}

TEST(ListRefresh, KeepsTheBoundValueAndItsRow) {
  PeopleList list;
  list.g->letBoundText(u"6");
  // Id 6 is the second Carla, on row 4. Looking the row up by its text would end on the first
  // Carla, row 3, so staying here shows that the bound value decides.
  ASSERT_EQ(list.row(), 4);
  list.form.clearTrace();
  list.g->ListRefresh();
  EXPECT_EQ(list.g->getBoundText(), u"6");
  EXPECT_EQ(list.g->Text2.text(), u"Carla");
  EXPECT_EQ(list.row(), 4);
  EXPECT_EQ(messageBoxes(list.form), 0);
}

TEST(ListRefresh, ErrorsPassToTheHost) {
  PeopleList list;
  list.g->letBoundText(u"2");
  // Set on Data1 directly, because the control's own property would run the setup at once and
  // handle the error there. This way ListRefresh is the first to meet the missing file, and the
  // error reaches the caller without a box.
  list.g->Data1.databaseName = list.db.dir().u16string() + u"/gone.sqlite";
  try {
    list.g->ListRefresh();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), err::FileNotFound);
  }
  EXPECT_EQ(list.g->getBoundText(), u"2");
  EXPECT_EQ(messageBoxes(list.form), 0);
}

TEST(Refresh, RepaintsOnly) {
  PeopleList list;
  list.g->letBoundText(u"5");
  int32_t row = list.row();
  list.form.clearTrace();
  list.g->Refresh();
  EXPECT_EQ(list.row(), row);
  EXPECT_EQ(list.g->getBoundText(), u"5");
  // Nothing is raised and neither row nor value moves, so a host may call this without its
  // handlers running.
  EXPECT_TRUE(traceOf(list.form, {"event", "notice"}).empty());
}

TEST(DataNotifications, ForwardedWithArgumentsByReference) {
  PeopleList list;
  // The handler overwrites the second argument of each event, Response and Save. The checks below
  // need that value back in the caller's variable, and the first argument unchanged.
  list.inst->onEvent = [](int32_t dispid, std::span<Variant> args) {
    if (dispid == event::Error) args[1] = Variant::i2(0);
    if (dispid == event::ListValidate) args[1] = Variant::i2(-1);
  };
  int16_t dataErr = 3022, response = 1;
  list.g->Data1.onError(dataErr, response);
  EXPECT_EQ(dataErr, 3022);
  EXPECT_EQ(response, 0);
  int16_t action = 3, save = 0;
  list.g->Data1.onValidate(action, save);
  EXPECT_EQ(action, 3);
  EXPECT_EQ(save, -1);
  // The trace shows the arguments as they were before the handler ran: Response is 1 here although
  // the caller gets 0 back, and Save is 0 although it gets -1.
  EXPECT_EQ(traceOf(list.form), (std::vector<std::string>{
                                    "event Error DataErr=3022 Response=1",
                                    "event ListValidate Action=3 Save=0"}));
}

}  // namespace
}  // namespace gp
