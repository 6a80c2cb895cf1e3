#include "support/fixtures.h"

#include <sqlite3.h>

#include <atomic>
#include <stdexcept>
#include <unistd.h>

#include "platform/strings.h"

namespace gp::test {

namespace {
std::filesystem::path freshDir() {
  static std::atomic<int> counter{0};
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto p = base / ("gridpick-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    if (std::filesystem::create_directory(p)) return p;
  }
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
