// The list's recordset: a snapshot of a query's rows in memory, with one current record,
// moves and finds. Columnar storage; finds on the criteria the control builds are served
// by per-field indexes and give exactly the record a scan in recordset order would.
//
// Storage: one ColumnData per field. Texts live in one UTF-8 buffer with row offsets
// (no object per cell; platform/column_text.h says what the bytes hold), read as
// UTF-16 only where a text leaves the list; numbers and dates in one double per row; Null is a bit. The
// rows never change after the recordset is built, so indexes are never invalidated.
// Criteria are parsed by criteria.h, the indexes live in findindex.h; the rows are read
// by the engines (engines/engine.h), which the data control picks (datacontrol.h).
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/variant.h"

namespace gp {

// Field-type codes of the data engine.
namespace ftype {
inline constexpr int16_t Boolean = 1, Byte = 2, Integer = 3, Long = 4, Currency = 5, Single = 6,
                         Double = 7, Date = 8, Binary = 9, Text = 10, LongBinary = 11, Memo = 12,
                         Guid = 15, BigInt = 16, Char = 18, Decimal = 20, Time = 22,
                         Timestamp = 23;
inline bool isText(int16_t t) { return t == Text || t == Memo || t == Char; }
inline bool isDate(int16_t t) { return t == Date || t == Time || t == Timestamp; }
}  // namespace ftype

// Field type code for a declared SQL column type ("INTEGER", "VARCHAR(20)", ...);
// 0 when the declaration is empty or names no type we know (the type then comes from
// the values). Names are read without regard to case; unknown names that the engine's
// own rules would give an integer, text, blob or real affinity map to 4, 10, 11, 7.
int16_t fieldTypeForDeclared(std::u16string_view declared);

// The memory of PodBuffer, by its capacity in bytes: below kLarge the C library's heap;
// from it on a buffer of its own from the system (platform/large_buffer.h), which grows
// without a copy whatever the heap has become and is filled with large pages where the
// system has them. A buffer moves from one to the other (one copy) when its capacity
// crosses kLarge. resize returns nullptr, p kept, when there is no memory; `from` 0 is
// a new buffer.
namespace pod_memory {
inline constexpr size_t kLarge = size_t(4) << 20;
void* resize(void* p, size_t from, size_t to);
void release(void* p, size_t bytes);
}  // namespace pod_memory

// A growable buffer of trivially copyable values: laying down ten million texts never
// holds two copies of them (large buffers grow in place, see pod_memory).
template <class T>
class PodBuffer {
 public:
  PodBuffer() = default;
  PodBuffer(const PodBuffer& o) { append(o.data(), o.size()); }
  PodBuffer(PodBuffer&& o) noexcept : p_(o.p_), n_(o.n_), cap_(o.cap_) { o.p_ = nullptr; o.n_ = o.cap_ = 0; }
  PodBuffer& operator=(PodBuffer o) noexcept {
    std::swap(p_, o.p_); std::swap(n_, o.n_); std::swap(cap_, o.cap_);
    return *this;
  }
  ~PodBuffer() { if (p_) pod_memory::release(p_, cap_ * sizeof(T)); }
  size_t size() const { return n_; }
  size_t capacity() const { return cap_; }
  bool empty() const { return n_ == 0; }
  const T* data() const { return p_; }
  T* data() { return p_; }
  const T& operator[](size_t i) const { return p_[i]; }
  T& operator[](size_t i) { return p_[i]; }
  void push_back(T v) { if (n_ == cap_) grow(n_ + 1); p_[n_++] = v; }
  void append(const T* v, size_t count) {
    if (!count) return;
    if (count > cap_ - n_) grow(sizeFor(count));
    std::memcpy(p_ + n_, v, count * sizeof(T));
    n_ += count;
  }
  // Room for `count` more values; the caller writes them and then calls commit. A count
  // no buffer can hold (one whose size wraps) throws std::bad_alloc, never a short buffer.
  T* extend(size_t count) { if (count > cap_ - n_) grow(sizeFor(count)); return p_ + n_; }
  void commit(size_t count) { n_ += count; }
  void clear() { n_ = 0; }
  // Room for `count` values in all, without a growth on the way (a row count known
  // ahead); a count no buffer can hold throws std::bad_alloc.
  void reserve(size_t count) { if (count > cap_) grow(count); }
  // `count` values, those past the present ones set to `v`.
  void resize(size_t count, T v = T()) {
    if (count > n_) {
      T* w = extend(count - n_);
      for (size_t i = 0; i < count - n_; ++i) w[i] = v;
    }
    n_ = count;
  }
  void shrinkToFit() {
    if (cap_ == n_) return;
    if (n_ == 0) { pod_memory::release(p_, cap_ * sizeof(T)); p_ = nullptr; cap_ = 0; return; }
    if (void* q = pod_memory::resize(p_, cap_ * sizeof(T), n_ * sizeof(T))) { p_ = static_cast<T*>(q); cap_ = n_; }
  }

 private:
  static constexpr size_t kMax = SIZE_MAX / sizeof(T) / 2;  // no byte count past PTRDIFF_MAX
  size_t sizeFor(size_t more) const {
    if (more > kMax - n_) throw std::bad_alloc();
    return n_ + more;
  }
  void grow(size_t need) {
    if (need > kMax) throw std::bad_alloc();
    size_t cap = cap_ ? cap_ + cap_ / 2 : 64;
    if (cap > kMax) cap = kMax;
    if (cap < need) cap = need;
    void* q = pod_memory::resize(p_, cap_ * sizeof(T), cap * sizeof(T));
    if (!q) throw std::bad_alloc();
    p_ = static_cast<T*>(q);
    cap_ = cap;
  }
  T* p_ = nullptr;
  size_t n_ = 0, cap_ = 0;
};

class Recordset;
class FieldIndex;
struct IndexRange;

// One field of a recordset; its value is that of the current record.
class Field : public Object {
 public:
  Field(Recordset* rs, int index) : rs_(rs), index_(index) {}
  const std::u16string& name() const;
  int16_t type() const;
  Variant value() const override;  // Error 3021 when there is no current record
  bool hasValue() const override { return true; }
  std::u16string typeName() const override { return u"Field"; }
  int index() const { return index_; }

 private:
  Recordset* rs_;
  int index_;
};

class Fields {
 public:
  explicit Fields(Recordset* rs) : rs_(rs) {}
  int16_t count() const;
  std::shared_ptr<Field> item(int index) const;               // Error 3265 out of range
  std::shared_ptr<Field> item(const std::u16string& name) const;  // exact name; 3265
  std::shared_ptr<Field> item(const Variant& key, const Locale& loc) const;  // index or name

 private:
  Recordset* rs_;
};

// Action codes of Validate.
namespace action {
inline constexpr int16_t MoveFirst = 1, MovePrevious = 2, MoveNext = 3, MoveLast = 4,
                         AddNew = 5, Update = 6, Delete = 7, Find = 8, Bookmark = 9, Close = 10;
}

// Column of values; Null is a separate bit. Exactly one of the value stores is used,
// by `kind`.
//
// Texts: the data control lays them down in textBytes/textStarts (row r is the bytes
// [textStarts[r], textStarts[r + 1]), in the form platform/column_text.h gives) and
// leaves `texts` empty; a column made by hand may fill `texts` instead, and the
// recordset packs those into the buffer when it is built (keeping `texts` as given).
// text(row) reads the buffer, so it needs a packed column (any column of a recordset);
// text16(row) gives the UTF-16 units, for the edges that show or hand out a text.
// Numbers and dates: one double a row. A row whose value could not be read as the
// column's kind (a word in a date column) holds NaN there, and its value as read is in
// `asRead`; such a value matches no comparison. A whole number past 2^53 keeps the
// nearest double in `numbers` (for comparisons) and its exact digits in `asRead`.
struct ColumnData {
  enum class Kind { Number, Text, Date, Blob } kind = Kind::Number;
  std::u16string name;
  int16_t type = ftype::Text;
  PodBuffer<double> numbers;           // Number and Date (day counts)
  std::vector<std::u16string> texts;   // Text, when made by hand
  std::vector<std::vector<uint8_t>> blobs;
  std::vector<bool> nulls;
  PodBuffer<char> textBytes;           // Text: all texts, one after the other
  PodBuffer<uint32_t> textStarts;      // Text: rows + 1 offsets into textBytes
  std::vector<std::pair<int32_t, Variant>> asRead;  // by row, ascending

  int32_t size() const { return int32_t(nulls.size()); }
  bool isNull(int32_t row) const { return nulls[size_t(row)]; }
  std::string_view text(int32_t row) const {
    return {textBytes.data() + textStarts[size_t(row)],
            size_t(textStarts[size_t(row) + 1] - textStarts[size_t(row)])};
  }
  std::u16string text16(int32_t row) const;
  // The value as read for a row kept in `asRead`, or nullptr.
  const Variant* asReadValue(int32_t row) const;

  // Laying a column down (the engines): the store for a field type, which also starts the
  // text offsets of a text column, and a Null row appended to whichever store it is.
  void startAs(int16_t fieldType);
  void appendNull();
  // A text row's bytes and its end offset (not its Null bit): the UTF-16 units in the
  // stored form. Error 7 past 2^32 - 1 bytes in the column.
  void packText(std::u16string_view units);
  // Debug builds: asserts the layout above (every store of the kind holds a value a row,
  // the text offsets ascend from 0 to the buffer's end, a Null row holds an empty text or
  // 0, the values as read are in row order on rows that are not Null). The recordset
  // checks each column it is built from; nothing in a release build.
  void checkInvariants() const;

  // Columns made by hand (tests, tools): a value per row, nullopt for Null.
  static ColumnData ofTexts(std::u16string name, const std::vector<std::optional<std::u16string>>& values,
                            int16_t type = ftype::Text);
  static ColumnData ofNumbers(std::u16string name, const std::vector<std::optional<double>>& values,
                              int16_t type = ftype::Long);
  static ColumnData ofDates(std::u16string name, const std::vector<std::optional<double>>& values,
                            int16_t type = ftype::Date);
};

// The value of a row of a column, Null-aware: Long, Integer, Double, Currency, Boolean,
// Date or String by the column's type; a blob reads as a String of one character a byte.
Variant columnValue(const ColumnData& column, int32_t row);

// A criterion of one field, one operator and one literal, as the control writes for a
// search or a bound-value lookup, before it is written as text: `field op literal`,
// where a text literal stands for the quoted text (quotes doubled), a number for the
// number written in a form that reads back as the same double, and a date for the
// text between the "#" signs. A find by shape is the find of that criterion text.
struct FindShape {
  enum class Op : uint8_t { Equal, AtLeast, Like };
  enum class Kind : uint8_t { Text, Number, Date };
  std::u16string_view field;
  Op op = Op::Equal;
  Kind kind = Kind::Text;
  std::u16string_view text;  // Text: the literal's text; Date: the text inside "#...#"
  double number = 0;         // Number
};

class Recordset : public Object {
 public:
  // Rows are laid down by the data control (or a test, with ColumnData::of...). Every
  // column must hold the same number of rows (Error 5 otherwise); a column made by hand
  // with no null bits counts as holding no Null. The recordset starts before its first
  // record; the data control's refresh makes the first one current.
  Recordset(std::vector<ColumnData> columns, int16_t recordsetType);
  ~Recordset() override;
  std::u16string typeName() const override { return u"Recordset"; }

  // Notifications to the owner, delivered inside the call that moves: validate before a
  // move (by-reference Action and Save), reposition after.
  std::function<void(int16_t& actionCode, int16_t& save)> onValidate;
  std::function<void()> onReposition;

  Fields fields() { return Fields(this); }
  int16_t fieldCount() const;
  const ColumnData& column(int index) const;
  int32_t recordCount() const;
  int16_t recordsetType() const { return type_; }

  // Current record: 0-based row, or -1 before the first (BOF) / recordCount after the
  // last (EOF).
  int32_t position() const { return pos_; }
  bool bof() const;
  bool eof() const;
  int32_t absolutePosition() const;  // -1 without a current record
  void setAbsolutePosition(int32_t row);  // moves (Validate, Reposition); 3021 out of range
  // Null-aware value of any row (3021 for a row outside the records, 3265 for no such
  // field); the current record is not needed and not changed.
  Variant valueAt(int32_t row, int field) const;
  Variant currentValue(int field) const;  // Error 3021 without a current record

  void moveFirst();
  void moveLast(int32_t options = 0);
  void moveNext();
  void movePrevious();
  // Grid and refresh moves: make `row` current with the given Validate action.
  // Error 3021 for a row outside the records.
  void moveTo(int32_t row, int16_t actionCode);
  // The data control's refresh: the first record (none when empty) becomes current
  // without a Validate (there is no record to leave), then Reposition.
  void enterFirstRecord();

  // Finds parse the criterion with our own parser (criteria.h); errors 3070, 3075, 3464;
  // 3251 for a table-type recordset. A successful find moves (Validate 8, Reposition),
  // also onto the record already current; a failed one sets NoMatch and leaves the
  // position. FindFirst and FindLast search the whole recordset; FindNext searches after
  // the current record (from the first when before it), FindPrevious before it. A
  // single comparison, Between or literal-prefix Like on one field is answered by that
  // field's index (built at the first such find, or waited for while a build started
  // ahead is under way), anything else by the scan; so is a find whose index could not
  // be built for want of memory.
  void findFirst(const std::u16string& criteria);
  void findLast(const std::u16string& criteria);
  void findNext(const std::u16string& criteria);
  void findPrevious(const std::u16string& criteria);
  int16_t noMatch() const { return noMatch_; }
  // FindFirst of the criterion text that `shape` stands for, without writing and
  // parsing it: the same record, NoMatch and moves. Returns false, having done nothing,
  // when the shape is not one it answers (a text that would be refused, a Like pattern
  // with other wildcards than one trailing "*", a field without an index); the caller
  // then finds by the text, which gives the error or scans.
  bool findFirst(const FindShape& shape);

  // The sequential scan, kept as the reference the indexed finds are checked against.
  // Returns the row or -1; from `start` in the given direction.
  int32_t scanFind(const std::u16string& criteria, int32_t start, bool forward) const;

  // Indexes are built at the first indexed find on a field; this builds one ahead, now.
  // Error 3265 for no such field; a build that runs out of memory throws std::bad_alloc
  // and leaves no index behind (the field's finds then scan, until a later prepareIndex
  // builds it). Returns false for a field kind that has no index (blobs).
  bool prepareIndex(int field);
  // Builds the indexes of several fields at once, in parallel (each build is parallel
  // within as well). Error 3265 for no such field, before anything is built; a build
  // that runs out of memory leaves that field to the scan, as prepareIndex does, keeps
  // the others, and throws std::bad_alloc once all are done. Blob fields are skipped.
  void prepareIndexes(std::span<const int> fields);
  // Starts building the indexes of these fields on a thread of their own, side by side
  // (on one core, one after the other in the order given; each build parallel within),
  // and returns at once: the
  // control's setup does for its search and bound fields as the list opens, so that
  // neither the opening nor a key release pays for them. A find (or prepareIndex,
  // hasIndex) on a field whose build is under way waits for that build alone; a build
  // short of memory leaves its field to the scan, as prepareIndex does. Error 3265 for
  // no such field, before anything starts; fields built or building already and blob
  // fields are skipped; where no thread can be made the finds build what they need. The
  // recordset's destruction stops the builds and waits for them to leave.
  void startIndexBuilds(std::span<const int> fields);
  // Returns once no build started by startIndexBuilds is under way.
  void waitForIndexBuilds() const;
  // Whether the index of a field has been built (after its build under way, if any).
  bool hasIndex(int field) const;
  // Bytes held by the indexes, once the builds under way are done.
  size_t indexMemory() const;

  // Who wired onValidate/onReposition (the data control); nullptr when nobody did.
  const void* notifyOwner = nullptr;

 private:
  void find(const std::u16string& criteria, int mode);
  int32_t indexedFind(const FieldIndex& idx, const IndexRange& range, int32_t start, bool forward) const;
  void foundRow(int32_t row);  // NoMatch, or the move of a successful find
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<ColumnData> columns_;
  int16_t type_;
  int32_t pos_ = -1;
  int16_t noMatch_ = 0;
  friend class Field;
};

}  // namespace gp
