// The table of casefold.h: runs of code points with one step between them and one offset
// to their folded ones, sorted by their first; a lookup is a binary search among ~200.
#include "platform/casefold.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace gp {

namespace {

struct Run {
  uint32_t first;
  uint16_t count;
  uint8_t step;
  int32_t offset;
};

constexpr Run kRuns[] = {
#include "casefold_table.inc"
};

}  // namespace

char32_t simpleCaseFold(char32_t c) {
  if (c < 0x80) return (c >= U'A' && c <= U'Z') ? c + 32 : c;
  const auto after = std::upper_bound(std::begin(kRuns), std::end(kRuns), uint32_t(c),
                                      [](uint32_t v, const Run& r) { return v < r.first; });
  if (after == std::begin(kRuns)) return c;
  const Run& run = *std::prev(after);
  const uint32_t distance = uint32_t(c) - run.first;
  if (distance % run.step != 0 || distance / run.step >= run.count) return c;
  return char32_t(int64_t(c) + run.offset);
}

}  // namespace gp
