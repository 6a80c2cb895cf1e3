// The POSIX side of memory.h, the memory limits of Linux: physical pages, the resource limits, and cgroup v2's
// memory.max (v1's memory.limit_in_bytes where v2 is not mounted).
#include "platform/memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace gp {

namespace {

// The first number in a file, or 0 when it holds none ("max").
uint64_t numberIn(const char* path) {
  std::ifstream in(path);
  uint64_t n = 0;
  if (!(in >> n)) return 0;
  return n;
}

}  // namespace

uint64_t memoryForProcess() {
  uint64_t bytes = 0;
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && pageSize > 0) bytes = uint64_t(pages) * uint64_t(pageSize);
  auto lower = [&](uint64_t limit) {
    if (limit > 0 && (bytes == 0 || limit < bytes)) bytes = limit;
  };
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit r{};
    if (getrlimit(resource, &r) == 0 && r.rlim_cur != RLIM_INFINITY) lower(uint64_t(r.rlim_cur));
  }
  lower(numberIn("/sys/fs/cgroup/memory.max"));
  const uint64_t v1 = numberIn("/sys/fs/cgroup/memory/memory.limit_in_bytes");
  if (v1 < (uint64_t(1) << 60)) lower(v1);  // v1 says "no limit" with a huge number
  return bytes ? bytes : uint64_t(1) << 30;
}

}  // namespace gp
