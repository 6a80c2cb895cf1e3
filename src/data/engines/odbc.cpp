// The ODBC engine: Connect "ODBC;<connection string>" reads the record source from any
// server that has an ODBC driver, through the driver manager (unixODBC).
//
// Safety: the connection string is checked first (odbc_connect.h: no pair that loads
// code, names a file or runs a statement; DRIVER= a registered driver), and the record
// source before it is sent (odbc_statement.h): a table or view name (schema-qualified
// names allowed) is quoted with the driver's identifier quote; a statement must be one
// SELECT, WITH or VALUES as the server's own dialect reads it, without a writing keyword
// or a refused function. On PostgreSQL the server then parses it as a cursor of its own
// (one query, nothing run) before the driver sends it. The connection is set read-only
// (SQL_ATTR_ACCESS_MODE); on PostgreSQL every transaction is made read-only and on
// SQLite the connection is query-only, so a function with side effects inside a SELECT
// cannot write; on every server the statement runs in a transaction that is rolled back.
// Passwords of the connection string never appear in a message: the string is shown
// masked and driver messages are scrubbed of the secret values.
//
// Bounds: the opening runs on a thread of its own under the opening's budget
// (odbc_watch.h): the statement's timeout is the time left, a stop cancels the running
// statement, and the rows are checked against the memory ceiling block by block as they
// arrive (the PostgreSQL driver reads them through a cursor). A server that does not
// answer fails after the login timeout, 10 seconds unless the connection string's
// LoginTimeout=<seconds> or GRIDPICK_ODBC_LOGIN_TIMEOUT says otherwise.
//
// Reading: rows come in blocks (column-wise bound arrays, SQL_ATTR_ROW_ARRAY_SIZE) into
// the columnar snapshot, a row a fetch from a driver without row arrays or row counts;
// texts as UTF-8 where the connection proves it hands them so, else through the wide
// (UTF-16) calls (odbc_texts.h; there too why statements and column names pass narrow to
// a driver without wide calls); each column's field type from its SQL type and, for
// booleans and money that drivers report as texts or floats, from its type name. A value
// longer than its bound buffer is read whole with SQLGetData (positioning in the block
// where the driver allows it, else reading row by row).
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "data/column_writer.h"
#include "data/connect_text.h"
#include "data/engines/engine.h"
#include "data/engines/odbc_connect.h"
#include "data/engines/odbc_statement.h"
#include "data/engines/odbc_texts.h"
#include "data/engines/odbc_watch.h"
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
    d.text += (s.empty() ? u"" : u"[" + s + u"] ") + folded;  // MDBTools gives no state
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
    const std::vector<RegisteredDriver> drivers = registeredDrivers();
    if (std::u16string why = connectRefusal(cs_, drivers); !why.empty())
      connectFailed(0, SQL_NULL_HANDLE, u"The connection string is refused: " + why);
    const RegisteredDriver* named = namedDriver(cs_, drivers, &Connection::dsnDriver, this);
    kind_ = named ? driverKindOfLibrary(named->library) : DriverKind::Other;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_.h, &dbc_.h))) connectFailed(SQL_HANDLE_ENV, env_.h);
    connect();
    // A data source whose driver we could not tell before: once its driver says what it
    // is, connect again with the pairs that driver needs.
    const DriverKind actual = driverKindOfLibrary(infoText(SQL_DRIVER_NAME));
    if (actual != kind_ && (actual == DriverKind::PostgreSQL || actual == DriverKind::SQLite)) {
      SQLDisconnect(dbc_.h);
      connected_ = false;
      kind_ = actual;
      connect();
    }

    dbms_ = infoText(SQL_DBMS_NAME);
    dialect_ = dialectOfDbms(dbms_);
    std::u16string quote = infoText(SQL_IDENTIFIER_QUOTE_CHAR);
    quote_ = quote.size() == 1 && quote[0] != u' ' ? quote[0] : u'"';
    SQLUINTEGER gd = 0;
    if (SQL_SUCCEEDED(SQLGetInfoW(dbc_.h, SQL_GETDATA_EXTENSIONS, &gd, sizeof gd, nullptr)))
      getDataInBlock_ = (gd & SQL_GD_BLOCK) && (gd & SQL_GD_BOUND) && (gd & SQL_GD_ANY_COLUMN);

    // Writes refused by the server itself, beyond the access mode (a hint many drivers
    // ignore): every later transaction read-only, or the whole connection query-only.
    if (dialect_.kind == SqlDialect::Kind::PostgreSQL) {
      run(u"SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY", u"making the session read-only");
      // Strings as the statement check reads them, whatever the connection asked for.
      run(u"SET standard_conforming_strings = on", u"setting how strings are read");
    } else if (dialect_.kind == SqlDialect::Kind::SQLite) {
      run(u"PRAGMA query_only = 1", u"making the connection read-only");
    }
    // Asked before the transaction begins: a failing probe leaves nothing to roll back.
    const TextPaths paths = textPaths(dbc_.h, dialect_, kind_);
    utf8Texts_ = paths.utf8Texts;
    narrowStatements_ = paths.narrowStatements;
    asciiStatementsOnly_ = paths.asciiStatementsOnly;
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
  SqlDialect dialect() const { return dialect_; }
  DriverKind driverKind() const { return kind_; }
  bool getDataInBlock() const { return getDataInBlock_; }
  // Whether texts bound as SQL_C_CHAR arrive as UTF-8 on this connection.
  bool utf8Texts() const { return utf8Texts_; }

  // A statement this connection would pass changed (odbc_texts.h) is refused whole.
  void refuseChanged(const std::u16string& sql) const {
    if (!asciiStatementsOnly_) return;
    for (char16_t c : sql)
      if (c >= 0x80)
        refuseSource(sql, u"it holds characters past ASCII, which this driver would not receive as written.");
  }

  // A statement as it must reach the driver (odbc_texts.h: narrow as UTF-8 where the
  // driver manager would mangle it on its way to a driver without wide calls).
  SQLRETURN execDirect(SQLHSTMT st, const std::u16string& sql) const {
    refuseChanged(sql);
    if (!narrowStatements_) return SQLExecDirectW(st, const_cast<SQLWCHAR*>(wide(sql)), SQL_NTS);
    std::string narrow = utf8(sql);
    return SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(narrow.data()), SQL_NTS);
  }
  SQLRETURN prepare(SQLHSTMT st, const std::u16string& sql) const {
    refuseChanged(sql);
    if (!narrowStatements_) return SQLPrepareW(st, const_cast<SQLWCHAR*>(wide(sql)), SQL_NTS);
    std::string narrow = utf8(sql);
    return SQLPrepare(st, reinterpret_cast<SQLCHAR*>(narrow.data()), SQL_NTS);
  }
  // A result column's name, read narrow where statements pass narrow (the same mangling
  // on the way back).
  std::u16string columnName(SQLHSTMT st, SQLUSMALLINT c, SQLSMALLINT& sqlType, SQLULEN& size) const {
    SQLSMALLINT nameLen = 0, digits = 0, nullable = 0;
    if (narrowStatements_) {
      char name[1024] = {};
      if (!SQL_SUCCEEDED(SQLDescribeCol(st, c, reinterpret_cast<SQLCHAR*>(name), SQLSMALLINT(sizeof name - 1),
                                        &nameLen, &sqlType, &size, &digits, &nullable)))
        callFailed(SQL_HANDLE_STMT, st, u"describing the columns");
      return u16(name);
    }
    SQLWCHAR name[512] = {};
    if (!SQL_SUCCEEDED(SQLDescribeColW(st, c, name, SQLSMALLINT(std::size(name)), &nameLen, &sqlType, &size, &digits,
                                       &nullable)))
      callFailed(SQL_HANDLE_STMT, st, u"describing the columns");
    return std::u16string(reinterpret_cast<const char16_t*>(name));
  }
  const std::vector<std::u16string>& secrets() const { return secrets_; }

 private:
  void connect() {
    const SQLULEN timeout = loginTimeout();
    SQLSetConnectAttrW(dbc_.h, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(timeout), 0);
    SQLSetConnectAttrW(dbc_.h, SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(timeout), 0);
    SQLSetConnectAttrW(dbc_.h, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
    const std::u16string cs = withDriverOptions(cs_, kind_);
    SQLRETURN rc = SQLDriverConnectW(dbc_.h, nullptr, const_cast<SQLWCHAR*>(wide(cs)), SQL_NTS, nullptr, 0,
                                     nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) connectFailed(SQL_HANDLE_DBC, dbc_.h);
    connected_ = true;
    // Some drivers take the access mode only once connected.
    SQLSetConnectAttrW(dbc_.h, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
  }

  // The drivers the driver manager has registered, with their libraries.
  std::vector<RegisteredDriver> registeredDrivers() const {
    std::vector<RegisteredDriver> out;
    SQLWCHAR name[512], attrs[4096];
    SQLSMALLINT nameLen = 0, attrsLen = 0;
    for (SQLUSMALLINT dir = SQL_FETCH_FIRST;; dir = SQL_FETCH_NEXT) {
      SQLRETURN rc = SQLDriversW(env_.h, dir, name, SQLSMALLINT(std::size(name)), &nameLen, attrs,
                                 SQLSMALLINT(std::size(attrs)), &attrsLen);
      if (!SQL_SUCCEEDED(rc)) break;
      RegisteredDriver d{std::u16string(reinterpret_cast<const char16_t*>(name)), {}};
      // "key=value" texts, each ended by a NUL, the list by another.
      for (const SQLWCHAR* a = attrs; *a && a < attrs + std::size(attrs);) {
        std::u16string pair(reinterpret_cast<const char16_t*>(a));
        if (equalsIgnoreAsciiCase(std::u16string_view(pair).substr(0, 7), u"Driver=")) d.library = pair.substr(7);
        a += pair.size() + 1;
      }
      out.push_back(std::move(d));
    }
    return out;
  }

  // The driver a data source names, as the driver manager lists it.
  static std::u16string dsnDriver(std::u16string_view dsn, void* self) {
    auto* c = static_cast<Connection*>(self);
    SQLWCHAR name[512], driver[512];
    SQLSMALLINT nameLen = 0, driverLen = 0;
    for (SQLUSMALLINT dir = SQL_FETCH_FIRST;; dir = SQL_FETCH_NEXT) {
      SQLRETURN rc = SQLDataSourcesW(c->env_.h, dir, name, SQLSMALLINT(std::size(name)), &nameLen, driver,
                                     SQLSMALLINT(std::size(driver)), &driverLen);
      if (!SQL_SUCCEEDED(rc)) break;
      if (equalsIgnoreAsciiCase(reinterpret_cast<const char16_t*>(name), dsn))
        return std::u16string(reinterpret_cast<const char16_t*>(driver));
    }
    return {};
  }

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

  // A short text the driver tells (names, a quote). Asked through the narrow call into a
  // zeroed buffer: a narrow driver may leave its text unterminated (MDBTools does), which
  // the driver manager's conversion for the wide call would read past.
  std::u16string infoText(SQLUSMALLINT what) const {
    char buf[256] = {};
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc_.h, what, buf, SQLSMALLINT(sizeof buf - 1), &len))) return {};
    buf[sizeof buf - 1] = '\0';
    return u16(buf);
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
  bool connected_ = false, manualCommit_ = false, getDataInBlock_ = false, utf8Texts_ = false,
       narrowStatements_ = false, asciiStatementsOnly_ = false;
  DriverKind kind_ = DriverKind::Other;  // the driver's, as told before connecting and checked after
  std::u16string dbms_;
  SqlDialect dialect_;
  char16_t quote_ = u'"';
};

// ---- Values.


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
  std::optional<size_t> lastSepAt;  // digits before the last separator
  char firstSep = 0, lastSep = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') digits += c;
    else if (c == '-' || c == '(') negative = true;
    else if (c == '.' || c == ',') {
      if (!firstSep) firstSep = c;
      lastSep = c;
      lastSepAt = digits.size();
    }
  }
  if (digits.empty()) return std::nullopt;
  std::string number = digits;
  if (lastSepAt) {
    const size_t at = *lastSepAt;
    const size_t after = digits.size() - at;
    if (after != 3 || lastSep != firstSep) number = digits.substr(0, at) + "." + digits.substr(at);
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
  ColumnReader(std::u16string name, SQLSMALLINT sqlType, SQLULEN size, std::u16string_view typeName,
               bool ownCTypes, bool utf8Texts)
      : w_(std::move(name), fieldTypeOf(sqlType, typeName)) {
    switch (w_.type()) {
      case ftype::Boolean: read_ = Read::Truth; ctype_ = SQL_C_CHAR; width_ = 16; break;
      case ftype::Byte: case ftype::Integer: case ftype::Long: case ftype::BigInt:
        // MDBTools' driver converts nothing: it fails the fetch of a SMALLINT or INTEGER
        // bound as SBIGINT, so its numbers are bound in their own C types. Not so for
        // the others: a SQLite column declared INTEGER may hold any 64-bit value.
        read_ = Read::Integer;
        if (ownCTypes && sqlType == SQL_SMALLINT) ctype_ = SQL_C_SSHORT, width_ = sizeof(int16_t);
        else if (ownCTypes && sqlType == SQL_INTEGER) ctype_ = SQL_C_SLONG, width_ = sizeof(int32_t);
        else ctype_ = SQL_C_SBIGINT, width_ = sizeof(int64_t);
        break;
      case ftype::Currency: read_ = Read::Money; ctype_ = SQL_C_CHAR; width_ = 64; break;
      case ftype::Decimal:
        read_ = Read::NumberText; ctype_ = SQL_C_CHAR;
        width_ = size > 0 && size < 120 ? size + 4 : 128;
        break;
      case ftype::Single: case ftype::Double:
        read_ = Read::Real;
        // MDBTools' driver writes a Single (SQL_FLOAT of size 4) as a float whatever the
        // binding asks for.
        if (ownCTypes && (sqlType == SQL_REAL || (sqlType == SQL_FLOAT && size == 4))) ctype_ = SQL_C_FLOAT, width_ = sizeof(float);
        else ctype_ = SQL_C_DOUBLE, width_ = sizeof(double);
        break;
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
        read_ = Read::Text;
        // A character may take two UTF-16 units or four UTF-8 bytes; one more for the
        // terminator. The same bytes either way.
        long_ = size == 0 || size > kMaxTextUnits / 2;
        if (utf8Texts) {
          ctype_ = SQL_C_CHAR;
          width_ = long_ ? kMaxTextUnits * sizeof(SQLWCHAR) : 4 * size + 1;
        } else {
          ctype_ = SQL_C_WCHAR;
          width_ = (long_ ? kMaxTextUnits : 2 * size + 1) * sizeof(SQLWCHAR);
        }
        break;
      }
    }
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
  // read with SQLGetData (bytes: UTF-16 units or UTF-8 for texts, chars or bytes otherwise).
  void add(SQLULEN row, const std::string* whole = nullptr) {
    const SQLLEN n = ind_[row];
    if (n == SQL_NULL_DATA) return w_.appendNull();
    const char* p = buf_.data() + row * width_;
    size_t len = size_t(n);
    if (whole) {
      p = whole->data();
      len = whole->size();
    }
    switch (read_) {
      case Read::Integer: {
        int64_t i;
        if (width_ == sizeof(int16_t)) {
          int16_t v;
          std::memcpy(&v, p, sizeof v);
          i = v;
        } else if (width_ == sizeof(int32_t)) {
          int32_t v;
          std::memcpy(&v, p, sizeof v);
          i = v;
        } else {
          std::memcpy(&i, p, sizeof i);
        }
        w_.appendWhole(i);
        break;
      }
      case Read::Real: {
        double d;
        if (width_ == sizeof(float)) {
          float f;
          std::memcpy(&f, p, sizeof f);
          d = f;
        } else {
          std::memcpy(&d, p, sizeof d);
        }
        w_.appendNumber(d);
        break;
      }
      case Read::NumberText: case Read::Money: case Read::Truth: {
        std::string_view text(p, std::min(len, whole ? len : width_ - 1));
        std::optional<double> v = read_ == Read::Money ? readMoney(text)
                                  : read_ == Read::Truth ? readTruth(text) : readNumber(text);
        if (!v) return w_.appendUtf8AsRead(text.data(), text.size());
        if (read_ == Read::NumberText && std::trunc(*v) == *v && std::fabs(*v) > 9007199254740992.0) {
          // Keep the exact digits to show; compare by the nearest double.
          std::u16string digits = trimBlanks(u16(text));
          if (digits.find_first_of(u".eE") == std::u16string::npos) return w_.appendExact(*v, Variant::string(std::move(digits)));
        }
        w_.appendNumber(*v);  // a Currency to four decimals, a Boolean -1 or 0
        break;
      }
      case Read::Date: {
        SQL_DATE_STRUCT d;
        std::memcpy(&d, p, sizeof d);
        if (!validDate(d.year, d.month, d.day)) return w_.appendAsRead(Variant::string(dateText(d.year, d.month, d.day)));
        w_.appendDate(makeDate(d.year, d.month, d.day));
        break;
      }
      case Read::Time: {
        SQL_TIME_STRUCT t;
        std::memcpy(&t, p, sizeof t);
        w_.appendDate(makeDate(1899, 12, 30, t.hour, t.minute, t.second));
        break;
      }
      case Read::Timestamp: {
        SQL_TIMESTAMP_STRUCT t;
        std::memcpy(&t, p, sizeof t);
        if (!validDate(t.year, t.month, t.day)) return w_.appendAsRead(Variant::string(dateText(t.year, t.month, t.day)));
        w_.appendDate(makeDate(t.year, t.month, t.day, t.hour, t.minute, t.second + t.fraction / 1e9));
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
        w_.appendGuid(b);
        break;
      }
      case Read::Text: {
        if (ctype_ == SQL_C_CHAR) {
          w_.appendUtf8(p, whole ? len : std::min(len, width_ - 1));
          break;
        }
        size_t units = whole ? len / sizeof(char16_t) : std::min(len, width_ - sizeof(SQLWCHAR)) / sizeof(char16_t);
        w_.appendUtf16(reinterpret_cast<const char16_t*>(p), units);
        break;
      }
      case Read::Binary: {
        w_.appendBytes(reinterpret_cast<const uint8_t*>(p), whole ? len : std::min(len, width_));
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

  size_t bytesHeld() const { return w_.bytesHeld(); }

  ColumnData finish() { return w_.finish(); }

 private:
  static std::u16string dateText(int y, int m, int d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return u16(buf);
  }

  ColumnWriter w_;
  Read read_ = Read::Text;
  SQLSMALLINT ctype_ = SQL_C_WCHAR;
  size_t width_ = 0;
  bool long_ = false, failed_ = false;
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
    SQLSMALLINT sqlType = 0;
    SQLULEN size = 0;
    std::u16string name = conn.columnName(st, c, sqlType, size);
    SQLWCHAR typeName[128] = {};
    SQLSMALLINT typeLen = 0;
    SQLColAttributeW(st, c, SQL_DESC_TYPE_NAME, typeName, sizeof typeName, &typeLen, nullptr);
    readers.emplace_back(std::move(name), sqlType, size,
                         std::u16string_view(reinterpret_cast<const char16_t*>(typeName)),
                         conn.driverKind() == DriverKind::MdbTools, conn.utf8Texts());
    rowBytes += readers.back().width() + sizeof(SQLLEN);
    anyLong |= readers.back().isLong();
  }
  SQLULEN rows = std::clamp<SQLULEN>(SQLULEN(kBlockBytes / std::max<size_t>(rowBytes, 1)), 1, kMaxBlockRows);
  if (rowByRow || (anyLong && !conn.getDataInBlock())) rows = 1;

  // Blocks of rows where the driver takes a row array and says how many rows each fetch
  // gave; else a row a fetch (a driver that keeps no count gives one row each time).
  SQLULEN fetched = 0;
  if (rows > 1) {
    SQLSetStmtAttrW(st, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
    if (!SQL_SUCCEEDED(SQLSetStmtAttrW(st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0))) rows = 1;
  }
  const bool counted = rows > 1 && SQL_SUCCEEDED(SQLSetStmtAttrW(st, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
  if (rows > 1 && !counted) {
    rows = 1;
    SQLSetStmtAttrW(st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0);
  }
  std::vector<SQLUSMALLINT> status(rows, SQL_ROW_SUCCESS);
  if (rows > 1) SQLSetStmtAttrW(st, SQL_ATTR_ROW_STATUS_PTR, status.data(), 0);
  for (SQLUSMALLINT c = 0; c < SQLUSMALLINT(columns); ++c) {
    readers[c].bind(st, SQLUSMALLINT(c + 1), rows);
    if (readers[c].bindFailed()) conn.callFailed(SQL_HANDLE_STMT, st, u"binding the columns");
  }

  int32_t record = 0;
  for (;;) {
    SQLRETURN rc = SQLFetch(st);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) conn.callFailed(SQL_HANDLE_STMT, st, u"reading the rows");
    const SQLULEN got = counted ? std::min(fetched, rows) : 1;
    for (SQLULEN r = 0; r < got; ++r) {
      if (status[r] == SQL_ROW_ERROR) conn.callFailed(SQL_HANDLE_STMT, st, u"reading the rows");
      if (status[r] != SQL_ROW_SUCCESS && status[r] != SQL_ROW_SUCCESS_WITH_INFO) continue;
      if (record == std::numeric_limits<int32_t>::max() - 1) throw Error(err::OutOfMemory, u"The list holds too many rows.");
      bool positioned = rows == 1;
      for (SQLUSMALLINT c = 0; c < SQLUSMALLINT(columns); ++c) {
        if (!readers[c].truncated(r)) {
          readers[c].add(r);
          continue;
        }
        if (!positioned) {
          if (!conn.getDataInBlock() ||
              !SQL_SUCCEEDED(SQLSetPos(st, SQLSETPOSIROW(r + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE)))
            throw ReadRowByRow{};
          positioned = true;
        }
        std::string whole = readers[c].getWhole(st, SQLUSMALLINT(c + 1), conn);
        readers[c].add(r, &whole);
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

// Runs `sql` on `st` as a prepared statement (through the server's extended protocol where
// the driver has one, so that the server refuses a second statement in it), with the time
// the opening has left as the statement's timeout.
SQLRETURN execute(const Connection& conn, SQLHSTMT st, const std::u16string& sql, const WatchedReader& watch) {
  const auto end = watch.deadline();
  if (end != std::chrono::steady_clock::time_point::max()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    const SQLULEN seconds = SQLULEN(std::max<int64_t>(1, (left.count() + 999) / 1000));
    SQLSetStmtAttrW(st, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(seconds), 0);
  }
  SQLRETURN rc = conn.prepare(st, sql);
  if (!SQL_SUCCEEDED(rc)) return rc;
  return SQLExecute(st);
}

// Clears the statement a stop is to cancel before its handle is freed.
struct CancelTarget {
  WatchedReader& watch;
  CancelTarget(WatchedReader& w, SQLHSTMT st) : watch(w) { watch.setCancelTarget(st); }
  ~CancelTarget() { watch.setCancelTarget(nullptr); }
  CancelTarget(const CancelTarget&) = delete;
  CancelTarget& operator=(const CancelTarget&) = delete;
};

// PostgreSQL's own reading of the statement, before it runs: the server parses and
// plans it as a cursor, which it refuses for more than one statement or for anything
// but a query, and nothing of it runs. A check that does not depend on our lexing nor
// on the driver's (which splits a text at each ';' it sees and runs the parts).
void checkOnPostgres(Connection& conn, const std::u16string& source, WatchedReader& watch) {
  const std::u16string sql = postgresCursorCheck(source);
  Handle st(SQL_HANDLE_STMT);
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, conn.dbc(), &st.h)))
    conn.callFailed(SQL_HANDLE_DBC, conn.dbc(), u"checking the record source");
  CancelTarget cancel(watch, st.h);
  SQLRETURN rc = conn.execDirect(st.h, sql);
  if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) return;
  Diagnostics d = diagnostics(SQL_HANDLE_STMT, st.h, conn.secrets());
  if (d.text.find(u"multi-query") != std::u16string::npos)
    refuseSource(source, u"it holds more than one statement, as the server reads it.");
  if (d.text.find(u"as cursor") != std::u16string::npos)
    refuseSource(source, u"the server does not read it as a query.");
  conn.callFailed(SQL_HANDLE_STMT, st.h, u"running the record source");
}

// The opening on the reader's thread (odbc_watch.h): it owns its strings.
std::vector<ColumnData> readOn(const std::u16string& cs, const std::u16string& source,
                               std::optional<std::vector<std::u16string>> name, WatchedReader& watch) {
  Connection conn(cs);
  conn.open();
  if (!name) {
    checkStatement(source, conn.dialect());
    if (conn.dialect().kind == SqlDialect::Kind::PostgreSQL) {
      checkOnPostgres(conn, source, watch);
      conn.rollback();
    }
  }

  auto tableQuery = [&] {
    std::u16string q = u"SELECT * FROM ";
    for (size_t i = 0; i < name->size(); ++i) q += (i ? u"." : u"") + quoteIdentifier((*name)[i], conn.quote());
    return q;
  };
  // A line end after the source: a driver that adds to the text (a cursor's clauses) is
  // not commented out by a closing "--" comment.
  std::u16string sql = name ? tableQuery() : source + u"\n";
  bool lookedUp = false;
  for (int attempt = 0;; ++attempt) {
    Handle st(SQL_HANDLE_STMT);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, conn.dbc(), &st.h)))
      conn.callFailed(SQL_HANDLE_DBC, conn.dbc(), u"running the record source");
    CancelTarget cancel(watch, st.h);
    SQLRETURN rc = execute(conn, st.h, sql, watch);
    if (watch.stopped()) return {};
    if (!SQL_SUCCEEDED(rc)) {
      if (rc == SQL_NO_DATA) refuseSource(source, u"it returns no rows.");
      Diagnostics d = diagnostics(SQL_HANDLE_STMT, st.h, conn.secrets());
      if (d.firstState == u"57014" || d.firstState == u"HYT00" || d.firstState == u"HY008") {
        // The statement's timeout (the opening's time left) ran out at the server: the
        // budget says so in its own words.
        watch.budget().checkpoint(0);
        throw Error(err::OpeningStopped, u"The opening of the list was stopped: it ran longer than its time "
                                         u"limit. Narrow the record source so that it gives its rows sooner.");
      }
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
      return readResult(conn, st.h, source, attempt > 0, watch.budget());
    } catch (const ReadRowByRow&) {
      if (attempt > 0) throw Error(err::OdbcCallFailed, u"ODBC--call failed. A long value could not be read.");
    }
  }
}

std::vector<ColumnData> readOdbc(const OpenRequest& request) {
  const std::u16string cs = trimBlanks(std::u16string_view(request.connect).substr(kPrefix.size()));
  const std::u16string source = request.recordSource;
  auto name = qualifiedName(source);
  if (!name) checkStatementBeforeConnecting(source);
  if (cs.empty()) Connection(cs).connectFailed(0, SQL_NULL_HANDLE, u"The connection string after ODBC; is empty.");
  return readWatched(*request.budget, [cs, source, name](WatchedReader& watch) {
    return readOn(cs, source, name, watch);
  });
}

}  // namespace

const Engine odbcEngine = {"ODBC", selectsOdbc, nullptr, readOdbc};

}  // namespace gp
