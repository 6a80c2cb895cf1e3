// The POSIX side of large_buffer.h: anonymous private mappings, grown and shrunk by
// mremap on Linux (elsewhere by a new mapping and a copy), with madvise(MADV_HUGEPAGE),
// which Linux honours where transparent huge pages are enabled "always" or on request
// ("madvise"); a refusal leaves ordinary pages. A mapping that grows in place keeps the
// hint; one that moves takes it along.
#include "platform/large_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace gp {

namespace {

size_t pages(size_t bytes) {
  static const size_t page = size_t(sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) & ~(page - 1);
}

}  // namespace

void* largeAllocate(size_t bytes) {
  const size_t n = pages(bytes);
  if (n < bytes) return nullptr;
  void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
  (void)madvise(p, n, MADV_HUGEPAGE);
#endif
  return p;
}

void* largeResize(void* p, size_t from, size_t to) {
  const size_t a = pages(from), b = pages(to);
  if (b < to) return nullptr;
  if (a == b) return p;
#ifdef MREMAP_MAYMOVE
  void* q = mremap(p, a, b, MREMAP_MAYMOVE);
  return q == MAP_FAILED ? nullptr : q;
#else
  void* q = largeAllocate(to);
  if (!q) return nullptr;
  std::memcpy(q, p, from < to ? from : to);
  largeFree(p, from);
  return q;
#endif
}

void largeFree(void* p, size_t bytes) {
  if (p) munmap(p, pages(bytes));
}

}  // namespace gp
