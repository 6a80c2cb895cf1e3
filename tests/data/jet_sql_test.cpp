// The Jet SQL translator: the dialect written as SQLite's, refusals, the nesting limit,
// long chains, the budget, and unknown names reported as such (by the engine over a
// SQLite database set up as the Jet engine's, and over nwind.mdb).
#include "data/engines/jet_sql.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "data/folding.h"
#include "data/datacontrol.h"
#include "platform/strings.h"
#include "support/jet_files.h"

namespace gp {
namespace {

int errorOf(const std::function<void()>& f, std::u16string* text = nullptr) {
  try {
    f();
  } catch (const Error& e) {
    if (text) *text = e.description();
    return e.number();
  }
  return 0;
}

std::u16string resolve(const std::u16string& n) {
  if (compareFoldedTexts(n, u"Customers") == 0) return u"Customers";
  if (compareFoldedTexts(n, u"Order Details") == 0) return u"Order Details";
  throw Error(err::TableNotFound, u"no table " + n);
}

std::u16string repeat(std::u16string_view s, size_t n) {
  std::u16string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(JetTranslator, JetDialectBecomesSqlite) {
  struct Case { const char16_t* jet; const char* sql; };
  const Case cases[] = {
      {u"SELECT [Company Name], x FROM customers", R"(SELECT "Company Name", "x" FROM "Customers")"},
      {u"select * from [Order Details] where d >= #1/2/1995 6:00 PM# and d < #1995-01-03#",
       R"(SELECT * FROM "Order Details" WHERE (("d" >= 34701.75) AND ("d" < 34702)))"},
      {u"SELECT a & \"it\"\"s\" & 'b' FROM Customers", R"(SELECT gp_concat("a", 'it"s', 'b') FROM "Customers")"},
      {u"SELECT a FROM Customers WHERE n Not Like \"[A-C]?#*\" OR f = True OR g = No",
       R"(SELECT "a" FROM "Customers" WHERE (("n" NOT LIKE '[A-C]?#*') OR ("f" = -1) OR ("g" = 0)))"},
      // A chain of one level flat, as SQLite groups it the same way; / casts what precedes it.
      {u"SELECT a * b / c * d / 2 - e + f Mod g Mod h FROM Customers",
       R"(SELECT ((CAST(("a" * "b") AS REAL) / "c" * "d" / 2) - "e" + ("f" % "g" % "h")) FROM "Customers")"},
      {u"SELECT a & b + c FROM Customers", R"(SELECT gp_concat("a", ("b" + "c")) FROM "Customers")"},
      {u"SELECT a / b, a Mod 2 FROM Customers", R"(SELECT (CAST("a" AS REAL) / "b"), ("a" % 2) FROM "Customers")"},
      {u"SELECT DISTINCTROW IIf(r Is Null, 'none', r) AS [R x], Nz(f) FROM Customers ORDER BY r DESCENDING, s",
       R"(SELECT (CASE WHEN ("r" IS NULL) THEN 'none' ELSE "r" END) AS "R x", IFNULL("f", '') FROM "Customers" ORDER BY "r" DESC, "s")"},
      {u"SELECT TOP 5 * FROM Customers", R"(SELECT * FROM "Customers" LIMIT 5)"},
      {u"SELECT c.a FROM Customers AS c INNER JOIN [Order Details] d ON c.id = d.id;",
       R"(SELECT "c"."a" FROM "Customers" AS "c" INNER JOIN "Order Details" AS "d" ON ("c"."id" = "d"."id"))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(c.jet));
    EXPECT_EQ(translateJetSelect(c.jet, resolve).sql, c.sql);
  }
  // TOP n over an order keeps the ties: the keys ride along as trailing columns.
  auto top = translateJetSelect(u"SELECT TOP 3 a FROM Customers ORDER BY b, c DESC", resolve);
  EXPECT_EQ(top.sql, R"(SELECT "a", "b", "c" FROM "Customers" ORDER BY "b", "c" DESC)");
  EXPECT_EQ(top.top, 3);
  EXPECT_EQ(top.tieKeys, 2);

  struct Refused { const char16_t* jet; int error; const char16_t* names; };
  const Refused refused[] = {
      {u"SELECT Left(a, 1) FROM Customers", err::InvalidOperation, u"the function Left"},
      {u"SELECT a FROM Customers WHERE a = [Forms]![Orders]![Id]", err::InvalidOperation, u"\"!\""},
      {u"SELECT a FROM Customers UNION SELECT a FROM Customers", err::InvalidOperation, u"UNION"},
      {u"SELECT TOP 5 PERCENT a FROM Customers", err::InvalidOperation, u"TOP n PERCENT"},
      {u"SELECT a \\ 2 FROM Customers", err::InvalidOperation, u"integer division"},
      {u"SELECT a Xor b FROM Customers", err::InvalidOperation, u"Xor"},
      {u"SELECT DISTINCTROW a FROM Customers, [Order Details]", err::InvalidOperation, u"DISTINCTROW"},
      {u"SELECT a FROM Customers IN 'other.mdb'", err::InvalidOperation, u"another database"},
      {u"DELETE FROM Customers", err::InvalidOperation, u"SELECT"},
      {u"SELECT a FROM Customers; DROP TABLE Customers", err::CriteriaSyntax, u"after the statement"},
      {u"SELECT a FROM Customers WHERE d = #13/45/2000#", err::CriteriaSyntax, u"#13/45/2000#"},
      {u"SELECT [a FROM Customers", err::CriteriaSyntax, u"unterminated [name]"},
      {u"SELECT a FROM Customers WHERE b = 'x", err::CriteriaSyntax, u"unterminated text"},
      {u"SELECT a FROM Nowhere", err::TableNotFound, u"Nowhere"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(utf8(r.jet));
    std::u16string text;
    EXPECT_EQ(errorOf([&] { translateJetSelect(r.jet, resolve); }, &text), r.error) << utf8(text);
    EXPECT_NE(text.find(r.names), std::u16string::npos) << utf8(text);
  }
}

// Each kind of nesting refused past the limit with 3075, without running the stack out
// (these sizes killed the process once), and the message quotes only the statement's
// start. Below the limit each translates.
TEST(JetTranslator, NestingPastTheLimitIsRefused) {
  auto parens = [](size_t n) { return u"SELECT a FROM Customers WHERE " + repeat(u"(", n) + u"a = 1" + repeat(u")", n); };
  auto nots = [](size_t n) { return u"SELECT a FROM Customers WHERE " + repeat(u"NOT ", n) + u"a"; };
  auto minus = [](size_t n) { return u"SELECT " + repeat(u"-", n) + u"a FROM Customers"; };
  auto iifs = [](size_t n) { return u"SELECT " + repeat(u"IIf(a, ", n) + u"1" + repeat(u", 0)", n) + u" FROM Customers"; };
  auto subqueries = [](size_t n) {
    return u"SELECT a FROM Customers WHERE a IN " + repeat(u"(SELECT a FROM Customers WHERE a IN ", n) + u"(1)" +
           repeat(u")", n);
  };
  auto joins = [](size_t n) { return u"SELECT a FROM " + repeat(u"(", n) + u"Customers" + repeat(u")", n); };
  struct Case { const char* kind; std::function<std::u16string(size_t)> make; size_t hostile; };
  const Case cases[] = {{"parentheses", parens, 5000},   {"NOT", nots, 100000},         {"minus", minus, 100000},
                        {"IIf", iifs, 10000},            {"subqueries", subqueries, 10000}, {"FROM", joins, 5000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(errorOf([&] { translateJetSelect(c.make(kMaxJetNesting / 2 - 2), resolve); }), 0);
    for (size_t n : {size_t(kMaxJetNesting), c.hostile}) {
      std::u16string text;
      EXPECT_EQ(errorOf([&] { translateJetSelect(c.make(n), resolve); }, &text), err::CriteriaSyntax) << n;
      EXPECT_NE(text.find(u"nested more than"), std::u16string::npos) << utf8(text.substr(0, 200));
      EXPECT_LT(text.size(), 500u);
    }
  }
}

// Chains of 100,000 terms (quadratic once, seconds each) come out whole and in order.
TEST(JetTranslator, LongChainsTranslateWhole) {
  const size_t n = 100000;
  struct Chain { std::u16string_view term; std::string_view op, ends; };
  const Chain chains[] = {{u" AND a = 1", " AND ", "(\"a\" = 1))"}, {u" & a", ", \"a\"", ", \"a\"))"},
                          {u" + a", " + ", " + \"a\"))"}};
  for (const auto& c : chains) {
    SCOPED_TRACE(utf8(c.term));
    const std::string sql = translateJetSelect(u"SELECT a FROM Customers WHERE a = 1" + repeat(c.term, n - 1), resolve).sql;
    size_t ops = 0;
    for (size_t at = sql.find(c.op); at != std::string::npos; at = sql.find(c.op, at + 1)) ++ops;
    EXPECT_EQ(ops, n - 1);
    EXPECT_EQ(sql.substr(sql.size() - c.ends.size()), c.ends);
  }
}

// The opening's budget is asked while a long statement is read, and its error stops it.
TEST(JetTranslator, RunsUnderTheOpeningsBudget) {
  struct Stopping : ReadBudget {
    int calls = 0;
    void checkpoint(size_t) override {
      if (++calls == 3) throw Error(err::OpeningStopped, u"stopped");
    }
  } budget;
  std::u16string jet = u"SELECT a FROM Customers WHERE a = 0" + repeat(u" OR a = 1", 100000);
  EXPECT_EQ(errorOf([&] { translateJetSelect(jet, resolve, &budget); }), err::OpeningStopped);
  EXPECT_EQ(budget.calls, 3);
  Stopping quiet;
  translateJetSelect(u"SELECT a FROM Customers WHERE a = 1", resolve, &quiet);
  EXPECT_EQ(quiet.calls, 0);
}

// An in-memory database set up as the Jet engine sets up its own (no double-quoted
// text fallback), with the table the cases read.
struct QueryDb {
  sqlite3* db = nullptr;
  QueryDb() {
    sqlite3_open(":memory:", &db);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_exec(db, "CREATE TABLE Customers (a, CompanyName TEXT, City TEXT)", nullptr, nullptr, nullptr);
    auto first = [](sqlite3_context* ctx, int, sqlite3_value** argv) { sqlite3_result_value(ctx, argv[0]); };
    sqlite3_create_function(db, "gp_concat", -1, SQLITE_UTF8, nullptr, first, nullptr, nullptr);
  }
  ~QueryDb() { sqlite3_close(db); }
  // 0 when the translation prepares; else the error translating or preparing gives.
  int prepare(const std::u16string& jet, std::u16string* text) {
    return errorOf([&] {
      std::string sql = translateJetSelect(jet, resolve).sql;
      sqlite3_stmt* st = nullptr;
      int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
      sqlite3_finalize(st);
      if (rc != SQLITE_OK) throw jetStatementError(sqlite3_errmsg(db));
    }, text);
  }
};

// A misspelt name is an error naming it, never the text of the name.
TEST(JetTranslator, UnknownNameIsReportedByName) {
  QueryDb q;
  struct Case { const char16_t* jet; int error; const char16_t* names; };
  const Case cases[] = {
      {u"SELECT [CompnyName] FROM Customers", err::TooFewParameters, u"CompnyName"},
      {u"SELECT CompanyName FROM Customers WHERE Cty = 'Berlin'", err::TooFewParameters, u"Cty"},
      {u"SELECT c.CompanyName FROM Customers c ORDER BY c.Town", err::TooFewParameters, u"c.Town"},
      {u"SELECT \"CompnyName\" FROM Customers", 0, u""},  // a text in Jet
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(c.jet));
    std::u16string text;
    EXPECT_EQ(q.prepare(c.jet, &text), c.error) << utf8(text);
    EXPECT_NE(text.find(c.names), std::u16string::npos) << utf8(text);
  }
}

// A chain of a few hundred terms runs (nested parentheses overflowed the query engine's
// parser within a hundred); past its own depth the engine's refusal is 3075.
TEST(JetTranslator, LongChainsPrepareInTheQueryEngine) {
  QueryDb q;
  for (std::u16string_view term : {u" OR a = 1", u" AND a = 1", u" & a", u" + a", u" * a", u" / a", u" Mod a", u" - a / 2"}) {
    SCOPED_TRACE(utf8(term));
    std::u16string text;
    EXPECT_EQ(q.prepare(u"SELECT a FROM Customers WHERE a = 1" + repeat(term, 500), &text), 0) << utf8(text);
    EXPECT_EQ(q.prepare(u"SELECT a FROM Customers WHERE a = 1" + repeat(term, 5000), &text), err::CriteriaSyntax);
    EXPECT_NE(text.find(u"too deeply nested or too long"), std::u16string::npos) << utf8(text);
  }
}

// Over the engine's own database: an unknown name, and & as Jet has it (a Null side
// counts as "", Null & Null is Null) over a chain too long for nested calls.
TEST(JetTranslator, OverAJetFile) {
  GP_REQUIRE_JET_FILE(nwind, "nwind.mdb");
  auto open = [&](const std::u16string& source) { return openRecordset(u"", u16(nwind.string()), source, 2); };
  std::u16string text;
  EXPECT_EQ(errorOf([&] { open(u"SELECT [CompnyName] FROM Customers"); }, &text), err::TooFewParameters);
  EXPECT_NE(text.find(u"CompnyName"), std::u16string::npos) << utf8(text);

  auto rs = open(u"SELECT Region, Region & '' AS r, Null & Null AS n, " + repeat(u"Region & 'x' & ", 60) +
                 u"'.' AS chain FROM Customers");
  ASSERT_GT(rs->recordCount(), 0);
  int nullRegions = 0;
  for (int32_t row = 0; row < rs->recordCount(); ++row) {
    const ColumnData& region = rs->column(0);
    const std::u16string value = region.isNull(row) ? u"" : region.text16(row);
    nullRegions += region.isNull(row);
    EXPECT_FALSE(rs->column(1).isNull(row));
    EXPECT_EQ(rs->column(1).text16(row), value);
    EXPECT_TRUE(rs->column(2).isNull(row));
    EXPECT_EQ(rs->column(3).text16(row), repeat(value + u"x", 60) + u".");
  }
  EXPECT_GT(nullRegions, 0);
}

}  // namespace
}  // namespace gp
