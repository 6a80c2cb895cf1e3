// The list grid model: columns, the default layout, placement, rows and scrolling, and
// navigation keys. The current row is always read from the data control's recordset;
// moves go through Recordset::moveTo so the data control raises Validate and then
// Reposition inside the move, as for any record move. Value formatting lives in
// format.cpp; drawing belongs to the hosts.
#include "grid/listgrid.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/column_text.h"
#include "platform/strings.h"

namespace gp {

namespace {

constexpr double kTwipsPerPixel = 15;
constexpr float kFallbackColumnWidth = 1215;
constexpr double kScrollBarHeight = 255;  // 17 pixels
constexpr int32_t kSampleRows = 1000;      // rows read to size a default column
constexpr int kMaxTextChars = 40;
constexpr int kMaxOtherChars = 24;
constexpr int kMinChars = 4;

double fontPixels(const std::shared_ptr<Font>& f) {
  const double points = f && f->size > 0 ? f->size : 8.25;
  return points * 96.0 / 72.0;
}

// A line of text with its leading, plus the cell's top and bottom margins.
double lineTwips(const std::shared_ptr<Font>& f) {
  return (std::ceil(fontPixels(f) * 1.2 - 1e-9) + 3) * kTwipsPerPixel;
}

// An average character of the font (bold fonts run wider).
double charTwips(const std::shared_ptr<Font>& f) {
  double px = std::max(1.0, std::round(fontPixels(f) * (f && f->bold() ? 0.6 : 0.55)));
  return px * kTwipsPerPixel;
}

constexpr double kCellMargins = 8 * kTwipsPerPixel;

int lengthOfNumber(double v) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%.15g", v);
  return n > 0 ? n : 1;
}

}  // namespace

// ---------------------------------------------------------------- columns

std::shared_ptr<GridColumn> GridColumns::add(int16_t position) {
  if (position < 0 || position > count()) throw Error(err::SubscriptOutOfRange);
  auto c = std::make_shared<GridColumn>();
  c->width = newColumnWidth ? newColumnWidth() : kFallbackColumnWidth;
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

// ---------------------------------------------------------------- grid

ListGrid::ListGrid(DataControl& data) : data_(data) {
  columns->newColumnWidth = [this] { return defaultColumnWidth(); };
  // The design layout: two blank columns until the control lays the grid out.
  columns->add(0);
  columns->add(1);
}

float ListGrid::defaultColumnWidth() const {
  if (defColWidth > 0) return defColWidth;
  return float(10 * charTwips(font) + kCellMargins);
}

void ListGrid::clearFields() {
  columns->items.clear();
  leftCol = 0;
  changed();
}

int ListGrid::fieldIndex(const Recordset& rs, const std::u16string& dataField) const {
  if (dataField.empty()) return -1;
  const int n = rs.fieldCount();
  for (int i = 0; i < n; ++i)
    if (rs.column(i).name == dataField) return i;
  for (int i = 0; i < n; ++i)
    if (equalsIgnoreAsciiCase(rs.column(i).name, dataField)) return i;
  return -1;
}

float ListGrid::widthForField(const Recordset& rs, int field) const {
  const ColumnData& col = rs.column(field);
  const int32_t rows = std::min(rs.recordCount(), kSampleRows);
  int chars = 0;
  int cap = kMaxOtherChars;
  auto isNull = [&](int32_t r) { return size_t(r) < col.nulls.size() && col.nulls[size_t(r)]; };
  if (col.kind == ColumnData::Kind::Text) {
    cap = kMaxTextChars;
    for (int32_t r = 0; r < rows; ++r)
      if (!isNull(r)) chars = std::max(chars, int(std::min<size_t>(columnText16Length(col.text(r)), kMaxTextChars)));
  } else if (col.kind == ColumnData::Kind::Date) {
    // The short date is ten characters; a time of day adds up to twelve.
    bool anyTime = false, anyDate = false;
    for (int32_t r = 0; r < rows && size_t(r) < col.numbers.size(); ++r) {
      double d = col.numbers[size_t(r)];
      if (isNull(r) || !std::isfinite(d)) continue;
      if (std::fabs(d - std::trunc(d)) > 1e-9) anyTime = true;
      if (std::trunc(d) != 0) anyDate = true;
    }
    chars = anyDate || !anyTime ? 10 : 0;
    if (anyTime) chars += anyDate ? 12 : 11;
  } else if (col.kind == ColumnData::Kind::Number) {
    if (col.type == ftype::Boolean) {
      chars = 5;
    } else {
      for (int32_t r = 0; r < rows && size_t(r) < col.numbers.size(); ++r)
        if (!isNull(r)) chars = std::max(chars, lengthOfNumber(col.numbers[size_t(r)]));
    }
  } else {
    chars = 8;  // binary data shows no text of its own
  }
  chars = std::clamp(chars, kMinChars, cap);
  const double body = chars * charTwips(font);
  const double head = double(std::min<size_t>(col.name.size(), size_t(kMaxTextChars))) * charTwips(headFont);
  // Whole pixels, so the columns line up with the host's drawing.
  const double px = std::ceil((std::max(body, head) + kCellMargins) / kTwipsPerPixel);
  return float(px * kTwipsPerPixel);
}

void ListGrid::rebuildDefaultLayout() {
  columns->items.clear();
  auto rs = data_.recordset();
  if (rs) {
    const int n = rs->fieldCount();
    for (int i = 0; i < n; ++i) {
      auto c = std::make_shared<GridColumn>();
      c->dataField = rs->column(i).name;
      c->caption = rs->column(i).name;
      c->width = defColWidth > 0 ? defColWidth : widthForField(*rs, i);
      columns->items.push_back(std::move(c));
    }
  }
  if (leftCol >= columns->count()) leftCol = 0;
  changed();
}

int16_t ListGrid::shownLeftCol() const {
  const int16_t n = columns->count();
  if (n == 0) return 0;
  return std::clamp<int16_t>(leftCol, 0, int16_t(n - 1));
}

int16_t ListGrid::cellAlignment(int column) const {
  if (column < 0 || column >= columns->count()) return 0;
  const auto& c = columns->items[size_t(column)];
  if (c->alignment >= 0 && c->alignment <= 2) return c->alignment;
  auto rs = data_.recordset();
  if (!rs) return 0;
  const int f = fieldIndex(*rs, c->dataField);
  if (f < 0) return 0;
  const ColumnData& col = rs->column(f);
  return col.kind == ColumnData::Kind::Number || col.kind == ColumnData::Kind::Date ? 1 : 0;
}

// ---------------------------------------------------------------- placement

void ListGrid::setTop(double v) { if (placement.setTop(v)) changed(); }
void ListGrid::setWidth(double v) { if (placement.setWidth(v)) changed(); }
void ListGrid::setHeight(double v) { if (placement.setHeight(v)) changed(); }
void ListGrid::setVisible(bool v) { if (placement.setVisible(v)) changed(); }

// ---------------------------------------------------------------- rows

int32_t ListGrid::rowCount() const {
  auto rs = data_.recordset();
  return rs ? rs->recordCount() : 0;
}

int32_t ListGrid::currentRow() const {
  auto rs = data_.recordset();
  return rs ? rs->absolutePosition() : -1;
}

double ListGrid::rowHeight() const { return lineTwips(font); }

double ListGrid::headerHeight() const { return columnHeaders ? lineTwips(headFont) : 0; }

bool ListGrid::horizontalScrollBar() const {
  if (scrollBars == 1 || scrollBars == 3) return true;
  if (scrollBars != 4) return false;
  double total = 0;
  for (const auto& c : columns->items)
    if (c->visible) total += c->width;
  return total > placement.width;
}

int32_t ListGrid::visibleRows() const {
  double room = placement.height - headerHeight() - (horizontalScrollBar() ? kScrollBarHeight : 0);
  int32_t n = int32_t(std::floor(room / rowHeight()));
  return std::max<int32_t>(n, 1);
}

void ListGrid::clampTopRow() {
  const int32_t maxTop = std::max<int32_t>(0, rowCount() - visibleRows());
  topRow = std::clamp<int32_t>(topRow, 0, maxTop);
}

void ListGrid::scrollToCurrent() {
  const int32_t cur = currentRow();
  if (cur >= 0) {
    const int32_t shown = visibleRows();
    if (cur < topRow) topRow = cur;
    else if (cur >= topRow + shown) topRow = cur - shown + 1;
  }
  clampTopRow();
  seenRecordset_ = data_.recordset();
  seenRow_ = cur;
}

int32_t ListGrid::shownTopRow() {
  auto rs = data_.recordset();
  if (rs != seenRecordset_.lock()) {
    topRow = 0;
    seenRow_ = -2;
  }
  // A move the grid did not make itself (a find, a lookup, code) is a jump: its row
  // comes first, so the rows after it, the likeliest next choices, are in view. The
  // grid's own moves already scrolled as little as they had to.
  const int32_t cur = currentRow();
  if (cur != seenRow_) {
    if (cur >= 0) topRow = cur;
    scrollToCurrent();
  } else {
    clampTopRow();
  }
  return topRow;
}

int32_t ListGrid::rowAt(double y) const {
  const double head = headerHeight();
  if (y < head) return -1;
  if (placement.height > 0 && y >= placement.height) return -1;
  const int32_t row = topRow + int32_t(std::floor((y - head) / rowHeight()));
  return row < rowCount() ? row : -1;
}

std::u16string ListGrid::cellText(int32_t row, int column, const Locale& loc) const {
  auto rs = data_.recordset();
  if (!rs || column < 0 || column >= columns->count()) return u"";
  if (row < 0 || row >= rs->recordCount()) return u"";
  const auto& c = columns->items[size_t(column)];
  const int f = fieldIndex(*rs, c->dataField);
  if (f < 0) return u"";
  try {
    return formatValue(rs->valueAt(row, f), c->numberFormat, loc);
  } catch (const Error&) {
    return u"";  // a value the recordset cannot give shows as an empty cell
  }
}

// ---------------------------------------------------------------- input

void ListGrid::moveToRow(int32_t row) {
  auto rs = data_.recordset();
  if (!rs || row < 0) return;
  const int32_t n = rs->recordCount();
  if (n <= 0) return;
  row = std::min(row, n - 1);
  if (row != rs->absolutePosition()) rs->moveTo(row, action::Bookmark);
  scrollToCurrent();
}

void ListGrid::keyDown(int16_t keyCode, int16_t shift) {
  if (keys.keyDown) keys.keyDown(keyCode, shift);
  if (keyCode == 0) return;
  if (keyCode == key::Left || keyCode == key::Right) {
    const int16_t n = columns->count();
    const int16_t from = shownLeftCol();
    const int16_t to = keyCode == key::Left ? std::max<int16_t>(0, int16_t(from - 1))
                                            : std::min<int16_t>(int16_t(std::max(0, n - 1)), int16_t(from + 1));
    if (to != leftCol) {
      leftCol = to;
      changed();
    }
    return;
  }
  auto rs = data_.recordset();
  if (!rs) return;
  const int32_t n = rs->recordCount();
  if (n <= 0) return;
  // position() is -1 before the first row and n after the last, so Down from before the
  // start reaches row 0 and Up from past the end the last row.
  const int32_t pos = rs->position();
  int32_t target;
  switch (keyCode) {
    case key::Up: target = pos - 1; break;
    case key::Down: target = pos + 1; break;
    case key::PageUp: target = pos - visibleRows(); break;
    case key::PageDown: target = pos + visibleRows(); break;
    case key::Home: target = 0; break;
    case key::End: target = n - 1; break;
    default: return;
  }
  moveToRow(std::clamp<int32_t>(target, 0, n - 1));
}

}  // namespace gp
