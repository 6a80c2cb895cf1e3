// The file engines of the Windows build: a SQLite, Jet or ACE database file is read
// through the system's ODBC driver for its format (Windows has no SQLite or mdbtools
// library of ours), chosen by the file's first bytes as on Linux. The opening is the ODBC
// engine's, with a connection string made here from the file's path; the path must be one
// the connection string can hold as it is, so a name with a character that ends or
// quotes a value there (; { }) is refused rather than passed on.
#include <cstring>

#include "data/engines/engine.h"
#include "platform/driver_path.h"
#include "platform/error.h"
#include "platform/strings.h"

namespace gp {

namespace {

constexpr char16_t kSqliteDriver[] = u"SQLite3 ODBC Driver";
constexpr char16_t kAccessDriver[] = u"Microsoft Access Driver (*.mdb, *.accdb)";

bool isSqliteHeader(std::span<const uint8_t> header) {
  static const char magic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
  return header.size() >= sizeof magic && std::memcmp(header.data(), magic, sizeof magic) == 0;
}

bool isJetOrAceHeader(std::span<const uint8_t> header) {
  static const char jet[] = "Standard Jet DB";
  static const char ace[] = "Standard ACE DB";
  if (header.size() < 20 || header[0] != 0 || header[1] != 1 || header[2] != 0 || header[3] != 0) return false;
  return std::memcmp(header.data() + 4, jet, 16) == 0 || std::memcmp(header.data() + 4, ace, 16) == 0;
}

std::u16string driverPath(const std::u16string& path) {
  const std::u16string p = pathForOdbcDriver(path);
  if (p.empty() || p.find_first_of(u";{}") != std::u16string::npos || p.find(u'\0') != std::u16string::npos)
    throw Error(err::CannotOpenFile, u"The database file '" + path +
                                         u"' cannot be opened: its name holds a character (; { }) that an ODBC "
                                         u"connection string cannot carry.");
  return p;
}

std::vector<ColumnData> readThrough(const OpenRequest& request, std::u16string connect) {
  OpenRequest odbc = request;
  odbc.connect = std::move(connect);
  return odbcEngine.read(odbc);
}

// The SQLite driver's message for a statement it refused ("[SQLite]no such column: X (1)"
// within the ODBC engine's text), or empty when the text holds none.
std::u16string sqliteMessage(const std::u16string& odbcText) {
  constexpr std::u16string_view kMark = u"[SQLite]";
  const size_t at = odbcText.find(kMark);
  if (at == std::u16string::npos) return {};
  std::u16string message = odbcText.substr(at + kMark.size());
  // Up to the driver's result code in parentheses, "(1)".
  for (size_t close = message.find(u')'); close != std::u16string::npos; close = message.find(u')', close + 1)) {
    const size_t open = message.rfind(u" (", close);
    if (open == std::u16string::npos) continue;
    const std::u16string_view digits = std::u16string_view(message).substr(open + 2, close - open - 2);
    if (!digits.empty() && digits.find_first_not_of(u"0123456789") == std::u16string_view::npos)
      return message.substr(0, open);
  }
  return {};
}

// A record source that is one name, without the brackets or quotes around it and with
// its doubled closing characters single, as SQLite names the table in its message.
std::u16string unquoted(std::u16string_view source) {
  if (source.size() < 2) return std::u16string(source);
  const char16_t open = source.front(), close = open == u'[' ? u']' : open;
  if ((open != u'[' && open != u'"' && open != u'`') || source.back() != close) return std::u16string(source);
  std::u16string name;
  const std::u16string_view inner = source.substr(1, source.size() - 2);
  for (size_t i = 0; i < inner.size(); ++i) {
    name += inner[i];
    if (inner[i] == close && i + 1 < inner.size() && inner[i + 1] == close) ++i;
  }
  return name;
}

std::vector<ColumnData> readSqliteFile(const OpenRequest& request) {
  try {
    // NoCreat: a file that went away is not made anew. StepAPI: rows as they are stepped,
    // where the driver would otherwise gather the whole result before the first one (and
    // never return from an endless one).
    return readThrough(request, u"ODBC;DRIVER={" + std::u16string(kSqliteDriver) + u"};Database=" +
                                    driverPath(request.databaseName) + u";NoCreat=1;StepAPI=1");
  } catch (const Error& e) {
    // A statement SQLite refused is told as the SQLite engine of the other builds tells
    // it, so that one record source gives one message everywhere.
    const std::u16string message = e.number() == err::OdbcCallFailed ? sqliteMessage(e.description()) : u"";
    if (message.empty()) throw;
    constexpr std::u16string_view kNoTable = u"no such table: ";
    if (message.starts_with(kNoTable) && equalsIgnoreAsciiCase(unquoted(request.recordSource), message.substr(kNoTable.size())))
      throw Error(err::TableNotFound, u"The record source names no table or query: the database '" +
                                          request.databaseName + u"' has no table or view named '" +
                                          std::u16string(unquoted(request.recordSource)) + u"'.");
    throw Error(err::DatabaseError, u"The database '" + request.databaseName +
                                        u"' could not be read (preparing the record source): " + message + u".");
  }
}

std::vector<ColumnData> readJetFile(const OpenRequest& request) {
  return readThrough(request, u"ODBC;DRIVER={" + std::u16string(kAccessDriver) + u"};DBQ=" +
                                  driverPath(request.databaseName) + u";ReadOnly=1");
}

}  // namespace

const Engine sqliteEngine = {"SQLite", nullptr, isSqliteHeader, readSqliteFile};
const Engine jetEngine = {"Jet", nullptr, isJetOrAceHeader, readJetFile};

}  // namespace gp
