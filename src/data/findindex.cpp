// The per-field find index: sorting, range positions and the range-minimum tables.
#include "data/findindex.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/parallel.h"

namespace gp {

namespace {

// A build asked to stop leaves at the next of these checks, between chunks of its work.
inline void stopIfAsked(const std::atomic<bool>* stop) {
  if (stop && stop->load(std::memory_order_relaxed)) throw IndexBuildStopped{};
}

// ---- Sort keys.
//
// Every row gets a 64-bit key whose unsigned order agrees with the order the criteria
// compare in, so that the rows are sorted by a radix sort on keys alone; only texts
// whose keys tie need more than their key.
//
// Numbers and dates: the double's bits, turned so that unsigned order is numeric order
// (negative zero taken as zero, which it equals; NaN never gets here). The key is the
// whole value, so equal keys are equal values.
//
// Texts: the folded code points, each plus one, written as UTF-8 writes a code point
// (one to four bytes; the encoding's byte order is code point order, and it is
// prefix-free), and the first eight of those bytes, zeros after a shorter text. No
// written byte is zero, so a key whose last byte is zero holds its whole text: two such
// equal keys are equal texts. Equal keys whose last byte is not zero are told apart by
// the next eight bytes, and so on.

uint64_t numberKey(double x) {
  if (x == 0) x = 0;  // -0 sorts with +0
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  return (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
}

// Folding of the code points below U+0800 by table (the Latin, Greek and Cyrillic
// letters most texts are made of); the rest through foldCodePoint.
char32_t foldFast(char32_t c) {
  static const std::array<char32_t, 0x800> table = [] {
    std::array<char32_t, 0x800> t{};
    for (char32_t i = 0; i < 0x800; ++i) t[i] = foldCodePoint(i);
    return t;
  }();
  return c < 0x800 ? table[c] : foldCodePoint(c);
}

int encodeCodePoint(char32_t v, uint8_t out[4]) {
  if (v < 0x80) { out[0] = uint8_t(v); return 1; }
  if (v < 0x800) {
    out[0] = uint8_t(0xC0 | (v >> 6));
    out[1] = uint8_t(0x80 | (v & 0x3F));
    return 2;
  }
  if (v < 0x10000) {
    out[0] = uint8_t(0xE0 | (v >> 12));
    out[1] = uint8_t(0x80 | ((v >> 6) & 0x3F));
    out[2] = uint8_t(0x80 | (v & 0x3F));
    return 3;
  }
  out[0] = uint8_t(0xF0 | (v >> 18));
  out[1] = uint8_t(0x80 | ((v >> 12) & 0x3F));
  out[2] = uint8_t(0x80 | ((v >> 6) & 0x3F));
  out[3] = uint8_t(0x80 | (v & 0x3F));
  return 4;
}

// Where a text's byte stream goes on: a byte offset into the stored text, and how many
// bytes of the code point there were already taken.
struct TextCursor {
  uint32_t pos = 0;
  uint32_t skip = 0;
};

// Eight stored bytes (as loaded from memory, the first in the low bits) that all lie
// below 0x7F give their eight stream bytes, the first in the high bits.
inline bool asciiBytes(uint64_t v, uint64_t& bytes) {
  constexpr uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
  if ((v | (v + ones)) & highs) return false;  // a byte from 0x7F on
  // 'A'..'Z' to lower case: bytes are below 0x7F, so these sums stay in their lanes.
  const uint64_t upper = (v + (0x80 - 'A') * ones) & ~(v + (0x80 - 'Z' - 1) * ones) & highs;
  v += (upper >> 2) + ones;
  bytes = __builtin_bswap64(v);
  return true;
}

// The next eight bytes of the text's stream from `cur`, which moves past them.
uint64_t textChunk(std::string_view t, TextCursor& cur) {
  uint64_t key = 0;
  int have = 0;
  size_t i = cur.pos;
  uint32_t skip = cur.skip;
  const size_t n = t.size();
  const char* const s = t.data();
  if (skip == 0) {  // the common case first: bytes below 0x7F, a stream byte each
    if (n - i >= 8) {
      uint64_t v, bytes;
      std::memcpy(&v, s + i, 8);
      if (asciiBytes(v, bytes)) {
        cur = {uint32_t(i + 8), 0};
        return bytes;
      }
    }
    const size_t end = std::min(n, i + 8);
    while (i < end && uint8_t(s[i]) < 0x7F) {
      const char c = s[i++];
      key = (key << 8) | uint64_t((c >= 'A' && c <= 'Z' ? c + 32 : c) + 1);
    }
    have = int(i - cur.pos);
  }
  while (have < 8 && i < n) {
    if (uint8_t(s[i]) < 0x7F) {  // one byte, folded without a table
      const char c = s[i];
      key = (key << 8) | uint64_t((c >= 'A' && c <= 'Z' ? c + 32 : c) + 1);
      ++have;
      ++i;
      continue;
    }
    const char* p = s + i;
    const char32_t c = nextStoredCodePoint(p, s + n);
    uint8_t bytes[4];
    const int count = encodeCodePoint(foldFast(c) + 1, bytes);
    int k = int(skip);
    for (; k < count && have < 8; ++k, ++have) key = (key << 8) | bytes[k];
    if (k < count) {  // the chunk ends inside this code point
      cur = {uint32_t(i), uint32_t(k)};
      return key;
    }
    skip = 0;
    i = size_t(p - s);
  }
  cur = {uint32_t(i), 0};
  return have == 0 ? 0 : key << (8 * (8 - have));
}

inline bool textGoesOn(uint64_t key) { return (key & 0xFF) != 0; }

// The first eight stream bytes of code points already folded: the key textChunk gives a
// text that folds to them, so a bound's key orders against the rows' keys.
uint64_t foldedKey(std::u32string_view folded) {
  uint64_t key = 0;
  int have = 0;
  for (char32_t c : folded) {
    uint8_t bytes[4];
    const int count = encodeCodePoint(c + 1, bytes);
    for (int k = 0; k < count; ++k) {
      if (have == 8) return key;
      key = (key << 8) | bytes[k];
      ++have;
    }
  }
  return have == 0 ? 0 : key << (8 * (8 - have));
}

// Sorts parallel arrays of keys and rows by key; among equal keys the rows keep their
// order, which every caller gives ascending, so that the result is in (key, row) order.
// A least-significant-byte radix sort that leaves out the bytes every key shares; small
// arrays by comparison. The scratch buffers are kept between calls.
class KeySorter {
 public:
  void sort(uint64_t* k, int32_t* r, size_t n) {
    if (n < 2) return;
    if (n <= 32) {
      for (size_t i = 1; i < n; ++i) {
        const uint64_t key = k[i];
        const int32_t row = r[i];
        size_t j = i;
        for (; j > 0 && k[j - 1] > key; --j) {
          k[j] = k[j - 1];
          r[j] = r[j - 1];
        }
        k[j] = key;
        r[j] = row;
      }
      return;
    }
    if (n <= 1024) {
      pairs_.resize(n);
      for (size_t i = 0; i < n; ++i) pairs_[i] = {k[i], r[i]};
      std::sort(pairs_.begin(), pairs_.end());
      for (size_t i = 0; i < n; ++i) {
        k[i] = pairs_[i].first;
        r[i] = pairs_[i].second;
      }
      return;
    }
    for (auto& c : counts_) c.fill(0);
    for (size_t i = 0; i < n; ++i) {
      const uint64_t key = k[i];
      for (size_t d = 0; d < 8; ++d) ++counts_[d][(key >> (8 * d)) & 0xFF];
    }
    if (tmpKeys_.size() < n) {
      tmpKeys_.resize(n);
      tmpRows_.resize(n);
    }
    uint64_t* ks = k;
    int32_t* rs = r;
    uint64_t* kd = tmpKeys_.data();
    int32_t* rd = tmpRows_.data();
    for (size_t d = 0; d < 8; ++d) {
      auto& at = counts_[d];
      if (at[(k[0] >> (8 * d)) & 0xFF] == n) continue;  // every key has this byte
      uint32_t sum = 0;
      for (auto& x : at) {
        const uint32_t here = x;
        x = sum;
        sum += here;
      }
      for (size_t i = 0; i < n; ++i) {
        const uint32_t to = at[(ks[i] >> (8 * d)) & 0xFF]++;
        kd[to] = ks[i];
        rd[to] = rs[i];
      }
      std::swap(ks, kd);
      std::swap(rs, rd);
    }
    if (ks != k) {
      std::copy(ks, ks + n, k);
      std::copy(rs, rs + n, r);
    }
  }
  void sort(std::vector<uint64_t>& keys, std::vector<int32_t>& rows) { sort(keys.data(), rows.data(), keys.size()); }

 private:
  std::array<std::array<uint32_t, 256>, 8> counts_;
  std::vector<uint64_t> tmpKeys_;
  std::vector<int32_t> tmpRows_;
  std::vector<std::pair<uint64_t, int32_t>> pairs_;
};

// Sorts a long list of (keys, rows) like KeySorter, but cache by cache: a stable scatter
// on the eight bits below the highest bit in which the keys differ splits the list into
// up to 256 runs that share every bit above those; runs still larger than the cache are
// split again, the others sorted by KeySorter, which then works within the cache. The
// runs are independent, so they are sorted in parallel. Needs 12 bytes a row of scratch,
// as KeySorter does.
class LargeKeySorter {
 public:
  static constexpr size_t kCacheRun = size_t(1) << 15;  // rows whose keys and rows fit in L2

  void sort(uint64_t* k, int32_t* r, size_t n, const std::atomic<bool>* stop) {
    tmpKeys_ = std::make_unique_for_overwrite<uint64_t[]>(n);
    tmpRows_ = std::make_unique_for_overwrite<int32_t[]>(n);
    split(k, r, tmpKeys_.get(), tmpRows_.get(), n, stop);
  }

 private:
  static void sortRun(uint64_t* k, int32_t* r, size_t n) {
    thread_local KeySorter sorter;
    sorter.sort(k, r, n);
  }

  // Sorts [k, k + n) with [tk, tk + n) as scratch.
  static void split(uint64_t* k, int32_t* r, uint64_t* tk, int32_t* tr, size_t n, const std::atomic<bool>* stop) {
    stopIfAsked(stop);
    if (n <= kCacheRun) return sortRun(k, r, n);
    uint64_t lo = k[0], hi = k[0];
    for (size_t i = 1; i < n; ++i) {
      lo = std::min(lo, k[i]);
      hi = std::max(hi, k[i]);
    }
    if (lo == hi) return;  // one key: the rows are in order already
    const int top = 63 - std::countl_zero(lo ^ hi);
    const int shift = std::max(0, top - 7);
    std::array<size_t, 257> at{};
    for (size_t i = 0; i < n; ++i) ++at[((k[i] >> shift) & 0xFF) + 1];
    for (size_t d = 1; d < 257; ++d) at[d] += at[d - 1];
    std::array<size_t, 257> bounds = at;
    for (size_t i = 0; i < n; ++i) {
      const size_t to = at[(k[i] >> shift) & 0xFF]++;
      tk[to] = k[i];
      tr[to] = r[i];
    }
    std::memcpy(k, tk, n * sizeof *k);
    std::memcpy(r, tr, n * sizeof *r);
    if (shift == 0) return;  // the digit was the whole rest of the key
    parallelFor(256, [&](size_t d) {
      const size_t a = bounds[d], b = bounds[d + 1];
      if (b - a > 1) split(k + a, r + a, tk + a, tr + a, b - a, stop);
    });
  }

  std::unique_ptr<uint64_t[]> tmpKeys_;
  std::unique_ptr<int32_t[]> tmpRows_;
};

// ---- Numbers and dates: the rows sorted alone.
//
// A number's key is not kept for every row: it is worked out from the column's value
// whenever a step needs it (the column is the keys), so that sorting takes no memory a
// row beside the index's own order; only a piece sorted within the cache holds its
// keys. Whole numbers (keys, counters, dates without a time of day; within 2^53 of
// zero, where a double holds every one) are keyed by their offset from the least, so
// that a dense range sorts by counting; other numbers by numberKey's 64 bits. Either
// key orders as the values do, -0 with 0.

struct BitsKey {
  const double* v;
  uint64_t of(double x) const { return numberKey(x); }
  uint64_t operator()(int32_t row) const { return of(v[row]); }
};

struct OffsetKey {
  const double* v;
  int64_t least;
  uint64_t of(double x) const { return uint64_t(int64_t(x) - least); }
  uint64_t operator()(int32_t row) const { return of(v[row]); }
};

// A piece's keys, rows and counts while it is sorted in the cache, kept by each thread.
struct PieceScratch {
  std::vector<uint64_t> keys;
  std::vector<int32_t> rows;
  std::vector<uint32_t> counts;
  KeySorter sorter;
};

// Sorts the rows [rows, rows + n), which stand in ascending order, by key and then row.
// A piece that fits in the cache takes its keys once and is sorted by counting when its
// keys are dense, else by KeySorter; a larger one is split by the eight bits below the
// highest bit in which its keys differ, into a scratch of its own rows (4 bytes a row),
// and the parts sorted in parallel.
template <class Key>
void sortRowPiece(int32_t* rows, size_t n, const Key& key, const std::atomic<bool>* stop) {
  if (n < 2) return;
  if (n <= LargeKeySorter::kCacheRun) {
    thread_local PieceScratch s;
    s.keys.resize(n);
    uint64_t lo = UINT64_MAX, hi = 0;
    for (size_t i = 0; i < n; ++i) {
      const uint64_t k = key(rows[i]);
      s.keys[i] = k;
      lo = std::min(lo, k);
      hi = std::max(hi, k);
    }
    if (lo == hi) return;
    if (hi - lo <= 4 * n + 1024) {  // stable counting, over at most about half a megabyte
      s.counts.assign(size_t(hi - lo) + 2, 0);
      for (size_t i = 0; i < n; ++i) ++s.counts[size_t(s.keys[i] - lo) + 1];
      for (size_t d = 1; d < s.counts.size(); ++d) s.counts[d] += s.counts[d - 1];
      s.rows.resize(n);
      for (size_t i = 0; i < n; ++i) s.rows[s.counts[size_t(s.keys[i] - lo)]++] = rows[i];
      std::copy(s.rows.begin(), s.rows.end(), rows);
    } else {
      s.sorter.sort(s.keys.data(), rows, n);
    }
    return;
  }
  uint64_t lo = UINT64_MAX, hi = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint64_t k = key(rows[i]);
    lo = std::min(lo, k);
    hi = std::max(hi, k);
  }
  if (lo == hi) return;  // one key: the rows are in order already
  const int top = 63 - std::countl_zero(lo ^ hi);
  const int shift = std::max(0, top - 7);
  std::array<size_t, 257> at{};
  for (size_t i = 0; i < n; ++i) ++at[((key(rows[i]) >> shift) & 0xFF) + 1];
  for (size_t d = 1; d < 257; ++d) at[d] += at[d - 1];
  const std::array<size_t, 257> bounds = at;
  {
    const auto moved = std::make_unique_for_overwrite<int32_t[]>(n);
    for (size_t i = 0; i < n; ++i) moved[at[(key(rows[i]) >> shift) & 0xFF]++] = rows[i];
    std::memcpy(rows, moved.get(), n * sizeof *rows);
  }
  if (shift == 0) return;  // the digit was the whole rest of the key
  parallelFor(256, [&](size_t d) {
    stopIfAsked(stop);
    sortRowPiece(rows + bounds[d], bounds[d + 1] - bounds[d], key, stop);
  });
}

// Sorts rows that stand in ascending order and almost all in key order: those in order
// are kept in place, the others (at most a sixteenth) sorted apart with their keys and
// merged back in from the back.
template <class Key>
void mergeStragglers(std::vector<int32_t>& rows, const Key& key) {
  const size_t n = rows.size();
  std::vector<uint64_t> restKeys;
  std::vector<int32_t> restRows;
  size_t kept = 0;
  uint64_t last = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint64_t k = key(rows[i]);
    if (kept == 0 || k >= last) {
      rows[kept++] = rows[i];
      last = k;
    } else {
      restKeys.push_back(k);
      restRows.push_back(rows[i]);
    }
  }
  KeySorter().sort(restKeys, restRows);
  size_t a = kept, b = restKeys.size(), out = n;
  uint64_t keptKey = a > 0 ? key(rows[a - 1]) : 0;
  while (b > 0) {
    const bool fromKept = a > 0 && (keptKey > restKeys[b - 1] || (keptKey == restKeys[b - 1] && rows[a - 1] > restRows[b - 1]));
    --out;
    if (fromKept) {
      rows[out] = rows[--a];
      if (a > 0) keptKey = key(rows[a - 1]);
    } else {
      rows[out] = restRows[--b];
    }
  }
}

// A stable scatter of a long list by the top bits of its keys, chunk by chunk in
// parallel: how many bits (of the `top` + 1 in which the keys differ) make the digit,
// and, from the counts `at` of each chunk's rows by digit (chunk-major), each chunk's
// first position for each digit, written over the counts. Returns each digit's first
// position, and after them the count of all.
int scatterBits(int top, size_t count) {
  return std::min(top + 1, std::clamp(int(std::bit_width(count >> 13)), 8, 11));
}

std::vector<size_t> scatterStarts(std::vector<uint32_t>& at, size_t chunks, size_t digits) {
  std::vector<size_t> bounds(digits + 1, 0);
  size_t sum = 0;
  for (size_t d = 0; d < digits; ++d) {
    bounds[d] = sum;
    for (size_t k = 0; k < chunks; ++k) {
      const uint32_t here = at[k * digits + d];
      at[k * digits + d] = uint32_t(sum);
      sum += here;
    }
  }
  bounds[digits] = sum;
  return bounds;
}

// What one pass over a chunk of a number column finds out.
struct NumberChunk {
  size_t count = 0;      // comparable rows
  size_t descents = 0;   // rows below the comparable row before them, within the chunk
  double least = 0, most = 0, first = 0, last = 0;
  bool whole = true;     // every value a whole number within 2^53 of zero
};

// The comparable rows of a number or date column sorted by (value, row).
std::vector<int32_t> sortNumberRows(const ColumnData& c, const std::atomic<bool>* stop) {
  const int32_t n = c.size();
  const double* v = c.numbers.data();
  constexpr int32_t kChunk = 1 << 16;
  const size_t chunks = (size_t(n) + kChunk - 1) / kChunk;
  std::vector<NumberChunk> info(chunks);
  parallelFor(chunks, [&](size_t k) {
    stopIfAsked(stop);
    NumberChunk& s = info[k];
    for (int32_t r = int32_t(k) * kChunk, e = std::min(n, r + kChunk); r < e; ++r) {
      if (!hasComparableNumber(c, r)) continue;
      const double x = v[r];
      if (s.count == 0) {
        s.least = s.most = s.first = x;
      } else {
        s.descents += x < s.last;
        s.least = std::min(s.least, x);
        s.most = std::max(s.most, x);
      }
      s.last = x;
      s.whole = s.whole && std::abs(x) <= 0x1p53 && x == std::trunc(x);
      ++s.count;
    }
  });
  std::vector<size_t> startOf(chunks + 1, 0);
  size_t descents = 0;
  double least = 0, most = 0, last = 0;
  bool whole = true, any = false;
  for (size_t k = 0; k < chunks; ++k) {
    const NumberChunk& s = info[k];
    startOf[k + 1] = startOf[k] + s.count;
    if (s.count == 0) continue;
    descents += s.descents + (any && s.first < last);
    least = any ? std::min(least, s.least) : s.least;
    most = any ? std::max(most, s.most) : s.most;
    last = s.last;
    whole = whole && s.whole;
    any = true;
  }
  const size_t count = startOf[chunks];
  std::vector<int32_t> order(count);
  auto inRowOrder = [&] {
    parallelFor(chunks, [&](size_t k) {
      stopIfAsked(stop);
      size_t at = startOf[k];
      for (int32_t r = int32_t(k) * kChunk, e = std::min(n, r + kChunk); r < e; ++r)
        if (hasComparableNumber(c, r)) order[at++] = r;
    });
  };
  if (descents == 0) {  // stored in the field's order (or one value)
    inRowOrder();
    return order;
  }
  auto sortBy = [&](const auto& key) {
    if (descents <= count / 16) {
      inRowOrder();
      stopIfAsked(stop);
      mergeStragglers(order, key);
      return;
    }
    // The rows laid straight into their part of the order by the top bits of their keys,
    // chunk by chunk in parallel (stable, so each part stands in row order), then the
    // parts sorted apart in parallel.
    const uint64_t lo = key.of(least), hi = key.of(most);
    const int top = 63 - std::countl_zero(lo ^ hi);
    const int bits = scatterBits(top, count);
    const int shift = top + 1 - bits;
    const size_t digits = size_t(1) << bits;
    auto digit = [&](int32_t row) { return size_t((key(row) >> shift) & (digits - 1)); };
    std::vector<uint32_t> at(chunks * digits, 0);
    parallelFor(chunks, [&](size_t k) {
      stopIfAsked(stop);
      uint32_t* here = at.data() + k * digits;
      for (int32_t r = int32_t(k) * kChunk, e = std::min(n, r + kChunk); r < e; ++r)
        if (hasComparableNumber(c, r)) ++here[digit(r)];
    });
    const std::vector<size_t> bounds = scatterStarts(at, chunks, digits);
    parallelFor(chunks, [&](size_t k) {
      stopIfAsked(stop);
      uint32_t* here = at.data() + k * digits;
      for (int32_t r = int32_t(k) * kChunk, e = std::min(n, r + kChunk); r < e; ++r)
        if (hasComparableNumber(c, r)) order[here[digit(r)]++] = r;
    });
    at = {};
    if (shift == 0) return;
    parallelFor(digits, [&](size_t d) {
      stopIfAsked(stop);
      sortRowPiece(order.data() + bounds[d], bounds[d + 1] - bounds[d], key, stop);
    });
  };
  if (whole) sortBy(OffsetKey{v, int64_t(least)});
  else sortBy(BitsKey{v});
  return order;
}

// Buffers for ordering the runs of texts whose first keys tie, kept across runs.
struct TieScratch {
  std::vector<int32_t> rows, perm;
  std::vector<TextCursor> cursors, moved;
  std::vector<uint64_t> keys;
  std::vector<std::pair<size_t, size_t>> work, deep;
  KeySorter sorter;
};

// Orders the rows of `order` [lo, hi), whose texts share their first sixteen bytes and
// which stand in row order, by the rest of their texts (then by row), eight bytes at a
// time from a cursor kept for each, so that each text is read once however deep the
// tie goes.
void sortDeepTie(const ColumnData& c, std::vector<int32_t>& order, size_t lo, size_t hi, TieScratch& s) {
  const size_t n = hi - lo;
  s.rows.assign(order.begin() + ptrdiff_t(lo), order.begin() + ptrdiff_t(hi));
  s.cursors.assign(n, TextCursor{});
  for (size_t i = 0; i < n; ++i) {
    const std::string_view t = c.text(s.rows[i]);
    textChunk(t, s.cursors[i]);
    textChunk(t, s.cursors[i]);
  }
  s.work.assign(1, {0, n});
  while (!s.work.empty()) {
    auto [a, b] = s.work.back();
    s.work.pop_back();
    const size_t m = b - a;
    s.keys.resize(m);
    s.perm.resize(m);
    bool inOrder = true;
    for (size_t i = 0; i < m; ++i) {
      s.keys[i] = textChunk(c.text(s.rows[a + i]), s.cursors[a + i]);
      inOrder = inOrder && (i == 0 || s.keys[i] >= s.keys[i - 1]);
    }
    if (!inOrder) {
      for (size_t i = 0; i < m; ++i) s.perm[i] = int32_t(i);
      s.sorter.sort(s.keys, s.perm);
      s.moved.resize(m);
      for (size_t i = 0; i < m; ++i) s.moved[i] = s.cursors[a + size_t(s.perm[i])];
      std::copy(s.moved.begin(), s.moved.end(), s.cursors.begin() + ptrdiff_t(a));
      for (size_t i = 0; i < m; ++i) s.perm[i] = s.rows[a + size_t(s.perm[i])];
      std::copy(s.perm.begin(), s.perm.end(), s.rows.begin() + ptrdiff_t(a));
    }
    for (size_t i = 0; i < m;) {
      size_t j = i + 1;
      while (j < m && s.keys[j] == s.keys[i]) ++j;
      if (j - i > 1 && textGoesOn(s.keys[i])) s.work.emplace_back(a + i, a + j);
      i = j;
    }
  }
  std::copy(s.rows.begin(), s.rows.end(), order.begin() + ptrdiff_t(lo));
}

// Orders the rows of `order` [lo, hi), whose texts share their first eight bytes and
// which stand in row order, by the rest of their texts (then by row). `second(p)` gives
// the next eight bytes of the text at position p (read before any row moves): most ties
// end there, and in a list stored in this order they are in order already.
template <class Second>
void sortTextTie(const ColumnData& c, const Second& second, std::vector<int32_t>& order, size_t lo, size_t hi,
                 TieScratch& s) {
  bool inOrder = true, deeper = false;
  for (size_t i = lo + 1; i < hi && inOrder; ++i) {
    const uint64_t before = second(i - 1), here = second(i);
    inOrder = here >= before;
    deeper = deeper || (here == before && textGoesOn(here));
  }
  if (inOrder && !deeper) return;
  const size_t n = hi - lo;
  s.keys.resize(n);
  s.rows.assign(order.begin() + ptrdiff_t(lo), order.begin() + ptrdiff_t(hi));
  for (size_t i = 0; i < n; ++i) s.keys[i] = second(lo + i);
  if (!inOrder) s.sorter.sort(s.keys, s.rows);
  std::copy(s.rows.begin(), s.rows.end(), order.begin() + ptrdiff_t(lo));
  s.deep.clear();
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && s.keys[j] == s.keys[i]) ++j;
    if (j - i > 1 && textGoesOn(s.keys[i])) s.deep.emplace_back(lo + i, lo + j);
    i = j;
  }
  for (size_t k = 0; k < s.deep.size(); ++k) sortDeepTie(c, order, s.deep[k].first, s.deep[k].second, s);
}

// A text's first key.
uint64_t firstTextKey(const ColumnData& c, int32_t row) {
  TextCursor cur;
  return textChunk(c.text(row), cur);
}

// Sorts the rows of a text column that are not Null by first key (then row) into
// `order`, their keys into `keys` (both sized to them). The rows go straight into their
// part of the order by the top bits of their keys, chunk by chunk in parallel (stable),
// and the parts are sorted apart in parallel, each with scratch of its own size: the
// keys are taken from the texts three times (their range, the parts' sizes, the rows'
// places) rather than held twice. `startOf` gives each chunk of `chunkRows` rows its
// first position.
void sortTextKeys(const ColumnData& c, const std::vector<size_t>& startOf, int32_t chunkRows,
                  std::vector<uint64_t>& keys, std::vector<int32_t>& order, const std::atomic<bool>* stop) {
  const int32_t n = c.size();
  const size_t chunks = startOf.size() - 1, count = startOf[chunks];
  auto eachRow = [&](size_t k, const auto& body) {
    stopIfAsked(stop);
    for (int32_t r = int32_t(k) * chunkRows, e = std::min(n, r + chunkRows); r < e; ++r)
      if (!c.nulls[size_t(r)]) body(r);
  };
  std::vector<std::pair<uint64_t, uint64_t>> range(chunks, {UINT64_MAX, 0});
  parallelFor(chunks, [&](size_t k) {
    eachRow(k, [&](int32_t r) {
      const uint64_t key = firstTextKey(c, r);
      range[k] = {std::min(range[k].first, key), std::max(range[k].second, key)};
    });
  });
  uint64_t lo = UINT64_MAX, hi = 0;
  for (const auto& [a, b] : range) {
    lo = std::min(lo, a);
    hi = std::max(hi, b);
  }
  if (count == 0) return;
  const int top = lo == hi ? 0 : 63 - std::countl_zero(lo ^ hi);
  const int bits = scatterBits(top, count);
  const int shift = top + 1 - bits;
  const size_t digits = size_t(1) << bits;
  std::vector<uint32_t> at(chunks * digits, 0);
  parallelFor(chunks, [&](size_t k) {
    uint32_t* here = at.data() + k * digits;
    eachRow(k, [&](int32_t r) { ++here[(firstTextKey(c, r) >> shift) & (digits - 1)]; });
  });
  const std::vector<size_t> bounds = scatterStarts(at, chunks, digits);
  parallelFor(chunks, [&](size_t k) {
    uint32_t* here = at.data() + k * digits;
    eachRow(k, [&](int32_t r) {
      const uint64_t key = firstTextKey(c, r);
      const uint32_t to = here[(key >> shift) & (digits - 1)]++;
      keys[to] = key;
      order[to] = r;
    });
  });
  at = {};
  if (lo == hi || shift == 0) return;  // each part holds one key
  parallelFor(digits, [&](size_t d) {
    stopIfAsked(stop);
    const size_t a = bounds[d], m = bounds[d + 1] - a;
    if (m > LargeKeySorter::kCacheRun) {
      LargeKeySorter().sort(keys.data() + a, order.data() + a, m, stop);
    } else {
      thread_local KeySorter sorter;
      sorter.sort(keys.data() + a, order.data() + a, m);
    }
  });
}

// Orders the runs of `order` whose texts tie in their first key by the rest of their
// texts, then by row, the rows of each run standing in row order; and takes the samples,
// the first key of every sampleEvery-th position. The first keys are `keys` (by
// position), or without them taken from the texts as they are scanned, with the next
// eight bytes in the same read. In parallel over spans of positions that begin where a
// run does; no second key is kept for every row.
void orderTextTies(const ColumnData& c, std::vector<int32_t>& order, const uint64_t* keys,
                   std::vector<uint64_t>& samples, size_t sampleEvery, const std::atomic<bool>* stop) {
  const size_t count = order.size();
  auto firstAt = [&](size_t p) { return keys ? keys[p] : firstTextKey(c, order[p]); };
  constexpr size_t kSpan = size_t(1) << 16;
  const size_t spans = (count + kSpan - 1) / kSpan;
  std::vector<size_t> begin(spans + 1, count);
  parallelFor(spans, [&](size_t k) {
    stopIfAsked(stop);
    size_t p = k * kSpan;
    if (k > 0) {
      const uint64_t before = firstAt(p - 1);
      while (p < count && firstAt(p) == before) ++p;
    }
    begin[k] = p;
  });
  samples.resize((count + sampleEvery - 1) / sampleEvery);
  parallelFor(spans, [&](size_t k) {
    stopIfAsked(stop);
    TieScratch scratch;
    std::vector<uint64_t> seconds;  // the run's next eight bytes, by position
    uint64_t second = 0;            // that of the position last read, from its text
    auto read = [&](size_t p) {
      if (keys) return keys[p];
      const auto text = c.text(order[p]);
      TextCursor cur;
      const uint64_t first = textChunk(text, cur);
      second = textGoesOn(first) ? textChunk(text, cur) : 0;
      return first;
    };
    const size_t end = begin[k + 1];
    size_t i = begin[k];
    uint64_t key = i < end ? read(i) : 0;
    while (i < end) {
      seconds.assign(1, second);
      size_t j = i + 1;
      uint64_t next = 0;
      for (; j < end; ++j) {
        if ((next = read(j)) != key) break;
        seconds.push_back(second);
      }
      for (size_t p = (i + sampleEvery - 1) / sampleEvery * sampleEvery; p < j; p += sampleEvery)
        samples[p / sampleEvery] = key;
      if (j - i > 1 && textGoesOn(key)) {
        if (keys) {  // the first keys were given: the texts are read for the second ones now
          for (size_t p = i; p < j; ++p) {
            const auto text = c.text(order[p]);
            TextCursor cur;
            textChunk(text, cur);
            seconds[p - i] = textChunk(text, cur);
          }
        }
        sortTextTie(c, [&](size_t p) { return seconds[p - i]; }, order, i, j, scratch);
      }
      i = j;
      key = next;
    }
  });
}

// ---- Texts stored in (or near) the field's order.
//
// Such a list (a query ordered by the field, whose engine orders some texts otherwise
// than by their folded code points) is sorted without a key a row: the rows that stand
// in order keep their places, the others (at most an eighth) are sorted apart with their
// keys and merged back in, and a row's first key is taken again from its text wherever
// a later step needs it; the next eight bytes are taken a run of equal first keys at a
// time, as the run is ordered. Building takes no memory a row beside the order, against
// 16 bytes and the sort's scratch for a list in no order.

// Sorts the rows of a text column that are not Null into `order` (sized to them) and
// takes the samples (the first key of every sampleEvery-th position), when the rows
// stand in key order but for at most about an eighth of them; false, leaving nothing of
// use in either, when they stand further from it. `startOf` gives each chunk of
// `chunkRows` rows its first position.
bool sortNearlyOrderedTexts(const ColumnData& c, const std::vector<size_t>& startOf, int32_t chunkRows,
                            std::vector<int32_t>& order, std::vector<uint64_t>& samples, size_t sampleEvery,
                            const std::atomic<bool>* stop) {
  const int32_t n = c.size();
  const size_t chunks = startOf.size() - 1, count = startOf[chunks];
  {  // a first look at a few rows of each chunk, so that a list in no order costs little
     // (a quarter of them descending is far from an order: at random half do)
    size_t seen = 0, descents = 0;
    for (size_t k = 0; k < chunks; ++k) {
      uint64_t before = 0;
      int taken = 0;
      for (int32_t r = int32_t(k) * chunkRows, e = std::min(n, r + chunkRows); r < e && taken < 64; ++r) {
        if (c.nulls[size_t(r)]) continue;
        const uint64_t key = firstTextKey(c, r);
        if (taken++ > 0) {
          ++seen;
          descents += key < before;
        }
        before = key;
      }
    }
    if (descents * 4 > seen) return false;
  }
  // Each chunk in parallel: its rows in order are kept at its place, the others set
  // aside with their first keys. A row is kept only when it is at most the row after it
  // and the row kLook after it, so that a row or two moved ahead of their place do not
  // set aside every row up to them (a list too far from its order for that is left to
  // the sort of any list).
  struct Chunk {
    size_t from = 0, kept = 0;
    uint64_t firstKept = 0, lastKept = 0;
    std::vector<int32_t> asideRows;
    std::vector<uint64_t> asideKeys;
  };
  std::vector<Chunk> info(chunks);
  order.resize(count);
  const size_t limit = count / 8 + 16;
  std::atomic<size_t> asideSoFar{0};
  parallelFor(chunks, [&](size_t k) {
    stopIfAsked(stop);
    Chunk& s = info[k];
    s.from = startOf[k];
    size_t told = 0;
    constexpr size_t kLook = 8;
    std::array<std::pair<int32_t, uint64_t>, kLook + 1> held;  // the rows not yet placed, oldest first
    size_t first = 0, heldCount = 0;
    auto at = [&](size_t i) -> std::pair<int32_t, uint64_t>& { return held[(first + i) % held.size()]; };
    auto placeFirst = [&] {
      const auto [row, key] = at(0);
      bool keep = s.kept == 0 || key >= s.lastKept;
      if (heldCount > 1) keep = keep && key <= at(1).second;
      if (heldCount > kLook) keep = keep && key <= at(kLook).second;
      if (keep) {
        if (s.kept == 0) s.firstKept = key;
        order[s.from + s.kept++] = row;
        s.lastKept = key;
      } else {
        s.asideRows.push_back(row);
        s.asideKeys.push_back(key);
      }
      first = (first + 1) % held.size();
      --heldCount;
    };
    for (int32_t r = int32_t(k) * chunkRows, e = std::min(n, r + chunkRows); r < e; ++r) {
      if (c.nulls[size_t(r)]) continue;
      at(heldCount++) = {r, firstTextKey(c, r)};
      if (heldCount == held.size()) placeFirst();
      if ((r & 1023) == 0) {  // too many set aside, in all chunks so far: no use going on
        const size_t now = s.asideRows.size();
        if (asideSoFar.fetch_add(now - told, std::memory_order_relaxed) + now - told > limit) return;
        told = now;
      }
    }
    while (heldCount > 0) placeFirst();
    asideSoFar.fetch_add(s.asideRows.size() - told, std::memory_order_relaxed);
  });
  if (asideSoFar.load() > limit) return false;
  // The kept rows of all chunks brought together, those of a chunk that sort below the
  // kept rows before it (a prefix of them, as they ascend) set aside too, in row order
  // with the chunk's others.
  std::vector<uint64_t> asideKeys;
  std::vector<int32_t> asideRows;
  size_t kept = 0;
  uint64_t last = 0;
  for (Chunk& s : info) {
    size_t moved = 0;
    if (s.kept > 0 && kept > 0 && s.firstKept < last) {
      size_t hi = s.kept;
      while (moved < hi) {
        const size_t mid = moved + (hi - moved) / 2;
        if (firstTextKey(c, order[s.from + mid]) < last) moved = mid + 1;
        else hi = mid;
      }
    }
    for (size_t m = 0, i = 0; m < moved || i < s.asideRows.size();) {
      if (i == s.asideRows.size() || (m < moved && order[s.from + m] < s.asideRows[i])) {
        asideKeys.push_back(firstTextKey(c, order[s.from + m]));
        asideRows.push_back(order[s.from + m++]);
      } else {
        asideKeys.push_back(s.asideKeys[i]);
        asideRows.push_back(s.asideRows[i++]);
      }
    }
    s.asideRows = {};
    s.asideKeys = {};
    s.from += moved;
    s.kept -= moved;
    if (s.kept == 0) continue;
    std::memmove(order.data() + kept, order.data() + s.from, s.kept * sizeof(int32_t));
    kept += s.kept;
    last = s.lastKept;
  }
  info = {};
  if (asideRows.size() > limit) return false;
  KeySorter().sort(asideKeys, asideRows);
  // Merged from the back: each set-aside row goes after the kept rows below its
  // (first key, row), found in parallel by galloping from where the one before it went;
  // the kept rows between two of them move up by the set-aside rows that go before them.
  const size_t aside = asideRows.size();
  std::vector<size_t> at(aside);
  constexpr size_t kBatch = 4096;
  stopIfAsked(stop);
  parallelFor((aside + kBatch - 1) / kBatch, [&](size_t b) {
    size_t lo = 0;
    for (size_t i = b * kBatch, e = std::min(aside, i + kBatch); i < e; ++i) {
      const uint64_t key = asideKeys[i];
      const int32_t row = asideRows[i];
      auto below = [&](size_t p) {
        const uint64_t k = firstTextKey(c, order[p]);
        return k < key || (k == key && order[p] < row);
      };
      size_t hi = kept;
      if (i > b * kBatch) {
        for (size_t step = 1; lo + step <= kept; step *= 2) {
          if (!below(lo + step - 1)) {
            hi = lo + step - 1;
            break;
          }
          lo += step;
        }
      }
      while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (below(mid)) lo = mid + 1;
        else hi = mid;
      }
      at[i] = lo;
    }
  });
  for (size_t i = aside, end = kept; i-- > 0;) {
    const size_t p = at[i];
    std::memmove(order.data() + p + i + 1, order.data() + p, (end - p) * sizeof(int32_t));
    order[p + i] = asideRows[i];
    end = p;
  }
  asideKeys = {};
  asideRows = {};
  at = {};
  stopIfAsked(stop);
  orderTextTies(c, order, nullptr, samples, sampleEvery, stop);
  return true;
}

}  // namespace

FieldIndex::FieldIndex(const ColumnData& c, const std::atomic<bool>* stop) : column_(c) {
  if (c.kind != ColumnData::Kind::Text) {
    order_ = sortNumberRows(c, stop);
    stopIfAsked(stop);
    samples_.resize((order_.size() + kSample - 1) / kSample);
    for (size_t j = 0; j < samples_.size(); ++j) samples_[j] = numberKey(c.numbers[size_t(order_[j * kSample])]);
    buildTables();
    checkInvariants();
    return;
  }
  // Texts. The rows are taken in chunks, in parallel: each chunk counts its rows that are
  // not Null, then writes them (and their keys) at its place in the row order.
  const int32_t n = c.size();
  constexpr int32_t kChunk = 1 << 16;
  const size_t chunks = (size_t(n) + kChunk - 1) / kChunk;
  std::vector<size_t> startOf(chunks + 1, 0);
  parallelFor(chunks, [&](size_t k) {
    stopIfAsked(stop);
    size_t here = 0;
    for (int32_t r = int32_t(k) * kChunk, e = std::min(n, r + kChunk); r < e; ++r) here += !c.nulls[size_t(r)];
    startOf[k + 1] = here;
  });
  for (size_t k = 0; k < chunks; ++k) startOf[k + 1] += startOf[k];
  const size_t count = startOf[chunks];
  if (sortNearlyOrderedTexts(c, startOf, kChunk, order_, samples_, kSample, stop)) {
    stopIfAsked(stop);
    buildTables();
    checkInvariants();
    return;
  }
  std::vector<uint64_t> keys(count);
  order_.resize(count);
  sortTextKeys(c, startOf, kChunk, keys, order_, stop);
  stopIfAsked(stop);
  orderTextTies(c, order_, keys.data(), samples_, kSample, stop);
  stopIfAsked(stop);
  buildTables();
  checkInvariants();
}

void FieldIndex::buildTables() {
  parallelFor(2, [this](size_t i) { (i ? max_ : min_).build(order_, i == 1); });
}

void FieldIndex::checkInvariants() const {
#ifndef NDEBUG
  const ColumnData& c = column_;
  const bool text = c.kind == ColumnData::Kind::Text;
  const auto key = [&](int32_t row) {
    return text ? foldedKey(foldText(c.text(row))) : numberKey(c.numbers[size_t(row)]);
  };
  std::vector<bool> seen(size_t(c.size()), false);
  for (size_t j = 0; j < order_.size(); ++j) {
    const int32_t row = order_[j];
    assert(row >= 0 && row < c.size() && !seen[size_t(row)]);
    seen[size_t(row)] = true;
    assert(text ? !c.isNull(row) : hasComparableNumber(c, row));
    if (j > 0) {
      const int32_t before = order_[j - 1];
      const int cmp = text ? compareFoldedTexts(c.text(before), c.text(row))
                           : (c.numbers[size_t(before)] < c.numbers[size_t(row)] ? -1
                              : c.numbers[size_t(before)] > c.numbers[size_t(row)] ? 1 : 0);
      assert(cmp < 0 || (cmp == 0 && before < row));
      (void)cmp;
    }
  }
  for (int32_t r = 0; r < c.size(); ++r)
    assert(seen[size_t(r)] == (text ? !c.isNull(r) : hasComparableNumber(c, r)));
  assert(samples_.size() == (order_.size() + kSample - 1) / kSample);
  for (size_t j = 0; j < samples_.size(); ++j) {
    assert(samples_[j] == key(order_[j * kSample]));
    assert(j == 0 || samples_[j - 1] <= samples_[j]);
  }
  // The tables' answer over a few runs against a scan of the same positions.
  const size_t n = order_.size();
  for (size_t lo = 0; lo < n; lo += 1 + n / 7) {
    for (size_t hi = lo + 1; hi <= n; hi += 1 + n / 5) {
      const auto [mn, mx] = std::minmax_element(order_.begin() + ptrdiff_t(lo), order_.begin() + ptrdiff_t(hi));
      assert(min_.query(order_, lo, hi) == *mn);
      assert(max_.query(order_, lo, hi) == *mx);
      (void)mn;
      (void)mx;
    }
  }
  (void)key;
#endif
}

namespace {

// The end of the run of [first, last) for which `inRun` holds, the run starting at
// first: galloping from first, so that a short run (a prefix, one value) is found among
// positions near first, which the search for first has just brought into the cache.
template <class It, class Pred>
It runEnd(It first, It last, Pred inRun) {
  size_t step = 1;
  It lo = first;
  while (size_t(last - lo) > step && inRun(*(lo + ptrdiff_t(step)))) {
    lo += ptrdiff_t(step);
    step *= 2;
  }
  It hi = size_t(last - lo) > step ? lo + ptrdiff_t(step) : last;
  return std::partition_point(lo, hi, inRun);
}

}  // namespace

std::pair<std::vector<int32_t>::const_iterator, std::vector<int32_t>::const_iterator> FieldIndex::window(
    uint64_t key) const {
  // Positions up to the last sample below `key` hold smaller values, and positions from
  // the first sample above it larger ones; only those between need their values.
  const size_t lo = size_t(std::lower_bound(samples_.begin(), samples_.end(), key) - samples_.begin());
  const size_t hi = size_t(std::upper_bound(samples_.begin() + ptrdiff_t(lo), samples_.end(), key) - samples_.begin());
  const size_t a = lo == 0 ? 0 : (lo - 1) * kSample + 1;
  const size_t b = std::min(order_.size(), hi * kSample);
  return {order_.begin() + ptrdiff_t(a), order_.begin() + ptrdiff_t(std::max(a, b))};
}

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
      auto [a, b] = window(foldedKey(r.lowText));
      first = std::partition_point(a, b, [&](int32_t row) {
        int cmp = cmpLow(row);
        return incl ? cmp < 0 : cmp <= 0;
      });
    }
    if (r.prefix) {
      last = runEnd(first, order_.end(), [&](int32_t row) { return startsWithFolded(c.text(row), r.lowText); });
    } else if (r.high != B::Open) {
      bool incl = r.high == B::Inclusive;
      last = runEnd(first, order_.end(), [&](int32_t row) {
        int cmp = cmpHigh(row);
        return incl ? cmp <= 0 : cmp < 0;
      });
    }
  } else {
    const double* v = c.numbers.data();
    if (r.low != B::Open) {
      bool incl = r.low == B::Inclusive;
      auto [a, b] = window(numberKey(r.lowNumber));
      first = std::partition_point(a, b, [&](int32_t row) {
        return incl ? v[row] < r.lowNumber : v[row] <= r.lowNumber;
      });
    }
    if (r.high != B::Open) {
      bool incl = r.high == B::Inclusive;
      last = runEnd(first, order_.end(), [&](int32_t row) {
        return incl ? v[row] <= r.highNumber : v[row] < r.highNumber;
      });
    }
  }
  return {size_t(first - order_.begin()), size_t(last - order_.begin())};
}

template <bool Forward>
int32_t FieldIndex::nearestRow(const IndexRange& r, size_t lo, size_t hi, int32_t bound) const {
  // The two directions mirror each other: the nearest candidates are the least rows going
  // forward and the greatest going back.
  auto onSide = [bound](int32_t row) { return Forward ? row >= bound : row <= bound; };
  auto nearer = [](int32_t a, int32_t b) { return Forward ? a < b : a > b; };
  const RangeTable& nearTable = Forward ? min_ : max_;
  const RangeTable& farTable = Forward ? max_ : min_;
  if (lo >= hi) return -1;
  const int32_t nearest = nearTable.query(order_, lo, hi);
  if (onSide(nearest)) return nearest;
  if (!onSide(farTable.query(order_, lo, hi))) return -1;
  // Some matches lie on either side of the bound. When matches are dense the nearest one
  // is close: test a few rows directly, then walk the blocks of the run.
  const int32_t n = column_.size();
  if constexpr (Forward) {
    for (int32_t row = bound, end = std::min(n, bound + 256); row < end; ++row)
      if (inIndexRange(column_, row, r)) return row;
  } else {
    for (int32_t row = bound, end = std::max(-1, bound - 256); row > end; --row)
      if (inIndexRange(column_, row, r)) return row;
  }
  int32_t best = -1;
  auto consider = [&](int32_t row) {
    if (onSide(row) && (best < 0 || nearer(row, best))) best = row;
  };
  const auto& nearBlocks = nearTable.blocks();
  const auto& farBlocks = farTable.blocks();
  size_t p = lo;
  while (p < hi) {
    size_t b = p / kBlock;
    size_t blockEnd = std::min(hi, (b + 1) * kBlock);
    if (p == b * kBlock && blockEnd == (b + 1) * kBlock) {
      if (!onSide(farBlocks[b])) { p = blockEnd; continue; }
      if (onSide(nearBlocks[b])) { consider(nearBlocks[b]); p = blockEnd; continue; }
    }
    for (; p < blockEnd; ++p) consider(order_[p]);
  }
  return best;
}

int32_t FieldIndex::firstRowFrom(const IndexRange& r, size_t lo, size_t hi, int32_t from) const {
  return nearestRow<true>(r, lo, hi, from);
}

int32_t FieldIndex::lastRowUpTo(const IndexRange& r, size_t lo, size_t hi, int32_t upTo) const {
  return nearestRow<false>(r, lo, hi, upTo);
}

size_t FieldIndex::memoryBytes() const {
  return order_.capacity() * sizeof(int32_t) + samples_.capacity() * sizeof(uint64_t) + min_.memoryBytes() +
         max_.memoryBytes();
}

// ---- Range tables.

void FieldIndex::RangeTable::build(const std::vector<int32_t>& values, bool maximum) {
  max_ = maximum;
  levels_.clear();
  supers_.clear();
  const size_t nb = (values.size() + kBlock - 1) / kBlock;
  if (nb == 0) return;
  std::vector<int32_t> base(nb);
  for (size_t b = 0; b < nb; ++b) {
    auto first = values.begin() + ptrdiff_t(b * kBlock);
    auto last = values.begin() + ptrdiff_t(std::min(values.size(), (b + 1) * kBlock));
    base[b] = maximum ? *std::max_element(first, last) : *std::min_element(first, last);
  }
  auto addLevels = [this](std::vector<std::vector<int32_t>>& levels, size_t maxLevels) {
    const size_t count = levels[0].size();
    for (size_t span = 2; span <= count && levels.size() < maxLevels; span *= 2) {
      const auto& prev = levels.back();
      std::vector<int32_t> next(count - span + 1);
      for (size_t b = 0; b < next.size(); ++b) next[b] = better(prev[b], prev[b + span / 2]);
      levels.push_back(std::move(next));
    }
  };
  levels_.push_back(std::move(base));
  addLevels(levels_, kLevels);
  if (levels_.size() < kLevels) return;  // no span reaches past the block levels
  std::vector<int32_t> supers(nb / kSuper);
  for (size_t s = 0; s < supers.size(); ++s) supers[s] = levels_[kLevels - 1][s * kSuper];
  supers_.push_back(std::move(supers));
  addLevels(supers_, SIZE_MAX);
}

int32_t FieldIndex::RangeTable::overBlocks(size_t first, size_t last) const {
  const unsigned k = unsigned(std::bit_width(last - first) - 1);
  return better(levels_[k][first], levels_[k][last - (size_t(1) << k)]);
}

int32_t FieldIndex::RangeTable::query(const std::vector<int32_t>& values, size_t lo, size_t hi) const {
  size_t bl = lo / kBlock, bh = (hi - 1) / kBlock;
  int32_t best = values[lo];
  if (bl == bh || bl + 1 == bh) {
    for (size_t p = lo + 1; p < hi; ++p) best = better(best, values[p]);
    return best;
  }
  for (size_t p = lo + 1, e = (bl + 1) * kBlock; p < e; ++p) best = better(best, values[p]);
  for (size_t p = bh * kBlock; p < hi; ++p) best = better(best, values[p]);
  const size_t first = bl + 1;  // whole blocks [first, bh)
  if (bh - first < (size_t(1) << kLevels)) return better(best, overBlocks(first, bh));
  // At least two whole superblocks lie inside: those, and the blocks at either end.
  const size_t sf = (first + kSuper - 1) / kSuper, sl = bh / kSuper;
  const unsigned k = unsigned(std::bit_width(sl - sf) - 1);
  best = better(best, better(supers_[k][sf], supers_[k][sl - (size_t(1) << k)]));
  if (first < sf * kSuper) best = better(best, overBlocks(first, sf * kSuper));
  if (sl * kSuper < bh) best = better(best, overBlocks(sl * kSuper, bh));
  return best;
}

size_t FieldIndex::RangeTable::memoryBytes() const {
  size_t bytes = 0;
  for (const auto& l : levels_) bytes += l.capacity() * sizeof(int32_t);
  for (const auto& l : supers_) bytes += l.capacity() * sizeof(int32_t);
  return bytes;
}

}  // namespace gp
