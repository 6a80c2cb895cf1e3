// parallel.h through oneTBB, whose scheduler steals work between nested loops.
#include <tbb/parallel_for.h>

#include "platform/parallel.h"

namespace gp {

void parallelFor(size_t count, const std::function<void(size_t)>& body) {
  tbb::parallel_for(size_t(0), count, [&](size_t i) { body(i); });
}

}  // namespace gp
