// The POSIX side of large_buffer.h: anonymous private mappings, grown and shrunk by
// mremap on Linux (elsewhere by a new mapping and a copy), with madvise(MADV_HUGEPAGE),
// which Linux honours where transparent huge pages are enabled "always" or on request
// ("madvise"); a refusal leaves ordinary pages. A mapping that grows in place keeps the
// hint; one that moves takes it along.
#include "platform/large_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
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

// Every page the range touches, not only its 2 MiB-aligned middle: a block the
// allocator mapped for itself is then flagged whole, and stays one mapping that the
// allocator can still grow in place (a mapping split in three could not be).
void adviseLargePages(void* p, size_t bytes) {
#ifdef MADV_HUGEPAGE
  static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = reinterpret_cast<uintptr_t>(p) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes + page - 1) & ~(page - 1);
  (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

}  // namespace gp
