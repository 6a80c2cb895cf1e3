// The tour's script.
#include "tour.h"

namespace gp::cli {

std::string_view tourScript() {
  static constexpr std::string_view kTour = R"(# The gridpick tour.
echo The tour is being written.
)";
  return kTour;
}

}  // namespace gp::cli
