// The POSIX side of regional.h: the locale variables of the environment.
#include <cstdlib>

#include "platform/regional.h"

namespace gp {

std::vector<std::string> userLocaleNames() {
  std::vector<std::string> names;
  for (const char* var : {"LC_ALL", "LC_NUMERIC", "LANG"})
    if (const char* v = std::getenv(var); v && *v) names.emplace_back(v);
  return names;
}

}  // namespace gp
