// The list grid's columns: AssettaGrid builds them from the five Cols lists (field,
// caption, size, format, alignment), AssettaGridDefault hands the grid back its own
// layout of one column per field, and Columns gives the host the grid's columns.
// Assumes the grid's column collection reflects Add and Remove at once and that the
// grid binds a column by its DataField; how columns are drawn is the grid's business.
#include <cfloat>
#include <cmath>
#include <limits>

#include "control/gridpick_p.h"
#include "platform/strings.h"

namespace gp {

namespace {

// Items of a normalised list: stretches between semicolons, each trimmed of blanks; an
// empty stretch is an empty item, but a semicolon as the last character only ends the
// list. The caller has already dropped one leading semicolon.
std::vector<std::u16string> splitItems(const std::u16string& text) {
  std::vector<std::u16string> items;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u';') continue;
    items.push_back(trimBlanks(std::u16string_view(text).substr(start, i - start)));
    start = i + 1;
  }
  if (start < text.size()) items.push_back(trimBlanks(std::u16string_view(text).substr(start)));
  if (items.size() > size_t(std::numeric_limits<int16_t>::max())) throw Error(err::Overflow);
  return items;
}

}  // namespace

void GridPick::AssettaGridDefault() {
  // The grid's members 77 and 26 (its dispatch identifiers; listgrid.h).
  DBGrid1.clearFields();
  DBGrid1.rebuildDefaultLayout();
}

void GridPick::AssettaGrid() {
  // Any failure leaves the columns as far as they were built, without a message: the
  // lists are design settings and a half-applied layout is still usable.
  try {
    auto items = [this](const std::u16string& raw) {
      Variant v(raw);
      std::u16string text = UnNullxSQL(v).toString(locale());
      if (!text.empty() && text.front() == u';') text.erase(0, 1);
      return splitItems(text);
    };
    GridColumns& cols = *DBGrid1.columns;
    const int16_t c = cols.count();
    const auto fields = items(props_.ColsField);
    if (fields.empty()) {
      AssettaGridDefault();
    } else {
      for (int16_t i = 0; i < c; ++i) cols.remove(0);
      for (const auto& f : fields) {
        auto col = cols.add(cols.count());
        col->visible = True;
        col->dataField = f;
      }
      const size_t n = size_t(cols.count());
      auto apply = [&](const std::u16string& raw, auto&& set) {
        const auto list = items(raw);
        for (size_t k = 0; k < list.size() && k < n; ++k) set(*cols.item(int16_t(k)), list[k]);
      };
      // Integer part of the absolute value, as widths and alignment codes take it.
      auto magnitude = [this](const std::u16string& item) {
        Variant v(item);
        return std::trunc(std::fabs(Val2(v).toR8(locale())));
      };
      apply(props_.ColsCaption, [](GridColumn& col, const std::u16string& s) { col.caption = s; });
      apply(props_.ColsSize, [&](GridColumn& col, const std::u16string& s) {
        double w = magnitude(s);
        if (!(w <= FLT_MAX)) throw Error(err::Overflow);
        col.width = float(w);
      });
      apply(props_.ColsFormat, [](GridColumn& col, const std::u16string& s) { col.numberFormat = s; });
      apply(props_.ColsAlignment, [&](GridColumn& col, const std::u16string& s) {
        col.alignment = int16_t(std::min(magnitude(s), 3.0));
      });
    }
  } catch (const Error&) {
  }
  if (DBGrid1.onLayoutChanged) DBGrid1.onLayoutChanged();
}

void GridPick::letColsList(std::u16string& list, const std::u16string& v, const char16_t* property) {
  setAndNotify(list, v, property);
  AssettaGrid();
}

void GridPick::letColsCaption(const std::u16string& v) { letColsList(props_.ColsCaption, v, u"ColsCaption"); }
void GridPick::letColsField(const std::u16string& v) { letColsList(props_.ColsField, v, u"ColsField"); }
void GridPick::letColsFormat(const std::u16string& v) { letColsList(props_.ColsFormat, v, u"ColsFormat"); }
void GridPick::letColsSize(const std::u16string& v) { letColsList(props_.ColsSize, v, u"ColsSize"); }
void GridPick::letColsAlignment(const std::u16string& v) { letColsList(props_.ColsAlignment, v, u"ColsAlignment"); }

Variant GridPick::getColumns(Variant& Index) {
  // Index is handed on as the grid takes it: omitted gives the collection, anything else
  // is a 0-based position under the variant conversions (Error 9 out of range).
  if (Index.isMissing()) return Variant::object(DBGrid1.columns);
  return Variant::object(DBGrid1.columns->item(Index.toI2(locale())));
}

}  // namespace gp
