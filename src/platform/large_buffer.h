// Memory for the largest buffers (a list's columns, megabytes to gigabytes, filled once
// from start to end), straight from the system rather than from the allocator's heap.
// On Linux a buffer is a mapping of its own: it grows by remapping, never by a copy,
// whatever the allocator's thresholds have become after earlier lists were freed; it
// goes back to the system whole when freed; and it is mapped with large pages where the
// system offers them on request, so filling it takes a page fault every 2 MiB rather
// than every 4 KiB. posix/large_buffer.cpp is that side; win/large_buffer.cpp hands the
// requests to the C library, whose heap maps blocks this large by themselves (Windows
// gives large pages only to accounts holding a privilege a form's user does not).
// Sizes are in bytes and are the caller's to remember: each call names the size the
// buffer was given.
#pragma once
#include <cstddef>

namespace gp {

// A new buffer of `bytes` (not 0), its contents undefined; nullptr when there is no
// memory for it.
void* largeAllocate(size_t bytes);
// The buffer at p (of `from` bytes) made `to` bytes (not 0), keeping its first
// min(from, to) bytes, maybe at another place; nullptr when there is no memory for it,
// p then unchanged.
void* largeResize(void* p, size_t from, size_t to);
void largeFree(void* p, size_t bytes);

}  // namespace gp
