// How much memory this process may use, as the system says: the physical memory, or less
// where the process is held to a smaller limit (its address-space or data limit, or the
// memory limit of its control group). The data control takes its default ceiling for a
// list from it.
#pragma once
#include <cstdint>

namespace gp {

// Bytes; never 0 (a system that says nothing gives 1 GiB).
uint64_t memoryForProcess();

}  // namespace gp
