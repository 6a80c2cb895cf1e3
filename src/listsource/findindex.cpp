// The per-field find index: sorting, range positions and the range-minimum tables.
#include "listsource/findindex.h"

#include <algorithm>
#include <bit>

namespace gp {

namespace {

// The first six folded code points of a text, 21 bits each plus one (0 marks the end),
// packed so that comparing keys compares those code points in order.
struct TextKey {
  // Three code points of 21 bits fill 63 bits of each word, the first one highest. The largest
  // value, 0x10FFFF + 1, still fits in 21 bits.
  uint64_t hi, lo;
  int32_t row;
  bool full;  // the text has more than six code points
};

TextKey makeKey(std::u16string_view t, int32_t row) {
  uint64_t cps[6] = {0, 0, 0, 0, 0, 0};
  const char16_t* p = t.data();
  const char16_t* e = p + t.size();
  int k = 0;
  while (p < e && k < 6) {
    char32_t c = *p++;
    // A surrogate pair counts as one code point; a lone surrogate is kept as it stands, and the
    // test against `e` stops a read past the text.
    if (c >= 0xD800 && c <= 0xDBFF && p < e && *p >= 0xDC00 && *p <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(*p++) - 0xDC00);
    // The added one puts a text before its own extensions: "ab" has 0 in third place, where "abc"
    // has a positive value.
    cps[k++] = uint64_t(foldCodePoint(c)) + 1;
  }
  return {(cps[0] << 42) | (cps[1] << 21) | cps[2], (cps[3] << 42) | (cps[4] << 21) | cps[5], row,
          p < e};
}

// The text after its first six code points.
std::u16string_view afterSix(std::u16string_view t) {
  size_t i = 0;
  // Steps must be counted as in makeKey, a pair as one, so that the rest begins exactly where the
  // key stopped.
  for (int k = 0; k < 6 && i < t.size(); ++k) {
    bool pair = t[i] >= 0xD800 && t[i] <= 0xDBFF && i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF;
    i += pair ? 2 : 1;
  }
  return t.substr(i);
}

}  // namespace

// Collects the rows that have a value, sorts them by it and keeps only their row numbers. Null
// texts and rows without a comparable number never enter `order_`, so no range can return them.
FieldIndex::FieldIndex(const ColumnData& c) : column_(c) {
  const int32_t n = c.size();
  if (c.kind == ColumnData::Kind::Text) {
    std::vector<TextKey> keys;
    keys.reserve(size_t(n));
    for (int32_t r = 0; r < n; ++r)
      if (!c.nulls[size_t(r)]) keys.push_back(makeKey(c.text(r), r));
    std::sort(keys.begin(), keys.end(), [&c](const TextKey& a, const TextKey& b) {
      if (a.hi != b.hi) return a.hi < b.hi;
      if (a.lo != b.lo) return a.lo < b.lo;
      if (a.full && b.full) {
        // Equal first six code points: compare the rest.
        int cmp = compareFoldedTexts(afterSix(c.text(a.row)), afterSix(c.text(b.row)));
        if (cmp != 0) return cmp < 0;
      }
      return a.row < b.row;
    });
    order_.reserve(keys.size());
    for (const TextKey& k : keys) order_.push_back(k.row);
  } else {
    std::vector<std::pair<double, int32_t>> keys;
    keys.reserve(size_t(n));
    for (int32_t r = 0; r < n; ++r)
      if (hasComparableNumber(c, r)) keys.emplace_back(c.numbers[size_t(r)], r);
    // Pairs compare by number and then by row, so equal numbers stay in row order.
    std::sort(keys.begin(), keys.end());
    order_.reserve(keys.size());
    for (const auto& k : keys) order_.push_back(k.second);
  }
  // The tables summarise `order_` by position, so they can be built only once it is complete and
  // would be stale after any change to it.
  min_.build(order_, false);
  max_.build(order_, true);
}

// Finds the half-open run of positions in `order_` whose values lie in the range, by binary search
// at both ends.
std::pair<size_t, size_t> FieldIndex::positions(const IndexRange& r) const {
  using B = IndexRange::Bound;
  const ColumnData& c = column_;
  auto first = order_.begin();
  auto last = order_.end();
  if (c.kind == ColumnData::Kind::Text) {
    auto cmpLow = [&](int32_t row) { return compareFolded(c.text(row), r.lowText); };
    auto cmpHigh = [&](int32_t row) { return compareFolded(c.text(row), r.highText); };
    if (r.low != B::Open) {
      bool incl = r.low == B::Inclusive;
      first = std::partition_point(order_.begin(), order_.end(), [&](int32_t row) {
        int cmp = cmpLow(row);
        return incl ? cmp < 0 : cmp <= 0;
      });
    }
    if (r.prefix) {
      last = std::partition_point(first, order_.end(),
                                  [&](int32_t row) { return startsWithFolded(c.text(row), r.lowText); });
    } else if (r.high != B::Open) {
      bool incl = r.high == B::Inclusive;
      last = std::partition_point(first, order_.end(), [&](int32_t row) {
        int cmp = cmpHigh(row);
        return incl ? cmp <= 0 : cmp < 0;
      });
    }
  } else {
    const double* v = c.numbers.data();
    if (r.low != B::Open) {
      bool incl = r.low == B::Inclusive;
      // An inclusive bound skips smaller values only, an exclusive one skips equal values too: for
      // 1, 3, 3, 5 and a low bound of 3 the run starts at position 1 or at position 3.
      first = std::partition_point(order_.begin(), order_.end(), [&](int32_t row) {
        return incl ? v[row] < r.lowNumber : v[row] <= r.lowNumber;
      });
    }
    if (r.high != B::Open) {
      bool incl = r.high == B::Inclusive;
      // Searching from `first` keeps the end from falling before the start: crossed bounds such as
      // low 5 and high 3 give an empty run.
      last = std::partition_point(first, order_.end(), [&](int32_t row) {
        return incl ? v[row] <= r.highNumber : v[row] < r.highNumber;
      });
    }
  }
  return {size_t(first - order_.begin()), size_t(last - order_.begin())};
}

// Gives the smallest row number not below `from` among the positions [lo, hi), or -1. The run is
// ordered by value, not by row, hence the tables. `lo` and `hi` must be what positions returned
// for `r`, since the direct test below checks rows against `r` itself.
int32_t FieldIndex::firstRowFrom(const IndexRange& r, size_t lo, size_t hi, int32_t from) const {
  if (lo >= hi) return -1;
  int32_t least = min_.query(order_, lo, hi);
  if (least >= from) return least;
  if (max_.query(order_, lo, hi) < from) return -1;
  // Some matches lie before `from` and some after. When matches are dense the next one
  // is close: test a few rows directly, then walk the blocks of the run.
  const int32_t n = column_.size();
  for (int32_t row = from, end = std::min(n, from + 256); row < end; ++row)
    if (inIndexRange(column_, row, r)) return row;
  int32_t best = -1;
  auto consider = [&](int32_t row) {
    if (row >= from && (best < 0 || row < best)) best = row;
  };
  const auto& bmin = min_.blocks();
  const auto& bmax = max_.blocks();
  size_t p = lo;
  while (p < hi) {
    size_t b = p / kBlock;
    size_t blockEnd = std::min(hi, (b + 1) * kBlock);
    // A block's summary counts only when the whole block lies in the run; at a cut end it could
    // name a row outside the range.
    if (p == b * kBlock && blockEnd == (b + 1) * kBlock) {
      // A block entirely before `from` is skipped, and one entirely after it offers just its
      // minimum. Only blocks with rows on both sides are read entry by entry.
      if (bmax[b] < from) { p = blockEnd; continue; }
      if (bmin[b] >= from) { consider(bmin[b]); p = blockEnd; continue; }
    }
    for (; p < blockEnd; ++p) consider(order_[p]);
  }
  return best;
}

// The mirror of firstRowFrom: the largest matching row not above `upTo`, or -1.
int32_t FieldIndex::lastRowUpTo(const IndexRange& r, size_t lo, size_t hi, int32_t upTo) const {
  if (lo >= hi) return -1;
  int32_t most = max_.query(order_, lo, hi);
  if (most <= upTo) return most;
  if (min_.query(order_, lo, hi) > upTo) return -1;
  // The tests above leave `upTo` between the run's least and greatest row, so it is a valid row
  // number. The end is exclusive: from 300 the loop tests 300 down to 45, from 100 it goes down to
  // row 0.
  for (int32_t row = upTo, end = std::max(-1, upTo - 256); row > end; --row)
    if (inIndexRange(column_, row, r)) return row;
  int32_t best = -1;
  auto consider = [&](int32_t row) {
    if (row <= upTo && row > best) best = row;
  };
  const auto& bmin = min_.blocks();
  const auto& bmax = max_.blocks();
  size_t p = lo;
  while (p < hi) {
    size_t b = p / kBlock;
    size_t blockEnd = std::min(hi, (b + 1) * kBlock);
    if (p == b * kBlock && blockEnd == (b + 1) * kBlock) {
      if (bmin[b] > upTo) { p = blockEnd; continue; }
      if (bmax[b] <= upTo) { consider(bmax[b]); p = blockEnd; continue; }
    }
    for (; p < blockEnd; ++p) consider(order_[p]);
  }
  return best;
}

size_t FieldIndex::memoryBytes() const {
  return order_.capacity() * sizeof(int32_t) + min_.memoryBytes() + max_.memoryBytes();
}

// ---- Range tables.

void FieldIndex::RangeTable::build(const std::vector<int32_t>& values, bool maximum) {
  max_ = maximum;
  levels_.clear();
  // Rounds up, so a shorter last block gets its own entry. No values leave no levels, and query
  // must then not be called.
  const size_t nb = (values.size() + kBlock - 1) / kBlock;
  if (nb == 0) return;
  std::vector<int32_t> base(nb);
  for (size_t b = 0; b < nb; ++b) {
    auto first = values.begin() + ptrdiff_t(b * kBlock);
    auto last = values.begin() + ptrdiff_t(std::min(values.size(), (b + 1) * kBlock));
    base[b] = maximum ? *std::max_element(first, last) : *std::min_element(first, last);
  }
  levels_.push_back(std::move(base));
  for (size_t span = 2; span <= nb; span *= 2) {
    const auto& prev = levels_.back();
    // Level k holds the best of 2^k neighbouring blocks from each start that fits, joined from two
    // halves of the level before: 5 blocks give levels of 5, 4 and 2 entries.
    std::vector<int32_t> next(nb - span + 1);
    for (size_t b = 0; b < next.size(); ++b)
      next[b] = maximum ? std::max(prev[b], prev[b + span / 2]) : std::min(prev[b], prev[b + span / 2]);
    levels_.push_back(std::move(next));
  }
}

// Needs lo < hi, which both callers check first, as it reads values[lo] at once.
int32_t FieldIndex::RangeTable::query(const std::vector<int32_t>& values, size_t lo, size_t hi) const {
  auto better = [this](int32_t a, int32_t b) { return max_ ? std::max(a, b) : std::min(a, b); };
  size_t bl = lo / kBlock, bh = (hi - 1) / kBlock;
  int32_t best = values[lo];
  // With the ends in the same or adjacent blocks there is no block between them to look up, so the
  // entries are scanned.
  if (bl == bh || bl + 1 == bh) {
    for (size_t p = lo + 1; p < hi; ++p) best = better(best, values[p]);
    return best;
  }
  for (size_t p = lo + 1, e = (bl + 1) * kBlock; p < e; ++p) best = better(best, values[p]);
  for (size_t p = bh * kBlock; p < hi; ++p) best = better(best, values[p]);
  size_t first = bl + 1, count = bh - first;  // whole blocks [first, bh)
  // Two windows of the largest fitting power of two cover the blocks between: for blocks 3 to 7,
  // count is 5 and k is 2, giving 3 to 6 and 4 to 7. The overlap does no harm to a minimum or
  // maximum.
  unsigned k = unsigned(std::bit_width(count) - 1);
  best = better(best, better(levels_[k][first], levels_[k][bh - (size_t(1) << k)]));
  return best;
}

size_t FieldIndex::RangeTable::memoryBytes() const {
  size_t bytes = 0;
  for (const auto& l : levels_) bytes += l.capacity() * sizeof(int32_t);
  return bytes;
}

}  // namespace gp
