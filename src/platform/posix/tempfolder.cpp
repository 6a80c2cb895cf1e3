// The POSIX side of tempfolder.h: $TMPDIR, the XDG cache folder, and folders made by
// mkdtemp (mode 0700).
#include <stdlib.h>

#include <cstdlib>
#include <system_error>

#include "platform/tempfolder.h"

namespace gp {

// The error_code overload makes a TMPDIR that names no directory yield /tmp instead of an
// exception.
std::filesystem::path systemTempFolder() {
  std::error_code ec;
  auto base = std::filesystem::temp_directory_path(ec);
  return ec ? std::filesystem::path("/tmp") : base;
}

std::optional<std::filesystem::path> userCacheFolder() {
  // An empty or relative value is passed over, so the result is absolute or nullopt.
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x == '/') return std::filesystem::path(x);
  if (const char* home = std::getenv("HOME"); home && *home == '/') return std::filesystem::path(home) / ".cache";
  return std::nullopt;
}

std::optional<std::filesystem::path> makePrivateFolder(const std::filesystem::path& parent,
                                                       const std::string& prefix) {
  // mkdtemp overwrites the six X's in place, so the pattern must be writable and holds the new
  // folder's name afterwards.
  std::string pattern = (parent / (prefix + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return std::nullopt;
  return std::filesystem::path(pattern);
}

}  // namespace gp
