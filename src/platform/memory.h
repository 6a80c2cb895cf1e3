// How much memory this process may use, as the system says: the physical memory, or less
// where the process is held to a smaller limit (its address-space or data limit, or the
// memory limit of its control group; on Windows the memory limit of its job). The data
// control takes its default ceiling for a list from it. posix/memory.cpp and
// win/memory.cpp are the two sides.
#pragma once
#include <cstdint>

namespace gp {

// Bytes; never 0 (a system that says nothing gives 1 GiB).
uint64_t memoryForProcess();

}  // namespace gp
