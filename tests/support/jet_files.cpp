// Finding the Jet test files, and file snapshots.
#include "support/jet_files.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace gp::test {

std::optional<std::filesystem::path> jetDataDir() {
  namespace fs = std::filesystem;
  if (const char* env = std::getenv("GRIDPICK_JET_DATA"); env && *env) return fs::path(env);
  // The clone's parent holds shared/; a worktree of it sits one folder deeper.
  fs::path dir = fs::path(GRIDPICK_SOURCE_DIR).parent_path();
  for (int up = 0; up < 2 && !dir.empty(); ++up, dir = dir.parent_path()) {
    fs::path candidate = dir / "shared" / "data" / "jet";
    if (fs::is_directory(candidate)) return candidate;
  }
  return std::nullopt;
}

FileSnapshot snapshotOf(const std::filesystem::path& file) {
  FileSnapshot s;
  s.size = std::filesystem::file_size(file);
  s.modified = std::filesystem::last_write_time(file);
  std::ifstream in(file, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  s.bytes = all.str();
  return s;
}

}  // namespace gp::test
