// The probe of how a connection hands over texts and takes statements (odbc_texts.h).
#include "data/engines/odbc_texts.h"

#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/strings.h"

namespace gp {

namespace {

// The probe's letters: U+00E9, U+4E2D, U+1F600.
constexpr std::string_view kUtf8 = "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";
constexpr std::u16string_view kUtf16 = u"\u00E9\u4E2D\U0001F600";

// The letters twice: built from code points where the dialect can (a statement of ASCII,
// which reaches any driver unchanged), then as a literal.
std::u16string probeStatement(SqlDialect dialect) {
  const std::u16string literal =
      (dialect.kind == SqlDialect::Kind::SqlServer ? u"N'" : u"'") + std::u16string(kUtf16) + u"'";
  std::u16string built = literal;
  if (dialect.kind == SqlDialect::Kind::PostgreSQL) built = u"chr(233) || chr(20013) || chr(128512)";
  if (dialect.kind == SqlDialect::Kind::SQLite) built = u"char(233, 20013, 128512)";
  return u"SELECT " + built + u" AS a, " + literal + u" AS b";
}

enum class Call { Wide, NarrowUtf8 };

// The probe's answer through one call. SQL_SUCCESS only: with information, a value may
// have been cut or converted.
using Answer = ProbeAnswer;
Answer ask(SQLHDBC dbc, const std::u16string& sql, Call call) {
  SQLHSTMT st = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st))) return {};
  std::string narrowSql = utf8(sql);
  char a[64] = {}, b[64] = {};
  SQLLEN aLen = 0, bLen = 0;
  const bool ran = call == Call::Wide
                       ? SQL_SUCCEEDED(SQLExecDirectW(
                             st, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(sql.c_str())), SQL_NTS))
                       : SQL_SUCCEEDED(SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(narrowSql.data()), SQL_NTS));
  const bool fetched = ran && SQL_SUCCEEDED(SQLBindCol(st, 1, SQL_C_CHAR, a, SQLLEN(sizeof a), &aLen)) &&
                       SQL_SUCCEEDED(SQLBindCol(st, 2, SQL_C_CHAR, b, SQLLEN(sizeof b), &bLen)) &&
                       SQLFetch(st) == SQL_SUCCESS;
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  if (!fetched) return {};
  auto exact = [](const char* v, SQLLEN n) {
    return n == SQLLEN(kUtf8.size()) && std::string_view(v, kUtf8.size()) == kUtf8;
  };
  return {true, exact(a, aLen), exact(b, bLen)};
}

}  // namespace

TextPaths textPaths(SQLHDBC dbc, SqlDialect dialect, DriverKind kind) {
  if (kind == DriverKind::MdbTools) return {};  // it runs no SELECT without a table
  const std::u16string sql = probeStatement(dialect);
  try {
    checkStatement(sql, dialect);
  } catch (const Error&) {
    return {};
  }
  // One round trip where the literal reaches the driver whole, or where narrow texts are
  // not UTF-8 (then nothing may pass narrow).
  return textPathsFrom(ask(dbc, sql, Call::Wide), [&] { return ask(dbc, sql, Call::NarrowUtf8); });
}

}  // namespace gp
