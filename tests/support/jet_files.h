// The public Jet and ACE test files (never part of the repository): found in
// shared/data/jet beside the source tree or one folder further up, or where
// GRIDPICK_JET_DATA points. Tests that need them skip when they are absent.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace gp::test {

// The folder holding nwind.mdb, DateTestDatabase.mdb and ASampleDatabase.accdb.
std::optional<std::filesystem::path> jetDataDir();

// The path of one of them; skips the calling test (GTEST_SKIP) when it is absent.
#define GP_REQUIRE_JET_FILE(var, name)                                                          \
  std::filesystem::path var;                                                                    \
  do {                                                                                          \
    auto dir_ = ::gp::test::jetDataDir();                                                       \
    if (!dir_ || !std::filesystem::exists(*dir_ / (name)))                                      \
      GTEST_SKIP() << "Jet test file " << (name) << " not found: put the public Jet test files " \
                   << "in shared/data/jet beside the source tree, or set GRIDPICK_JET_DATA";   \
    var = *dir_ / (name);                                                                       \
  } while (0)

// Size, modification time and bytes of a file, to show a test left it as it was.
struct FileSnapshot {
  uintmax_t size = 0;
  std::filesystem::file_time_type modified;
  std::string bytes;
  bool operator==(const FileSnapshot&) const = default;
};
FileSnapshot snapshotOf(const std::filesystem::path& file);

}  // namespace gp::test
