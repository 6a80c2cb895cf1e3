// Files whose names lie outside ASCII (and outside any one ANSI code page): a form saved
// and loaded again under its own name, and a list read from a database file so named. On
// Windows a path made from narrow text would take the ANSI code page and name another
// file.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/engines/database_file.h"
#include "data/engines/engine.h"
#include "data/sqlscript.h"
#include "formfile/store_file.h"
#include "platform/paths.h"
#include "support/fixtures.h"

namespace gp {
namespace {

const std::u16string kFormName = u"Kundenübersicht-顧客.json";

TEST(UnicodeNames, AFormIsSavedAndLoadedUnderItsOwnName) {
  test::TempDir dir;
  const std::filesystem::path file = dir.path() / pathFromUtf16(kFormName);
  FormFile form;
  form.controls.push_back(FormControl{"Liste", Build::V196, 10.0, 20.0, 3000.0, 300.0, {}});
  saveFormFile(file, form);
  std::vector<std::u16string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(utf16Path(entry.path().filename()));
  ASSERT_EQ(names, std::vector<std::u16string>{kFormName});
  const FormFile back = loadFormFile(file);
  ASSERT_EQ(back.controls.size(), 1u);
  EXPECT_EQ(back.controls[0].name, "Liste");
  // Saved again over itself: replaced, still alone in its folder.
  saveFormFile(file, back);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST(UnicodeNames, ADatabaseFileSoNamedOpensForReading) {
  test::TempDir dir;
  const std::filesystem::path plain = dir.path() / "plain.sqlite";
  createDatabaseFromSql(utf8Path(plain), "CREATE TABLE t (n INTEGER);");
  const std::filesystem::path named = dir.path() / pathFromUtf16(u"Kunden-顧客.sqlite");
  std::filesystem::copy_file(plain, named);
  DatabaseFile file(utf16Path(named));
  const std::vector<uint8_t> header = file.read(0, 15);
  EXPECT_EQ(std::string(header.begin(), header.end()), "SQLite format 3");
  EXPECT_EQ(file.size(), std::filesystem::file_size(plain));
}

TEST(UnicodeNames, AListIsReadFromADatabaseFileSoNamed) {
  test::TempDir dir;
  const std::u16string path = utf16Path(dir.path() / pathFromUtf16(u"Kunden-顧客.sqlite"));
  createDatabaseFromSql(utf8Path(pathFromUtf16(path)), "CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (7);");
  UnlimitedBudget budget;
  const auto columns = readRecordSource(u"", path, u"t", budget);
  ASSERT_EQ(columns.size(), 1u);
  EXPECT_EQ(columns[0].name, u"n");
  ASSERT_EQ(columns[0].numbers.size(), 1u);
  EXPECT_EQ(columns[0].numbers[0], 7);
}

}  // namespace
}  // namespace gp
