// sqlscript_p.h through the SQLite ODBC driver, for builds without SQLite's library: the
// driver makes the file when it connects, and the script goes to it one statement at a
// time (the driver runs only the first statement of a text). The statements are split at
// the semicolons outside literals, quoted names, comments and a trigger's BEGIN ... END.
// ATTACH, DETACH and VACUUM are refused, as the library's run refuses them.
#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>
#include <vector>

#include "data/sqlscript_p.h"
#include "platform/driver_path.h"
#include "platform/odbc_api.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace gp {

namespace {

constexpr char16_t kDriver[] = u"SQLite3 ODBC Driver";

bool isWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The statements of `sql`, each without its semicolon; blank ones left out.
std::vector<std::string> statements(std::string_view sql) {
  std::vector<std::string> out;
  std::string current;
  int blocks = 0;          // BEGIN ... END depth inside a CREATE TRIGGER
  bool trigger = false;    // the statement so far is a CREATE ... TRIGGER
  std::vector<std::string> words;  // the statement's first words, upper case
  auto finish = [&] {
    if (current.find_first_not_of(" \t\r\n") != std::string::npos) out.push_back(current);
    current.clear();
    words.clear();
    trigger = false;
    blocks = 0;
  };
  for (size_t i = 0; i < sql.size();) {
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      const char close = c == '[' ? ']' : c;
      size_t j = i + 1;
      while (j < sql.size()) {
        if (sql[j] == close) {
          if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      j = std::min(sql.size(), j + 1);
      current.append(sql.substr(i, j - i));
      i = j;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      while (i < sql.size() && sql[i] != '\n') ++i;
      current += ' ';
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      const size_t end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? sql.size() : end + 2;
      current += ' ';
    } else if (isWordChar(c)) {
      size_t j = i;
      while (j < sql.size() && isWordChar(sql[j])) ++j;
      std::string word(sql.substr(i, j - i));
      std::string upper = word;
      for (char& u : upper) u = (u >= 'a' && u <= 'z') ? char(u - 32) : u;
      if (words.size() < 4) {
        words.push_back(upper);
        if (words.front() == "CREATE" && upper == "TRIGGER") trigger = true;
      }
      if (trigger && upper == "BEGIN") ++blocks;
      if (trigger && upper == "END" && blocks > 0) --blocks;
      current += word;
      i = j;
    } else if (c == ';' && blocks == 0) {
      finish();
      ++i;
    } else {
      current += c;
      ++i;
    }
  }
  finish();
  return out;
}

bool refused(const std::string& statement) {
  size_t i = statement.find_first_not_of(" \t\r\n(");
  if (i == std::string::npos) return false;
  std::string word;
  while (i < statement.size() && isWordChar(statement[i])) word += char(std::toupper(static_cast<unsigned char>(statement[i++])));
  return word == "ATTACH" || word == "DETACH" || word == "VACUUM";
}

std::string diagnostic(SQLSMALLINT type, SQLHANDLE h) {
  SQLWCHAR state[6] = {};
  SQLWCHAR text[1024] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, h, 1, state, &native, text, SQLSMALLINT(std::size(text)), &length)))
    return "the ODBC driver gave no reason";
  return utf8(std::u16string_view(reinterpret_cast<const char16_t*>(text),
                                  std::min<size_t>(size_t(std::max<SQLSMALLINT>(length, 0)), std::size(text) - 1)));
}

struct Handles {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  bool connected = false;
  ~Handles() {
    if (connected) SQLDisconnect(dbc);
    if (dbc) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (env) SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
};

}  // namespace

std::string runSqlScript(const std::filesystem::path& path, const std::string& sqlText) {
  const std::u16string file = pathForOdbcDriver(utf16Path(path));
  if (file.empty() || file.find_first_of(u";{}") != std::u16string::npos)
    return "the file's name cannot be given to the SQLite ODBC driver";
  const std::vector<std::string> list = statements(sqlText);
  for (const std::string& s : list)
    if (refused(s)) return "a script may not attach, detach or vacuum databases";

  Handles h;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h.env))) return "out of memory";
  SQLSetEnvAttr(h.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, h.env, &h.dbc))) return "out of memory";
  std::u16string cs = u"DRIVER={" + std::u16string(kDriver) + u"};Database=" + file + u";LoadExt=;";
  SQLRETURN rc = SQLDriverConnectW(h.dbc, nullptr, reinterpret_cast<SQLWCHAR*>(cs.data()), SQL_NTS, nullptr, 0,
                                   nullptr, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) return "cannot connect to the SQLite ODBC driver (" + diagnostic(SQL_HANDLE_DBC, h.dbc) + ")";
  h.connected = true;
  for (const std::string& s : list) {
    SQLHSTMT st = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, h.dbc, &st))) return "out of memory";
    std::u16string text = u16(s);
    rc = SQLExecDirectW(st, reinterpret_cast<SQLWCHAR*>(text.data()), SQL_NTS);
    std::string message;
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) message = diagnostic(SQL_HANDLE_STMT, st);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    if (!message.empty()) return message;
  }
  return {};
}

}  // namespace gp
