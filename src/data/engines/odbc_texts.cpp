// The probes of how a connection hands over texts and takes statements (odbc_texts.h).
#include "data/engines/odbc_texts.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/strings.h"

namespace gp {

namespace {

// The probe's letters: U+00E9, U+4E2D, U+1F600.
constexpr std::string_view kUtf8 = "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";
constexpr std::u16string_view kUtf16 = u"\u00E9\u4E2D\U0001F600";

// The letters as a literal of the dialect.
std::u16string literalStatement(SqlDialect dialect) {
  const std::u16string n = dialect.kind == SqlDialect::Kind::SqlServer ? u"N" : u"";
  return u"SELECT " + n + u"'" + std::u16string(kUtf16) + u"' AS a";
}

// The letters built from code points where the dialect can, so that the statement's own
// text is ASCII and reaches any driver unchanged.
std::u16string asciiStatement(SqlDialect dialect) {
  switch (dialect.kind) {
    case SqlDialect::Kind::PostgreSQL: return u"SELECT chr(233) || chr(20013) || chr(128512) AS a";
    case SqlDialect::Kind::SQLite: return u"SELECT char(233, 20013, 128512) AS a";
    default: return literalStatement(dialect);
  }
}

enum class Call { Wide, NarrowUtf8 };

// The bytes that `sql` (a constant of ours, checked as a record source is) gives back
// fetched narrow; nullopt when anything fails. SQL_SUCCESS only: with information, the
// value may have been cut or converted.
std::optional<std::string> selected(SQLHDBC dbc, SqlDialect dialect, const std::u16string& sql, Call call) {
  try {
    checkStatement(sql, dialect);
  } catch (const Error&) {
    return std::nullopt;
  }
  SQLHSTMT st = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st))) return std::nullopt;
  std::string narrowSql = utf8(sql);
  char buf[64] = {};
  SQLLEN len = 0;
  const bool ran = call == Call::Wide
                       ? SQL_SUCCEEDED(SQLExecDirectW(
                             st, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(sql.c_str())), SQL_NTS))
                       : SQL_SUCCEEDED(SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(narrowSql.data()), SQL_NTS));
  const bool fetched = ran && SQL_SUCCEEDED(SQLBindCol(st, 1, SQL_C_CHAR, buf, SQLLEN(sizeof buf), &len)) &&
                       SQLFetch(st) == SQL_SUCCESS;
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  if (!fetched || len < 0 || size_t(len) > sizeof buf - 1) return std::nullopt;
  return std::string(buf, size_t(len));
}

}  // namespace

bool handsUtf8Texts(SQLHDBC dbc, SqlDialect dialect, DriverKind kind) {
  if (kind == DriverKind::MdbTools) return false;  // it runs no SELECT without a table
  return selected(dbc, dialect, asciiStatement(dialect), Call::Wide) == kUtf8;
}

bool takesNarrowStatements(SQLHDBC dbc, SqlDialect dialect, DriverKind kind, bool utf8Texts) {
  if (kind == DriverKind::MdbTools || !utf8Texts) return false;
  const std::u16string sql = literalStatement(dialect);
  if (selected(dbc, dialect, sql, Call::Wide) == kUtf8) return false;
  return selected(dbc, dialect, sql, Call::NarrowUtf8) == kUtf8;
}

}  // namespace gp
