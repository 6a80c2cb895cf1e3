#include "platform/tempfolder.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

namespace gp {

std::filesystem::path systemTempFolder() {
  std::error_code ec;
  auto base = std::filesystem::temp_directory_path(ec);
  return ec ? std::filesystem::path("/tmp") : base;
}

std::optional<std::filesystem::path> makePrivateFolder(const std::filesystem::path& parent,
                                                       const std::string& prefix) {
  std::string pattern = (parent / (prefix + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return std::nullopt;
  return std::filesystem::path(pattern);
}

TempFolder::TempFolder(const std::string& prefix) {
  const auto base = systemTempFolder();
  auto made = makePrivateFolder(base, prefix);
  if (!made) throw std::runtime_error("cannot make a temporary folder in " + base.string());
  path_ = std::move(*made);
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace gp
