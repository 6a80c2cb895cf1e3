// sqlscript_p.h through SQLite's library: sqlite3_exec, with attaching (and so VACUUM
// INTO) and extension loading off and the defensive mode on.
#include <sqlite3.h>

#include "data/sqlscript_p.h"
#include "platform/paths.h"

namespace gp {

std::string runSqlScript(const std::filesystem::path& path, const std::string& sqlText) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(utf8Path(path).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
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
  if (rc != SQLITE_OK && message.empty()) message = "the script failed";
  return rc == SQLITE_OK ? std::string() : message;
}

}  // namespace gp
