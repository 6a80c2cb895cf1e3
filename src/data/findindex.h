// The per-field find index: answers "the first (or last) row in recordset order whose
// value lies in a range" without visiting the rows.
//
// Layout: `order` holds the rows with a comparable value (not Null, readable) sorted by
// (value, row), values compared exactly as the criteria evaluator compares them (texts
// by folded code points, numbers and dates as doubles). A criterion's range is then a
// run of positions [lo, hi) found by binary search, and its first matching row is the
// smallest row number in that run: a range-minimum query, answered in O(1) by a sparse
// table over blocks of 64 positions (five levels, spans of up to 16 blocks; longer
// spans by a sparse table over superblocks of 16 blocks and the block levels for their
// ends) plus a scan of at most two partial blocks; the last matching row likewise by a
// range-maximum table. The sort key (below) of every 16th position is kept too: a search
// first finds its bound among those samples, in a small array that stays in the cache,
// and reads values only at the few positions between two samples. Memory: 4 bytes a row
// for `order`, half a byte for the samples and about 0.7 bytes a row for both tables
// together (2 x 5 levels x 4 bytes / 64, and the superblock levels' few bytes).
//
// Built once per field (the recordset never changes, so the index is never rebuilt):
// in the background as the list opens for the control's search and bound fields (a
// build given a stop flag leaves early when asked), else at the first indexed find on
// the field. Keys are 64-bit and order-preserving: a number's or date's bits
// (a whole number's offset from the column's least, so that a dense range such as a key
// or a day count sorts by counting), or the first eight bytes of a text's folded code
// points in an order-preserving byte form; texts whose first eight bytes tie are ordered
// by their next eight, and only those that tie in all sixteen are read further.
// Numbers and dates are sorted as rows alone, each key read from the column when a step
// needs it: the rows go straight into `order` by the top bits of their keys, chunk by
// chunk in parallel, and the parts are sorted apart in parallel within the cache. A
// text list stored in (or near) the field's order (an ORDER BY of the field: the
// engine's order differs from the folded one here and there) keeps its rows in order in
// place and merges the few others back in, its keys taken again from the texts where
// needed. A text list in no order keeps its first keys: its rows go straight into
// their part of the order by the keys' top bits, chunk by chunk in parallel, the parts
// are sorted apart in parallel, and the runs whose first keys tie are ordered by their
// next eight bytes, taken run by run. Memory while building, besides the index: nothing
// a row for numbers, dates and texts near their order (a piece's keys in the cache, the
// set-aside rows), 8 bytes a row of keys for a text list in no order (and a part's
// scratch, 12 bytes a row of the part, where a part is larger than the cache).
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "data/criteria.h"
#include "data/recordset.h"

namespace gp {

// Thrown by a build whose stop flag was set: it leaves between two chunks of its work.
struct IndexBuildStopped {};

class FieldIndex {
 public:
  // The column must outlive the index. Text, Number and Date columns only. A build
  // given a `stop` flag checks it between chunks of its work and throws
  // IndexBuildStopped once it is set (a list replaced while its index was building).
  explicit FieldIndex(const ColumnData& column, const std::atomic<bool>* stop = nullptr);

  // Positions [lo, hi) of `order` whose values lie in the range.
  std::pair<size_t, size_t> positions(const IndexRange& range) const;

  // The smallest row >= from among the rows at positions [lo, hi), or -1.
  int32_t firstRowFrom(const IndexRange& range, size_t lo, size_t hi, int32_t from) const;
  // The largest row <= upTo among the rows at positions [lo, hi), or -1.
  int32_t lastRowUpTo(const IndexRange& range, size_t lo, size_t hi, int32_t upTo) const;

  size_t memoryBytes() const;
  size_t size() const { return order_.size(); }
  // Debug builds: asserts that `order` holds each indexed row once, sorted by (value,
  // row), that every sample is the key of its position, and that the range tables agree
  // with `order`. Nothing in a release build.
  void checkInvariants() const;
  // The row at a position of the sort order (tests check the order through it).
  int32_t rowAt(size_t position) const { return order_[position]; }

 private:
  class RangeTable {  // sparse table over block minima (or maxima)
   public:
    void build(const std::vector<int32_t>& values, bool maximum);
    int32_t query(const std::vector<int32_t>& values, size_t lo, size_t hi) const;  // lo < hi
    size_t memoryBytes() const;
    const std::vector<int32_t>& blocks() const { return levels_.empty() ? empty_ : levels_[0]; }

   private:
    // Spans under 2^kLevels blocks are answered by the block levels alone; longer ones
    // by the superblock levels for their whole superblocks (kSuper blocks each) and the
    // block levels for the ends, so that the levels over blocks stop at kLevels.
    static constexpr size_t kLevels = 5;
    static constexpr size_t kSuper = size_t(1) << (kLevels - 1);
    int32_t better(int32_t a, int32_t b) const { return max_ ? std::max(a, b) : std::min(a, b); }
    // Over whole blocks [first, last), 0 < last - first < 2^kLevels.
    int32_t overBlocks(size_t first, size_t last) const;
    bool max_ = false;
    std::vector<std::vector<int32_t>> levels_;  // levels_[k][b]: over blocks b .. b + 2^k - 1
    std::vector<std::vector<int32_t>> supers_;  // supers_[k][s]: over superblocks s .. s + 2^k - 1
    static inline const std::vector<int32_t> empty_{};
  };

  // Positions of `order_` that may hold the first value at or above a bound whose sort
  // key is `key`, by the samples alone.
  std::pair<std::vector<int32_t>::const_iterator, std::vector<int32_t>::const_iterator> window(uint64_t key) const;

  void buildTables();  // min_ and max_ over order_, side by side

  // firstRowFrom (Forward) and lastRowUpTo: one walk, mirrored by direction.
  template <bool Forward>
  int32_t nearestRow(const IndexRange& range, size_t lo, size_t hi, int32_t bound) const;

  static constexpr size_t kBlock = 64;
  static constexpr size_t kSample = 16;
  const ColumnData& column_;
  std::vector<int32_t> order_;
  std::vector<uint64_t> samples_;  // the sort key of every kSample-th position
  RangeTable min_, max_;
};

}  // namespace gp
