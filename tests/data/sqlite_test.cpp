// The SQLite engine's opening: a read-only open leaves every file beside the database as
// it was (WAL databases too, also from a folder it cannot write), a database that needs
// recovery by a writer says so, names are never read as URI parameters, a record
// source with a parameter is refused rather than read as empty, the guess at a table's
// rows changes nothing but the room reserved, and a UTF-16 database reads as a UTF-8 one.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "data/datacontrol.h"
#include "data/engines/engine.h"
#include "platform/locale.h"
#include "platform/strings.h"
#include "support/fixtures.h"

namespace gp {
namespace {

namespace fs = std::filesystem;

const char* kPeople = R"sql(
  CREATE TABLE People (ID INTEGER PRIMARY KEY, Name VARCHAR(20), Pad BLOB);
  INSERT INTO People (ID, Name) VALUES (1, 'Ann'), (2, 'Bob'), (3, NULL);
)sql";

// Every file of a folder and a digest of its bytes.
std::map<std::string, size_t> snapshot(const fs::path& dir) {
  std::map<std::string, size_t> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[e.path().filename().string()] = std::hash<std::string>{}(bytes.str());
  }
  return files;
}

struct Writer {
  sqlite3* db = nullptr;
  explicit Writer(const fs::path& file) { sqlite3_open(file.c_str(), &db); }
  ~Writer() { sqlite3_close(db); }
  void exec(const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
};

void copyAs(const fs::path& from, const fs::path& to) { fs::copy_file(from, to, fs::copy_options::overwrite_existing); }

int32_t rowsOf(const fs::path& file) {
  return openFileRecordset(u16(file.string()), u"People", 1)->recordCount();
}

// The open error's number, its text in *text.
int32_t openError(const fs::path& file, const char16_t* source, std::u16string* text) {
  try {
    openFileRecordset(u16(file.string()), source, 1);
  } catch (const Error& e) {
    *text = e.description();
    return e.number();
  }
  return 0;
}

// A WAL database in `dir` named `name`, in one of the states a reader meets; returns the
// rows a reader should see. `writer` keeps a connection open when the state needs one.
enum class Wal { NoLog, LogOfOpenWriter, LogLeftWithShm };
int32_t makeWal(const fs::path& dir, const std::string& name, Wal state, std::unique_ptr<Writer>& writer) {
  const fs::path file = dir / name;
  {
    Writer w(file);
    w.exec(kPeople);
    w.exec("PRAGMA journal_mode = WAL");
  }
  if (state == Wal::NoLog) return 3;
  writer = std::make_unique<Writer>(file);
  writer->exec("PRAGMA wal_autocheckpoint = 0; INSERT INTO People (ID, Name) VALUES (4, 'Dan')");
  if (state == Wal::LogLeftWithShm) {
    const fs::path copy = dir / ("copy-" + name);
    for (const char* suffix : {"", "-wal", "-shm"}) copyAs(file.string() + suffix, copy.string() + suffix);
    writer.reset();  // its own files go; the copies stay as a writer that stopped left them
    fs::rename(copy, file);
    fs::rename(copy.string() + "-wal", file.string() + "-wal");
    fs::rename(copy.string() + "-shm", file.string() + "-shm");
  }
  return 4;
}

TEST(SqliteOpen, WalDatabasesAreReadWithoutTouchingTheFolder) {
  struct Case { const char* name; Wal state; };
  const Case cases[] = {
      {"list.sqlite", Wal::NoLog},
      {"a?mode=rwc&immutable=0#x%41 b.sqlite", Wal::NoLog},  // nothing in a name is a parameter
      {"list.sqlite", Wal::LogOfOpenWriter},
      {"list.sqlite", Wal::LogLeftWithShm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " state " + std::to_string(int(c.state)));
    test::TempDir dir;
    std::unique_ptr<Writer> writer;
    const int32_t rows = makeWal(dir.path(), c.name, c.state, writer);
    auto before = snapshot(dir.path());
    EXPECT_EQ(rowsOf(dir.path() / c.name), rows);
    auto after = snapshot(dir.path());
    // A writer in this process shares its memory index with the reader, which marks
    // there what it reads: only that file's bytes may change.
    if (c.state == Wal::LogOfOpenWriter) before.erase(c.name + std::string("-shm")), after.erase(c.name + std::string("-shm"));
    EXPECT_EQ(after, before);
  }
}

TEST(SqliteOpen, WalDatabaseInAFolderThatCannotBeWritten) {
  for (Wal state : {Wal::NoLog, Wal::LogLeftWithShm}) {
    SCOPED_TRACE(int(state));
    test::TempDir dir;
    std::unique_ptr<Writer> writer;
    const int32_t rows = makeWal(dir.path(), "list.sqlite", state, writer);
    const auto before = snapshot(dir.path());
    // Root writes anywhere: the reader then runs as a user who may read the folder and
    // its files (mode 755 and 644, owned by root) but not write them.
    const bool root = geteuid() == 0;
    if (!root) fs::permissions(dir.path(), fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EXIT(
        {
          if (root && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(2);
          if (access(dir.path().c_str(), W_OK) == 0) std::_Exit(3);
          std::_Exit(rowsOf(dir.path() / "list.sqlite") == rows ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    if (!root) fs::permissions(dir.path(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

TEST(SqliteOpen, DatabaseThatNeedsRecoveryByAWriterSaysSo) {
  struct Case { const char* what; const char* journalMode; const char* left; };
  const Case cases[] = {
      {"hot rollback journal", "DELETE", "-journal"},
      {"write-ahead log without its shared memory", "WAL", "-wal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const fs::path file = dir.path() / "orders.sqlite", stopped = dir.path() / "stopped.sqlite";
    Writer w(file);
    w.exec(kPeople);
    w.exec((std::string("PRAGMA journal_mode = ") + c.journalMode).c_str());
    w.exec("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
           "INSERT INTO People (ID, Pad) SELECT i, randomblob(1000) FROM n");
    // A writer in the middle of a change, copied as a killed one would leave it.
    w.exec("PRAGMA cache_size = 2; PRAGMA wal_autocheckpoint = 0; BEGIN; UPDATE People SET Pad = randomblob(1000)");
    if (std::string(c.journalMode) == "WAL") w.exec("COMMIT");
    copyAs(file, stopped);
    copyAs(file.string() + c.left, stopped.string() + c.left);
    const auto before = snapshot(dir.path());
    std::u16string text;
    EXPECT_EQ(openError(stopped, u"People", &text), err::DatabaseError);
    EXPECT_NE(text.find(u"needs recovery by a program that writes to it"), std::u16string::npos) << utf8(text);
    EXPECT_NE(text.find(u16(stopped.string())), std::u16string::npos) << utf8(text);
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

TEST(SqliteOpen, ParametersAreRefused) {
  test::TempDatabase db(kPeople);
  struct Case { const char16_t* source; const char16_t* named; };
  const Case cases[] = {
      {u"SELECT * FROM People WHERE Name = ?", u"(?)"},
      {u"SELECT * FROM People WHERE ID = ?2", u"(?2)"},
      {u"SELECT * FROM People WHERE Name = :name", u"(:name)"},
      {u"SELECT * FROM People WHERE Name = @n OR ID = $id", u"(@n)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.source));
    std::u16string text;
    EXPECT_EQ(openError(db.path(), c.source, &text), err::TooFewParameters);
    EXPECT_NE(text.find(c.named), std::u16string::npos) << utf8(text);
  }
  // A question mark in a text or a name is no parameter.
  EXPECT_EQ(openFileRecordset(db.path16(), u"SELECT '?' AS \"Who?\" FROM People", 1)->recordCount(), 3);
}

TEST(SqliteOpen, EngineErrorsNameTheFile) {
  test::TempDatabase db(kPeople);
  const fs::path notes = db.dir() / "notes.sqlite";
  std::ofstream(notes) << "plain text, long enough to be looked at as a database header...........";
  struct Case { fs::path file; const char16_t* source; int32_t error; };
  const Case cases[] = {
      {db.path(), u"SELECT * FROM Nowhere", err::DatabaseError},
      {db.path(), u"Nobody", err::TableNotFound},
      {notes, u"People", err::UnrecognizedFormat},  // no format we read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.source));
    std::u16string text;
    EXPECT_EQ(openError(c.file, c.source, &text), c.error);
    EXPECT_NE(text.find(u"'" + u16(c.file.string()) + u"'"), std::u16string::npos) << utf8(text);
  }
}

// The guess at a table's rows (the span of its row ids) only reserves room: whatever the
// source, the rows read are the rows there are, and a guess far above them neither
// fails under a ceiling the rows fit in nor makes the reading slow.
TEST(SqliteOpen, TheRowGuessChangesNothingButTheRoom) {
  test::TempDatabase db(R"sql(
    CREATE TABLE Plain (ID INTEGER, Born DATE, Name VARCHAR(20));
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)
      INSERT INTO Plain SELECT i, date('2000-01-01', '+' || i || ' days'), 'name ' || i FROM n;
    CREATE TABLE Thinned (ID INTEGER, Amount DOUBLE, Pad BLOB);
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000)
      INSERT INTO Thinned SELECT i, i / 4.0, zeroblob(8) FROM n;
    DELETE FROM Thinned WHERE ID % 60 <> 0;
    CREATE TABLE FarApart (ID INTEGER PRIMARY KEY, V DOUBLE);
    INSERT INTO FarApart VALUES (1, 1), (4000000000000, 2);
    CREATE TABLE Keyed (K INTEGER PRIMARY KEY, V VARCHAR(5)) WITHOUT ROWID;
    INSERT INTO Keyed VALUES (10, 'a'), (20, 'b'), (30, 'c');
    CREATE TABLE Shadow (rowid INTEGER, V VARCHAR(5));
    INSERT INTO Shadow VALUES (900000, 'a'), (-900000, 'b');
    CREATE TABLE Empty (ID INTEGER, Born DATE);
    CREATE VIEW Early AS SELECT * FROM Plain WHERE ID <= 100;
  )sql");
  struct Case { const char16_t* source; int32_t rows; double lastId; };
  const Case cases[] = {
      {u"Plain", 5000, 5000},        {u"plain", 5000, 5000},   {u"Thinned", 1000, 60000},
      {u"FarApart", 2, 4000000000000}, {u"Keyed", 3, 30},       {u"Shadow", 2, -900000},
      {u"Empty", 0, 0},              {u"Early", 100, 100},
      {u"SELECT ID FROM Plain WHERE ID > 4990", 10, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(c.source));
    // Thinned's guess (60000 rows) alone would hold more than this ceiling; its rows do not.
    OpenLimits limits;
    limits.memoryCeiling = 512 * 1024;
    LimitedBudget budget(limits);
    auto rs = openRecordset(u"", db.path16(), c.source, 1, &budget);
    ASSERT_EQ(rs->recordCount(), c.rows);
    if (c.rows) {
      EXPECT_EQ(rs->valueAt(c.rows - 1, 0).toR8(Locale::enUS()), c.lastId);
    }
  }
  auto plain = openFileRecordset(db.path16(), u"Plain", 1);
  EXPECT_EQ(plain->valueAt(0, 1).type(), VarType::Date);
  EXPECT_EQ(plain->valueAt(0, 1).rawR8(), 36527.0);  // 2000-01-02
  EXPECT_EQ(plain->valueAt(4999, 2).toString(Locale::enUS()), u"name 5000");
}

// A database stored in UTF-16: each value is read through the engine's conversion to
// UTF-8, the text's length is that of the converted text, and dates still read as days.
TEST(SqliteOpen, AUtf16DatabaseReadsAsAUtf8One) {
  test::TempDatabase db(R"sql(
    PRAGMA encoding = 'UTF-16le';
    CREATE TABLE t (Name VARCHAR(20), Born DATE, N INTEGER);
    INSERT INTO t VALUES ('Ærø 😀', '2024-02-29', 7), ('plain', '2024-02-29 12:00:00', '8'), (NULL, 'someday', 9);
  )sql");
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.path().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, "PRAGMA encoding", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "UTF-16le");
    sqlite3_finalize(st);
    sqlite3_close(raw);
  }
  auto rs = openFileRecordset(db.path16(), u"t", 1);
  ASSERT_EQ(rs->recordCount(), 3);
  const Locale& en = Locale::enUS();
  EXPECT_EQ(rs->valueAt(0, 0).toString(en), u"Ærø 😀");
  EXPECT_EQ(rs->valueAt(1, 0).toString(en), u"plain");
  EXPECT_TRUE(rs->valueAt(2, 0).isNull());
  EXPECT_EQ(rs->valueAt(0, 1).rawR8(), 45351.0);
  EXPECT_EQ(rs->valueAt(1, 1).rawR8(), 45351.5);
  EXPECT_EQ(rs->valueAt(2, 1).toString(en), u"someday");
  EXPECT_EQ(rs->valueAt(1, 2).toR8(en), 8.0);
}

}  // namespace
}  // namespace gp
