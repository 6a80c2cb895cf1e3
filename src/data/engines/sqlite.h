// The SQLite engine's reading steps, shared with engines that run their queries in a
// private SQLite database of their own.
#pragma once
#include <sqlite3.h>

#include <string>
#include <vector>

#include "data/engines/engine.h"

namespace gp {

struct SqliteDb {
  sqlite3* db = nullptr;
  SqliteDb() = default;
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;
  ~SqliteDb() { sqlite3_close_v2(db); }
};

struct SqliteStatement {
  sqlite3_stmt* st = nullptr;
  SqliteStatement() = default;
  SqliteStatement(SqliteStatement&& o) noexcept : st(o.st) { o.st = nullptr; }
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  ~SqliteStatement() { sqlite3_finalize(st); }
};

// The record source (a table or view name, or one read-only query) prepared on `db`;
// errors 3078, 3219, 3049.
SqliteStatement prepareRecordSource(sqlite3* db, const std::u16string& source);

// Steps `st` to its end and lays every row down, each column by its declared type.
std::vector<ColumnData> readSqliteStatement(sqlite3* db, sqlite3_stmt* st, ReadBudget& budget);

}  // namespace gp
