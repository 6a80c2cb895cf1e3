// The ODBC engine: Connect "ODBC;<connection string>" reads the record source from any
// server that has an ODBC driver, through the driver manager (unixODBC).
//
// Safety: the record source is checked before anything is sent: a table or view name
// (schema-qualified names allowed) is quoted with the driver's identifier quote, and a
// statement must be one SELECT, WITH or VALUES without a writing keyword outside its
// literals and comments. The connection is then set read-only (SQL_ATTR_ACCESS_MODE); on
// PostgreSQL every transaction is made read-only and on SQLite the connection is
// query-only, so a function with side effects inside a SELECT cannot write; on every
// server the statement runs in a transaction that is rolled back. Passwords of the
// connection string never appear in a message: the string is shown masked and driver
// messages are scrubbed of the secret values.
//
// Login: a server that does not answer fails after the login timeout, 10 seconds unless
// the connection string's LoginTimeout=<seconds> or GRIDPICK_ODBC_LOGIN_TIMEOUT says
// otherwise.
//
// Reading: rows come in blocks (column-wise bound arrays, SQL_ATTR_ROW_ARRAY_SIZE) into
// the columnar snapshot; texts through the wide (UTF-16) calls; each column's field type
// from its SQL type and, for booleans and money that drivers report as texts or floats,
// from its type name. A value longer than its bound buffer is read whole with SQLGetData
// (positioning in the block where the driver allows it, else reading row by row).
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "data/connect_text.h"
#include "data/engines/engine.h"
#include "data/source_text.h"
#include "platform/locale.h"
#include "platform/odbc_api.h"
#include "platform/strings.h"

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager's wide characters must be UTF-16 units");

namespace gp {

namespace {

constexpr std::u16string_view kPrefix = u"ODBC;";
constexpr SQLULEN kDefaultLoginTimeout = 10;
constexpr size_t kBlockBytes = size_t(1) << 20;  // bound buffers of one block, about
constexpr SQLULEN kMaxBlockRows = 4096;
constexpr size_t kMaxTextUnits = 4096;           // bound width of a text; longer ones are read whole
constexpr size_t kMaxBinaryBytes = 8192;

bool selectsOdbc(std::u16string_view connect) {
  return connect.size() >= kPrefix.size() && equalsIgnoreAsciiCase(connect.substr(0, 4), u"ODBC") &&
         connect[4] == u';';
}

const SQLWCHAR* wide(const std::u16string& s) { return reinterpret_cast<const SQLWCHAR*>(s.c_str()); }

// ---- Handles.

struct Handle {
  SQLSMALLINT type;
  SQLHANDLE h = SQL_NULL_HANDLE;
  explicit Handle(SQLSMALLINT t) : type(t) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (h != SQL_NULL_HANDLE) SQLFreeHandle(type, h);
  }
};

// The driver's diagnostic records: "[SQLSTATE] message" each, blanks folded, secrets out.
struct Diagnostics {
  std::u16string text;
  std::u16string firstState;
};

Diagnostics diagnostics(SQLSMALLINT type, SQLHANDLE h, const std::vector<std::u16string>& secrets) {
  Diagnostics d;
  for (SQLSMALLINT i = 1; i <= 5; ++i) {
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLWCHAR msg[2048];
    SQLSMALLINT len = 0;
    SQLRETURN rc = SQLGetDiagRecW(type, h, i, state, &native, msg, SQLSMALLINT(std::size(msg)), &len);
    if (!SQL_SUCCEEDED(rc)) break;
    std::u16string s(reinterpret_cast<const char16_t*>(state));
    std::u16string m(reinterpret_cast<const char16_t*>(msg),
                     size_t(std::min<SQLSMALLINT>(len, SQLSMALLINT(std::size(msg) - 1))));
    std::u16string folded;
    for (char16_t c : m) {
      bool blank = c == u'\n' || c == u'\r' || c == u'\t' || c == u' ';
      if (blank) {
        if (!folded.empty() && folded.back() != u' ') folded += u' ';
      } else {
        folded += c;
      }
    }
    while (!folded.empty() && folded.back() == u' ') folded.pop_back();
    if (d.firstState.empty()) d.firstState = s;
    if (!d.text.empty()) d.text += u' ';
    d.text += u"[" + s + u"] " + folded;
  }
  d.text = scrubSecrets(std::move(d.text), secrets);
  return d;
}

// One opening's connection: its handles, the texts for its messages, and the rollback
// that ends it whatever happened.
class Connection {
 public:
  explicit Connection(std::u16string connectionString)
      : cs_(std::move(connectionString)), shown_(maskPasswords(cs_)), secrets_(connectSecrets(cs_)) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (connected_) {
      if (manualCommit_) SQLEndTran(SQL_HANDLE_DBC, dbc_.h, SQL_ROLLBACK);
      SQLDisconnect(dbc_.h);
    }
  }

  [[noreturn]] void connectFailed(SQLSMALLINT type, SQLHANDLE h, std::u16string_view why = {}) const {
    std::u16string detail = h != SQL_NULL_HANDLE ? diagnostics(type, h, secrets_).text : std::u16string();
    if (detail.empty()) detail = std::u16string(why);
    throw Error(err::OdbcConnectFailed, u"ODBC--connection to '" + shown_ + u"' failed." +
                                            (detail.empty() ? u"" : u" " + detail));
  }

  [[noreturn]] void callFailed(SQLSMALLINT type, SQLHANDLE h, std::u16string_view doing) const {
    Diagnostics d = diagnostics(type, h, secrets_);
    throw Error(err::OdbcCallFailed,
                u"ODBC--call failed. " + (d.text.empty() ? u"" : d.text + u" ") + u"(" + std::u16string(doing) + u")");
  }

  void open() {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_.h)))
      connectFailed(0, SQL_NULL_HANDLE, u"The ODBC driver manager could not be started.");
    SQLSetEnvAttr(env_.h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_.h, &dbc_.h))) connectFailed(SQL_HANDLE_ENV, env_.h);
    const SQLULEN timeout = loginTimeout();
    SQLSetConnectAttrW(dbc_.h, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(timeout), 0);
    SQLSetConnectAttrW(dbc_.h, SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(timeout), 0);
    SQLSetConnectAttrW(dbc_.h, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
    SQLRETURN rc = SQLDriverConnectW(dbc_.h, nullptr, const_cast<SQLWCHAR*>(wide(cs_)), SQL_NTS, nullptr, 0,
                                     nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) connectFailed(SQL_HANDLE_DBC, dbc_.h);
    connected_ = true;
    // Some drivers take the access mode only once connected.
    SQLSetConnectAttrW(dbc_.h, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);

    dbms_ = infoText(SQL_DBMS_NAME);
    std::u16string quote = infoText(SQL_IDENTIFIER_QUOTE_CHAR);
    quote_ = quote.size() == 1 && quote[0] != u' ' ? quote[0] : u'"';
    SQLUINTEGER gd = 0;
    if (SQL_SUCCEEDED(SQLGetInfoW(dbc_.h, SQL_GETDATA_EXTENSIONS, &gd, sizeof gd, nullptr)))
      getDataInBlock_ = (gd & SQL_GD_BLOCK) && (gd & SQL_GD_BOUND) && (gd & SQL_GD_ANY_COLUMN);

    // Writes refused by the server itself, beyond the access mode (a hint many drivers
    // ignore): every later transaction read-only, or the whole connection query-only.
    if (equalsIgnoreAsciiCase(dbms_, u"PostgreSQL")) {
      run(u"SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY", u"making the session read-only");
    } else if (equalsIgnoreAsciiCase(dbms_.substr(0, 6), u"SQLite")) {
      run(u"PRAGMA query_only = 1", u"making the connection read-only");
    }
    // The record source runs in a transaction of its own, rolled back at the end.
    if (SQL_SUCCEEDED(SQLSetConnectAttrW(dbc_.h, SQL_ATTR_AUTOCOMMIT,
                                         reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
      manualCommit_ = true;
  }

  // Ends the transaction of a failed statement, so that the next one can run.
  void rollback() {
    if (manualCommit_) SQLEndTran(SQL_HANDLE_DBC, dbc_.h, SQL_ROLLBACK);
  }

  SQLHDBC dbc() const { return dbc_.h; }
  char16_t quote() const { return quote_; }
  bool getDataInBlock() const { return getDataInBlock_; }
  const std::vector<std::u16string>& secrets() const { return secrets_; }

 private:
  SQLULEN loginTimeout() const {
    auto parse = [](std::u16string_view s) -> std::optional<SQLULEN> {
      std::string a = utf8(trimBlanks(s));
      unsigned long v = 0;
      auto r = std::from_chars(a.data(), a.data() + a.size(), v);
      if (a.empty() || r.ec != std::errc() || r.ptr != a.data() + a.size() || v > 3600) return std::nullopt;
      return SQLULEN(v);
    };
    if (auto v = connectValue(cs_, u"LoginTimeout"))
      if (auto t = parse(*v)) return *t;
    if (const char* e = std::getenv("GRIDPICK_ODBC_LOGIN_TIMEOUT"))
      if (auto t = parse(u16(e))) return *t;
    return kDefaultLoginTimeout;
  }

  std::u16string infoText(SQLUSMALLINT what) const {
    SQLWCHAR buf[256] = {};
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(dbc_.h, what, buf, sizeof buf, &len))) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(buf));
  }

  void run(const std::u16string& sql, std::u16string_view doing) {
    Handle st(SQL_HANDLE_STMT);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_.h, &st.h))) callFailed(SQL_HANDLE_DBC, dbc_.h, doing);
    SQLRETURN rc = SQLExecDirectW(st.h, const_cast<SQLWCHAR*>(wide(sql)), SQL_NTS);
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) callFailed(SQL_HANDLE_STMT, st.h, doing);
  }

  std::u16string cs_, shown_;
  std::vector<std::u16string> secrets_;
  Handle env_{SQL_HANDLE_ENV}, dbc_{SQL_HANDLE_DBC};
  bool connected_ = false, manualCommit_ = false, getDataInBlock_ = false;
  std::u16string dbms_;
  char16_t quote_ = u'"';
};

// ---- The record source.

// A table or view name, possibly schema-qualified: its parts, or nullopt.
std::optional<std::vector<std::u16string>> qualifiedName(std::u16string_view s) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  char16_t open = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i < s.size() && open) {
      char16_t close = open == u'[' ? u']' : open;
      if (s[i] == close) {
        if (close != u']' && i + 1 < s.size() && s[i + 1] == close) { ++i; continue; }
        open = 0;
      }
      continue;
    }
    if (i < s.size() && (s[i] == u'"' || s[i] == u'`' || s[i] == u'[')) { open = s[i]; continue; }
    if (i == s.size() || s[i] == u'.') {
      auto part = identifierForm(s.substr(start, i - start));
      if (!part) return std::nullopt;
      parts.push_back(std::move(*part));
      start = i + 1;
    }
  }
  if (open || parts.empty() || parts.size() > 3) return std::nullopt;
  return parts;
}

bool isWordStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
bool isWordChar(unsigned char c) { return isWordStart(c) || (c >= '0' && c <= '9') || c == '$'; }

// Checks a statement before it is sent: one statement, starting as a query, with no
// keyword that writes (or locks rows) outside literals, quoted names and comments.
// Knows the quoting of the common dialects: '' strings (E'' with backslash escapes),
// "" `` [] names, -- and nested /* */ comments, $tag$ strings.
void checkQuery(const std::u16string& source) {
  const std::string sql = utf8(source);
  if (!startsAsQuery(sql.c_str()))
    refuseSource(source, u"it is neither the name of a table or view nor a SELECT statement.");
  static const char* const writing[] = {"INSERT", "UPDATE", "DELETE", "MERGE",  "UPSERT", "REPLACE", "INTO",
                                        "TRUNCATE", "CREATE", "DROP",  "ALTER", "GRANT", "REVOKE", "COPY",
                                        "CALL", "EXEC", "EXECUTE", "LOCK", "VACUUM", "ATTACH", "DETACH", "PRAGMA"};
  const size_t n = sql.size();
  size_t i = 0;
  auto unterminated = [&] { refuseSource(source, u"a quoted text or comment in it is not closed."); };
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(sql[i]);
    if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      int depth = 0;
      do {
        if (i + 1 < n && sql[i] == '/' && sql[i + 1] == '*') { ++depth; i += 2; }
        else if (i + 1 < n && sql[i] == '*' && sql[i + 1] == '/') { --depth; i += 2; }
        else ++i;
      } while (depth > 0 && i < n);
      if (depth > 0) unterminated();
    } else if (c == '\'') {
      bool backslash = i > 0 && (sql[i - 1] == 'E' || sql[i - 1] == 'e') &&
                       (i < 2 || !isWordChar(static_cast<unsigned char>(sql[i - 2])));
      ++i;
      for (;;) {
        if (i >= n) unterminated();
        if (backslash && sql[i] == '\\') { i += 2; continue; }
        if (sql[i] == '\'') {
          if (i + 1 < n && sql[i + 1] == '\'') { i += 2; continue; }
          ++i;
          break;
        }
        ++i;
      }
    } else if (c == '"' || c == '`' || c == '[') {
      char close = c == '[' ? ']' : char(c);
      ++i;
      for (;;) {
        if (i >= n) unterminated();
        if (sql[i] == close) {
          if (close != ']' && i + 1 < n && sql[i + 1] == close) { i += 2; continue; }
          ++i;
          break;
        }
        ++i;
      }
    } else if (c == '$' && (i == 0 || !isWordChar(static_cast<unsigned char>(sql[i - 1])))) {
      size_t t = i + 1;
      while (t < n && isWordChar(static_cast<unsigned char>(sql[t])) && sql[t] != '$') ++t;
      if (t < n && sql[t] == '$' && (t == i + 1 || isWordStart(static_cast<unsigned char>(sql[i + 1])))) {
        const std::string tag = sql.substr(i, t - i + 1);
        size_t end = sql.find(tag, t + 1);
        if (end == std::string::npos) unterminated();
        i = end + tag.size();
      } else {
        i = t;
      }
    } else if (c == ';') {
      if (*skipFiller(sql.c_str() + i, true) != '\0') refuseSource(source, u"it holds more than one statement.");
      break;
    } else if (isWordStart(c)) {
      size_t b = i;
      while (i < n && isWordChar(static_cast<unsigned char>(sql[i]))) ++i;
      std::string word = sql.substr(b, i - b);
      for (char& ch : word)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 32);
      for (const char* w : writing)
        if (word == w) refuseSource(source, u"it would change the database (" + u16(word) + u").");
    } else {
      ++i;
    }
  }
}

// ---- Values.

inline bool exactInDouble(int64_t i) {
  constexpr int64_t limit = int64_t(1) << 53;
  return i >= -limit && i <= limit;
}

// A number in the invariant form; blanks around allowed.
std::optional<double> readNumber(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A money text as servers write it ("$1,234.56", "-$0.99", "($5.00)", "1.234,56 €"):
// digits with at most one decimal separator, the last '.' or ',' that is not followed by
// exactly three digits or that differs from an earlier separator.
std::optional<double> readMoney(std::string_view s) {
  bool negative = false;
  std::string digits;
  size_t lastSep = std::string::npos;
  bool lastSepIsComma = false;
  char firstSep = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') digits += c;
    else if (c == '-' || c == '(') negative = true;
    else if (c == '.' || c == ',') {
      if (!firstSep) firstSep = c;
      lastSep = digits.size();
      lastSepIsComma = c == ',';
    }
  }
  if (digits.empty()) return std::nullopt;
  std::string number = digits;
  if (lastSep != std::string::npos) {
    size_t at = lastSep;
    char sep = lastSepIsComma ? ',' : '.';
    size_t after = digits.size() - at;
    if (after != 3 || sep != firstSep) number = digits.substr(0, at) + "." + digits.substr(at);
  }
  auto v = readNumber(number);
  if (!v) return std::nullopt;
  return negative ? -*v : *v;
}

std::optional<double> readTruth(std::string_view s) {
  std::u16string w = asciiLower(trimBlanks(u16(s)));
  if (w == u"1" || w == u"-1" || w == u"t" || w == u"true" || w == u"y" || w == u"yes" || w == u"on") return -1;
  if (w == u"0" || w == u"f" || w == u"false" || w == u"n" || w == u"no" || w == u"off") return 0;
  return std::nullopt;
}

int16_t fieldTypeOfSql(SQLSMALLINT sqlType) {
  switch (sqlType) {
    case SQL_BIT: return ftype::Boolean;
    case SQL_TINYINT: return ftype::Byte;
    case SQL_SMALLINT: return ftype::Integer;
    case SQL_INTEGER: return ftype::Long;
    case SQL_BIGINT: return ftype::BigInt;
    case SQL_DECIMAL:
    case SQL_NUMERIC: return ftype::Decimal;
    case SQL_REAL: return ftype::Single;
    case SQL_FLOAT:
    case SQL_DOUBLE: return ftype::Double;
    case SQL_TYPE_DATE:
    case SQL_DATE: return ftype::Date;
    case SQL_TYPE_TIME:
    case SQL_TIME: return ftype::Time;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: return ftype::Timestamp;
    case SQL_CHAR:
    case SQL_WCHAR: return ftype::Char;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR: return ftype::Memo;
    case SQL_GUID: return ftype::Guid;
    case SQL_BINARY:
    case SQL_VARBINARY: return ftype::Binary;
    case SQL_LONGVARBINARY: return ftype::LongBinary;
    default: return ftype::Text;  // varchar and anything else: read as text
  }
}

enum class TypeClass { Number, Text, Date, Binary, Guid };

TypeClass classOf(int16_t type) {
  if (ftype::isText(type)) return TypeClass::Text;
  if (ftype::isDate(type)) return TypeClass::Date;
  if (type == ftype::Binary || type == ftype::LongBinary) return TypeClass::Binary;
  if (type == ftype::Guid) return TypeClass::Guid;
  return TypeClass::Number;
}

// The field type of a result column: the server's type name read as a declared type
// (as a database file's columns are, so that the same table gives the same types), when
// it agrees with the SQL type's class; else the SQL type's. Booleans that a driver hands
// over as texts keep their type name's meaning.
int16_t fieldTypeOf(SQLSMALLINT sqlType, std::u16string_view typeName) {
  const int16_t bySql = fieldTypeOfSql(sqlType);
  const int16_t byName = fieldTypeForDeclared(typeName);
  if (byName == ftype::Boolean && sqlType != SQL_LONGVARCHAR && sqlType != SQL_WLONGVARCHAR &&
      (classOf(bySql) == TypeClass::Text || classOf(bySql) == TypeClass::Number))
    return ftype::Boolean;
  if (byName && classOf(byName) == classOf(bySql)) return byName;
  return bySql;
}

// How a column is bound and laid down.
enum class Read { Integer, Real, NumberText, Money, Truth, Date, Time, Timestamp, Guid, Text, Binary };

// One result column: its bound arrays and the column it fills.
class ColumnReader {
 public:
  ColumnReader(std::u16string name, SQLSMALLINT sqlType, SQLULEN size, std::u16string_view typeName) {
    c_.name = std::move(name);
    c_.type = fieldTypeOf(sqlType, typeName);
    switch (c_.type) {
      case ftype::Boolean: read_ = Read::Truth; ctype_ = SQL_C_CHAR; width_ = 16; break;
      case ftype::Byte: case ftype::Integer: case ftype::Long: case ftype::BigInt:
        read_ = Read::Integer; ctype_ = SQL_C_SBIGINT; width_ = sizeof(int64_t); break;
      case ftype::Currency: read_ = Read::Money; ctype_ = SQL_C_CHAR; width_ = 64; break;
      case ftype::Decimal:
        read_ = Read::NumberText; ctype_ = SQL_C_CHAR;
        width_ = size > 0 && size < 120 ? size + 4 : 128;
        break;
      case ftype::Single: case ftype::Double: read_ = Read::Real; ctype_ = SQL_C_DOUBLE; width_ = sizeof(double); break;
      case ftype::Date: read_ = Read::Date; ctype_ = SQL_C_TYPE_DATE; width_ = sizeof(SQL_DATE_STRUCT); break;
      case ftype::Time: read_ = Read::Time; ctype_ = SQL_C_TYPE_TIME; width_ = sizeof(SQL_TIME_STRUCT); break;
      case ftype::Timestamp:
        read_ = Read::Timestamp; ctype_ = SQL_C_TYPE_TIMESTAMP; width_ = sizeof(SQL_TIMESTAMP_STRUCT); break;
      case ftype::Guid: read_ = Read::Guid; ctype_ = SQL_C_GUID; width_ = sizeof(SQLGUID); break;
      case ftype::Binary: case ftype::LongBinary:
        read_ = Read::Binary; ctype_ = SQL_C_BINARY;
        long_ = size == 0 || size > kMaxBinaryBytes;
        width_ = long_ ? kMaxBinaryBytes : size;
        break;
      default: {
        read_ = Read::Text; ctype_ = SQL_C_WCHAR;
        // A character may take two UTF-16 units; one more for the terminator.
        long_ = size == 0 || size > kMaxTextUnits / 2;
        size_t units = long_ ? kMaxTextUnits : 2 * size + 1;
        width_ = units * sizeof(SQLWCHAR);
        break;
      }
    }
    if (read_ == Read::Text || read_ == Read::Guid) c_.kind = ColumnData::Kind::Text;
    else if (read_ == Read::Binary) c_.kind = ColumnData::Kind::Blob;
    else if (read_ == Read::Date || read_ == Read::Time || read_ == Read::Timestamp) c_.kind = ColumnData::Kind::Date;
    else c_.kind = ColumnData::Kind::Number;
    if (c_.kind == ColumnData::Kind::Text) c_.textStarts.push_back(0);
  }

  // Whether a value can be longer than the bound buffer.
  bool isLong() const { return long_ || read_ == Read::NumberText; }
  size_t width() const { return width_; }

  void bind(SQLHSTMT st, SQLUSMALLINT col, SQLULEN rows) {
    // Fixed-size C types lie at their own size apart, the others at width_.
    buf_.assign(width_ * rows, 0);
    ind_.assign(rows, 0);
    if (!SQL_SUCCEEDED(SQLBindCol(st, col, ctype_, buf_.data(), SQLLEN(width_), ind_.data())))
      failed_ = true;
  }
  bool bindFailed() const { return failed_; }

  // Whether the value of `row` in the block did not fit its buffer.
  bool truncated(SQLULEN row) const {
    if (ctype_ != SQL_C_WCHAR && ctype_ != SQL_C_CHAR && ctype_ != SQL_C_BINARY) return false;
    SQLLEN n = ind_[row];
    if (n == SQL_NULL_DATA) return false;
    size_t room = ctype_ == SQL_C_WCHAR ? width_ - sizeof(SQLWCHAR) : ctype_ == SQL_C_CHAR ? width_ - 1 : width_;
    return n == SQL_NO_TOTAL || size_t(n) > room;
  }

  // Lays down the value of `row` in the block; `whole` holds it instead when it was
  // read with SQLGetData (bytes: UTF-16 units for texts, chars or bytes otherwise).
  void add(SQLULEN row, int32_t record, const std::string* whole = nullptr) {
    const SQLLEN n = ind_[row];
    if (n == SQL_NULL_DATA) return addNull();
    c_.nulls.push_back(false);
    const char* p = buf_.data() + row * width_;
    size_t len = size_t(n);
    if (whole) {
      p = whole->data();
      len = whole->size();
    }
    switch (read_) {
      case Read::Integer: {
        int64_t i;
        std::memcpy(&i, p, sizeof i);
        c_.numbers.push_back(double(i));
        if (!exactInDouble(i)) c_.asRead.emplace_back(record, Variant::string(u16(std::to_string(i))));
        break;
      }
      case Read::Real: {
        double d;
        std::memcpy(&d, p, sizeof d);
        c_.numbers.push_back(d);
        break;
      }
      case Read::NumberText: case Read::Money: case Read::Truth: {
        std::string_view text(p, std::min(len, whole ? len : width_ - 1));
        std::optional<double> v = read_ == Read::Money ? readMoney(text)
                                  : read_ == Read::Truth ? readTruth(text) : readNumber(text);
        if (!v) return keepAsRead(record, Variant::string(u16(text)));
        if (read_ == Read::Money) *v = std::nearbyint(*v * 10000.0) / 10000.0;
        c_.numbers.push_back(*v);
        if (read_ == Read::NumberText && std::trunc(*v) == *v && std::fabs(*v) > 9007199254740992.0) {
          // Keep the exact digits to show; compare by the nearest double.
          std::u16string digits = trimBlanks(u16(text));
          if (digits.find_first_of(u".eE") == std::u16string::npos)
            c_.asRead.emplace_back(record, Variant::string(std::move(digits)));
        }
        break;
      }
      case Read::Date: {
        SQL_DATE_STRUCT d;
        std::memcpy(&d, p, sizeof d);
        if (!validDate(d.year, d.month, d.day)) return keepAsRead(record, Variant::string(dateText(d.year, d.month, d.day)));
        c_.numbers.push_back(makeDate(d.year, d.month, d.day));
        break;
      }
      case Read::Time: {
        SQL_TIME_STRUCT t;
        std::memcpy(&t, p, sizeof t);
        c_.numbers.push_back(makeDate(1899, 12, 30, t.hour, t.minute, t.second));
        break;
      }
      case Read::Timestamp: {
        SQL_TIMESTAMP_STRUCT t;
        std::memcpy(&t, p, sizeof t);
        if (!validDate(t.year, t.month, t.day)) return keepAsRead(record, Variant::string(dateText(t.year, t.month, t.day)));
        c_.numbers.push_back(makeDate(t.year, t.month, t.day, t.hour, t.minute, t.second + t.fraction / 1e9));
        break;
      }
      case Read::Guid: {
        SQLGUID g;
        std::memcpy(&g, p, sizeof g);
        uint8_t b[16];
        for (int k = 0; k < 4; ++k) b[k] = uint8_t(g.Data1 >> (24 - 8 * k));
        b[4] = uint8_t(g.Data2 >> 8); b[5] = uint8_t(g.Data2);
        b[6] = uint8_t(g.Data3 >> 8); b[7] = uint8_t(g.Data3);
        std::memcpy(b + 8, g.Data4, 8);
        static const char16_t hex[] = u"0123456789ABCDEF";
        char16_t* w = c_.textChars.extend(38);
        size_t k = 0;
        w[k++] = u'{';
        for (int j = 0; j < 16; ++j) {
          if (j == 4 || j == 6 || j == 8 || j == 10) w[k++] = u'-';
          w[k++] = hex[b[j] >> 4];
          w[k++] = hex[b[j] & 15];
        }
        w[k++] = u'}';
        c_.textChars.commit(k);
        pushTextEnd();
        break;
      }
      case Read::Text: {
        size_t units = whole ? len / sizeof(char16_t) : std::min(len, width_ - sizeof(SQLWCHAR)) / sizeof(char16_t);
        c_.textChars.append(reinterpret_cast<const char16_t*>(p), units);
        pushTextEnd();
        break;
      }
      case Read::Binary: {
        auto* b = reinterpret_cast<const uint8_t*>(p);
        c_.blobs.emplace_back(b, b + (whole ? len : std::min(len, width_)));
        blobBytes_ += c_.blobs.back().size() + sizeof(c_.blobs.back());
        break;
      }
    }
  }

  // Reads the current row's value whole with SQLGetData, in the C type of the binding.
  std::string getWhole(SQLHSTMT st, SQLUSMALLINT col, const Connection& conn) const {
    std::string out;
    std::vector<char> chunk(64 * 1024);
    const size_t terminator = ctype_ == SQL_C_WCHAR ? sizeof(SQLWCHAR) : ctype_ == SQL_C_CHAR ? 1 : 0;
    for (;;) {
      SQLLEN n = 0;
      SQLRETURN rc = SQLGetData(st, col, ctype_, chunk.data(), SQLLEN(chunk.size()), &n);
      if (rc == SQL_NO_DATA) break;
      if (!SQL_SUCCEEDED(rc)) conn.callFailed(SQL_HANDLE_STMT, st, u"reading a long value");
      if (n == SQL_NULL_DATA) break;
      size_t room = chunk.size() - terminator;
      size_t got = (n == SQL_NO_TOTAL || size_t(n) > room) ? room : size_t(n);
      if (ctype_ == SQL_C_WCHAR) got -= got % sizeof(SQLWCHAR);
      out.append(chunk.data(), got);
      if (rc == SQL_SUCCESS) break;
    }
    return out;
  }

  size_t bytesHeld() const {
    size_t b = c_.numbers.size() * sizeof(double) + c_.nulls.size() / 8 + c_.textChars.size() * sizeof(char16_t) +
               c_.textStarts.size() * sizeof(uint32_t) + c_.asRead.size() * 48;
    return b + blobBytes_;
  }

  ColumnData finish() {
    c_.textChars.shrinkToFit();
    c_.textStarts.shrinkToFit();
    return std::move(c_);
  }

 private:
  static std::u16string dateText(int y, int m, int d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return u16(buf);
  }

  void addNull() {
    c_.nulls.push_back(true);
    switch (c_.kind) {
      case ColumnData::Kind::Text: pushTextEnd(); break;
      case ColumnData::Kind::Blob: c_.blobs.emplace_back(); break;
      default: c_.numbers.push_back(0); break;
    }
  }

  void pushTextEnd() {
    if (c_.textChars.size() > UINT32_MAX) throw Error(err::OutOfMemory, u"The list's texts are too large to hold.");
    c_.textStarts.push_back(uint32_t(c_.textChars.size()));
  }

  void keepAsRead(int32_t record, Variant v) {
    c_.numbers.push_back(std::numeric_limits<double>::quiet_NaN());
    c_.asRead.emplace_back(record, std::move(v));
  }

  ColumnData c_;
  Read read_ = Read::Text;
  SQLSMALLINT ctype_ = SQL_C_WCHAR;
  size_t width_ = 0;
  bool long_ = false, failed_ = false;
  size_t blobBytes_ = 0;
  std::vector<char> buf_;  // rows * width_ bytes
  std::vector<SQLLEN> ind_;
};

// Thrown inside a read when a value overflowed its buffer where the driver cannot read it
// whole inside a block; the read starts again a row at a time.
struct ReadRowByRow {};

std::vector<ColumnData> readResult(Connection& conn, SQLHSTMT st, const std::u16string& source, bool rowByRow,
                                   ReadBudget& budget) {
  const std::u16string doing = u"reading the rows";
  SQLSMALLINT columns = 0;
  if (!SQL_SUCCEEDED(SQLNumResultCols(st, &columns))) conn.callFailed(SQL_HANDLE_STMT, st, doing);
  if (columns <= 0) refuseSource(source, u"it returns no rows.");
  std::vector<ColumnReader> readers;
  readers.reserve(size_t(columns));
  size_t rowBytes = 0;
  bool anyLong = false;
  for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c) {
    SQLWCHAR name[512] = {};
    SQLSMALLINT nameLen = 0, sqlType = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    if (!SQL_SUCCEEDED(SQLDescribeColW(st, c, name, SQLSMALLINT(std::size(name)), &nameLen, &sqlType, &size,
                                       &digits, &nullable)))
      conn.callFailed(SQL_HANDLE_STMT, st, u"describing the columns");
    SQLWCHAR typeName[128] = {};
    SQLSMALLINT typeLen = 0;
    SQLColAttributeW(st, c, SQL_DESC_TYPE_NAME, typeName, sizeof typeName, &typeLen, nullptr);
    readers.emplace_back(std::u16string(reinterpret_cast<const char16_t*>(name)), sqlType, size,
                         std::u16string_view(reinterpret_cast<const char16_t*>(typeName)));
    rowBytes += readers.back().width() + sizeof(SQLLEN);
    anyLong |= readers.back().isLong();
  }
  SQLULEN rows = std::clamp<SQLULEN>(SQLULEN(kBlockBytes / std::max<size_t>(rowBytes, 1)), 1, kMaxBlockRows);
  if (rowByRow || (anyLong && !conn.getDataInBlock())) rows = 1;

  SQLULEN fetched = 0;
  std::vector<SQLUSMALLINT> status(rows);
  SQLSetStmtAttrW(st, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
  if (!SQL_SUCCEEDED(SQLSetStmtAttrW(st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0))) {
    rows = 1;
    SQLSetStmtAttrW(st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0);
  }
  SQLSetStmtAttrW(st, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
  SQLSetStmtAttrW(st, SQL_ATTR_ROW_STATUS_PTR, status.data(), 0);
  for (SQLUSMALLINT c = 0; c < SQLUSMALLINT(columns); ++c) {
    readers[c].bind(st, SQLUSMALLINT(c + 1), rows);
    if (readers[c].bindFailed()) conn.callFailed(SQL_HANDLE_STMT, st, u"binding the columns");
  }

  int32_t record = 0;
  for (;;) {
    SQLRETURN rc = SQLFetch(st);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) conn.callFailed(SQL_HANDLE_STMT, st, u"reading the rows");
    for (SQLULEN r = 0; r < fetched; ++r) {
      if (status[r] == SQL_ROW_ERROR) conn.callFailed(SQL_HANDLE_STMT, st, u"reading the rows");
      if (status[r] != SQL_ROW_SUCCESS && status[r] != SQL_ROW_SUCCESS_WITH_INFO) continue;
      if (record == std::numeric_limits<int32_t>::max() - 1) throw Error(err::OutOfMemory, u"The list holds too many rows.");
      bool positioned = rows == 1;
      for (SQLUSMALLINT c = 0; c < SQLUSMALLINT(columns); ++c) {
        if (!readers[c].truncated(r)) {
          readers[c].add(r, record);
          continue;
        }
        if (!positioned) {
          if (!conn.getDataInBlock() ||
              !SQL_SUCCEEDED(SQLSetPos(st, SQLSETPOSIROW(r + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE)))
            throw ReadRowByRow{};
          positioned = true;
        }
        std::string whole = readers[c].getWhole(st, SQLUSMALLINT(c + 1), conn);
        readers[c].add(r, record, &whole);
      }
      ++record;
    }
    size_t held = 0;
    for (const auto& rd : readers) held += rd.bytesHeld();
    budget.checkpoint(held);
  }
  std::vector<ColumnData> data;
  data.reserve(readers.size());
  for (auto& rd : readers) data.push_back(rd.finish());
  return data;
}

// The stored name of the table or view that `name` names in another case (servers that
// fold unquoted names keep "customers" for Customers); nullopt when there is none.
std::optional<std::u16string> storedTableName(Connection& conn, const std::u16string& name) {
  Handle st(SQL_HANDLE_STMT);
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, conn.dbc(), &st.h))) return std::nullopt;
  const std::u16string types = u"TABLE,VIEW";
  if (!SQL_SUCCEEDED(SQLTablesW(st.h, nullptr, 0, nullptr, 0, nullptr, 0, const_cast<SQLWCHAR*>(wide(types)),
                                SQL_NTS)))
    return std::nullopt;
  SQLWCHAR buf[512];
  SQLLEN ind = 0;
  SQLBindCol(st.h, 3, SQL_C_WCHAR, buf, sizeof buf, &ind);
  const std::u16string wanted = asciiLower(name);
  while (SQL_SUCCEEDED(SQLFetch(st.h))) {
    if (ind <= 0) continue;
    std::u16string found(reinterpret_cast<const char16_t*>(buf));
    if (asciiLower(found) == wanted) return found;
  }
  return std::nullopt;
}

std::vector<ColumnData> readOdbc(const OpenRequest& request) {
  const std::u16string cs = trimBlanks(std::u16string_view(request.connect).substr(kPrefix.size()));
  const std::u16string& source = request.recordSource;
  auto name = qualifiedName(source);
  if (!name) checkQuery(source);

  Connection conn(cs);
  if (cs.empty()) conn.connectFailed(0, SQL_NULL_HANDLE, u"The connection string after ODBC; is empty.");
  conn.open();

  auto tableQuery = [&] {
    std::u16string q = u"SELECT * FROM ";
    for (size_t i = 0; i < name->size(); ++i) q += (i ? u"." : u"") + quoteIdentifier((*name)[i], conn.quote());
    return q;
  };
  std::u16string sql = name ? tableQuery() : source;
  bool lookedUp = false;
  for (int attempt = 0;; ++attempt) {
    Handle st(SQL_HANDLE_STMT);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, conn.dbc(), &st.h)))
      conn.callFailed(SQL_HANDLE_DBC, conn.dbc(), u"running the record source");
    SQLRETURN rc = SQLExecDirectW(st.h, const_cast<SQLWCHAR*>(wide(sql)), SQL_NTS);
    if (!SQL_SUCCEEDED(rc)) {
      if (rc == SQL_NO_DATA) refuseSource(source, u"it returns no rows.");
      Diagnostics d = diagnostics(SQL_HANDLE_STMT, st.h, conn.secrets());
      if (name && (d.firstState == u"42S02" || d.firstState == u"42P01")) {
        conn.rollback();
        if (!lookedUp && name->size() == 1) {
          lookedUp = true;
          if (auto stored = storedTableName(conn, name->front()); stored && *stored != name->front()) {
            name->front() = *stored;
            sql = tableQuery();
            --attempt;
            continue;
          }
        }
        throw Error(err::TableNotFound, u"The record source names no table or query: the database has no table or "
                                        u"view named '" + source + u"'. " + d.text);
      }
      conn.callFailed(SQL_HANDLE_STMT, st.h, u"running the record source");
    }
    try {
      return readResult(conn, st.h, source, attempt > 0, *request.budget);
    } catch (const ReadRowByRow&) {
      if (attempt > 0) throw Error(err::OdbcCallFailed, u"ODBC--call failed. A long value could not be read.");
    }
  }
}

}  // namespace

const Engine odbcEngine = {"ODBC", selectsOdbc, nullptr, readOdbc};

}  // namespace gp
