// The POSIX side of driver_path.h.
#include "platform/driver_path.h"

namespace gp {

std::u16string pathForOdbcDriver(const std::u16string& path) { return path; }

}  // namespace gp
