// The Jet SQL translator over any statement: translation either refuses with one of its
// own errors or gives one read-only SELECT that the query engine prepares (or refuses
// with an error) on a database set up as the Jet engine sets up its own, and runs over a
// few rows. The first byte picks the statement's form: below 60 (mod 100) one made of
// the dialect's pieces, else the rest of the input as UTF-8 text (a seed reads as "c"
// and then the statement).
#include <sqlite3.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "data/engines/jet_sql.h"
#include "fuzz_input.h"
#include "platform/error.h"
#include "platform/strings.h"

namespace {

const std::vector<std::u16string> kPieces = {
    u"SELECT ", u"DISTINCT ", u"DISTINCTROW ", u"TOP 2 ", u"* ", u"a", u"[b c]", u"Customers.a", u"c.a", u"x",
    u" FROM ", u"Customers", u"[Order Details]", u" AS c", u" INNER JOIN ", u" LEFT JOIN ", u" ON ", u" WHERE ",
    u" GROUP BY ", u" HAVING ", u" ORDER BY ", u" DESC", u", ", u"(", u")", u" AND ", u" OR ", u"NOT ", u" = ",
    u" <> ", u" < ", u" >= ", u" & ", u" + ", u" - ", u" * ", u" / ", u" Mod ", u"-", u" Like ", u" Between ",
    u" In (", u" Is Null", u" Is Not Null", u"IIf(", u"Nz(", u"Count(", u"Sum(", u"Max(", u"Exists (", u"1",
    u"2.5", u"'t'", u"\"it\"\"s\"", u"#1/2/2000#", u"True", u"Null", u";", u"?", u"[Forms]!x", u" UNION ",
    u"'", u"\"", u"[", u"#"};

sqlite3* database() {
  static sqlite3* db = [] {
    sqlite3* d = nullptr;
    if (sqlite3_open(":memory:", &d) != SQLITE_OK) std::abort();
    sqlite3_db_config(d, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(d, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_db_config(d, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    auto stub = [](sqlite3_context* ctx, int, sqlite3_value** argv) { sqlite3_result_value(ctx, argv[0]); };
    sqlite3_create_function(d, "like", 2, SQLITE_UTF8, nullptr, stub, nullptr, nullptr);
    sqlite3_create_function(d, "gp_concat", -1, SQLITE_UTF8, nullptr, stub, nullptr, nullptr);
    const char* schema =
        "CREATE TABLE Customers (a, \"b c\", x);"
        "CREATE TABLE \"Order Details\" (a, \"b c\", x);"
        "INSERT INTO Customers VALUES (1, 't', NULL), (2, 'u', 2.5);"
        "INSERT INTO \"Order Details\" VALUES (1, 'v', 3);";
    if (sqlite3_exec(d, schema, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
    // Bounded runs: a statement stops after a fixed number of the engine's steps.
    sqlite3_progress_handler(d, 100000, [](void*) { return 1; }, nullptr);
    return d;
  }();
  return db;
}

std::u16string resolve(const std::u16string& name) {
  for (const char16_t* t : {u"Customers", u"Order Details"})
    if (gp::equalsIgnoreAsciiCase(name, t)) return t;
  throw gp::Error(gp::err::TableNotFound, u"no table " + name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gp::fuzz::Input in(data, size);
  std::u16string jet;
  if (in.chance(60)) {
    for (size_t k = in.below(40) + 1; k > 0; --k) jet += in.pick(kPieces);
  } else {
    jet = gp::u16(std::string(in.rest()));
  }
  gp::TranslatedSelect t;
  try {
    t = gp::translateJetSelect(jet, resolve);
  } catch (const gp::Error& e) {
    const int n = e.number();
    if (n != gp::err::CriteriaSyntax && n != gp::err::InvalidOperation && n != gp::err::TableNotFound) std::abort();
    return 0;
  }
  sqlite3* db = database();
  sqlite3_stmt* st = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db, t.sql.c_str(), int(t.sql.size()) + 1, &st, &tail) != SQLITE_OK) {
    (void)gp::jetStatementError(sqlite3_errmsg(db));
    return 0;
  }
  // One statement, and one that reads only: nothing of the input got through unread.
  if (!st || !sqlite3_stmt_readonly(st) || (tail && *tail)) std::abort();
  if (sqlite3_column_count(st) <= t.tieKeys) std::abort();
  for (int rows = 0; rows < 50 && sqlite3_step(st) == SQLITE_ROW; ++rows) {
  }
  sqlite3_finalize(st);
  return 0;
}
