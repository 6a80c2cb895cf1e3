// InitProperties, ReadProperties and WriteProperties: the keys, their order, defaults and
// value types, the restore step's failure path, and a full save and load through a form
// file into a new instance over a SQLite list.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "control/gridpick_p.h"
#include "hosts/headless/headless_host.h"
#include "formfile/store_file.h"
#include "platform/strings.h"
#include "support/fixtures.h"

namespace gp {
namespace {

using gp::MemoryStore;

// The ids run 1 to 3, so in id order grid row n, counted from 0, holds id n + 1. The expectations
// on rows 1 and 2 further down rest on this.
const char* kSql = R"sql(
CREATE TABLE people(id INTEGER, name TEXT);
INSERT INTO people VALUES (1, 'Anna'), (2, 'Bruno'), (3, 'Carla');
)sql";
// ORDER BY pins the row order the tests count on. The column order matters too: a search field
// given as the number 1 means name, because columns are counted from 0.
const char16_t* kSource = u"SELECT id, name FROM people ORDER BY id";

// Records each read and write (key, value, default) on top of a memory store.
struct RecordingStore : PropertyStore {
  // The default is kept beside the value so a test can check its type and compare what reading and
  // writing pass for the same key.
  struct Call { std::u16string key; Variant value, def; };
  MemoryStore inner;
  std::vector<Call> reads, writes;
  std::u16string throwAt;  // a key whose read fails with `number`
  int32_t number = 0;
  Variant read(const std::u16string& key, const Variant& def) override {
    // The throw comes before the record is made, so the failing key never appears in reads and
    // reads.back() is the last key that was read successfully.
    if (key == throwAt) throw Error(number);
    Variant v = inner.read(key, def);
    reads.push_back({key, v, def});
    return v;
  }
  void write(const std::u16string& key, const Variant& value, const Variant& def) override {
    writes.push_back({key, value, def});
    inner.write(key, value, def);
  }
};

// Filters the trace down to notices and message boxes, in the order they happened, so an exact
// comparison does not depend on other kinds of trace line. rfind(prefix, 0) == 0 is a starts-with
// test.
std::vector<std::string> noticesAndBoxes(const headless::Form& form) {
  std::vector<std::string> out;
  for (const auto& line : form.traceLines())
    if (line.rfind("notice ", 0) == 0 || line.rfind("msgbox ", 0) == 0) out.push_back(line);
  return out;
}

// The members are first blanked and then given one wrong value. Defaults such as 2055 and True can
// then only come from InitProperties, not from what adding the instance to the form had already
// set.
TEST(InitProperties, SetsItsMembersAndNothingElse) {
  headless::Form form;
  auto& inst = form.add(Build::V196);
  GridPick& g = inst.control();
  auto& props = GridPickTestAccess::stored(g);
  props = StoredProperties{};
  props.ColsField = u"x";
  // Two child settings are moved to values InitProperties does not use, so the checks at the end
  // would notice if it reached into the children.
  g.Text2.setText(u"typed");
  g.DBGrid1.marqueeStyle = 1;
  // Drops whatever the setup traced, so the empty trace expected below speaks for InitProperties
  // alone.
  form.clearTrace();

  g.InitProperties();
  EXPECT_TRUE(form.trace.empty());
  EXPECT_EQ(props.ColsField, u"");
  EXPECT_EQ(props.BoundField, Variant::i2(0));
  EXPECT_EQ(props.ListSearchField, Variant::i2(0));
  EXPECT_EQ(props.About, Variant::i2(0));
  EXPECT_EQ(props.DropDown, False);
  EXPECT_EQ(props.FastMode, False);
  EXPECT_EQ(props.SearchDisable, False);
  EXPECT_EQ(props.DropDownAuto, True);
  EXPECT_EQ(props.OnListOnly, True);
  EXPECT_EQ(props.BringToFront, True);
  EXPECT_EQ(props.ListHeight, 2055);
  // The children keep their settings; the data source stays closed.
  EXPECT_EQ(g.Text2.text(), u"typed");
  EXPECT_EQ(g.DBGrid1.marqueeStyle, 1);
  // 4 is what the grid has by itself. ReadProperties would turn it into 3 even from an empty
  // store, so this tells the two calls apart.
  EXPECT_EQ(g.DBGrid1.scrollBars, 4);
  EXPECT_EQ(g.Data1.recordset(), nullptr);
  // The step that opens the list did not run. A restore from an empty store does run it and leaves
  // this flag True.
  EXPECT_EQ(GridPickTestAccess::state(g).mListUnavailable, False);
}

TEST(ReadProperties, EmptyStoreAppliesTheDefaultsInTableOrder) {
  headless::Form form;
  RecordingStore store;
  auto& inst = form.load(Build::V196, store);
  GridPick& g = inst.control();

  std::vector<std::u16string> keys;
  for (const auto& r : store.reads) keys.push_back(r.key);
  // Comparing the whole sequence catches a missing, extra, repeated or reordered read. The order
  // counts because later entries can overwrite earlier ones, as DataBindings does with the bound
  // text.
  EXPECT_EQ(keys, propertyStoreKeys());
  // Defaults: 16-bit numbers, 32-bit colours, flags as booleans but DropDown, fonts the
  // ambient font, no picture, no recordset.
  for (const auto& r : store.reads) {
    // Copying character by character into a narrow string is enough for the labels here because
    // the property keys are plain ASCII.
    SCOPED_TRACE(std::string(r.key.begin(), r.key.end()));
    const std::u16string& k = r.key;
    // String is what remains when no branch below matches. The last branch lists the text keys and
    // gives Integer to everything else, so ListHeight and DropDown end as Integer. A new text key
    // has to be added to that list or it will be expected as Integer.
    VarType want = VarType::String;
    if (k == u"BackColor" || k == u"ForeColor" || k == u"ListForeColor" || k == u"ListBackColor") want = VarType::Long;
    else if (k.find(u"Font") != std::u16string::npos || k == u"MouseIcon" || k == u"Recordset") want = VarType::Object;
    else if (k == u"Locked" || k == u"Enabled" || k == u"AutoRedraw" || k == u"DropDownAuto" || k == u"OnListOnly" ||
             k == u"FastMode" || k == u"BringToFront" || k == u"SearchDisable") want = VarType::Boolean;
    else if (!(k.rfind(u"Cols", 0) == 0 || k == u"BoundText" || k == u"SelText" || k == u"Text" || k == u"DataBindings" ||
               k == u"ListDataBaseName" || k == u"ListRecordSource" || k == u"Connect")) want = VarType::Integer;
    EXPECT_EQ(r.def.type(), want);
  }

  EXPECT_EQ(g.Text2.text(), u"Text2");
  EXPECT_EQ(g.getBoundText(), u"");  // "Text1" first, then "" from DataBindings
  EXPECT_EQ(g.Data1.connect, u"Access");
  EXPECT_EQ(g.Data1.defaultType, 2);
  EXPECT_EQ(g.Data1.recordsetType, 1);
  EXPECT_EQ(g.DBGrid1.marqueeStyle, 4);
  EXPECT_EQ(g.DBGrid1.scrollBars, 3);
  EXPECT_EQ(g.Text2.backColor, 0x80000005u);
  EXPECT_EQ(g.DBGrid1.foreColor, 0x80000008u);
  // Each font is the ambient font, as an object of its own: making the text bold leaves
  // the list and the container alone.
  for (const auto& f : {g.getFont(), g.getListBodyFont(), g.getListHeadFont()}) {
    // Stops the test on a null font before the next line dereferences it.
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->sameAs(*form.ambientFont));
    // This compares pointers while the line above compares contents, so together they demand an
    // equal copy rather than a shared object.
    EXPECT_NE(f, form.ambientFont);
  }
  EXPECT_NE(g.getFont(), g.getListBodyFont());
  EXPECT_NE(g.getListBodyFont(), g.getListHeadFont());
  g.getFont()->setBold(true);
  EXPECT_FALSE(g.getListBodyFont()->bold());
  EXPECT_FALSE(form.ambientFont->bold());
  EXPECT_EQ(g.getMouseIcon(), nullptr);
  EXPECT_EQ(inst.surfaceEnabled(), True);
  EXPECT_EQ(g.getListHeight(), 2055);
  EXPECT_EQ(g.getDropDownAuto(), True);
  EXPECT_EQ(g.getOnListOnly(), True);
  EXPECT_EQ(g.getBringToFront(), True);
  EXPECT_EQ(g.getBoundField(), Variant::i2(0));
  EXPECT_TRUE(g.getAbout().isEmpty());  // not restored
  // ImpostaDataControl ran: without a record source the list is unavailable, silently.
  EXPECT_EQ(GridPickTestAccess::state(g).mListUnavailable, True);
  // Both ignore flags must be down again once the restore ends. The failure tests below check the
  // same after an error.
  EXPECT_EQ(GridPickTestAccess::state(g).mIgnoreBoundChange, False);
  EXPECT_EQ(GridPickTestAccess::state(g).mIgnoreKeyUp, False);
  // The five setters send their notices; the bound text box's change handler sends its
  // own for each of the two writes of the bound text.
  EXPECT_EQ(noticesAndBoxes(form),
            (std::vector<std::string>{"notice ListBodyFont", "notice ListHeadFont", "notice Font", "notice BoundText",
                                      "notice BoundText", "notice MouseIcon", "notice ListRecordset"}));
}

// The stored values differ from the defaults and some have another type than their member, such as
// ListHeight as the text 3000, which must arrive as the number 3000. The entries are looked up by
// key.
TEST(ReadProperties, StoredValuesGoToTheirPlacesWithoutSetterEffects) {
  test::TempDatabase db(kSql);
  headless::Form form;
  MemoryStore store;
  store.entries = {
      {u"BoundText", Variant(u"7")},   {u"DropDown", Variant::boolean(true)},
      {u"ColsField", Variant(u"name")}, {u"ListHeight", Variant(u"3000")},
      {u"ListSearchField", Variant::i2(1)}, {u"BoundField", Variant(u"id")},
      {u"ListDataBaseName", Variant(db.path16())}, {u"ListRecordSource", Variant(kSource)},
      {u"MarqueeStyle", Variant::i2(2)}, {u"About", Variant(u"from 1.80")},
  };
  // Read without the container's first layout, which has its own say on the open state.
  headless::Instance inst(form, 0, Build::V196);
  GridPick& g = inst.control();
  g.ReadProperties(store);
  EXPECT_EQ(g.getBoundText(), u"");  // no DataBindings entry
  EXPECT_EQ(g.getDropDown(), True);  // set without ListaApri
  EXPECT_EQ(g.getListHeight(), 3000);
  EXPECT_EQ(g.getListSearchField(), Variant::i2(1));  // the variant as read
  EXPECT_EQ(g.DBGrid1.marqueeStyle, 2);
  EXPECT_TRUE(g.getAbout().isEmpty());
  EXPECT_NE(g.Data1.recordset(), nullptr);  // opened once, at the end
  // Both fields end up as column names whichever way they were stored: BoundField was already the
  // name id, while ListSearchField was the number 1 and resolves to the second column, name. That
  // needs the opened recordset.
  EXPECT_EQ(GridPickTestAccess::state(g).mBoundFieldName, u"id");
  EXPECT_EQ(GridPickTestAccess::state(g).mSearchFieldName, u"name");
  // The absence of these notices shows that the values went straight into their places. A message
  // box would mean that the restore or the opening of the list had failed.
  for (const auto& line : form.traceLines()) {
    EXPECT_NE(line, "notice DropDown");
    EXPECT_NE(line, "notice ColsField");
    EXPECT_NE(line, "notice ListDataBaseName");
    EXPECT_EQ(line.rfind("msgbox", 0), std::string::npos) << line;
  }
}

// Locked holds text that is no boolean, with good entries on both sides of it. ColsCaption is read
// earlier and must stay applied, while Text, ScrollBars and the list source come later and must
// not be applied. Nothing is rolled back and nothing is continued.
TEST(ReadProperties, AValueThatCannotBeConvertedEndsTheRestore) {
  test::TempDatabase db(kSql);
  headless::Form form;
  MemoryStore store;
  store.entries = {
      {u"ColsCaption", Variant(u"Name")},     {u"Locked", Variant(u"maybe")},
      {u"Text", Variant(u"shown")},           {u"ScrollBars", Variant::i4(1)},
      {u"ListDataBaseName", Variant(db.path16())}, {u"ListRecordSource", Variant(kSource)},
  };
  auto& inst = form.load(Build::V196, store);
  GridPick& g = inst.control();
  int boxes = 0;
  for (const auto& e : form.trace) {
    if (e.kind != headless::TraceEntry::Kind::MessageBox) continue;
    ++boxes;
    // Only the start of the box is compared: error 13, a type mismatch, then the place that
    // reports it. The wording after the blank line is checked in the next test.
    EXPECT_EQ(e.text.rfind(u"13    /M_005 \n\n", 0), 0u);
  }
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(g.getColsCaption(), u"Name");  // before the failing entry
  // Text1 is the default of BoundText. In a full restore the later DataBindings entry replaces it
  // with an empty string, so seeing it here dates the stop between the two reads.
  EXPECT_EQ(g.getBoundText(), u"Text1");   // BoundText came before, DataBindings did not
  EXPECT_EQ(g.Text2.locked(), False);
  // Neither the stored text nor the default Text2 arrived, because the restore ended before it
  // read Text.
  EXPECT_EQ(g.Text2.text(), u"");
  EXPECT_EQ(g.DBGrid1.scrollBars, 4);      // the grid's own setting
  EXPECT_EQ(g.Data1.databaseName, u"");
  EXPECT_EQ(g.Data1.recordset(), nullptr);  // ImpostaDataControl did not run
  // The flag is raised when the list cannot be opened. Here opening was never tried, so it stays
  // False although there is no recordset.
  EXPECT_EQ(GridPickTestAccess::state(g).mListUnavailable, False);
  // The flags are lowered on the failure path as well. One left set would outlast the restore and
  // go on affecting the control afterwards.
  EXPECT_EQ(GridPickTestAccess::state(g).mIgnoreBoundChange, False);
  EXPECT_EQ(GridPickTestAccess::state(g).mIgnoreKeyUp, False);
}

// The report names the setting that stopped the restore and, from a form file, the
// control and the file; a length no layout can work with is refused there rather than
// failing every layout afterwards.
TEST(ReadProperties, TheReportNamesTheSettingAndWhereItCameFrom) {
  test::TempDir dir;
  const auto file = dir.path() / "form.json";
  struct Case {
    const char* what;
    const char* key;
    const char* value;  // as the form file holds it
    // A std::string and not a pointer like its neighbours, because the expected text is put
    // together at run time from the path of the temporary file.
    std::string starts;  // the message box's text
    bool laidOut;        // the stored value is applied and lays out
  };
  const std::string where = "\n\nThe setting \"";
  const std::string of = "\" of A in " + file.string() + ": ";
  // Two kinds of failure are covered. Text that is no number gives 13, while a value that converts
  // but lies outside the range gives 380: 1e30 fits a Single and is refused only for its size. The
  // last case shows that a height of 1000000 is still accepted.
  const Case cases[] = {
      {"negative MaxLength", "MaxLength", R"({"type":"I4","value":-2147483648})", "380    /M_005 " + where + "MaxLength" + of, false},
      {"text as a list height", "ListHeight", R"({"type":"String","value":"tall"})", "13    /M_005 " + where + "ListHeight" + of, false},
      {"list height past layout", "ListHeight", R"({"type":"I4","value":2147483647})", "380    /M_005 " + where + "ListHeight" + of + "A list height above", false},
      {"column width past layout", "DefColWidth", R"({"type":"R4","value":1e30})", "380    /M_005 " + where + "DefColWidth" + of + "A default column width above", false},
      {"the longest list height", "ListHeight", R"({"type":"I4","value":1000000})", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before it is loaded. Opening it also empties it, which lets all cases share one path. The
    // first literal ends in the quote that opens the key.
    std::ofstream(file) << R"({"format":"gridpick-form","version":1,"controls":[{"name":"A","build":"1.96","properties":{")"
                        << c.key << "\":" << c.value << "}}]}";
    FormFile f = loadFormFile(file);
    headless::Form form;
    auto& inst = form.load(Build::V196, f.controls[0].properties);
    // Forces one more layout after the restore. Had a refused length been kept, this layout would
    // fail too and add a second box.
    inst.resize(3000, 400);
    std::vector<std::u16string> boxes;
    for (const auto& e : form.trace)
      if (e.kind == headless::TraceEntry::Kind::MessageBox) boxes.push_back(e.text);
    if (c.laidOut) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(inst.control().getListHeight(), 1000000);
    } else {
      ASSERT_EQ(boxes.size(), 1u);  // the restore's, and no layout's after it
      // The box holds UTF-16 and the expected start is narrow text, so the box is converted first.
      // Only the prefix is compared, which leaves the rest of the explanation free to change.
      EXPECT_EQ(utf8(boxes[0]).rfind(c.starts, 0), 0u) << utf8(boxes[0]);
    }
  }
  // A store that names nothing: the setting alone.
  headless::Form form;
  MemoryStore store;
  store.entries = {{u"MaxLength", Variant::i4(-5)}};
  form.load(Build::V196, store);
  auto lines = noticesAndBoxes(form);
  ASSERT_FALSE(lines.empty());
  // Trace lines show line breaks and quotes in escaped form, so the raw literal looks for a
  // backslash followed by n rather than a real line break. The colon directly after the quoted key
  // proves that no control or file is named.
  EXPECT_NE(lines.back().find(R"(\n\nThe setting \"MaxLength\": )"), std::string::npos) << lines.back();
}

TEST(ReadProperties, AStoredBooleanFlagKeepsItsRawValue) {
  struct Case { Variant stored; int16_t member; };
  // A stored boolean keeps its 16 bits, so 5 stays 5. A value of another type is converted to a
  // boolean first: the integer 5 becomes -1 and the text False becomes 0.
  const Case cases[] = {{Variant::booleanRaw(5), 5}, {Variant::booleanRaw(-1), -1}, {Variant::i2(5), -1}, {Variant(u"False"), 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(headless::Form::formatValue(c.stored));
    headless::Form form;
    MemoryStore store;
    store.entries = {{u"FastMode", c.stored}, {u"SearchDisable", c.stored}};
    GridPick& g = form.load(Build::V196, store).control();
    EXPECT_EQ(g.getFastMode(), c.member);
    EXPECT_EQ(g.getSearchDisable(), c.member);
  }
}

// The store throws while MaxLength is read. Errors 3024 and 91 mark the list as unavailable and
// show nothing, while 5 stands for any other error: it is shown in a box and leaves the mark
// alone.
TEST(ReadProperties, MissingDatabaseAndObjectErrorsMarkTheListSilently) {
  for (int32_t number : {3024, 91, 5}) {
    SCOPED_TRACE(number);
    headless::Form form;
    RecordingStore store;
    store.throwAt = u"MaxLength";
    store.number = number;
    auto& g = form.load(Build::V196, store).control();
    const bool swallowed = number != 5;
    EXPECT_EQ(GridPickTestAccess::state(g).mListUnavailable, swallowed ? True : False);
    auto lines = noticesAndBoxes(form);
    const bool boxed = std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("msgbox", 0) == 0; });
    EXPECT_EQ(boxed, !swallowed);
    // DefColWidth is the key read just before MaxLength. The failing read itself is not recorded.
    EXPECT_EQ(store.reads.back().key, u"DefColWidth");  // nothing read after the failure
    EXPECT_EQ(g.getMouseIcon(), nullptr);
    EXPECT_EQ(GridPickTestAccess::state(g).mIgnoreKeyUp, False);
  }
}

TEST(WriteProperties, AConnectionStringIsStoredWithoutItsPassword) {
  headless::Form form;
  GridPick& g = form.add(Build::V196).control();
  g.letConnect(u"ODBC;DSN=shop;UID=clerk;PWD=s3cret;APP=x");
  RecordingStore store;
  g.WriteProperties(store);
  auto w = std::find_if(store.writes.begin(), store.writes.end(), [](const auto& c) { return c.key == u"Connect"; });
  // Guards the dereference below and also proves that the Connect entry is written at all, not
  // left out because it held a password.
  ASSERT_NE(w, store.writes.end());
  // The pair goes together with its semicolon, so no empty pair is left between UID and APP, and
  // the other pairs keep their order.
  EXPECT_EQ(w->value.toString(Locale::enUS()), u"ODBC;DSN=shop;UID=clerk;APP=x");
  EXPECT_EQ(g.getConnect(), u"ODBC;DSN=shop;UID=clerk;PWD=s3cret;APP=x");  // the control keeps what it was given
  // Every pair that carries a password, however written.
  g.letConnect(u"ODBC;DSN=shop;\tpwd=a;SSLPassword=b;pqopt={password=c};APP=x");
  // A fresh store is needed because the search returns the first Connect entry, which in the old
  // store would be the one from the earlier write.
  RecordingStore again;
  g.WriteProperties(again);
  w = std::find_if(again.writes.begin(), again.writes.end(), [](const auto& c) { return c.key == u"Connect"; });
  ASSERT_NE(w, again.writes.end());
  EXPECT_EQ(w->value.toString(Locale::enUS()), u"ODBC;DSN=shop;APP=x");
}

TEST(WriteProperties, KeysInWritingOrderWithTheirTypes) {
  for (Build build : {Build::V196, Build::V180}) {
    SCOPED_TRACE(build == Build::V180 ? "1.80" : "1.96");
    headless::Form form;
    GridPick& g = form.add(build).control();
    // Set for both builds, so a missing About entry in 1.96 comes from the build and not from an
    // empty value. It also makes the entry a String in 1.80.
    g.letAbout(Variant(u"about"));
    RecordingStore store;
    g.WriteProperties(store);

    std::vector<std::u16string> expected;
    const auto& keys = propertyStoreKeys();
    // Positions 0 to 15 and 19 to 43 follow the reading table, and the three keys between them are
    // spelled out because writing has its own order there. A key inserted into the table shifts
    // these bounds. In total 1.96 writes 16 + 3 + 25 + 1 = 45 entries and 1.80 writes 46.
    for (size_t i = 0; i < 16; ++i) expected.push_back(keys[i]);
    expected.insert(expected.end(), {u"BoundField", u"ListSearchField", u"DropDown"});
    for (size_t i = 19; i < 44; ++i) expected.push_back(keys[i]);
    if (build == Build::V180) expected.push_back(u"About");
    expected.push_back(u"SearchDisable");
    std::vector<std::u16string> written;
    for (const auto& w : store.writes) written.push_back(w.key);
    EXPECT_EQ(written, expected);

    // The type each entry is written as (the fields and About as held: here their 0).
    const VarType S = VarType::String, B = VarType::Boolean, I2 = VarType::Integer, I4 = VarType::Long,
                  R4 = VarType::Single, O = VarType::Object;
    // These are the types of the values, which may differ from those of the defaults: MarqueeStyle
    // is written as Long and DropDown as Boolean, though both have an Integer default.
    const std::map<std::u16string, VarType> writtenAs = {
        {u"BackColor", I4}, {u"ForeColor", I4}, {u"ListBodyFont", O}, {u"ListHeadFont", O}, {u"Font", O},
        {u"ColsCaption", S}, {u"ColsField", S}, {u"ColsFormat", S}, {u"ColsSize", S}, {u"BoundText", S},
        {u"Locked", B}, {u"MarqueeStyle", I4}, {u"SelStart", I4}, {u"SelLength", I4}, {u"SelText", S},
        {u"Text", S}, {u"BoundField", I2}, {u"ListSearchField", I2}, {u"DropDown", B}, {u"DataBindings", S},
        {u"Enabled", B}, {u"CurrentX", R4}, {u"CurrentY", R4}, {u"AutoRedraw", B}, {u"DefColWidth", R4},
        {u"MaxLength", I4}, {u"MouseIcon", O}, {u"MousePointer", I2}, {u"ScrollBars", I4},
        {u"DropDownAuto", B}, {u"OnListOnly", B}, {u"ListHeight", I4}, {u"ListDataBaseName", S},
        {u"ListRecordSource", S}, {u"Connect", S}, {u"DefaultCursorType", I2}, {u"DefaultType", I2},
        {u"Options", I2}, {u"ListRecordsetType", I2}, {u"ColsAlignment", S}, {u"ListForeColor", I4},
        {u"FastMode", B}, {u"ListBackColor", I4}, {u"BringToFront", B}, {u"About", S}, {u"SearchDisable", B},
    };
    // The at() call throws for a key that is not in the table, so a newly written key fails the
    // test until its type is added.
    for (const auto& w : store.writes) EXPECT_EQ(w.value.type(), writtenAs.at(w.key)) << utf8(w.key);
    // Both sides pass the same default for a key.
    RecordingStore reader;
    // An empty store is enough here, since only the defaults passed to each read are compared.
    form.load(build, reader);
    for (const auto& w : store.writes) {
      auto r = std::find_if(reader.reads.begin(), reader.reads.end(), [&](const auto& c) { return c.key == w.key; });
      if (r == reader.reads.end()) continue;  // About: written by 1.80, read by no build
      // Objects are only checked for being objects. Each form has fonts of its own, so the two
      // defaults are different objects even when they look the same.
      if (w.def.isObject()) EXPECT_EQ(r->def.isObject(), true);
      else EXPECT_EQ(r->def, w.def) << std::string(w.key.begin(), w.key.end());
    }
  }
}

// Everything a store holds about an instance, for comparing two instances.
std::vector<std::pair<std::u16string, std::string>> settingsOf(GridPick& g) {
  MemoryStore s;
  g.WriteProperties(s);
  std::vector<std::pair<std::u16string, std::string>> out;
  for (const auto& [k, v] : s.entries) out.emplace_back(k, headless::Form::formatValue(v) + "/" + std::to_string(int(v.type())));
  for (auto& [k, text] : out) {
    // A picture is described by its size and first pixel instead of its formatted value, so a 3 by
    // 2 icon begins with 3x2 and a loaded copy can equal the original.
    if (k == u"MouseIcon") {
      auto pic = g.getMouseIcon();
      text = pic ? std::to_string(pic->width) + "x" + std::to_string(pic->height) + ":" +
                       std::to_string(pic->pixels.empty() ? 0 : pic->pixels[0])
                 : "none";
    }
  }
  return out;
}

// The settings are given values away from their defaults where possible, such as 3001 for the
// height and flipped flags, so one that gets lost on the way returns as its default and shows up
// in the comparison.
TEST(SaveAndLoad, AFullyConfiguredInstanceComesBackThroughTheFormFile) {
  test::TempDatabase db(kSql);
  test::TempDir dir;
  const auto file = dir.path() / "form.json";
  headless::Form form;
  auto& inst = form.add(Build::V196);
  GridPick& g = inst.control();
  g.letBoundField(Variant(u"id"));
  g.letListSearchField(Variant(u"name"));
  g.letListRecordsetType(2);
  g.letListRecordSource(kSource);
  g.letListDataBaseName(db.path16());
  // Rows count from 0, so row 1 is Bruno with id 2. The two checks below make sure the list really
  // opened before anything is saved.
  form.gridRow(inst, 1);  // Bruno: bound value 2
  ASSERT_EQ(g.getBoundText(), u"2");
  ASSERT_EQ(g.getText(), u"Bruno");

  auto font = [](const char16_t* name, double size, bool bold) {
    auto f = std::make_shared<Font>();
    f->name = name;
    f->size = size;
    f->setBold(bold);
    // Italic is the opposite of bold, so every font carries one set and one cleared flag, and
    // swapping the two would be noticed.
    f->italic = !bold;
    f->charset = 1;
    return f;
  };
  g.letBackColor(0x00112233);
  g.letForeColor(0x80000012);
  g.setListBodyFont(font(u"Arial", 9.75, true));
  g.setListHeadFont(font(u"Verdana", 12, false));
  g.setFont(font(u"Tahoma", 8, true));
  g.letColsCaption(u"Number;Name");
  g.letColsField(u"id;name");
  g.letColsFormat(u"0;");
  g.letColsSize(u"500;1500");
  g.letColsAlignment(u"1;0");
  g.letLocked(True);
  g.letMarqueeStyle(2);
  // The start counts from 0: three characters from position 1 of Bruno are run, which the loaded
  // instance must select again.
  g.letSelStart(1);
  g.letSelLength(3);
  g.letEnabled(False);
  g.letCurrentX(10.5f);
  // 0.1 has no exact binary form, so the file must hold enough digits to give back the very same
  // Single.
  g.letCurrentY(0.1f);
  g.letAutoRedraw(True);
  g.letDefColWidth(1200.25f);
  g.letMaxLength(40);
  auto icon = std::make_shared<Picture>(3, 2, 0xFF102030);
  // One pixel differs from the fill and is half transparent, so the icon is not a single opaque
  // colour.
  icon->set(1, 1, 0x80FFFFFF);
  g.setMouseIcon(icon);
  g.letMousePointer(99);
  g.letScrollBars(2);
  g.letDropDownAuto(False);
  g.letOnListOnly(False);
  g.letListHeight(3001);
  g.letDefaultCursorType(1);
  g.letDefaultType(1);
  g.letOptions(8);
  g.letListForeColor(0x00ABCDEF);
  g.letListBackColor(0x80000018);
  g.letFastMode(True);
  g.letBringToFront(False);
  g.letSearchDisable(True);
  const auto before = settingsOf(g);

  FormFile out;
  // The name, build, position and size belong to the form entry. The property store starts empty
  // and is filled by WriteProperties on the next line.
  out.controls.push_back({"GridPick1", Build::V196, inst.left(), inst.top(), inst.surfaceWidth(), inst.surfaceHeight(), {}});
  g.WriteProperties(out.controls[0].properties);
  saveFormFile(file, out);

  FormFile in = loadFormFile(file);
  ASSERT_EQ(in.controls.size(), 1u);
  // The lower-case spelling shows that controls are found without regard to case.
  FormControl* c = in.find("gridpick1");
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->properties.contains(u"Recordset"));
  // This is the 45 that build 1.96 writes: no About, and no Recordset, which is read but not
  // stored.
  EXPECT_EQ(c->properties.entries.size(), 45u);
  headless::Form form2;
  // Position and size are optional in a form file. They can be dereferenced here because this test
  // saved all four.
  auto& inst2 = form2.load(c->build, c->properties, *c->left, *c->top, *c->width, *c->height);
  GridPick& g2 = inst2.control();
  EXPECT_EQ(settingsOf(g2), before);
  // The list is open and shows the same bound value.
  ASSERT_NE(g2.Data1.recordset(), nullptr);
  EXPECT_EQ(g2.Data1.recordset()->recordCount(), 3);
  EXPECT_EQ(GridPickTestAccess::state(g2).mListUnavailable, False);
  EXPECT_EQ(g2.getBoundText(), u"2");
  EXPECT_EQ(g2.getText(), u"Bruno");
  EXPECT_EQ(g2.getListRecordsetType(), 2);
  EXPECT_EQ(g2.getDefaultType(), 1);
  EXPECT_EQ(g2.getOptions(), 8);
  EXPECT_EQ(g2.getSelText(), u"run");  // the selection comes back on the restored text
  EXPECT_NE(g2.getFont(), g2.getListBodyFont());
  EXPECT_EQ(g2.getListHeadFont()->name, u"Verdana");
  for (const auto& line : form2.traceLines()) EXPECT_EQ(line.rfind("msgbox", 0), std::string::npos) << line;

  // The bound texts "Text1" and "" come back too.
  for (const char16_t* bound : {u"Text1", u""}) {
    g2.Text1.setText(bound);
    FileStore s;
    g2.WriteProperties(s);
    headless::Form form3;
    EXPECT_EQ(form3.load(Build::V196, s).control().getBoundText(), bound);
  }
}

// The texts are put straight into the boxes rather than chosen from the list. That allows a pair
// no row holds, 9 and Somebody, and the loaded row then depends on the stored bound value alone.
TEST(SaveAndLoad, TheLoadedListStandsOnTheBoundValuesRowAndKeepsTheTexts) {
  // Regression: the loaded list stood on its first row, so tabbing in (the list opens)
  // and out again chose that row instead of the loaded value.
  test::TempDatabase db(kSql);
  struct Case {
    const char16_t* bound;  // the saved bound value
    const char16_t* text;   // the saved shown text
    int32_t row;            // where the loaded list stands
  };
  const Case cases[] = {
      {u"3", u"Carla", 2},
      {u"9", u"Somebody", 0},  // no row holds it: the list stays on its first row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(c.bound));
    headless::Form form;
    GridPick& saved = form.add(Build::V196).control();
    saved.letBoundField(Variant(u"id"));
    saved.letListSearchField(Variant(u"name"));
    saved.letListRecordSource(kSource);
    saved.letListDataBaseName(db.path16());
    saved.Text1.setText(c.bound);
    saved.Text2.setText(c.text);
    MemoryStore store;
    saved.WriteProperties(store);

    auto& loaded = form.load(Build::V196, store);
    GridPick& g = loaded.control();
    EXPECT_EQ(g.DBGrid1.currentRow(), c.row);
    EXPECT_EQ(g.getBoundText(), c.bound);
    EXPECT_EQ(g.getText(), c.text);
    // Both instances live on this form, so the check covers the setup and the save as well as the
    // load.
    for (const auto& line : noticesAndBoxes(form)) EXPECT_NE(line.rfind("msgbox", 0), 0u) << line;
    // Only a value found in the list goes through the focus round trip. Leaving the control takes
    // over the row the list stands on, so the bound value survives only if that is its own row.
    if (c.row > 0) {
      form.focusIn(loaded);
      form.focusOut();
      EXPECT_EQ(g.getBoundText(), c.bound);
    }
  }
}

TEST(SaveAndLoad, AStoreOfBuild180WithAboutLoadsLikeOneWithout) {
  headless::Form form;
  GridPick& old = form.add(Build::V180).control();
  old.letAbout(Variant(u"about"));
  old.letListHeight(999);
  FileStore withAbout;
  old.WriteProperties(withAbout);
  // Without this entry both stores would be equal from the start and the comparison would prove
  // nothing.
  ASSERT_TRUE(withAbout.contains(u"About"));
  FileStore without = withAbout;
  without.erase(u"About");

  // Two forms keep the traces apart, so they can be compared line by line at the end.
  headless::Form a, b;
  GridPick& ga = a.load(Build::V196, withAbout).control();
  GridPick& gb = b.load(Build::V196, without).control();
  EXPECT_EQ(settingsOf(ga), settingsOf(gb));
  EXPECT_EQ(ga.getListHeight(), 999);
  EXPECT_TRUE(ga.getAbout().isEmpty());
  // The additional entry must not cause a notice, a message box or any other traced step either.
  EXPECT_EQ(a.traceLines(), b.traceLines());
}

}  // namespace
}  // namespace gp
