// What the SQLite library engine, which only the Linux build has, reads and keeps: empty
// statements after the record source's one, and a database made from a script reused as
// it is, a row added to it since (written here with SQLite's library) staying.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include "data/datacontrol.h"
#include "data/sqlscript.h"
#include "platform/error.h"
#include "support/fixtures.h"

namespace gp {
namespace {

int32_t errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& e) {
    return e.number();
  }
  return 0;
}

int64_t peopleRows(const std::filesystem::path& file) {
  return openFileRecordset(std::u16string(file.u16string()), u"People", 1)->recordCount();
}

// Through ODBC the statement check refuses the first (more than one statement), and the
// SQLite ODBC driver gives the second no columns.
TEST(DataControlOpen, EmptyStatementsAfterTheOneAndValuesAreTaken) {
  test::TempDatabase db("CREATE TABLE People (ID INTEGER, Name TEXT); INSERT INTO People VALUES (1, 'Ann'), (2, 'Bob');");
  EXPECT_EQ(openFileRecordset(db.path16(), u"select Name from People;  ;", 1)->recordCount(), 2);
  EXPECT_EQ(openFileRecordset(db.path16(), u"VALUES (1), (2), (3)", 1)->recordCount(), 3);
}

// Through the SQLite ODBC driver a column declared CURRENCY comes as text.
TEST(SqlScript, TheSampleDatabasesPricesAreCurrency) {
  std::ifstream in(GRIDPICK_SOURCE_DIR "/data/sample.sql", std::ios::binary);
  std::ostringstream sql;
  sql << in.rdbuf();
  test::TempDir dir;
  const std::string path = (dir.path() / "sample.sqlite").string();
  createDatabaseFromSql(path, sql.str());
  auto products = openFileRecordset(std::u16string(std::filesystem::path(path).u16string()), u"Products", 1);
  EXPECT_EQ(products->fields().item(u"Price")->type(), ftype::Currency);
}

std::vector<std::string> namesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SqlScript, CachedDatabaseIsMadeOncePerText) {
  test::TempDir dir;
  const auto folder = dir.path() / "cache" / "app";
  const std::string sql = "CREATE TABLE People (ID INTEGER); INSERT INTO People VALUES (1), (2), (3);";
  const auto made = cachedDatabaseFromSql(folder, "list", sql, ".db");
  EXPECT_EQ(made.parent_path(), folder);
  EXPECT_EQ(made.filename().string().size(), std::string("list-0123456789abcdef.db").size());
  ASSERT_EQ(peopleRows(made), 3);

  // Reused as it is: a row added since stays.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(made.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "INSERT INTO People VALUES (4)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  EXPECT_EQ(cachedDatabaseFromSql(folder, "list", sql, ".db"), made);
  EXPECT_EQ(peopleRows(made), 4);

  // Another text, another file; the first is left alone.
  const auto other = cachedDatabaseFromSql(folder, "list", sql + " INSERT INTO People VALUES (5);", ".db");
  EXPECT_NE(other, made);
  EXPECT_EQ(peopleRows(other), 4);

  // An empty file of that name is made again.
  std::filesystem::resize_file(made, 0);
  EXPECT_EQ(cachedDatabaseFromSql(folder, "list", sql, ".db"), made);
  EXPECT_EQ(peopleRows(made), 3);

  // A failing script leaves nothing behind.
  EXPECT_EQ(errorOf([&] { cachedDatabaseFromSql(folder, "bad", "CREATE TABLE t (x); INSERT INTO nowhere VALUES (1);", ".db"); }),
            err::DatabaseError);
  std::vector<std::string> expected{made.filename().string(), other.filename().string()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesIn(folder), expected);
}

}  // namespace
}  // namespace gp
