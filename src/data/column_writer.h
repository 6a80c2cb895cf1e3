// The one way to lay a value down in a column of a recordset: every engine hands each
// value it read to a ColumnWriter, which applies the rules once for all of them, so the
// same stored value gives the same cell whichever engine read it.
//
// The rules: a Boolean is -1 or 0; a Currency is rounded to four decimals (halves to
// even); a whole number past 2^53 keeps the nearest double for comparisons and its exact
// digits to show; texts are stored in one form (platform/column_text.h), UTF-8 checked
// as it comes in with decodeUtf8's rule for ill-formed parts, UTF-16 kept unit for unit;
// a GUID is written {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}; the texts of a column hold
// at most 2^32 - 1 bytes (error 7 past that); a value that cannot be read as the
// column's kind (a word in a date column) is kept as read and matches no comparison.
// bytesHeld is what the column holds, by one formula, so the memory ceiling means the
// same for every engine. finish hands the column over, checked (ColumnData's invariants
// in debug builds).
//
// Inline: laying the rows down is the opening's hot loop.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "data/recordset.h"
#include "platform/column_text.h"
#include "platform/error.h"
#include "platform/strings.h"
#include "platform/utf8.h"

namespace gp {

class ColumnWriter {
 public:
  // A column of the field type (ColumnData::startAs picks its kind).
  ColumnWriter(std::u16string name, int16_t fieldType) {
    c_.name = std::move(name);
    c_.startAs(fieldType);
  }

  const std::u16string& name() const { return c_.name; }
  ColumnData::Kind kind() const { return c_.kind; }
  int16_t type() const { return c_.type; }
  int32_t rows() const { return c_.size(); }

  void appendNull() { c_.appendNull(); }

  // Room for `rows` rows ahead (an engine's estimate of what is to come, which may be
  // off either way): the Null bits, a Number or Date column's numbers, a Text column's
  // offsets, so that they are laid down without a growth on the way. Counts in
  // bytesHeld at once.
  void reserve(size_t rows) {
    c_.nulls.reserve(rows);
    if (c_.kind == ColumnData::Kind::Text) {
      c_.textStarts.reserve(rows + 1);
    } else if (c_.kind != ColumnData::Kind::Blob) {
      c_.numbers.reserve(rows);
    }
  }

  // ---- Number and Date columns.
  // A number, by the column's type: a Boolean -1 or 0, a Currency to four decimals.
  void appendNumber(double v) {
    if (c_.type == ftype::Boolean) v = v != 0 ? -1 : 0;
    else if (c_.type == ftype::Currency) v = std::nearbyint(v * 10000.0) / 10000.0;
    c_.nulls.push_back(false);
    c_.numbers.push_back(v);
  }
  // A whole number: past 2^53 (not in a Boolean column) its exact digits are kept too.
  void appendWhole(int64_t i) {
    constexpr int64_t limit = int64_t(1) << 53;
    if ((i >= -limit && i <= limit) || c_.type == ftype::Boolean) return appendNumber(double(i));
    appendExact(double(i), Variant::string(u16(std::to_string(i))));
  }
  // A Currency amount as its scaled integer (ten-thousandths), exact past 2^53.
  void appendCurrency(int64_t scaled) {
    constexpr int64_t limit = int64_t(1) << 53;
    const double v = double(scaled) / 10000.0;
    if (scaled >= -limit && scaled <= limit) {
      c_.nulls.push_back(false);
      c_.numbers.push_back(v);
      return;
    }
    appendExact(v, Variant::currency(scaled));
  }
  // A number that compares as `nearest` and shows as `exact` (digits a double cannot hold).
  void appendExact(double nearest, Variant exact) {
    c_.nulls.push_back(false);
    c_.numbers.push_back(nearest);
    keep(std::move(exact));
  }
  // A date as its day count (days since 30 December 1899, the time as the fraction).
  void appendDate(double days) {
    c_.nulls.push_back(false);
    c_.numbers.push_back(days);
  }
  // A value the column's kind cannot hold, kept as read; it matches no comparison.
  void appendAsRead(Variant v) {
    c_.nulls.push_back(false);
    c_.numbers.push_back(std::numeric_limits<double>::quiet_NaN());
    keep(std::move(v));
  }
  // Text read as UTF-8 in a Number or Date column, kept as read.
  void appendUtf8AsRead(const void* s, size_t n) {
    appendAsRead(Variant::string(u16(std::string_view(static_cast<const char*>(s), n))));
  }

  // ---- Text columns.
  void appendUtf8(const void* s, size_t n) {
    // Room for the worst case (three bytes for each byte replaced) only past the
    // well-formed start, so that the buffer grows by what the texts hold.
    const auto* b = static_cast<const unsigned char*>(s);
    const size_t good = wellFormedUtf8(b, n);
    if (good) {
      std::memcpy(c_.textBytes.extend(good), b, good);
      c_.textBytes.commit(good);
    }
    if (good < n) {
      char* w = c_.textBytes.extend(3 * (n - good));
      c_.textBytes.commit(storeUtf8(b + good, n - good, w));
    }
    endText();
  }
  void appendUtf16(const char16_t* s, size_t n) {
    char* w = c_.textBytes.extend(3 * n);
    c_.textBytes.commit(encodeColumnText(s, n, w));
    endText();
  }
  // Text an engine decodes itself (a file's own encodings): `fill(PodBuffer<char16_t>&)`
  // appends its UTF-16 units to an empty buffer.
  template <class Fill>
  void appendTextBy(Fill&& fill) {
    units_.clear();
    fill(units_);
    appendUtf16(units_.data(), units_.size());
  }
  // Sixteen bytes in the order they are written (the first four are the first eight
  // hexadecimal digits).
  void appendGuid(const uint8_t* b) {
    static const char hex[] = "0123456789ABCDEF";
    char* w = c_.textBytes.extend(38);
    size_t k = 0;
    w[k++] = '{';
    for (int j = 0; j < 16; ++j) {
      if (j == 4 || j == 6 || j == 8 || j == 10) w[k++] = '-';
      w[k++] = hex[b[j] >> 4];
      w[k++] = hex[b[j] & 15];
    }
    w[k++] = '}';
    c_.textBytes.commit(k);
    endText();
  }

  // ---- Binary columns.
  void appendBytes(const uint8_t* b, size_t n) {
    c_.nulls.push_back(false);
    c_.blobs.emplace_back(b, b + n);
    payload_ += n;
  }

  // What the column holds so far: every store's allocation and the values' own storage
  // outside them (bytes, texts kept as read).
  size_t bytesHeld() const {
    return c_.textBytes.capacity() + c_.textStarts.capacity() * sizeof(uint32_t) +
           c_.numbers.capacity() * sizeof(double) + c_.nulls.capacity() / 8 +
           c_.blobs.capacity() * sizeof(std::vector<uint8_t>) +
           c_.asRead.capacity() * sizeof(std::pair<int32_t, Variant>) + payload_;
  }

  // The column, its buffers trimmed; the writer is empty afterwards.
  ColumnData finish() {
    c_.textBytes.shrinkToFit();
    c_.textStarts.shrinkToFit();
    c_.numbers.shrinkToFit();
    c_.checkInvariants();
    return std::move(c_);
  }

 private:
  void endText() {
    c_.nulls.push_back(false);
    if (c_.textBytes.size() > UINT32_MAX) throw Error(err::OutOfMemory, u"The list's texts are too large to hold.");
    c_.textStarts.push_back(uint32_t(c_.textBytes.size()));
  }
  void keep(Variant v) {
    if (v.isString()) payload_ += v.rawString().size() * sizeof(char16_t);
    c_.asRead.emplace_back(c_.size() - 1, std::move(v));
  }

  ColumnData c_;
  size_t payload_ = 0;
  PodBuffer<char16_t> units_;  // appendTextBy's scratch
};

}  // namespace gp
