// TempFolder, on whichever side makes the folders (posix/tempfolder.cpp,
// win/tempfolder.cpp).
#include "platform/tempfolder.h"

#include <stdexcept>
#include <system_error>

#include "platform/paths.h"

namespace gp {

TempFolder::TempFolder(const std::string& prefix) {
  const auto base = systemTempFolder();
  auto made = makePrivateFolder(base, prefix);
  if (!made) throw std::runtime_error("cannot make a temporary folder in " + utf8Path(base));
  path_ = std::move(*made);
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace gp
