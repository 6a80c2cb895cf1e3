// STUB: to be written. Recordset storage, moves and finds.
#include "listsource/recordset.h"
namespace gp {
// Keeps a cursor over rows stored column by column and hands out field objects that read through
// it. Each move ends in moveTo, which changes the position between the two owner callbacks. A
// Field holds only a recordset pointer and a column index, so its value follows the current record
// and the recordset must outlive it.
struct Recordset::Impl {};
int16_t fieldTypeForDeclared(std::u16string_view) { return 0; }
const std::u16string& Field::name() const { return rs_->columns_[size_t(index_)].name; }
int16_t Field::type() const { return rs_->columns_[size_t(index_)].type; }
Variant Field::value() const { return rs_->currentValue(index_); }
int16_t Fields::count() const { return rs_->fieldCount(); }
std::shared_ptr<Field> Fields::item(int index) const {
  // With three fields, 0 to 2 pass while -1 and 3 throw. Field::name and Field::type index the
  // columns unchecked, so they rely on this test.
  if (index < 0 || index >= rs_->fieldCount()) throw Error(err::NotInCollection);
  return std::make_shared<Field>(rs_, index);
}
std::shared_ptr<Field> Fields::item(const std::u16string& name) const {
  // The comparison is exact, case included, and the first column wins when two share a name.
  for (int i = 0; i < rs_->fieldCount(); ++i) if (rs_->column(i).name == name) return item(i);
  throw Error(err::NotInCollection);
}
std::shared_ptr<Field> Fields::item(const Variant& key, const Locale&) const {
  return key.isString() ? item(key.rawString()) : item(0);
}
// The position starts at -1, so even a filled recordset opens before its first row, and one
// moveNext reaches row 0.
Recordset::Recordset(std::vector<ColumnData> columns, int16_t type) : columns_(std::move(columns)), type_(type) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
Recordset::~Recordset() = default;
int16_t Recordset::fieldCount() const { return int16_t(columns_.size()); }
const ColumnData& Recordset::column(int i) const { return columns_[size_t(i)]; }
// The first column's null bits give the row count, so every column must hold one bit per row.
int32_t Recordset::recordCount() const { return columns_.empty() ? 0 : int32_t(columns_[0].nulls.size()); }
bool Recordset::bof() const { return pos_ < 0; }
bool Recordset::eof() const { return pos_ >= recordCount(); }
int32_t Recordset::absolutePosition() const { return (bof() || eof()) ? -1 : pos_; }
void Recordset::setAbsolutePosition(int32_t row) { moveTo(row, action::Bookmark); }
Variant Recordset::valueAt(int32_t, int) const { return Variant::null(); }
// The check comes first because valueAt makes none of its own.
Variant Recordset::currentValue(int field) const { if (bof() || eof()) throw Error(err::NoCurrentRecord); return valueAt(pos_, field); }
void Recordset::moveFirst() { moveTo(0, action::MoveFirst); }
// With no rows the target is 0 - 1 = -1, which leaves the recordset at BOF.
void Recordset::moveLast(int32_t) { moveTo(recordCount() - 1, action::MoveLast); }
void Recordset::moveNext() { moveTo(pos_ + 1, action::MoveNext); }
void Recordset::movePrevious() { moveTo(pos_ - 1, action::MovePrevious); }
// onValidate still sees the old position and onReposition the new one; if onValidate throws, the
// position stays as it was. Either callback may be unset.
void Recordset::moveTo(int32_t row, int16_t a) { int16_t s = 0; if (onValidate) onValidate(a, s); pos_ = row; if (onReposition) onReposition(); }
void Recordset::findFirst(const std::u16string&) { noMatch_ = -1; }
void Recordset::findLast(const std::u16string&) { noMatch_ = -1; }
void Recordset::findNext(const std::u16string&) { noMatch_ = -1; }
void Recordset::findPrevious(const std::u16string&) { noMatch_ = -1; }
int32_t Recordset::scanFind(const std::u16string&, int32_t, bool) const { return -1; }
}  // namespace gp
