// The data control: settings and their errors, record sources that are refused before
// they run (the database stays as it was), a missing file that stays missing, refresh
// and its notifications, wiring of a recordset handed in.
#include "data/datacontrol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "data/sqlscript.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "support/fixtures.h"

namespace gp {
namespace {

// Drives openFileRecordset, DataControl and the script functions against databases in temporary
// folders, checking error numbers, row counts and what is left on disk. This script supplies most
// of the data: three people, the third with a Null name, a view that leaves that one out, a table
// with quotes in its name, and an empty table. errorOf turns a thrown Error into a number to
// compare, and peopleRows reads a file back to show whether it changed. Tests of DataControl set
// its properties first and then call refresh, which checks them and opens the recordset, while the
// callbacks log what is raised.
const char* kPeople = R"sql(
  CREATE TABLE People (ID INTEGER PRIMARY KEY, Name VARCHAR(20));
  INSERT INTO People VALUES (1, 'Ann'), (2, 'Bob'), (3, NULL);
  CREATE VIEW Named AS SELECT * FROM People WHERE Name IS NOT NULL;
  CREATE TABLE "Odd ""Name""" (x INTEGER);
  INSERT INTO "Odd ""Name""" VALUES (42);
  CREATE TABLE Empty (x INTEGER);
)sql";

// Returns 0 when nothing is thrown, so an expected 0 means success. The text is written only when
// an Error is caught; other exception types pass through and fail the test.
int32_t errorOf(const std::function<void()>& call, std::u16string* text = nullptr) {
  try {
    call();
  } catch (const Error& e) {
    if (text) *text = e.description();
    return e.number();
  }
  return 0;
}

// The rows of People, as the file engine reads them: -1 when the file cannot be read.
int64_t peopleRows(const std::filesystem::path& file) {
  try {
    return openFileRecordset(utf16Path(file), u"People", 1)->recordCount();
  } catch (const Error&) {
    return -1;
  }
}

TEST(DataControlOpen, RecordSourceForms) {
  test::TempDatabase db(kPeople);
  struct Case { const char16_t* source; int32_t rows; };
  // A doubled quote inside double quotes means one quote, while inside brackets quotes stand as
  // they are, so both spellings reach the table Odd "Name". Plain names match without case and
  // with blanks around them. Empty gives a recordset with no rows, not a null pointer.
  const Case cases[] = {
      {u"People", 3}, {u"people", 3}, {u"[People]", 3}, {u"\"People\"", 3}, {u"  Named  ", 2},
      {u"\"Odd \"\"Name\"\"\"", 1}, {u"[Odd \"Name\"]", 1}, {u"SELECT * FROM People WHERE ID > 1", 2},
{u"  /* list */ WITH p AS (SELECT 1) SELECT * FROM p -- end", 1},
{u"Empty", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.source));
    auto rs = openFileRecordset(db.path16(), c.source, 1);
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->recordCount(), c.rows);
  }
}

TEST(DataControlOpen, RefusedRecordSourcesLeaveTheDatabaseUnchanged) {
  test::TempDatabase db(kPeople);
  struct Case { const char16_t* source; int32_t error; };
  // The error tells how far a source got. Anything other than one query is an InvalidOperation,
  // including a WITH that ends in DELETE, so looking at the first word is not enough. Bracketed or
  // quoted text is looked up whole as a name: [People; DROP TABLE People] is simply a table that
  // does not exist. A single query that the database itself rejects gives DatabaseError.
  const Case cases[] = {
      {u"DELETE FROM People", err::InvalidOperation},
      {u"SELECT 1; DROP TABLE People", err::InvalidOperation},
      {u"SELECT 1; SELECT 2", err::InvalidOperation},
      {u"WITH x AS (SELECT 1) DELETE FROM People", err::InvalidOperation},
      {u"UPDATE People SET Name = 'x'", err::InvalidOperation},
      {u"ATTACH 'other.db' AS o", err::InvalidOperation},
      {u"PRAGMA user_version = 3", err::InvalidOperation},
      {u"People; DROP TABLE People", err::InvalidOperation},
      {u"Order Details", err::InvalidOperation},
      {u"Nobody", err::TableNotFound},
      {u"[People; DROP TABLE People]", err::TableNotFound},
      {u"\"People\"\" WHERE 1; --\"", err::TableNotFound},
      {u"SELECT * FROM Nowhere", err::DatabaseError},
      {u"SELECT FROM", err::DatabaseError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.source));
    std::u16string text;
    EXPECT_EQ(errorOf([&] { openFileRecordset(db.path16(), c.source, 1); }, &text), c.error);
    EXPECT_FALSE(text.empty());
    // Read back after each case, so a changed table is reported with the source that changed it. A
    // result of -1 would mean that the file can no longer be read.
    EXPECT_EQ(peopleRows(db.path()), 3);
  }
}

TEST(DataControlOpen, MissingFileIsNotCreated) {
  test::TempDir dir;
  // The second name looks like a SQLite URI, where mode=rwc asks for the file to be created. It
  // must be treated as the name of a missing file all the same.
  for (const char* name : {"missing.sqlite", "file:missing.sqlite?mode=rwc"}) {
    SCOPED_TRACE(name);
    auto path = dir.path() / name;
    DataControl dc;
    dc.databaseName = utf16Path(path);
    dc.recordSource = u"People";
    EXPECT_EQ(errorOf([&] { dc.refresh(); }), err::FileNotFound);
    EXPECT_EQ(dc.recordset(), nullptr);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));  // no database, journal or WAL file
  EXPECT_EQ(errorOf([&] { openFileRecordset(u"", u"People", 1); }), err::FileNotFound);
  // A folder exists but is not a file, so it gets the same error as a missing one.
  EXPECT_EQ(errorOf([&] { openFileRecordset(utf16Path(dir.path()), u"People", 1); }), err::FileNotFound);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(DataControlOpen, NotADatabaseIsAnUnrecognizedFormat) {
  test::TempDir dir;
  auto path = dir.path() / "notes.txt";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // file is opened.
  std::ofstream(path, std::ios::binary) << "hello, this is no database at all......";
  std::u16string text;
  EXPECT_EQ(errorOf([&] { openFileRecordset(utf16Path(path), u"People", 1); }, &text), err::UnrecognizedFormat);
  EXPECT_NE(text.find(u"Unrecognized database format"), std::u16string::npos) << utf8(text);
}

TEST(DataControlRefresh, ConnectAndSettings) {
  test::TempDatabase db(kPeople);
  DataControl dc;
  dc.databaseName = db.path16();
  dc.recordSource = u"People";
  for (const char16_t* connect : {u"Access", u"access", u"", u" Access "}) {
    dc.connect = connect;
    EXPECT_EQ(errorOf([&] { dc.refresh(); }), 0) << utf8(connect);
  }
  // Access followed by further pairs is refused too: the setting has to be Access or empty as a
  // whole, apart from case and outer blanks.
  for (const char16_t* connect : {u"ODBC", u"dBASE IV;", u"Access;PWD=x"}) {
    dc.connect = connect;
    EXPECT_EQ(errorOf([&] { dc.refresh(); }), err::NoIsam) << utf8(connect);
  }
  // Restores an accepted value, so the recordset type is the one wrong setting left.
  dc.connect = u"Access";
  dc.recordsetType = 3;
  EXPECT_EQ(errorOf([&] { dc.refresh(); }), err::InvalidPropertyValue);
}

TEST(DataControlRefresh, FirstRecordThenRepositionAlsoWhenEmpty) {
  test::TempDatabase db(kPeople);
  DataControl dc;
  dc.databaseName = db.path16();
  std::vector<std::string> log;
  // Runs inside refresh, so requireRecordset must already return the new recordset, placed on its
  // first record. For an empty one the position is -1 and reading a field raises 3021.
  dc.onReposition = [&] {
    Recordset& rs = dc.requireRecordset();
    std::u16string text;
    int32_t e = errorOf([&] { rs.fields().item(0)->value(); });
    log.push_back("reposition " + std::to_string(rs.absolutePosition()) + " " + std::to_string(e));
  };
  dc.onValidate = [&](int16_t& a, int16_t&) { log.push_back("validate " + std::to_string(a)); };
  dc.recordSource = u"People";
  dc.refresh();
  dc.recordSource = u"Empty";
  dc.refresh();
  // The first refresh has no recordset to replace and so raises no validate. The second raises it
  // before the new recordset is in place and the reposition after.
  EXPECT_EQ(log, (std::vector<std::string>{"reposition 0 0", "validate 10", "reposition -1 3021"}));
  log.clear();
  // An empty record source closes the recordset without an error and without calling either
  // callback.
  dc.recordSource = u"";
  dc.refresh();
  EXPECT_EQ(dc.recordset(), nullptr);
  EXPECT_EQ(errorOf([&] { dc.requireRecordset(); }), err::ObjectRequired);
  EXPECT_TRUE(log.empty());
}

TEST(DataControlRefresh, FailureOrVetoKeepsTheOpenRecordset) {
  test::TempDatabase db(kPeople);
  DataControl dc;
  dc.databaseName = db.path16();
  dc.recordSource = u"People";
  dc.refresh();
  auto first = dc.recordset();
  dc.recordSource = u"DROP TABLE People";
  EXPECT_EQ(errorOf([&] { dc.refresh(); }), err::InvalidOperation);
  // A failed refresh leaves the same recordset in place, not a reopened copy.
  EXPECT_EQ(dc.recordset(), first);
  dc.recordSource = u"Named";
  // Setting the action to 0 cancels the close. The refresh then returns without an error, and the
  // old recordset stays although recordSource already says Named.
  dc.onValidate = [](int16_t& a, int16_t&) { if (a == action::Close) a = 0; };
  dc.refresh();
  EXPECT_EQ(dc.recordset(), first);
  dc.onValidate = nullptr;
  dc.refresh();
  EXPECT_EQ(dc.recordset()->recordCount(), 2);
}

TEST(DataControlRecordset, WiredAndUnwired) {
  DataControl dc;
  int repositions = 0, validates = 0;
  dc.onReposition = [&] { ++repositions; };
  dc.onValidate = [&](int16_t&, int16_t&) { ++validates; };
  auto a = std::make_shared<Recordset>(std::vector<ColumnData>{ColumnData::ofNumbers(u"n", {1, 2})}, int16_t(1));
  auto b = std::make_shared<Recordset>(std::vector<ColumnData>{ColumnData::ofNumbers(u"n", {3})}, int16_t(1));
  dc.setRecordset(a);
  a->moveFirst();
  // The counts also cover setRecordset, so handing over a recordset and moving once gives one of
  // each in total.
  EXPECT_EQ(validates, 1);
  EXPECT_EQ(repositions, 1);
  dc.setRecordset(b);
  a->moveNext();  // no longer ours
  b->moveFirst();
  // Only the move in b is added; a was released when b took its place.
  EXPECT_EQ(repositions, 2);
  dc.setRecordset(nullptr);
  b->moveFirst();
  EXPECT_EQ(repositions, 2);
  // The callback itself must be emptied, since b is shared and can outlive the control it would
  // call into.
  EXPECT_FALSE(b->onReposition);
}

TEST(DataControlErrors, ReportDataErrorRaisesOnError) {
  DataControl dc;
  int16_t seen = 0, response = 0;
  // Copies the response before changing it, so the check below sees the 1 that the control passed
  // in and not the handler's 0.
  dc.onError = [&](int16_t& e, int16_t& r) { seen = e; response = r; r = 0; };
  dc.reportDataError(3021);
  EXPECT_EQ(seen, 3021);
  EXPECT_EQ(response, 1);
}

TEST(SqlScript, CreatesOnceAndLeavesNothingOnFailure) {
  test::TempDir dir;
  const std::string path = (dir.path() / "made.sqlite").string();
  createDatabaseFromSql(path, "CREATE TABLE People (ID INTEGER); INSERT INTO People VALUES (1), (2), (3);");
  EXPECT_EQ(peopleRows(path), 3);
  // An existing file is refused before the script runs: the DELETE would otherwise leave no rows,
  // and the next line still finds three.
  EXPECT_EQ(errorOf([&] { createDatabaseFromSql(path, "DELETE FROM People;"); }), 58);
  EXPECT_EQ(peopleRows(path), 3);
  const std::string bad = (dir.path() / "bad.sqlite").string();
  // The first statement succeeds and the second fails, so a file has been started by then and has
  // to be removed again.
  EXPECT_EQ(errorOf([&] { createDatabaseFromSql(bad, "CREATE TABLE t (x); INSERT INTO nowhere VALUES (1);"); }),
            err::DatabaseError);
  // ATTACH and VACUUM INTO would each write a second file outside the one being made. Both must
  // fail, and the listing below shows that neither path was left behind.
  const std::string other = (dir.path() / "other.sqlite").string();
  EXPECT_EQ(errorOf([&] { createDatabaseFromSql(bad, "ATTACH '" + other + "' AS o; CREATE TABLE o.t (x);"); }),
            err::DatabaseError);
  EXPECT_EQ(errorOf([&] { createDatabaseFromSql(bad, "CREATE TABLE t (x); VACUUM INTO '" + other + "';"); }),
            err::DatabaseError);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"made.sqlite"});
}

// Sorted because directory_iterator returns entries in no fixed order, which would make a
// comparison of lists unreliable.
std::vector<std::string> namesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SqlScript, CachedDatabaseMadeByManyAtOnce) {
  test::TempDir dir;
  // The recursive query counts from 1 to 20000 and inserts a row for each number. That gives the
  // threads time to overlap and makes a half-filled database visible as a lower count.
  const std::string sql = "CREATE TABLE People (ID INTEGER);"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)"
                          "INSERT INTO People SELECT i FROM n;";
  // Both vectors get their full size before the threads start, and each thread writes only its own
  // element, so no lock is needed.
  std::vector<std::filesystem::path> got(6);
  std::vector<int64_t> rows(got.size(), -1);
  std::vector<std::thread> makers;
  for (size_t i = 0; i < got.size(); ++i)
    makers.emplace_back([&, i] {
      got[i] = cachedDatabaseFromSql(dir.path(), "many", sql, ".db");
      // Counted at once in the same thread, so a path returned before its database is complete
      // shows up here.
      rows[i] = peopleRows(got[i]);
    });
  // All threads must be joined before the results are read, and a std::thread destroyed while
  // still joinable ends the program.
  for (auto& t : makers) t.join();
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i], got[0]);
    EXPECT_EQ(rows[i], 20000) << "maker " << i;
  }
  // One file for all six calls, with no temporary file left by those that came second.
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{got[0].filename().string()});
}

TEST(SqlScript, SampleDatabaseBuildsAndOpens) {
  std::FILE* f = std::fopen(GRIDPICK_SOURCE_DIR "/data/sample.sql", "r");
  ASSERT_TRUE(f);
  std::string sql;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) sql.append(buf, n);
  std::fclose(f);
  test::TempDir dir;
  const std::string path = (dir.path() / "sample.sqlite").string();
  createDatabaseFromSql(path, sql);
  for (const char16_t* table : {u"Customers", u"Countries", u"Products"}) {
    SCOPED_TRACE(utf8(table));
    auto rs = openFileRecordset(u16(path), table, 1);
    EXPECT_GT(rs->recordCount(), 5);
  }
  auto customers = openFileRecordset(u16(path), u"Customers", 1);
  EXPECT_GE(customers->recordCount(), 1000);
  EXPECT_EQ(customers->column(0).type, ftype::Long);
  EXPECT_EQ(customers->fields().item(u"Joined")->type(), ftype::Date);
  EXPECT_EQ(customers->fields().item(u"Name")->type(), ftype::Text);
  // A result of 0 or more is the row found, so the sample data must keep at least one customer
  // whose name is Null.
  EXPECT_GE(customers->scanFind(u"Name Is Null", 0, true), 0);
  EXPECT_TRUE(customers->column(4).asRead.empty());  // every date readable
}

}  // namespace
}  // namespace gp
