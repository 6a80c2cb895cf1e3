// Building a database file from SQL text: the script runs in a private temporary file
// which is linked to its final name only when it succeeded; link() fails instead of
// replacing a file that appeared meanwhile. A cached database is kept under a name made
// from its text, so a new version of the text gets a new file and never a stale one.
#include "data/sqlscript.h"

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "platform/error.h"
#include "platform/strings.h"
#include "platform/tempfolder.h"

namespace gp {

namespace {

constexpr int32_t kFileAlreadyExists = 58;

[[noreturn]] void exists(const std::string& path) {
  throw Error(kFileAlreadyExists, u"File already exists: '" + u16(path) + u"' is not overwritten.");
}

void removeWithCompanions(const std::string& file) {
  std::error_code ec;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(file + suffix, ec);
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
  if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) exists(path);

  static std::atomic<unsigned> counter{0};
  const std::string temp = path + ".partial-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  removeWithCompanions(temp);

  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(std::filesystem::absolute(temp).c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::string message;
  if (rc == SQLITE_OK) {
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);  // also stops VACUUM INTO
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    char* msg = nullptr;
    rc = sqlite3_exec(db, sqlText.c_str(), nullptr, nullptr, &msg);
    if (msg) message = msg;
    sqlite3_free(msg);
  } else {
    message = db ? sqlite3_errmsg(db) : "out of memory";
  }
  if (sqlite3_close(db) != SQLITE_OK && rc == SQLITE_OK) {
    rc = SQLITE_ERROR;
    message = "the database could not be closed";
  }
  if (rc != SQLITE_OK) {
    removeWithCompanions(temp);
    throw Error(err::DatabaseError, u"The SQL script failed: " + u16(message) + u".");
  }
  if (::link(temp.c_str(), path.c_str()) != 0) {
    int e = errno;
    removeWithCompanions(temp);
    if (e == EEXIST) exists(path);
    throw Error(err::DatabaseError, u"The database file '" + u16(path) + u"' could not be created.");
  }
  removeWithCompanions(temp);
}

std::filesystem::path cachedDatabaseFromSql(const std::filesystem::path& folder, const std::string& stem,
                                            const std::string& sqlText, const std::string& extension) {
  const std::string name = stem + "-" + fingerprint(sqlText) + extension;
  const std::filesystem::path target = folder / name;
  if (madeAlready(target)) return target;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const auto made = makePrivateFolder(folder, ".making-");
  if (!made) throw Error(err::DatabaseError, u"Cannot write in '" + u16(folder.string()) + u"'.");
  const std::filesystem::path work = *made;
  try {
    createDatabaseFromSql((work / name).string(), sqlText);
  } catch (...) {
    std::filesystem::remove_all(work, ec);
    throw;
  }
  // rename() replaces an empty file, or one another program placed meanwhile from the same text.
  std::filesystem::rename(work / name, target, ec);
  std::filesystem::remove_all(work, ec);
  if (!madeAlready(target))
    throw Error(err::DatabaseError, u"The database '" + u16(name) + u"' could not be placed in '" +
                                        u16(folder.string()) + u"'.");
  return target;
}

}  // namespace gp
