// The ODBC engine against the PostgreSQL test server (and the SQLite ODBC driver): the
// rows and field types of a table and a query, record sources refused before they
// reach the server, writes refused by the server's read-only transaction, connection
// failures in bounded time, and passwords that no message repeats.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <sql.h>
#include <sqlext.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "data/datacontrol.h"
#include "platform/memory_store.h"
#include "data/engines/engine.h"
#include "data/engines/odbc_statement.h"
#include "data/engines/odbc_texts.h"
#include "data/engines/odbc_watch.h"
#include "hosts/headless/headless_host.h"
#include "platform/locale.h"
#include "platform/strings.h"
#include "support/fixtures.h"
#include "support/pg_server.h"

namespace gp {
namespace {

struct Failure {
  int32_t number = 0;
  std::u16string text;
};

Failure failureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& e) {
    return {e.number(), e.description()};
  }
  return {};
}

std::shared_ptr<Recordset> open(const std::u16string& connect, const std::u16string& source,
                                const std::u16string& databaseName = u"") {
  return openRecordset(connect, databaseName, source, 2);
}

// Every value of a recordset as "Type value" (Null as "Null"), a row a line, with the
// field names and type codes first.
std::string dump(Recordset& rs) {
  std::ostringstream out;
  for (int f = 0; f < rs.fieldCount(); ++f)
    out << (f ? " | " : "") << utf8(rs.column(f).name) << ":" << rs.column(f).type;
  out << "\n";
  for (int32_t r = 0; r < rs.recordCount(); ++r) {
    for (int f = 0; f < rs.fieldCount(); ++f) {
      Variant v = rs.valueAt(r, f);
      out << (f ? " | " : "");
      if (v.isNull()) {
        out << "Null";
      } else if (rs.column(f).kind == ColumnData::Kind::Blob) {
        out << "Blob";
        for (uint8_t b : rs.column(f).blobs[size_t(r)]) out << " " << std::hex << int(b) << std::dec;
      }
      else out << utf8(varTypeName(v.type())) << " " << utf8(v.toString(Locale::enUS()));
    }
    out << "\n";
  }
  return out.str();
}

std::string readText(const std::string& relative) {
  std::ifstream in(std::string(GRIDPICK_SOURCE_DIR) + "/" + relative);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A loopback port that nothing listens on.
int closedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  return ntohs(a.sin_port);
}

// A server that takes connections and never answers them, for the life of the object.
class SilentServer {
 public:
  SilentServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 8);
    socklen_t n = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
  }
  ~SilentServer() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

std::u16string pgAt(int port, const std::string& extra = "") {
  return u16("ODBC;DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=" + std::to_string(port) +
             ";DATABASE=gridpick;UID=gridpick;CommLog=0;Debug=0;PWD=Secret-Word-42" + extra);
}

std::string rowsOf(const std::u16string& connect, const std::u16string& table) {
  auto rs = open(connect, u"SELECT count(*) AS n FROM " + table);
  return utf8(rs->valueAt(0, 0).toString(Locale::enUS()));
}

TEST(OdbcPostgres, TableRowsAndTypesAsInADatabaseFile) {
  GP_PG_SERVER_OR_SKIP(pg);
  auto rs = open(pg.connect(), u"customers");
  test::TempDatabase file(readText("tests/data/customers.sql"));
  auto local = open(u"", u"customers", file.path16());
  EXPECT_EQ(dump(*rs), dump(*local));
  const std::string rows = dump(*rs);
  EXPECT_EQ(rows.substr(0, rows.find("Trujillo")),
            "id:4 | name:10 | city:10 | balance:20 | since:8\nLong 1 | String Ana ");
  // Names in another case find the table as the server stores it.
  EXPECT_EQ(open(pg.connect(), u"Customers")->recordCount(), 8);
  EXPECT_EQ(open(pg.connect(), u"public.customers")->recordCount(), 8);
}

TEST(OdbcPostgres, EveryKindOfValue) {
  GP_PG_SERVER_OR_SKIP(pg);
  auto rs = open(pg.connect(), u"SELECT * FROM kinds ORDER BY id");
  EXPECT_EQ(dump(*rs),
            "id:4 | small:3 | big:16 | amount:20 | price:5 | ratio:6 | measure:7 | flag:1 | day:8 | at_time:22 | "
            "stamp:23 | stamp_tz:23 | label:10 | code:18 | uid:15 | raw:11\n"
            "Long 1 | Integer -32768 | String 9007199254740993 | Double 12345678.9012 | Currency 1234.56 | "
            "Single 1.5 | Double 2.25 | Boolean True | Date 12/31/1999 | Date 1:45:30 PM | "
            "Date 2/29/2024 8:30:15 AM | Date 2/29/2024 8:30:15 AM | String Grüße, 日本, 😀 | String ab   | "
            "String {A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11} | Blob 0 ff 10\n"
            "Long 2 | Null | Null | Null | Null | Null | Null | Null | Null | Null | Null | Null | Null | Null | Null | "
            "Null\n"
            "Long 3 | Integer 7 | Long -5 | Double -0.0001 | Currency -0.99 | Single -0.5 | Double 1E+300 | "
            "Boolean False | Date 1/1/0100 | Date 12:00:00 AM | Date 12:00:00 AM | Date 1/1/1970 | String  | "
            "String wxyz | String {00000000-0000-0000-0000-000000000000} | Blob\n");
}

TEST(OdbcPostgres, QueriesInTheServersDialect) {
  GP_PG_SERVER_OR_SKIP(pg);
  auto rs = open(pg.connect(), u"SELECT name, city, since FROM customers WHERE city IS NULL OR id <= 2 ORDER BY id");
  EXPECT_EQ(dump(*rs),
            "name:10 | city:10 | since:8\n"
            "String Ana Trujillo | String México D.F. | Date 3/1/2019\n"
            "String Bólido Comidas | String Madrid | Date 11/15/2020\n"
            "String Frankenversand | Null | Date 7/4/2021\n");
  // Dollar quotes, E'' strings, comments and a CTE; a long text and bytes read whole.
  rs = open(pg.connect(), u"WITH t AS (SELECT $$it's; DELETE$$ AS a, E'x\\';' AS b /* ; */) SELECT *, "
                          u"repeat('é', 6000) || '!' AS long, decode(repeat('ab', 9000), 'hex') AS bytes FROM t -- ;");
  EXPECT_EQ(utf8(rs->valueAt(0, 0).toString(Locale::enUS())), "it's; DELETE");
  EXPECT_EQ(utf8(rs->valueAt(0, 1).toString(Locale::enUS())), "x';");
  EXPECT_EQ(rs->valueAt(0, 2).toString(Locale::enUS()), std::u16string(6000, u'é') + u"!");
  EXPECT_EQ(rs->column(3).blobs[0], std::vector<uint8_t>(9000, 0xab));
  // Many rows, across blocks.
  rs = open(pg.connect(), u"SELECT i, 'n' || i AS t FROM generate_series(1, 100000) i");
  ASSERT_EQ(rs->recordCount(), 100000);
  EXPECT_EQ(utf8(rs->valueAt(99999, 1).toString(Locale::enUS())), "n100000");
}

// Refused before anything is sent: over a connection to a port where no server listens,
// a refused source gives 3219 (not the failed connection's 3151).
TEST(OdbcRecordSource, WritesAndSecondStatementsAreRefusedBeforeConnecting) {
  const std::u16string nowhere = pgAt(closedPort());
  struct Case {
    const char16_t* source;
    int32_t error;
  };
  const Case cases[] = {
      {u"DELETE FROM customers", err::InvalidOperation},
      {u"UPDATE customers SET name = 'x'", err::InvalidOperation},
      {u"SELECT 1; DELETE FROM customers", err::InvalidOperation},
      {u"WITH d AS (DELETE FROM customers RETURNING *) SELECT * FROM d", err::InvalidOperation},
      {u"SELECT * INTO copy FROM customers", err::InvalidOperation},
      {u"SELECT * FROM customers FOR UPDATE", err::InvalidOperation},
      {u"select 1 /* unclosed", err::InvalidOperation},
      {u"SELECT 'unclosed", err::InvalidOperation},
      {u"SELECT $q$ unclosed", err::InvalidOperation},
      {u"CALL do_it()", err::InvalidOperation},
      {u"customers; x", err::InvalidOperation},
      // Accepted: the words are inside literals, names and comments.
      {u"SELECT 'DELETE' AS \"update\" -- INSERT\n FROM t /* DROP /* nested */ */;", err::OdbcConnectFailed},
      {u"VALUES (1), (2)", err::OdbcConnectFailed},
      {u"SELECT $$ ; DROP $$, $a$ $$ ; $a$", err::OdbcConnectFailed},
      {u"\"Odd \"\"name\"\"\"", err::OdbcConnectFailed},
      {u"[dbo].[Customers]", err::OdbcConnectFailed},
  };
  for (const Case& c : cases)
    EXPECT_EQ(failureOf([&] { open(nowhere, c.source); }).number, c.error) << utf8(c.source);
}

TEST(OdbcPostgres, WritesAreRefusedAndTheTablesStayAsTheyWere) {
  GP_PG_SERVER_OR_SKIP(pg);
  for (const char16_t* source : {u"DELETE FROM customers", u"SELECT 1; DELETE FROM customers",
                                 u"WITH d AS (DELETE FROM customers RETURNING *) SELECT * FROM d"})
    EXPECT_EQ(failureOf([&] { open(pg.connect(), source); }).number, err::InvalidOperation) << utf8(source);
  // A SELECT whose function writes reaches the server, which refuses the write.
  Failure f = failureOf([&] { open(pg.connect(), u"SELECT note_read() AS n"); });
  EXPECT_EQ(f.number, err::OdbcCallFailed);
  EXPECT_NE(f.text.find(u"ODBC--call failed. [25006]"), std::u16string::npos) << utf8(f.text);
  EXPECT_NE(f.text.find(u"read-only transaction"), std::u16string::npos) << utf8(f.text);
  EXPECT_EQ(rowsOf(pg.connect(), u"reads"), "0");
  EXPECT_EQ(rowsOf(pg.connect(), u"customers"), "8");
}

TEST(OdbcPostgres, ConnectionAndCallFailuresCarryTheDriversDiagnosticButNoPassword) {
  GP_PG_SERVER_OR_SKIP(pg);
  test::PgServer wrong = pg;
  wrong.password = "Not-The-Password-77";
  test::PgServer missing = pg;
  missing.database = "no_such_db";
  struct Case {
    const char* name;
    std::u16string connect, source;
    int32_t error;
    std::u16string says;
  };
  const Case cases[] = {
      {"wrong password", wrong.connect(), u"customers", err::OdbcConnectFailed, u"password authentication failed"},
      {"missing database", missing.connect(), u"customers", err::OdbcConnectFailed, u"\"no_such_db\" does not exist"},
      {"stopped server", pgAt(closedPort()), u"customers", err::OdbcConnectFailed, u"Connection refused"},
      {"no such driver", u"ODBC;DRIVER={No Such Driver};PWD=Secret-Word-42", u"t", err::OdbcConnectFailed,
       u"not a driver registered with the driver manager"},
      {"no such table", pg.connect(), u"nothing_here", err::TableNotFound, u"[42P01]"},
      {"bad query", pg.connect(), u"SELECT nothing FROM customers", err::OdbcCallFailed, u"[42703]"},
      {"another engine", u"dBASE IV;PWD=Secret-Word-42", u"t", err::NoIsam, u"dBASE IV;PWD=****"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Failure f = failureOf([&] { open(c.connect, c.source); });
    EXPECT_EQ(f.number, c.error);
    EXPECT_NE(f.text.find(c.says), std::u16string::npos) << utf8(f.text);
    for (const std::u16string& secret : {u16(pg.password), u16(wrong.password), std::u16string(u"Secret-Word-42")})
      EXPECT_EQ(f.text.find(secret), std::u16string::npos) << utf8(f.text);
    if (c.error == err::OdbcConnectFailed) {
      EXPECT_EQ(f.text.find(u"ODBC--connection to '"), 0u) << utf8(f.text);
    }
  }
}

TEST(OdbcConnection, AServerThatDoesNotAnswerFailsAfterTheLoginTimeout) {
  SilentServer silent;
  const auto start = std::chrono::steady_clock::now();
  Failure f = failureOf([&] { open(pgAt(silent.port(), ";LoginTimeout=1"), u"customers"); });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(f.number, err::OdbcConnectFailed) << utf8(f.text);
  EXPECT_NE(f.text.find(u"timeout"), std::u16string::npos) << utf8(f.text);
  EXPECT_EQ(f.text.find(u"Secret-Word-42"), std::u16string::npos) << utf8(f.text);
  EXPECT_LT(seconds, 30);
}

// The data control above the engine: Connect selects it, DatabaseName is not used, and
// ListRefresh's refresh reads the rows again.
TEST(OdbcPostgres, TheDataControlOpensThroughConnect) {
  GP_PG_SERVER_OR_SKIP(pg);
  DataControl dc;
  dc.connect = u"  " + pg.connect() + u"  ";
  dc.databaseName = u"/no/such/file.db";
  dc.recordSource = u"SELECT id, name FROM customers ORDER BY name";
  int repositions = 0;
  dc.onReposition = [&] { ++repositions; };
  dc.refresh();
  Recordset& rs = dc.requireRecordset();
  EXPECT_EQ(rs.recordCount(), 8);
  rs.findFirst(u"name >= \"K\"");
  EXPECT_EQ(utf8(rs.currentValue(1).toString(Locale::enUS())), "Königlich Essen");
  dc.refresh();
  EXPECT_EQ(repositions, 3);
  EXPECT_EQ(dc.requireRecordset().absolutePosition(), 0);
}

// Runs a writing statement on the server, as another client would; the engine never
// writes, so the test talks to the driver manager itself.
void writeOnServer(const test::PgServer& pg, const char* sql) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT st = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::string cs = utf8(pg.connect()).substr(5);
  SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()), SQL_NTS, nullptr, 0, nullptr,
                                  SQL_DRIVER_NOPROMPT);
  EXPECT_TRUE(SQL_SUCCEEDED(rc));
  if (SQL_SUCCEEDED(rc)) {
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
    rc = SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
    EXPECT_TRUE(SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) << sql;  // no data: nothing to delete
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    SQLDisconnect(dbc);
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
}

// Runs `sql` on a writable connection of its own; the driver's diagnostic when it fails.
std::optional<std::string> failureOnServer(const test::PgServer& pg, const std::u16string& sql) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT st = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::string cs = utf8(pg.connect()).substr(5);
  std::optional<std::string> failure = "no connection";
  if (SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()), SQL_NTS, nullptr, 0,
                                     nullptr, SQL_DRIVER_NOPROMPT))) {
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
    std::string text = utf8(sql);
    SQLRETURN rc = SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    failure.reset();
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
      SQLCHAR state[6] = {}, msg[1024] = {};
      SQLINTEGER native = 0;
      SQLSMALLINT len = 0;
      SQLGetDiagRec(SQL_HANDLE_STMT, st, 1, state, &native, msg, sizeof msg, &len);
      failure = std::string(reinterpret_cast<char*>(msg));
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    SQLDisconnect(dbc);
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return failure;
}

// The server's own reading of a record source, independent of the engine's lexing: on a
// writable connection, a source of several statements or of anything but a query is
// refused by the server, and nothing of it runs.
TEST(OdbcPostgres, TheServerReadsTheSourceAsOneQueryBeforeAnythingRuns) {
  GP_PG_SERVER_OR_SKIP(pg);
  struct Case {
    const char16_t* source;
    const char* refusal;  // in the server's message; nullptr: accepted
  };
  const Case cases[] = {
      {u"SELECT 1; DELETE FROM customers", "multi-query"},
      {u"SELECT ARRAY[']'] ; ROLLBACK; BEGIN READ WRITE; DELETE FROM customers; COMMIT; SELECT ARRAY['[']",
       "multi-query"},
      {u"DELETE FROM customers", "as cursor"},
      // Planned and never run; the keyword check and the read-only transaction refuse it.
      {u"WITH d AS (DELETE FROM customers RETURNING *) SELECT * FROM d", nullptr},
      {u"SELECT $gp_source_0$ ; $gp_source_0$ AS a; DELETE FROM customers", "multi-query"},
      {u"SELECT note_read() AS n", nullptr},  // planned, never run: nothing is written
      {u"SELECT * FROM customers -- ;", nullptr},
      {u"SELECT $gp_source_0$ ; $gp_check_0$ $gp_source_0$ AS a;", nullptr},
      {u"VALUES (1), (2)", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<std::string> failure = failureOnServer(pg, postgresCursorCheck(c.source));
    if (c.refusal) {
      ASSERT_TRUE(failure) << utf8(c.source);
      EXPECT_NE(failure->find(c.refusal), std::string::npos) << utf8(c.source) << ": " << *failure;
    } else {
      EXPECT_FALSE(failure) << utf8(c.source) << ": " << *failure;
    }
    EXPECT_EQ(rowsOf(pg.connect(), u"customers"), "8") << utf8(c.source);
    EXPECT_EQ(rowsOf(pg.connect(), u"reads"), "0") << utf8(c.source);
  }
}

TEST(OdbcPostgres, ARefreshReadsTheServersCurrentRows) {
  GP_PG_SERVER_OR_SKIP(pg);
  writeOnServer(pg, "DELETE FROM refreshed");
  DataControl dc;
  dc.connect = pg.connect();
  dc.recordSource = u"SELECT n FROM refreshed ORDER BY n";
  dc.refresh();
  EXPECT_EQ(dc.requireRecordset().recordCount(), 0);
  writeOnServer(pg, "INSERT INTO refreshed VALUES (1), (2)");
  EXPECT_EQ(dc.requireRecordset().recordCount(), 0);  // a snapshot until the next refresh
  dc.refresh();
  EXPECT_EQ(dc.requireRecordset().recordCount(), 2);
  writeOnServer(pg, "DELETE FROM refreshed");
}

TEST(OdbcSqlite, ASecondDriverReadsTheSameRowsAndRefusesWrites) {
  test::TempDatabase file(readText("tests/data/customers.sql"));
  const std::u16string connect = u"ODBC;DRIVER={SQLite3};Database=" + file.path16();
  auto viaOdbc = open(connect, u"customers");
  auto direct = open(u"", u"customers", file.path16());
  EXPECT_EQ(dump(*viaOdbc), dump(*direct));
  EXPECT_EQ(failureOf([&] { open(connect, u"DELETE FROM customers"); }).number, err::InvalidOperation);
  // SQLite's comments do not nest: the second statement is there, as SQLite reads it.
  EXPECT_EQ(failureOf([&] { open(connect, u"SELECT 1 /* /* */ ; DELETE FROM customers; -- */"); }).number,
            err::InvalidOperation);
  EXPECT_EQ(open(u"", u"SELECT count(*) FROM customers", file.path16())->valueAt(0, 0).toString(Locale::enUS()),
            u"8");
  // A file that is not there is not made.
  const std::filesystem::path missing = std::filesystem::path(file.path16()).parent_path() / "missing.db";
  EXPECT_EQ(failureOf([&] { open(u"ODBC;DRIVER={SQLite3};Database=" + missing.u16string(), u"t"); }).number,
            err::OdbcConnectFailed);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// ---- Hostile record sources and connection strings.

// A statement that another dialect's lexer would read as one (a "[" as a name quote, a
// backtick, a backslash escape) is several statements on PostgreSQL: refused, and the
// server's tables stay as they were.
TEST(OdbcPostgres, StatementsHiddenByAnotherDialectsQuotingAreRefusedAndNothingChanges) {
  GP_PG_SERVER_OR_SKIP(pg);
  const std::u16string escape = u"ROLLBACK; BEGIN READ WRITE; ";
  const std::u16string writes[] = {u"DELETE FROM customers", u"INSERT INTO reads VALUES (1)",
                                   u"CREATE TABLE made (n integer)",
                                   u"DO $$BEGIN DELETE FROM customers; INSERT INTO reads VALUES (2); END$$"};
  std::vector<std::u16string> family;
  for (const std::u16string& w : writes) {
    family.push_back(u"SELECT ARRAY[']'] ; " + escape + w + u"; COMMIT; SELECT ARRAY['[']");
    family.push_back(u"SELECT 1 AS `x ; " + escape + w + u"; COMMIT; SELECT 1 AS `");
    family.push_back(u"SELECT 'a\\' ; " + escape + w + u"; COMMIT; SELECT '\\'");
    family.push_back(u"SELECT [a]]'] ; " + escape + w + u"; COMMIT; -- ']");
  }
  for (const std::u16string& source : family) {
    Failure f = failureOf([&] { open(pg.connect(), source); });
    // Refused; the last form is only a syntax error on PostgreSQL (it reads the "'" as we do).
    if (source.starts_with(u"SELECT [a]]"))
      EXPECT_EQ(f.number, err::OdbcCallFailed) << utf8(source) << "\n" << utf8(f.text);
    else
      EXPECT_EQ(f.number, err::InvalidOperation) << utf8(source) << "\n" << utf8(f.text);
    EXPECT_EQ(rowsOf(pg.connect(), u"customers"), "8") << utf8(source);
    EXPECT_EQ(rowsOf(pg.connect(), u"reads"), "0") << utf8(source);
  }
  EXPECT_EQ(failureOf([&] { open(pg.connect(), u"made"); }).number, err::TableNotFound);
  // What PostgreSQL reads as a comment or a literal is harmless there: it runs.
  EXPECT_EQ(open(pg.connect(), u"SELECT 1 AS n /*! ; DELETE FROM customers */")->recordCount(), 1);
  EXPECT_EQ(open(pg.connect(), u"SELECT '[' AS a, $$]; DELETE$$ AS b;  -- ; x")->recordCount(), 1);
  EXPECT_EQ(rowsOf(pg.connect(), u"customers"), "8");
}

// Functions whose effects a read-only transaction cannot stop are refused by name, in
// every form a server would call them; the same names in a literal are only texts.
TEST(OdbcPostgres, FunctionsWithEffectsOutsideTheTransactionAreRefused) {
  GP_PG_SERVER_OR_SKIP(pg);
  for (const char16_t* source : {
           u"SELECT pg_terminate_backend(pg_backend_pid())",
           u"SELECT pg_catalog.pg_cancel_backend(1)",
           u"SELECT \"pg_terminate_backend\"(1)",
           u"SELECT PG_RELOAD_CONF()",
           u"SELECT pg_rotate_logfile ()",
           u"SELECT pg_advisory_lock(1)",
           u"SELECT pg_advisory_lock_shared(1)",
           u"SELECT pg_try_advisory_xact_lock(1)",
           u"SELECT pg_advisory_xact_lock /* x */ (1)",
           u"SELECT pg_advisory_unlock_all()",
           u"SELECT pg_notify('c', 'x')",
           u"SELECT * FROM dblink('host=x', 'SELECT 1') AS t(n integer)",
           u"SELECT dblink_exec('host=x', 'DELETE FROM customers')",
           u"SELECT lo_export(1, '/tmp/x')",
           u"SELECT lo_import('/etc/passwd')",
           u"SELECT query_to_xml('SELECT pg_terminate_backend(1)', true, false, '')",
           u"SELECT ts_stat('SELECT pg_advisory_lock(1)')",
           u"SELECT pg_create_restore_point('x')",
           u"SELECT pg_logical_emit_message(false, 'x', 'y')",
           u"SELECT pg_stat_reset()",
           u"SELECT load_extension('x')",
       }) {
    Failure f = failureOf([&] { open(pg.connect(), source); });
    EXPECT_EQ(f.number, err::InvalidOperation) << utf8(source) << " " << utf8(f.text);
  }
  auto rs = open(pg.connect(), u"SELECT 'pg_terminate_backend(1)' AS t, pg_backend_pid() AS p, 1 AS pg_notify");
  EXPECT_EQ(utf8(rs->valueAt(0, 0).toString(Locale::enUS())), "pg_terminate_backend(1)");
  // set_config is not refused: what it sets lasts only until the opening's transaction
  // is rolled back and its session closed, and it cannot lift the read-only mode of a
  // transaction that has run a query.
  EXPECT_EQ(open(pg.connect(), u"SELECT set_config('default_transaction_read_only', 'off', false) AS s")
                ->recordCount(),
            1);
  Failure f = failureOf([&] {
    open(pg.connect(), u"SELECT set_config('transaction_read_only', 'off', true) AS s, note_read() AS n");
  });
  EXPECT_EQ(f.number, err::OdbcCallFailed) << utf8(f.text);
  EXPECT_EQ(rowsOf(pg.connect(), u"reads"), "0");
}

// A marker library: whether anything loaded it.
struct Marker {
  std::filesystem::path file;
  Marker() {
    file = std::filesystem::temp_directory_path() / ("gridpick-marker-" + std::to_string(getpid()));
    std::filesystem::remove(file);
    setenv("GRIDPICK_MARKER_FILE", file.c_str(), 1);
  }
  ~Marker() {
    std::filesystem::remove(file);
    unsetenv("GRIDPICK_MARKER_FILE");
  }
  bool left() const { return std::filesystem::exists(file); }
};

// Neither a record source nor a Connect (set directly or restored from a form) loads a
// library into the process: not through SQLite's extension loader, the SQLite driver's
// LoadExt, nor a DRIVER= that names a file.
TEST(OdbcSqlite, NoRecordSourceOrConnectLoadsALibrary) {
  const std::u16string lib = u16(GRIDPICK_MARKER_LIBRARY);
  test::TempDatabase file(readText("tests/data/customers.sql"));
  const std::u16string db = file.path16();
  const std::u16string sqlite = u"ODBC;DRIVER={SQLite3};Database=" + db;
  Marker marker;
  struct Case {
    std::u16string connect, source;
  };
  const Case cases[] = {
      {sqlite, u"SELECT load_extension('" + lib + u"')"},
      {sqlite, u"SELECT \"load_extension\"('" + lib + u"')"},
      {sqlite, u"SELECT [LOAD_EXTENSION]('" + lib + u"')"},
      {sqlite, u"SELECT `Load_Extension` /* */ ('" + lib + u"')"},
      {sqlite, u"SELECT x FROM (SELECT load_extension('" + lib + u"', 'init') AS x)"},
      {sqlite + u";LoadExt=" + lib, u"customers"},
      {sqlite + u"; loadext = " + lib, u"customers"},
      {sqlite + u";\tLOADEXT=" + lib, u"customers"},
      {u"ODBC;DRIVER={SQLite3};Database={" + db + u";LoadExt=" + lib + u"}", u"customers"},
      {u"ODBC;LoadExt=" + lib + u";DRIVER={SQLite3};Database=" + db, u"customers"},
      {u"ODBC;DRIVER=" + lib + u";Database=" + db, u"customers"},
      {u"ODBC;DRIVER={" + lib + u"};Database=" + db, u"customers"},
      {u"ODBC;UID= {x;DRIVER=" + lib + u";}", u"customers"},
      {u"ODBC;UID={x}DRIVER=" + lib, u"customers"},
      {u"ODBC;driver=libgridpick_marker_library.so", u"customers"},
      {u"ODBC;DSN=nothing;DRIVER=" + lib, u"customers"},
  };
  for (const Case& c : cases) {
    Failure f = failureOf([&] { open(c.connect, c.source); });
    EXPECT_NE(f.number, 0) << utf8(c.connect) << " " << utf8(c.source);
    EXPECT_FALSE(marker.left()) << utf8(c.connect) << " " << utf8(c.source) << "\n" << utf8(f.text);
  }
  // The same settings restored from a form: its opening runs the same checks.
  for (const Case& c : {cases[0], cases[5], cases[10]}) {
    MemoryStore store;
    store.write(u"Connect", Variant::string(c.connect), Variant::string(u"Access"));
    store.write(u"ListRecordSource", Variant::string(c.source), Variant::string(u""));
    headless::Form form;
    form.load(Build::V196, store);
    std::string trace;
    for (const std::string& line : form.traceLines()) trace += line + "\n";
    EXPECT_NE(trace.find("is refused"), std::string::npos) << trace;  // the restore opened the list, and refused it
    EXPECT_FALSE(marker.left()) << utf8(c.connect) << " " << utf8(c.source);
  }
  // The library does leave its marker when something does load it.
  void* h = dlopen(GRIDPICK_MARKER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(marker.left());
  dlclose(h);
}

// Pairs that would make the driver manager or a driver read or write a file, load code
// or run a statement of their own are refused before anything connects; so is a string
// that two readers would split differently.
TEST(OdbcConnection, PairsThatReachFilesCodeOrStatementsAreRefused) {
  const std::u16string pg = pgAt(closedPort());
  for (const char16_t* extra : {
           u";FILEDSN=/tmp/x.dsn", u";SAVEFILE=/tmp/x.dsn", u";DMConnAttr=[1105]=\\/tmp/trace",
           u";DMStmtAttr=[0]=\\1", u";DMEnvAttr=[1]=\\1", u";ConnSettings=DELETE FROM customers",
           u";A6={DELETE FROM customers}", u";Logdir=/tmp/elsewhere", u";Tracefile=/tmp/trace",
           u";JournalMode=WAL", u";PWD={unclosed", u";UID={a}b", u";UID= {a;b}",
       }) {
    Failure f = failureOf([&] { open(pg + extra, u"customers"); });
    EXPECT_EQ(f.number, err::OdbcConnectFailed) << utf8(extra);
    EXPECT_NE(f.text.find(u"The connection string is refused"), std::u16string::npos) << utf8(extra) << utf8(f.text);
  }
}

// ---- Bounded openings.

struct Bounded {
  OpenLimits limits;
  Failure failure;
  double seconds = 0;
};

// Opens under `limits`, timing it.
Bounded openBounded(const std::u16string& connect, const std::u16string& source, OpenLimits limits) {
  Bounded b;
  b.limits = std::move(limits);
  const auto start = std::chrono::steady_clock::now();
  b.failure = failureOf([&] {
    LimitedBudget budget(b.limits);
    openRecordset(connect, u"", source, 2, &budget);
  });
  b.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return b;
}

OpenLimits within(std::chrono::milliseconds time, size_t memory = 0) {
  OpenLimits l;
  l.timeLimit = time;
  l.memoryCeiling = memory;
  return l;
}

// Waits (bounded) until readers left behind by a stop have ended.
void awaitAbandonedReaders() {
  for (int i = 0; i < 300 && abandonedOdbcReaders() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(abandonedOdbcReaders(), 0);
}

TEST(OdbcPostgres, AQueryThatGivesNoRowsEndsAtTheTimeLimitOrTheHostsCancel) {
  GP_PG_SERVER_OR_SKIP(pg);
  using namespace std::chrono_literals;
  Bounded b = openBounded(pg.connect(), u"SELECT pg_sleep(100) AS s", within(2s));
  EXPECT_EQ(b.failure.number, err::OpeningStopped) << utf8(b.failure.text);
  EXPECT_LT(b.seconds, 7);
  // The host's progress callback cancels: the progress dialog's Cancel.
  OpenLimits cancel = within(0ms);
  cancel.progressInterval = 50ms;
  int calls = 0;
  cancel.onProgress = [&](const OpenProgress& p) {
    ++calls;
    return p.elapsed < 1s;
  };
  b = openBounded(pg.connect(), u"SELECT pg_sleep(100) AS s", cancel);
  EXPECT_EQ(b.failure.number, err::OpeningStopped) << utf8(b.failure.text);
  EXPECT_NE(b.failure.text.find(u"cancelled"), std::u16string::npos) << utf8(b.failure.text);
  EXPECT_GT(calls, 5);
  EXPECT_LT(b.seconds, 6);
  awaitAbandonedReaders();
  EXPECT_EQ(rowsOf(pg.connect(), u"customers"), "8");  // the server still serves
}

// The server's backend stops (SIGSTOP) in the middle of a long read: not even a cancel
// reaches it, and still the opening ends at its time limit.
TEST(OdbcPostgres, AServerThatStopsAnsweringMidReadEndsAtTheTimeLimit) {
  GP_PG_SERVER_OR_SKIP(pg);
  using namespace std::chrono_literals;
  const std::u16string source = u"SELECT i, repeat('x', 50) AS t FROM generate_series(1, 10000000) i";
  const std::u16string app = u"gridpick_stopped_" + u16(std::to_string(getpid()));
  OpenLimits limits = within(2s);
  limits.progressInterval = 20ms;
  pid_t stopped = 0;
  limits.onProgress = [&](const OpenProgress& p) {
    if (stopped || p.bytesHeld == 0) return true;  // once rows arrive
    // The reading backend, by the application name its connection gave.
    auto rs = open(pg.connect(), u"SELECT pid FROM pg_stat_activity WHERE application_name = '" + app + u"'");
    if (rs->recordCount() == 1) {
      stopped = pid_t(std::stol(utf8(rs->valueAt(0, 0).toString(Locale::enUS()))));
      kill(stopped, SIGSTOP);
    }
    return true;
  };
  Bounded b = openBounded(pg.connect("pqopt={application_name=" + utf8(app) + "}"), source, limits);
  if (stopped) kill(stopped, SIGCONT);
  ASSERT_NE(stopped, 0) << "the backend was not found";
  EXPECT_EQ(b.failure.number, err::OpeningStopped) << utf8(b.failure.text);
  EXPECT_LT(b.seconds, 7);
  awaitAbandonedReaders();
}

TEST(OdbcPostgres, TheMemoryCeilingStopsALargeReadWhileItsRowsArrive) {
  GP_PG_SERVER_OR_SKIP(pg);
  using namespace std::chrono_literals;
  Bounded b = openBounded(pg.connect(), u"SELECT i, repeat('x', 50) AS t FROM generate_series(1, 10000000) i",
                          within(60s, size_t(8) << 20));
  EXPECT_EQ(b.failure.number, err::OutOfMemory) << utf8(b.failure.text);
  EXPECT_LT(b.seconds, 30);
}

TEST(OdbcSqlite, AnEndlessRecursiveQueryEndsWithinTheLimits) {
  using namespace std::chrono_literals;
  test::TempDatabase file(readText("tests/data/customers.sql"));
  const std::u16string connect = u"ODBC;DRIVER={SQLite3};Database=" + file.path16();
  const std::u16string endless = u"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) ";
  Bounded rows = openBounded(connect, endless + u"SELECT n, 'some text' AS t FROM r", within(2s, size_t(64) << 20));
  EXPECT_TRUE(rows.failure.number == err::OutOfMemory || rows.failure.number == err::OpeningStopped)
      << rows.failure.number << " " << utf8(rows.failure.text);
  EXPECT_LT(rows.seconds, 7);
  Bounded none = openBounded(connect, endless + u"SELECT count(*) AS c FROM r", within(2s, size_t(64) << 20));
  EXPECT_EQ(none.failure.number, err::OpeningStopped) << utf8(none.failure.text);
  EXPECT_LT(none.seconds, 7);
  awaitAbandonedReaders();
}

// ---- The drivers' own logs.

// The PostgreSQL driver's logs (which Debian's registration turns on) stay off unless
// the connection string turns them on. The driver keeps its log settings for the whole
// process, so each opening runs in a process of its own: this test program again.
TEST(OdbcPostgres, TheDriversLogsStayOffUnlessTheStringTurnsThemOn) {
  GP_PG_SERVER_OR_SKIP(pg);
  const std::u16string plain = u16("ODBC;DRIVER={PostgreSQL Unicode};SERVER=" + pg.host + ";PORT=" + pg.port +
                                   ";DATABASE=" + pg.database + ";UID=" + pg.user + ";PWD=" + pg.password);
  if (const char* extra = std::getenv("GRIDPICK_ODBC_LOG_CHILD")) {
    EXPECT_EQ(open(plain + u16(extra), u"customers")->recordCount(), 8);
    return;
  }
  // What the logs of a child opening with `extra` appended hold (they are removed).
  auto logsOf = [&](const std::string& extra) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string cmd = "GRIDPICK_ODBC_LOG_CHILD='" + extra + "' '" + self +
                            "' --gtest_filter=OdbcPostgres.TheDriversLogsStayOffUnlessTheStringTurnsThemOn "
                            ">/dev/null 2>&1 & echo $!; wait $!";
    std::string childPid;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[32] = {};
      if (fgets(buf, sizeof buf, p)) childPid = buf;
      pclose(p);
    }
    while (!childPid.empty() && (childPid.back() == '\n' || childPid.back() == ' ')) childPid.pop_back();
    std::string held;
    EXPECT_FALSE(childPid.empty());
    if (childPid.empty()) return held;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
      const std::string n = e.path().filename().string();
      // psqlodbc_<program>_<user><pid>.log, mylog_... likewise
      const std::string tail = childPid + ".log";
      if ((n.starts_with("psqlodbc_") || n.starts_with("mylog_")) && n.size() > tail.size() &&
          n.ends_with(tail) && !std::isdigit(static_cast<unsigned char>(n[n.size() - tail.size() - 1]))) {
        std::ifstream in(e.path());
        held += std::string(std::istreambuf_iterator<char>(in), {});
        std::filesystem::remove(e.path());
      }
    }
    return held;
  };
  // The driver still notes a connection's end in its log when its registration turns
  // the log on; never a statement or the password.
  std::string held = logsOf("");
  EXPECT_EQ(held.find(pg.password), std::string::npos) << held;
  EXPECT_EQ(held.find("customers"), std::string::npos) << held;
  // Turned on by the string, the logs hold every statement and the password.
  held = logsOf(";CommLog=1");
  EXPECT_NE(held.find("customers"), std::string::npos) << held;
  EXPECT_NE(held.find(pg.password), std::string::npos) << held;
}

// ---- Texts as UTF-8 or through the wide calls.

// Whether the environment's locale (the one a Unicode driver converts narrow texts to)
// is UTF-8, asked without changing this process's own.
bool environmentIsUtf8() {
  locale_t l = newlocale(LC_CTYPE_MASK, "", locale_t(0));
  if (l == locale_t(0)) return false;
  const std::string codeset = nl_langinfo_l(CODESET, l);
  freelocale(l);
  return codeset == "UTF-8";
}

// A connection of the test's own, for asking the probe directly.
struct RawConnection {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  bool connected = false;
  explicit RawConnection(const std::u16string& odbcConnect) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::u16string cs = odbcConnect.substr(5);
    connected = SQL_SUCCEEDED(SQLDriverConnectW(dbc, nullptr, reinterpret_cast<SQLWCHAR*>(cs.data()), SQL_NTS,
                                                nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
  }
  ~RawConnection() {
    if (connected) SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
};

// Rows of an id, a long text t and a varchar(10) v, with letters of every width: built
// from code points so that the statements that make them are ASCII. Row 4's t is longer
// than a bound buffer and than one piece of SQLGetData, whose pieces end inside a
// character (after 65535 bytes, inside an astral one); its v fills its ten characters
// with astral ones. `chr` names the dialect's function of one code point; `repeat` gives
// its expression of a text repeated n times.
std::string widthRows(const std::string& table, const std::string& chr,
                      const std::function<std::string(const std::string&, int)>& repeat) {
  auto c = [&](int cp) { return chr + "(" + std::to_string(cp) + ")"; };
  const std::string latin = c(233), cjk = c(20013), astral = c(128512), euro = c(8364);
  const std::string mixed = latin + " || " + cjk + " || " + astral;
  std::string tenAstral = astral;
  for (int i = 1; i < 10; ++i) tenAstral += " || " + astral;
  return "CREATE TABLE " + table + " (id integer, t text, v varchar(10));"
         "INSERT INTO " + table + " VALUES (1, " + mixed + ", " + mixed + "), (2, '', ''), (3, NULL, NULL), "
         "(4, 'a' || " + repeat(euro + " || " + astral + " || " + cjk, 8000) + ", " + tenAstral + "), "
         "(5, 'Zo' || " + c(235) + ", 'ascii');";
}

// What widthRows holds, and the recordset's check against it.
void expectWidthRows(Recordset& rs) {
  const std::u16string mixed = u"\u00E9\u4E2D\U0001F600";
  std::u16string longText = u"a", tenAstral;
  for (int i = 0; i < 8000; ++i) longText += u"\u20AC\U0001F600\u4E2D";
  for (int i = 0; i < 10; ++i) tenAstral += u"\U0001F600";
  const std::optional<std::u16string> t[] = {mixed, u"", std::nullopt, longText, u"Zo\u00EB"};
  const std::optional<std::u16string> v[] = {mixed, u"", std::nullopt, tenAstral, u"ascii"};
  ASSERT_EQ(rs.recordCount(), 5);
  for (int32_t r = 0; r < 5; ++r) {
    for (int f = 1; f <= 2; ++f) {
      const std::optional<std::u16string>& want = f == 1 ? t[r] : v[r];
      const Variant got = rs.valueAt(r, f);
      EXPECT_EQ(got.isNull(), !want) << "row " << r + 1 << " field " << f;
      if (want && !got.isNull()) {
        const std::u16string text = got.toString(Locale::enUS());
        EXPECT_TRUE(text == *want) << "row " << r + 1 << " field " << f << ": " << text.size() << " units, "
                                   << utf8(text.substr(0, 40));
      }
    }
  }
}

// Runs the test `name` of this program again in a process of its own under LC_ALL=C
// (the driver's locale is the environment's); expects it to pass.
void expectPassesUnderCLocale(const std::string& name) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string cmd = "LC_ALL=C GRIDPICK_ODBC_LOCALE_CHILD=1 '" + self + "' --gtest_filter=" + name + " 2>&1";
  std::string out;
  int status = -1;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    status = pclose(p);
  }
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

// What the probe's answers decide, for every driver they can come from: texts narrow
// only when their UTF-8 came back exactly; statements narrow only when the wide call
// changed the literal and the narrow one kept it; and statements past ASCII refused
// when the wide call changed the literal and nothing passes it whole.
TEST(OdbcTexts, TheProbesAnswersDecideEachPath) {
  struct Case {
    ProbeAnswer wide, narrow;
    bool asksNarrow, utf8Texts, narrowStatements, asciiOnly;
  };
  const Case cases[] = {
      {{true, true, true}, {}, false, true, false, false},     // a Unicode driver under a UTF-8 locale
      {{true, false, true}, {}, false, false, false, false},   // whole wide, narrow texts not UTF-8
      {{true, false, false}, {}, false, false, false, true},   // changed wide, narrow texts not UTF-8
      {{true, true, false}, {true, true, true}, true, true, true, false},   // no wide calls, UTF-8 narrow
      {{true, true, false}, {true, true, false}, true, true, false, true},  // changed both ways
      {{false, false, false}, {true, true, true}, true, true, true, false}, // wide fetch refused
      {{false, false, false}, {}, true, false, false, false},  // no answer at all: as before
  };
  for (const auto& c : cases) {
    bool asked = false;
    const TextPaths p = textPathsFrom(c.wide, [&] {
      asked = true;
      return c.narrow;
    });
    SCOPED_TRACE(testing::Message() << c.wide.fetched << c.wide.built << c.wide.literal);
    EXPECT_EQ(asked, c.asksNarrow);
    EXPECT_EQ(p.utf8Texts, c.utf8Texts);
    EXPECT_EQ(p.narrowStatements, c.narrowStatements);
    EXPECT_EQ(p.asciiStatementsOnly, c.asciiOnly);
  }
}

// Texts come as UTF-8 where the connection proves the driver hands them so: under a
// UTF-8 locale the PostgreSQL driver does, under LC_ALL=C it converts narrow texts to
// ASCII (and fails the fetch of any other letter), so there the texts come through the
// wide calls. The cells are the same either way. Its ANSI build hands the connection's
// UTF-8 under every locale and refuses every wide binding: its texts read narrow.
TEST(OdbcPostgres, TextsOfEveryWidthReadTheSameWhateverTheLocale) {
  GP_PG_SERVER_OR_SKIP(pg);
  const bool child = std::getenv("GRIDPICK_ODBC_LOCALE_CHILD") != nullptr;
  if (!child) {
    writeOnServer(pg, "DROP TABLE IF EXISTS widths");
    writeOnServer(pg, widthRows("widths", "chr", [](const std::string& text, int n) {
                        return "repeat(" + text + ", " + std::to_string(n) + ")";
                      }).c_str());
  }
  {
    RawConnection raw(pg.connect());
    ASSERT_TRUE(raw.connected);
    const TextPaths paths = textPaths(raw.dbc, SqlDialect{SqlDialect::Kind::PostgreSQL}, DriverKind::PostgreSQL);
    EXPECT_EQ(paths.utf8Texts, environmentIsUtf8());
    EXPECT_FALSE(paths.narrowStatements);
  }
  expectWidthRows(*open(pg.connect(), u"SELECT * FROM widths ORDER BY id"));
  std::u16string ansi = pg.connect();
  ansi.replace(ansi.find(u"PostgreSQL Unicode"), 18, u"PostgreSQL ANSI");
  {
    RawConnection raw(ansi);
    ASSERT_TRUE(raw.connected);
    const TextPaths paths = textPaths(raw.dbc, SqlDialect{SqlDialect::Kind::PostgreSQL}, DriverKind::PostgreSQL);
    EXPECT_TRUE(paths.utf8Texts);
    EXPECT_TRUE(paths.narrowStatements);
  }
  expectWidthRows(*open(ansi, u"SELECT * FROM widths ORDER BY id"));
  // A statement's letters past ASCII reach the server as written, through either driver.
  for (const std::u16string& connect : {pg.connect(), ansi}) {
    auto rs = open(connect, u"SELECT id AS \"N\u00BA\u4E2D\" FROM widths WHERE v = '\u00E9\u4E2D\U0001F600'");
    ASSERT_EQ(rs->recordCount(), 1);
    EXPECT_TRUE(rs->column(0).name == u"N\u00BA\u4E2D") << utf8(rs->column(0).name);
  }
  if (child) return;
  // The SQLite-dialect probe on this server fails (no char()): wide, as before.
  {
    RawConnection raw(pg.connect());
    const TextPaths paths = textPaths(raw.dbc, SqlDialect{SqlDialect::Kind::SQLite}, DriverKind::PostgreSQL);
    EXPECT_FALSE(paths.utf8Texts || paths.narrowStatements);
  }
  expectPassesUnderCLocale("OdbcPostgres.TextsOfEveryWidthReadTheSameWhateverTheLocale");
}

// The SQLite driver hands UTF-8 under every locale, and takes statements only narrow.
TEST(OdbcSqlite, TextsOfEveryWidthReadTheSameWhateverTheLocale) {
  const auto repeat = [](const std::string& text, int n) {
    return "replace(hex(zeroblob(" + std::to_string(n) + ")), '00', " + text + ")";
  };
  test::TempDatabase file(widthRows("widths", "char", repeat) +
                          "CREATE TABLE \"T\xC3\xA0" "ble\" (x); INSERT INTO \"T\xC3\xA0" "ble\" VALUES (1);");
  const std::u16string connect = u"ODBC;DRIVER={SQLite3};Database=" + file.path16();
  {
    RawConnection raw(connect);
    ASSERT_TRUE(raw.connected);
    const TextPaths paths = textPaths(raw.dbc, SqlDialect{SqlDialect::Kind::SQLite}, DriverKind::SQLite);
    EXPECT_TRUE(paths.utf8Texts);
    // A driver without wide calls: the driver manager would narrow statements unit by unit.
    EXPECT_TRUE(paths.narrowStatements);
  }
  expectWidthRows(*open(connect, u"SELECT * FROM widths ORDER BY id"));
  // Letters past ASCII in a literal, a column's alias and a table's name reach the driver
  // as written. Narrowed unit by unit, U+0127 would become a quote and end the literal.
  auto rs = open(connect,
                 u"SELECT id AS \"N\u00BA\u4E2D\" FROM widths WHERE v = '\u00E9\u4E2D\U0001F600' OR v = '\u0127'");
  ASSERT_EQ(rs->recordCount(), 1);
  EXPECT_TRUE(rs->column(0).name == u"N\u00BA\u4E2D") << utf8(rs->column(0).name);
  EXPECT_EQ(open(connect, u"T\u00E0ble")->recordCount(), 1);
  if (std::getenv("GRIDPICK_ODBC_LOCALE_CHILD")) return;
  expectPassesUnderCLocale("OdbcSqlite.TextsOfEveryWidthReadTheSameWhateverTheLocale");
}

// ---- A driver without row arrays.

// The MDBTools driver takes no row array and keeps no row count: every row still comes.
TEST(OdbcMdbTools, ADriverWithoutRowArraysGivesEveryRow) {
  const std::string nwind = std::string(GRIDPICK_SOURCE_DIR) + "/../shared/data/jet/nwind.mdb";
  if (!std::filesystem::exists(nwind)) GTEST_SKIP() << "no " << nwind << " (the shared Jet test files)";
  const std::u16string connect = u16("ODBC;DRIVER={MDBTools};DBQ=" + nwind);
  auto rs = open(connect, u"Customers");
  EXPECT_EQ(rs->recordCount(), 91);
  auto local = open(u"", u"Customers", u16(nwind));
  ASSERT_EQ(local->recordCount(), 91);
  EXPECT_EQ(rs->valueAt(90, 1).toString(Locale::enUS()), local->valueAt(90, 1).toString(Locale::enUS()));
  // Its SMALLINT, INTEGER and Single columns, which it converts to no other C type.
  auto lines = open(connect, u"[Order Details]");
  ASSERT_EQ(lines->recordCount(), 2155);
  EXPECT_EQ(lines->valueAt(2130, 0).toString(Locale::enUS()), u"11077");
  EXPECT_EQ(lines->valueAt(2130, 3).toString(Locale::enUS()), u"24");
  EXPECT_NEAR(lines->valueAt(2149, 4).toR8(Locale::enUS()), 0.06, 1e-6);
}

}  // namespace
}  // namespace gp
