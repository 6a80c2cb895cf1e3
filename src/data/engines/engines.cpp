// The engine table and the choice of an engine for an opening: Connect engines by their
// Connect text, file engines by the first bytes of the database file.
#include <string_view>
#include <vector>

#include "data/connect_text.h"
#include "data/datacontrol.h"
#include "data/engines/database_file.h"
#include "data/engines/engine.h"
#include "platform/strings.h"

namespace gp {

std::span<const Engine* const> engines() {
  static const std::vector<const Engine*> all = [] {
    std::vector<const Engine*> linked{&sqliteEngine};
    for (const Engine* optional : {&jetEngine, &odbcEngine})
      if (optional) linked.push_back(optional);
    return linked;
  }();
  return all;
}

namespace {

// The first bytes of the database file, after the checks every file engine shares.
std::vector<uint8_t> fileHeader(const std::u16string& path) { return DatabaseFile(path).read(0, 100); }

// The Connect engine that Connect selects; nullptr for a file engine's Connect ("" or
// "Access"); Error 3170 for any other.
bool linked(const char* name) {
  for (const Engine* e : engines())
    if (std::string_view(e->name) == name) return true;
  return false;
}

const Engine* connectEngine(const std::u16string& trimmed) {
  for (const Engine* e : engines())
    if (e->selectsConnect && e->selectsConnect(trimmed)) return e;
  if (!linked("ODBC") && trimmed.size() >= 5 && equalsIgnoreAsciiCase(trimmed.substr(0, 5), u"ODBC;"))
    throw Error(err::NoIsam, u"No database engine for the connection string '" + maskPasswords(trimmed) +
                                 u"': this program was built without the ODBC engine (GridPick::Odbc).");
  if (!trimmed.empty() && !equalsIgnoreAsciiCase(trimmed, u"Access"))
    throw Error(err::NoIsam, u"No database engine for the connection string '" + maskPasswords(trimmed) +
                                 u"': leave Connect empty or set it to Access to read a SQLite, Jet or ACE "
                                 u"database file, or start it with ODBC; to read from a server.");
  return nullptr;
}

}  // namespace

void checkConnect(const std::u16string& connect) { connectEngine(trimBlanks(connect)); }

std::vector<ColumnData> readRecordSource(const std::u16string& connect, const std::u16string& databaseName,
                                         const std::u16string& recordSource, ReadBudget& budget) {
  OpenRequest request{trimBlanks(connect), databaseName, trimBlanks(recordSource), &budget};
  if (const Engine* e = connectEngine(request.connect)) return e->read(request);
  const std::vector<uint8_t> header = fileHeader(databaseName);
  for (const Engine* e : engines())
    if (e->recognizesHeader && e->recognizesHeader(header)) return e->read(request);
  // SQLite takes an empty file for an empty database; anything else is no format we read.
  if (header.empty()) return sqliteEngine.read(request);
  if (!linked("Jet"))
    throw Error(err::UnrecognizedFormat, u"Unrecognized database format '" + databaseName +
                                             u"': it is no SQLite database file, and this program was built "
                                             u"without the Jet engine (GridPick::Jet) for Jet and ACE files.");
  throw Error(err::UnrecognizedFormat, u"Unrecognized database format '" + databaseName +
                                           u"': it is neither a SQLite nor a Jet or ACE database file.");
}

}  // namespace gp
