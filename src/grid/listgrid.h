// The list grid model: a read-only grid bound to a data control. Its current row is the
// recordset's current record (read from the recordset, never copied) and moving it moves
// the recordset (Validate, then Reposition); while focused, navigation keys move it.
// Hosts render the model (only the visible rows are read) and feed it input; lengths are
// twips, 15 to a pixel at 96 DPI. The recordset itself belongs to the data control.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/datacontrol.h"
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
  // Width a new column starts with; the owning grid installs it (DefColWidth, or a width
  // from its body font). Without it a new column starts 1215 twips wide.
  std::function<float()> newColumnWidth;
  std::shared_ptr<GridColumn> add(int16_t position);   // Error 9 outside 0..count
  void remove(int16_t position);                        // Error 9 outside 0..count-1
  std::shared_ptr<GridColumn> item(int16_t index) const;  // Error 9 out of range
  // A deque: the control empties the collection by removing the first column again and
  // again, which must stay linear for tens of thousands of columns.
  std::deque<std::shared_ptr<GridColumn>> items;
  std::u16string typeName() const override { return u"Columns"; }
};

class ListGrid {
 public:
  explicit ListGrid(DataControl& data);
  ListGrid(const ListGrid&) = delete;
  ListGrid& operator=(const ListGrid&) = delete;

  // --- Notifications to the owner (arguments by reference).
  KeyHandlers keys;           // only keyDown is raised to the owner
  MouseHandlers mouse;
  std::function<void()> onSetFocus;
  std::function<void()> onLayoutChanged;

  // --- Columns. "Member N" and "Property N" below are the dispatch identifiers of the
  // grid's late-bound interface: the control calls these members by number, so the
  // numbers stay with them.
  std::shared_ptr<GridColumns> columns = std::make_shared<GridColumns>();
  // Member 77: drops the column layout.
  void clearFields();
  // Member 26: rebuilds the default layout, one column per field of the recordset, with
  // the field names as captions and DefColWidth (or a width from the data) as width.
  void rebuildDefaultLayout();
  // Property 6: the first column shown at the left edge (0 scrolls back to the start).
  int16_t leftCol = 0;
  // leftCol brought into 0..count-1 (0 without columns), as hosts draw it.
  int16_t shownLeftCol() const;
  // Width of a new column: DefColWidth when above 0, else ten average characters of the
  // body font plus the cell margins.
  float defaultColumnWidth() const;
  // How a cell of the column is aligned: 0 left, 1 right, 2 centre; the general code 3
  // puts numbers and dates right and everything else left.
  int16_t cellAlignment(int column) const;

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
  // topRow as a host should draw it, kept inside the rows: when the recordset moved since
  // the last call by anything but the grid itself (a find, a lookup), or was replaced,
  // its current row comes first.
  int32_t shownTopRow();
  // Whether a horizontal scroll bar takes room under the rows.
  bool horizontalScrollBar() const;

  // --- Input from a host.
  // A key down while focused: KeyDown goes to the owner; when the key code is still
  // non-zero afterwards, Up, Down, PageUp, PageDown, Home, End (Ctrl+Home, Ctrl+End)
  // move the current row; Left and Right scroll the columns.
  void keyDown(int16_t keyCode, int16_t shift);
  // The user moves the current row (a click, a scroll bar, a script's gridrow). A row
  // past the end goes to the last row; a negative row, an empty list, no recordset or
  // the row already current do nothing.
  void moveToRow(int32_t row);
  // Row under a point of the grid (twips from its top-left), or -1.
  int32_t rowAt(double y) const;

  DataControl& data() { return data_; }

 private:
  // Field index of a column's DataField in the recordset (names compared without
  // regard to ASCII case), or -1.
  int fieldIndex(const Recordset& rs, const std::u16string& dataField) const;
  // Width from a field's type and the first rows of its data.
  float widthForField(const Recordset& rs, int field) const;
  void clampTopRow();
  void changed() { if (onLayoutChanged) onLayoutChanged(); }

  DataControl& data_;
  std::weak_ptr<Recordset> seenRecordset_;  // the recordset shownTopRow last saw
  int32_t seenRow_ = -2;                    // and its current row then
};

// Formats a value as the grid shows it under a NumberFormat pattern: named formats
// ("General Number", "Currency", "Fixed", "Standard", "Percent", "Scientific",
// "Yes/No", "True/False", "On/Off", "General Date", "Long Date", "Medium Date",
// "Short Date", "Long Time", "Medium Time", "Short Time") and custom number and date
// patterns ("#,##0.00", "0.0%", "dd/mm/yyyy", "mmm d, yyyy", "hh:nn"). Halves round
// away from zero. Text that is no number (or no date, for a date pattern) passes
// through unchanged; Null gives "" or the fourth section. Never throws.
std::u16string formatValue(const Variant& value, const std::u16string& format, const Locale& loc);

}  // namespace gp
