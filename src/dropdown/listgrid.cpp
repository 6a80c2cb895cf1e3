// STUB: to be written. The list grid model and value formatting.
#include "dropdown/listgrid.h"
namespace gp {
std::shared_ptr<GridColumn> GridColumns::add(int16_t position) {
  if (position < 0 || position > count()) throw Error(err::SubscriptOutOfRange);
  auto c = std::make_shared<GridColumn>();
  items.insert(items.begin() + position, c);
  return c;
}
void GridColumns::remove(int16_t position) {
  if (position < 0 || position >= count()) throw Error(err::SubscriptOutOfRange);
  items.erase(items.begin() + position);
}
std::shared_ptr<GridColumn> GridColumns::item(int16_t index) const {
  if (index < 0 || index >= count()) throw Error(err::SubscriptOutOfRange);
  return items[size_t(index)];
}
ListGrid::ListGrid(DataControl& data) : data_(data) {}
void ListGrid::clearFields() { columns->items.clear(); }
void ListGrid::rebuildDefaultLayout() {}
void ListGrid::setTop(double v) { placement.top = v; }
void ListGrid::setWidth(double v) { placement.width = v; }
void ListGrid::setHeight(double v) { placement.height = v; }
void ListGrid::setVisible(bool v) { placement.visible = v; }
int32_t ListGrid::rowCount() const { auto rs = data_.recordset(); return rs ? rs->recordCount() : 0; }
int32_t ListGrid::currentRow() const { auto rs = data_.recordset(); return rs ? rs->absolutePosition() : -1; }
int32_t ListGrid::visibleRows() const { return 10; }
double ListGrid::rowHeight() const { return 225; }
double ListGrid::headerHeight() const { return 225; }
std::u16string ListGrid::cellText(int32_t, int, const Locale&) const { return u""; }
void ListGrid::scrollToCurrent() {}
void ListGrid::keyDown(int16_t k, int16_t s) { if (keys.keyDown) keys.keyDown(k, s); }
void ListGrid::moveToRow(int32_t row) { auto rs = data_.recordset(); if (rs) rs->moveTo(row, action::Bookmark); }
int32_t ListGrid::rowAt(double) const { return -1; }
std::u16string formatValue(const Variant&, const std::u16string&, const Locale&) { return u""; }
}  // namespace gp
