// Work spread over the processor's cores, for the index builds. parallel_tbb.cpp hands
// it to oneTBB where the build has it; parallel_pool.cpp is a persistent pool of standard
// threads for builds without it (Windows), in which the calling thread takes part, a
// nested call from inside a body joins the pool up to a small depth and runs inline past
// it, and a thread the system refuses to make leaves its share to the threads there are,
// down to the caller alone.
#pragma once
#include <cstddef>
#include <functional>

namespace gp {

// Calls body(i) once for every i in [0, count), from any number of threads at once, and
// returns when every call has returned. When a call throws, the calls not yet started
// are skipped and the first exception is rethrown here.
void parallelFor(size_t count, const std::function<void(size_t)>& body);

}  // namespace gp
