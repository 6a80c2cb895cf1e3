// The list grid model: a read-only grid bound to a data control. Its current row follows
// the recordset's current record and moves it; while focused, navigation keys move it.
// Hosts render the model (only the visible rows are read) and feed it input.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "listsource/datacontrol.h"
#include "platform/colors.h"
#include "platform/font.h"
#include "platform/textbox.h"

namespace gp {

class GridColumn : public Object {
 public:
  int16_t visible = -1;
  std::u16string dataField;
  std::u16string caption;
  float width = 0;            // twips
  std::u16string numberFormat;
  int16_t alignment = 3;      // 0 left, 1 right, 2 centre, 3 general
  std::u16string typeName() const override { return u"Column"; }
};

class GridColumns : public Object {
 public:
  int16_t count() const { return int16_t(items.size()); }
  std::shared_ptr<GridColumn> add(int16_t position);   // Error 9 outside 0..count
  void remove(int16_t position);                        // Error 9 outside 0..count-1
  std::shared_ptr<GridColumn> item(int16_t index) const;  // Error 9 out of range
  std::vector<std::shared_ptr<GridColumn>> items;
  std::u16string typeName() const override { return u"Columns"; }
};

class ListGrid {
 public:
  explicit ListGrid(DataControl& data);

  // --- Notifications to the owner (arguments by reference).
  KeyHandlers keys;           // only keyDown is raised to the owner
  MouseHandlers mouse;
  std::function<void()> onSetFocus;
  std::function<void()> onLayoutChanged;

  // --- Columns.
  std::shared_ptr<GridColumns> columns = std::make_shared<GridColumns>();
  // Member 77: drops the column layout.
  void clearFields();
  // Member 26: rebuilds the default layout, one column per field of the recordset, with
  // the field names as captions and DefColWidth (or a width from the data) as width.
  void rebuildDefaultLayout();
  // Property 6: the first column shown at the left edge (0 scrolls back to the start).
  int16_t leftCol = 0;

  // --- Appearance.
  int32_t marqueeStyle = 4;   // 4: highlight the current row
  float defColWidth = 0;
  int32_t scrollBars = 4;
  uint32_t foreColor = kWindowText;
  uint32_t backColor = kWindowBackground;
  std::shared_ptr<Font> font = std::make_shared<Font>();
  std::shared_ptr<Font> headFont = std::make_shared<Font>();
  int16_t allowAddNew = 0, allowDelete = 0, allowUpdate = 0, columnHeaders = -1,
          recordSelectors = 0;

  Placement placement;
  void setTop(double v);
  void setWidth(double v);
  void setHeight(double v);
  void setVisible(bool v);
  void setFocus() { if (onSetFocus) onSetFocus(); }

  // --- Rows.
  int32_t rowCount() const;          // records of the bound recordset, 0 without one
  int32_t currentRow() const;        // 0-based; -1 without a current record
  int32_t topRow = 0;                // first visible row (scroll position)
  int32_t visibleRows() const;       // whole rows that fit under the headings
  double rowHeight() const;          // twips, from the body font
  double headerHeight() const;
  // The text shown in a cell, formatted by the column's NumberFormat under `loc`.
  std::u16string cellText(int32_t row, int column, const Locale& loc) const;
  // Keeps the current row in view after a move.
  void scrollToCurrent();

  // --- Input from a host.
  // A key down while focused: KeyDown goes to the owner; when the key code is still
  // non-zero afterwards, Up, Down, PageUp, PageDown, Home, End (Ctrl+Home, Ctrl+End)
  // move the current row.
  void keyDown(int16_t keyCode, int16_t shift);
  // The user moves the current row (a click, a scroll bar, a script's gridrow).
  void moveToRow(int32_t row);
  // Row under a point of the grid (twips from its top-left), or -1.
  int32_t rowAt(double y) const;

  DataControl& data() { return data_; }

 private:
  DataControl& data_;
};

// Formats a value as the grid shows it under a NumberFormat pattern: named formats
// ("General Number", "Currency", "Fixed", "Standard", "Percent", "Scientific",
// "Yes/No", "True/False", "On/Off", "General Date", "Long Date", "Medium Date",
// "Short Date", "Long Time", "Medium Time", "Short Time") and custom number and date
// patterns ("#,##0.00", "0.0%", "dd/mm/yyyy", "mmm d, yyyy", "hh:nn").
std::u16string formatValue(const Variant& value, const std::u16string& format, const Locale& loc);

}  // namespace gp
