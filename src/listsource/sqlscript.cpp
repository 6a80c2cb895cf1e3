// Building a database file from SQL text: the script runs in a private temporary file
// which is linked to its final name only when it succeeded; link() fails instead of
// replacing a file that appeared meanwhile.
#include "listsource/sqlscript.h"

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>

#include "platform/error.h"
#include "platform/strings.h"

namespace gp {

namespace {

// Runs a script against a temporary SQLite database and publishes the result under the requested
// name. Failures after the temporary name is chosen remove the partial files before throwing, and
// the database is closed before it is linked.
constexpr int32_t kFileAlreadyExists = 58;

[[noreturn]] void exists(const std::string& path) {
  throw Error(kFileAlreadyExists, u"File already exists: '" + u16(path) + u"' is not overwritten.");
}

// Removal errors go into ec and are ignored, so a missing companion file is no failure and cleanup
// cannot hide the error about to be thrown.
void removeWithCompanions(const std::string& file) {
  std::error_code ec;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(file + suffix, ec);
}

}  // namespace

void createDatabaseFromSql(const std::string& path, const std::string& sqlText) {
  std::error_code ec;
  if (path.empty()) throw Error(err::InvalidCall, u"No database file name was given.");
  // symlink_status does not follow links, so a dangling symlink also counts as existing. This
  // check only saves running the script in vain; link() below decides.
  if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) exists(path);

  static std::atomic<unsigned> counter{0};
  // The process id separates processes and the counter separates calls within one: "a.db" in
  // process 42 first gives "a.db.partial-42-0". Staying in the same directory matters because
  // link() cannot cross file systems.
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
    // The message must be read before the handle is closed; a null handle means SQLite could not
    // allocate one.
    message = db ? sqlite3_errmsg(db) : "out of memory";
  }
  // A handle needs closing even after a failed open, and closing null does nothing. A close
  // failure is reported only if no earlier error is waiting.
  if (sqlite3_close(db) != SQLITE_OK && rc == SQLITE_OK) {
    rc = SQLITE_ERROR;
    message = "the database could not be closed";
  }
  if (rc != SQLITE_OK) {
    removeWithCompanions(temp);
    throw Error(err::DatabaseError, u"The SQL script failed: " + u16(message) + u".");
  }
  if (::link(temp.c_str(), path.c_str()) != 0) {
    // Saved at once, since the cleanup may overwrite errno.
    int e = errno;
    removeWithCompanions(temp);
    if (e == EEXIST) exists(path);
    throw Error(err::DatabaseError, u"The database file '" + u16(path) + u"' could not be created.");
  }
  // Both names now refer to the same file, so removing the temporary one leaves the database under
  // `path`.
  removeWithCompanions(temp);
}

}  // namespace gp
