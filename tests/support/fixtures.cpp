#include "support/fixtures.h"

#include <stdexcept>

#include "data/sqlscript.h"
#include "platform/error.h"
#include "platform/paths.h"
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
  // Through the tools' own door, so that it works wherever they do (on Windows through the
  // SQLite ODBC driver).
  try {
    createDatabaseFromSql(utf8Path(path_), sql);
  } catch (const Error& e) {
    throw std::runtime_error("test database SQL failed: " + utf8(e.description()));
  }
}

TempDatabase::~TempDatabase() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::u16string TempDatabase::path16() const { return utf16Path(path_); }

}  // namespace gp::test
