// The probe of how a connection hands over texts (odbc_texts.h).
#include "data/engines/odbc_texts.h"

#include <string>
#include <string_view>

#include "platform/error.h"

namespace gp {

namespace {

// The probe's letters: U+00E9, U+4E2D, U+1F600.
constexpr std::string_view kUtf8 = "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";
constexpr std::u16string_view kUtf16 = u"\u00E9\u4E2D\U0001F600";

// Built from code points where the dialect can, so that the statement's own text is
// ASCII: the driver manager narrows a statement for a driver without wide calls, and
// would mangle the letters on the way.
std::u16string probeStatement(SqlDialect dialect) {
  switch (dialect.kind) {
    case SqlDialect::Kind::PostgreSQL: return u"SELECT chr(233) || chr(20013) || chr(128512) AS a";
    case SqlDialect::Kind::SQLite: return u"SELECT char(233, 20013, 128512) AS a";
    case SqlDialect::Kind::SqlServer: return u"SELECT N'" + std::u16string(kUtf16) + u"' AS a";
    default: return u"SELECT '" + std::u16string(kUtf16) + u"' AS a";
  }
}

}  // namespace

bool handsUtf8Texts(SQLHDBC dbc, SqlDialect dialect, DriverKind kind) {
  if (kind == DriverKind::MdbTools) return false;  // it runs no SELECT without a table
  const std::u16string sql = probeStatement(dialect);
  try {
    checkStatement(sql, dialect);
  } catch (const Error&) {
    return false;
  }
  SQLHSTMT st = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st))) return false;
  char narrow[64] = {};
  SQLLEN narrowLen = 0;
  // SQL_SUCCESS only: with information, the value may have been cut or converted.
  const bool fetched =
      SQL_SUCCEEDED(SQLExecDirectW(st, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(sql.c_str())), SQL_NTS)) &&
      SQL_SUCCEEDED(SQLBindCol(st, 1, SQL_C_CHAR, narrow, SQLLEN(sizeof narrow), &narrowLen)) && SQLFetch(st) == SQL_SUCCESS;
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  return fetched && narrowLen == SQLLEN(kUtf8.size()) && std::string_view(narrow, kUtf8.size()) == kUtf8;
}

}  // namespace gp
