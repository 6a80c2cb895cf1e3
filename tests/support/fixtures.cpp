#include "support/fixtures.h"

#include <sqlite3.h>

#include <stdexcept>

#include "platform/strings.h"
#include "platform/tempfolder.h"

namespace gp::test {

namespace {
std::filesystem::path freshDir() {
  auto made = makePrivateFolder(systemTempFolder(), "gridpick-test-");
  if (!made) throw std::runtime_error("cannot make a test folder");
  // Readable by others, as a folder made the usual way is: tests that drop to another
  // user read their database there.
  using std::filesystem::perms;
  std::filesystem::permissions(*made, perms::owner_all | perms::group_read | perms::group_exec |
                                          perms::others_read | perms::others_exec);
  return *made;
}
}  // namespace

TempDir::TempDir() : dir_(freshDir()) {}
TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

TempDatabase::TempDatabase(const std::string& sql) : dir_(freshDir()), path_(dir_ / "list.sqlite") {
  sqlite3* db = nullptr;
  if (sqlite3_open(path_.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot create test database");
  char* msg = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg);
  std::string error = msg ? msg : "";
  sqlite3_free(msg);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error("test database SQL failed: " + error);
}

TempDatabase::~TempDatabase() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::u16string TempDatabase::path16() const { return u16(path_.string()); }

}  // namespace gp::test
