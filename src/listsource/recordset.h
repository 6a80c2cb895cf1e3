// The list's recordset: a snapshot of a query's rows in memory, with one current record,
// moves and finds. Columnar storage; finds on the criteria the control builds are served
// by per-field indexes and give exactly the record a scan in recordset order would.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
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
// 0 when the declaration is empty (the type then comes from the values).
int16_t fieldTypeForDeclared(std::u16string_view declared);

class Recordset;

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

// Column of values; Null is a separate bit. Exactly one of the value vectors is used,
// by `kind`.
struct ColumnData {
  enum class Kind { Number, Text, Date, Blob } kind = Kind::Number;
  std::u16string name;
  int16_t type = ftype::Text;
  std::vector<double> numbers;         // Number and Date (day counts)
  std::vector<std::u16string> texts;   // Text
  std::vector<std::vector<uint8_t>> blobs;
  std::vector<bool> nulls;
};

class Recordset : public Object {
 public:
  // Rows are laid down by the data control (or a test) through the builder below.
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
  Variant valueAt(int32_t row, int field) const;  // Null-aware; no current-record check
  Variant currentValue(int field) const;  // Error 3021 without a current record

  void moveFirst();
  void moveLast(int32_t options = 0);
  void moveNext();
  void movePrevious();
  // Grid and refresh moves: make `row` current with the given Validate action.
  void moveTo(int32_t row, int16_t actionCode);

  // Finds parse the criterion with our own parser (criteria.h); errors 3070, 3075, 3464;
  // 3251 for a table-type recordset. A successful find moves (Validate 8, Reposition);
  // a failed one sets NoMatch and leaves the position.
  void findFirst(const std::u16string& criteria);
  void findLast(const std::u16string& criteria);
  void findNext(const std::u16string& criteria);
  void findPrevious(const std::u16string& criteria);
  int16_t noMatch() const { return noMatch_; }

  // The sequential scan, kept as the reference the indexed finds are checked against.
  // Returns the row or -1; from `start` in the given direction.
  int32_t scanFind(const std::u16string& criteria, int32_t start, bool forward) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<ColumnData> columns_;
  int16_t type_;
  int32_t pos_ = -1;
  int16_t noMatch_ = 0;
  friend class Field;
};

}  // namespace gp
