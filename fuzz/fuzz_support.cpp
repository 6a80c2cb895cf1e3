#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "fuzz_input.h"

namespace gp::fuzz {

const std::string& scratchFolder() {
  static const std::string folder = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "gridpick-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a scratch folder");
    static std::string removeAtExit;
    removeAtExit = tmpl;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(removeAtExit, ec);
    });
    return tmpl;
  }();
  return folder;
}

}  // namespace gp::fuzz
