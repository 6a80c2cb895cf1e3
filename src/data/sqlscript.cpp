// Building a database file from SQL text: the script runs in a file in a private folder,
// which takes its final name only when it succeeded, and never in place of a file that
// appeared meanwhile (platform/file_replace.h). Running the script is the engine's:
// sqlscript_sqlite.cpp with SQLite's library, sqlscript_odbc.cpp through the SQLite ODBC
// driver where there is no such library (Windows). A cached database is kept under a name made
// from its text, so a new version of the text gets a new file and never a stale one.
#include "data/sqlscript.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "data/sqlscript_p.h"
#include "platform/error.h"
#include "platform/file_replace.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/tempfolder.h"

namespace gp {

namespace {

constexpr int32_t kFileAlreadyExists = 58;

[[noreturn]] void exists(const std::string& path) {
  throw Error(kFileAlreadyExists, u"File already exists: '" + u16(path) + u"' is not overwritten.");
}

// FNV-1a: a short name that changes with the text, stable from run to run.
std::string fingerprint(std::string_view text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

bool madeAlready(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return false;
  const auto size = std::filesystem::file_size(file, ec);
  return !ec && size > 0;
}

}  // namespace

void createDatabaseFromSql(const std::string& path, const std::string& sqlText) {
  std::error_code ec;
  if (path.empty()) throw Error(err::InvalidCall, u"No database file name was given.");
  const std::filesystem::path target = pathFromUtf8(path);
  if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) exists(path);

  // The script runs in a private folder beside the target, so that no one sees the file
  // before it is whole and nothing is left of a failed run.
  std::filesystem::path parent = std::filesystem::absolute(target, ec).parent_path();
  const auto work = makePrivateFolder(parent, "." + utf8Path(target.filename()) + ".partial-");
  if (!work) throw Error(err::DatabaseError, u"The database file '" + u16(path) + u"' could not be created.");
  struct Cleanup {
    std::filesystem::path folder;
    ~Cleanup() {
      std::error_code e;
      std::filesystem::remove_all(folder, e);
    }
  } cleanup{*work};
  const std::filesystem::path temp = *work / target.filename();
  const std::string message = runSqlScript(temp, sqlText);
  if (!message.empty()) throw Error(err::DatabaseError, u"The SQL script failed: " + u16(message) + u".");
  switch (placeNewFile(temp, target)) {
    case PlaceResult::Placed:
      return;
    case PlaceResult::Exists:
      exists(path);
    case PlaceResult::Failed:
      break;
  }
  throw Error(err::DatabaseError, u"The database file '" + u16(path) + u"' could not be created.");
}

std::filesystem::path cachedDatabaseFromSql(const std::filesystem::path& folder, const std::string& stem,
                                            const std::string& sqlText, const std::string& extension) {
  const std::string name = stem + "-" + fingerprint(sqlText) + extension;
  const std::filesystem::path target = folder / name;
  if (madeAlready(target)) return target;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const auto made = makePrivateFolder(folder, ".making-");
  if (!made) throw Error(err::DatabaseError, u"Cannot write in '" + utf16Path(folder) + u"'.");
  const std::filesystem::path work = *made;
  try {
    createDatabaseFromSql(utf8Path(work / name), sqlText);
  } catch (...) {
    std::filesystem::remove_all(work, ec);
    throw;
  }
  // rename() replaces an empty file, or one another program placed meanwhile from the same text.
  std::filesystem::rename(work / name, target, ec);
  std::filesystem::remove_all(work, ec);
  if (!madeAlready(target))
    throw Error(err::DatabaseError, u"The database '" + u16(name) + u"' could not be placed in '" +
                                        utf16Path(folder) + u"'.");
  return target;
}

}  // namespace gp
