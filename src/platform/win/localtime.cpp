// The Windows side of localtime.h.
#include "platform/localtime.h"

namespace gp {

std::tm localTime(std::time_t t) {
  std::tm tm{};
  if (localtime_s(&tm, &t) != 0) return std::tm{};
  return tm;
}

}  // namespace gp
