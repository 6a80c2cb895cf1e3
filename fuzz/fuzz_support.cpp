// The fuzz targets' shared pieces (fuzz_input.h): the scratch folder of the run.
#include <filesystem>

#include "fuzz_input.h"
#include "platform/tempfolder.h"

namespace gp::fuzz {

const std::string& scratchFolder() {
  // Removed with everything in it when the run ends.
  static const TempFolder folder("gridpick-fuzz-");
  static const std::string path = folder.path().string();
  return path;
}

}  // namespace gp::fuzz
