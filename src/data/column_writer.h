// The one way to lay a value down in a column of a recordset: every engine hands each
// value it read to a ColumnWriter, which applies the rules once for all of them, so the
// same stored value gives the same cell whichever engine read it.
//
// The rules: a Boolean is -1 or 0; a Currency is rounded to four decimals (halves to
// even); a whole number past 2^53 keeps the nearest double for comparisons and its exact
// digits to show; UTF-8 text goes through the one decoder (platform/utf8.h); a GUID is
// written {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}; the texts of a column hold at most
// 2^32 - 1 UTF-16 units (error 7 past that); a value that cannot be read as the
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
#include "platform/error.h"
#include "platform/large_buffer.h"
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
    } else if (c_.kind != ColumnData::Kind::Blob && rows > c_.numbers.capacity()) {
      c_.numbers.reserve(rows);
      const size_t bytes = c_.numbers.capacity() * sizeof(double);
      if (bytes >= pod_memory::kLarge) adviseLargePages(c_.numbers.data(), bytes);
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
    char16_t* w = c_.textChars.extend(n);
    c_.textChars.commit(decodeUtf8(static_cast<const unsigned char*>(s), n, w));
    endText();
  }
  void appendUtf16(const char16_t* s, size_t n) {
    c_.textChars.append(s, n);
    endText();
  }
  // Text an engine decodes itself (a file's own encodings) straight into the column's
  // buffer: `fill(PodBuffer<char16_t>&)` appends the units.
  template <class Fill>
  void appendTextBy(Fill&& fill) {
    fill(c_.textChars);
    endText();
  }
  // Sixteen bytes in the order they are written (the first four are the first eight
  // hexadecimal digits).
  void appendGuid(const uint8_t* b) {
    static const char16_t hex[] = u"0123456789ABCDEF";
    char16_t* w = c_.textChars.extend(38);
    size_t k = 0;
    w[k++] = u'{';
    for (int j = 0; j < 16; ++j) {
      if (j == 4 || j == 6 || j == 8 || j == 10) w[k++] = u'-';
      w[k++] = hex[b[j] >> 4];
      w[k++] = hex[b[j] & 15];
    }
    w[k++] = u'}';
    c_.textChars.commit(k);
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
    return c_.textChars.capacity() * sizeof(char16_t) + c_.textStarts.capacity() * sizeof(uint32_t) +
           c_.numbers.capacity() * sizeof(double) + c_.nulls.capacity() / 8 +
           c_.blobs.capacity() * sizeof(std::vector<uint8_t>) +
           c_.asRead.capacity() * sizeof(std::pair<int32_t, Variant>) + payload_;
  }

  // The column, its buffers trimmed; the writer is empty afterwards.
  ColumnData finish() {
    c_.textChars.shrinkToFit();
    c_.textStarts.shrinkToFit();
    c_.checkInvariants();
    return std::move(c_);
  }

 private:
  void endText() {
    c_.nulls.push_back(false);
    if (c_.textChars.size() > UINT32_MAX) throw Error(err::OutOfMemory, u"The list's texts are too large to hold.");
    c_.textStarts.push_back(uint32_t(c_.textChars.size()));
  }
  void keep(Variant v) {
    if (v.isString()) payload_ += v.rawString().size() * sizeof(char16_t);
    c_.asRead.emplace_back(c_.size() - 1, std::move(v));
  }

  ColumnData c_;
  size_t payload_ = 0;
};

}  // namespace gp
