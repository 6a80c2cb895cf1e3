// The POSIX side of localtime.h.
#include "platform/localtime.h"

namespace gp {

std::tm localTime(std::time_t t) {
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return std::tm{};
  return tm;
}

}  // namespace gp
