// Saving a form over what is already there, through the platform's file replacement, on
// every system: the old file replaced whole and nothing left beside it, and the targets a
// save must refuse without changing anything (a read-only file, a folder, a missing
// folder).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "formfile/store_file.h"
#include "platform/error.h"
#include "platform/strings.h"
#include "support/fixtures.h"

namespace gp {
namespace {

namespace fs = std::filesystem;

FormFile formNamed(const std::string& name) {
  FormFile form;
  form.controls.push_back(FormControl{name, Build::V196, 0.0, 0.0, 1000.0, 300.0, {}});
  return form;
}

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t entries(const fs::path& dir) {
  return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(SaveReplace, ASaveReplacesTheOldFileWholeAndLeavesNothingBeside) {
  test::TempDir dir;
  const fs::path file = dir.path() / "form.json";
  saveFormFile(file, formNamed("First"));
  saveFormFile(file, formNamed("Second"));
  EXPECT_EQ(loadFormFile(file).controls.at(0).name, "Second");
  EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(SaveReplace, RefusedTargetsAreLeftAsTheyWere) {
  test::TempDir dir;
  const fs::path readOnly = dir.path() / "read-only.json";
  saveFormFile(readOnly, formNamed("Kept"));
  const std::string before = contents(readOnly);
  fs::permissions(readOnly, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const fs::path folder = dir.path() / "a-folder";
  fs::create_directory(folder);
  struct Case {
    const char* name;
    fs::path target;
  } cases[] = {
      {"a read-only file", readOnly},
      {"a folder", folder},
      {"a file in a missing folder", dir.path() / "missing" / "form.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      saveFormFile(c.target, formNamed("New"));
      ADD_FAILURE() << "saved";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), formerr::FileAccess) << utf8(e.description());
    }
  }
  EXPECT_EQ(contents(readOnly), before);
  EXPECT_EQ(entries(dir.path()), 2u);  // the read-only file and the folder, nothing beside
  EXPECT_EQ(entries(folder), 0u);
  fs::permissions(readOnly, fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace
}  // namespace gp
