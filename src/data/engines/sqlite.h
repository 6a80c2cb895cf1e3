// The SQLite engine's reading steps, shared with engines that run their queries in a
// private SQLite database of their own.
#pragma once
#include <sqlite3.h>

#include <exception>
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

// The record source (a table or view name, or one read-only query without parameters)
// prepared on `db`; errors 3078, 3219, 3061, 3049 and 7 (out of memory). Errors name
// `databaseName`, the file the user set, when it is given.
SqliteStatement prepareRecordSource(sqlite3* db, const std::u16string& source,
                                    const std::u16string& databaseName = {});

// Steps `st` to its end and lays every row down, each column by its declared type. The
// budget is asked every few hundred rows and, through the engine's progress callback,
// every few thousand of its steps, so that a query that gives no row for long is
// bounded too; its error ends the reading. `expectedRows` (0: unknown) is a guess at the
// rows to come, which reserves room for them where the budget leaves plenty.
std::vector<ColumnData> readSqliteStatement(sqlite3* db, sqlite3_stmt* st, ReadBudget& budget,
                                            const std::u16string& databaseName = {}, size_t expectedRows = 0);

// The budget as SQLite's progress callback sees it, every kSteps steps of the engine (a
// query can run for long before it gives a row). The callback cannot throw through the
// engine, so it keeps the budget's error and interrupts the statement; the reader
// rethrows `stop` once the step returns.
struct BudgetWatch {
  static constexpr int kSteps = 10000;
  ReadBudget* budget = nullptr;
  size_t held = 0;  // what the reader holds so far, as it last counted
  std::exception_ptr stop;
  static int onProgress(void* self);
};

}  // namespace gp
