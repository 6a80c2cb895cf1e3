// The Windows side of large_buffer.h: the C library's heap, which maps a block this
// large as one allocation of its own and gives it back whole when it is freed (growing
// one may copy it), and no large pages.
#include "platform/large_buffer.h"

#include <cstdlib>

namespace gp {

void* largeAllocate(size_t bytes) { return std::malloc(bytes); }
void* largeResize(void* p, size_t, size_t to) { return std::realloc(p, to); }
void largeFree(void* p, size_t) { std::free(p); }

}  // namespace gp
