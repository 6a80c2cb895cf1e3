// The ODBC record source check by dialect: where each dialect's quoting and comments
// hide a ';' or a keyword from the server and where they do not.
#include "data/engines/odbc_statement.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/strings.h"

namespace gp {
namespace {

using Kind = SqlDialect::Kind;

bool refused(const std::u16string& source, Kind kind) {
  try {
    checkStatement(source, SqlDialect{kind});
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), err::InvalidOperation);
    return true;
  }
  return false;
}

TEST(OdbcStatement, EachDialectReadsQuotesAndCommentsAsItsServerDoes) {
  struct Case {
    const char16_t* source;
    bool pg, sqlite, mysql, mssql, unknown;  // refused there
  };
  const Case cases[] = {
      // "[" quotes a name in SQLite and SQL Server only.
      {u"SELECT ARRAY[']'] ; ROLLBACK; SELECT ARRAY['[']", true, false, true, false, true},
      // Backticks quote names in SQLite and MySQL only.
      {u"SELECT 1 AS `x ; DELETE` FROM t", true, false, false, true, true},
      // Backslashes escape in MySQL strings (unless turned off) and PostgreSQL's E''.
      {u"SELECT 'a\\' ; SELECT '\\'", true, true, true, true, true},
      {u"SELECT E'a\\' ; ' AS x", false, true, true, true, true},
      // Comments nest in PostgreSQL and SQL Server, not in SQLite or MySQL.
      {u"SELECT 1 /* /* */ ; SELECT 2 */", false, true, true, false, true},
      // MySQL runs what /*! */ holds; "#" starts its comments.
      {u"SELECT 1 /*! ; SELECT 2 */", false, false, true, false, true},
      {u"SELECT 1 # '\n; SELECT 2 -- '", false, false, true, false, true},
      {u"SELECT 1 -- ; SELECT 2", false, false, false, false, false},
      {u"SELECT 1 --x ; SELECT 2", false, false, true, false, true},
      // "]]" stands for "]" inside SQL Server's brackets, not SQLite's.
      {u"SELECT [a]]'] ; SELECT 2 -- ']", false, false, false, true, true},
      // Dollar quotes are PostgreSQL's.
      {u"SELECT $$ ; $$ AS a", false, true, true, true, true},
      // One statement, a closing ';' and comments after it.
      {u"SELECT 1 ; -- done\n /* really */ ", false, false, false, false, false},
      {u"SELECT 1 ;;", true, true, true, true, true},
      // Functions: load_extension everywhere, in any quoted form; PostgreSQL's own there.
      {u"SELECT \"LOAD_EXTENSION\"('x')", true, true, true, true, true},
      {u"SELECT pg_advisory_lock(1)", true, false, false, false, true},
      {u"SELECT 'pg_advisory_lock(1)' AS t, 1 AS pg_notify", false, false, false, false, false},
      // replace() is a function; REPLACE that names a table writes.
      {u"SELECT replace(name, 'a', 'b') FROM t", false, false, false, false, false},
      {u"SELECT 1 FROM t WHERE 0 = (REPLACE INTO t VALUES (1))", true, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.source));
    EXPECT_EQ(refused(c.source, Kind::PostgreSQL), c.pg);
    EXPECT_EQ(refused(c.source, Kind::SQLite), c.sqlite);
    EXPECT_EQ(refused(c.source, Kind::MySQL), c.mysql);
    EXPECT_EQ(refused(c.source, Kind::SqlServer), c.mssql);
    EXPECT_EQ(refused(c.source, Kind::Unknown), c.unknown);
  }
}

TEST(OdbcStatement, TheDialectComesFromTheServersName) {
  EXPECT_EQ(dialectOfDbms(u"PostgreSQL").kind, Kind::PostgreSQL);
  EXPECT_EQ(dialectOfDbms(u"SQLite").kind, Kind::SQLite);
  EXPECT_EQ(dialectOfDbms(u"MySQL").kind, Kind::MySQL);
  EXPECT_EQ(dialectOfDbms(u"Microsoft SQL Server").kind, Kind::SqlServer);
  EXPECT_EQ(dialectOfDbms(u"MDBTOOLS").kind, Kind::Unknown);
}

}  // namespace
}  // namespace gp
