// Drawing a control as text. Cells are cut to their column's width and padded by code
// points (wide characters count as one), aligned as the grid aligns them.
#include "hosts/headless/text_drawing.h"

#include <algorithm>
#include <cmath>

#include "control/gridpick.h"
#include "platform/strings.h"

namespace gp::headless {

namespace {

int characters(double twips) { return std::max(1, int(std::lround(twips / kTwipsPerCharacter))); }

// The text as code points, control characters shown as blanks so a cell keeps one line.
std::u32string codePoints(const std::u16string& s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    out.push_back(c < 0x20 || c == 0x7F ? U' ' : c);
  }
  return out;
}

std::string utf8Of(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) appendUtf8(out, c);
  return out;
}

// `text` in a cell of `width` characters: 0 left, 1 right, 2 centred.
std::string cell(const std::u16string& text, int width, int16_t alignment) {
  std::u32string s = codePoints(text);
  if (int(s.size()) > width) s.resize(size_t(width));
  const int room = width - int(s.size());
  const int before = alignment == 1 ? room : alignment == 2 ? room / 2 : 0;
  return std::string(size_t(before), ' ') + utf8Of(s) + std::string(size_t(room - before), ' ');
}

struct Shown {
  int column;  // in the grid's collection
  int width;   // characters
};

// The columns that show, from the first one scrolled into view, as far as the list is wide.
std::vector<Shown> shownColumns(const ListGrid& grid) {
  std::vector<Shown> out;
  const auto& items = grid.columns->items;
  const int room = characters(grid.placement.width);
  int used = 0;
  for (int c = grid.shownLeftCol(); c < int(items.size()) && used < room; ++c) {
    const auto& col = items[size_t(c)];
    if (!col || col->visible == 0 || col->width <= 0) continue;
    // The rules between cells are drawn in the cells' margins, not beside them.
    const int w = std::min(characters(col->width), room - used);
    out.push_back({c, w});
    used += w;
  }
  return out;
}

std::string rule(const std::vector<Shown>& cols) {
  std::string s = " +";
  for (const Shown& c : cols) s += std::string(size_t(c.width), '-') + "+";
  return s;
}

}  // namespace

std::vector<std::string> drawControl(GridPick& g) {
  std::vector<std::string> lines;
  lines.push_back(" |" + cell(g.Text2.text(), characters(g.Text2.placement.width), 0) + "|" +
                  (g.Command1.placement.visible ? "v|" : "") + (g.textMatchesNoRow() ? " no row matches" : ""));
  if (!g.getDropDown()) return lines;

  ListGrid& grid = g.DBGrid1;
  const std::vector<Shown> cols = shownColumns(grid);
  auto row = [&](auto text) {
    std::string s = "|";
    for (const Shown& c : cols) s += text(c) + "|";
    return s;
  };
  lines.push_back(rule(cols));
  if (grid.columnHeaders) {
    lines.push_back(" " + row([&](const Shown& c) {
      return cell(grid.columns->items[size_t(c.column)]->caption, c.width, 0);
    }));
    lines.push_back(rule(cols));
  }
  const int32_t count = grid.rowCount();
  const int32_t top = grid.shownTopRow();
  const int32_t end = std::min(count, top + std::max(1, grid.visibleRows()));
  const int32_t current = grid.currentRow();
  for (int32_t r = top; r < end; ++r) {
    lines.push_back((r == current ? ">" : " ") + row([&](const Shown& c) {
      return cell(grid.cellText(r, c.column, g.locale()), c.width, grid.cellAlignment(c.column));
    }));
  }
  lines.push_back(rule(cols));
  lines.push_back(count > 0 ? "  rows " + std::to_string(top + 1) + "-" + std::to_string(end) + " of " +
                                  std::to_string(count)
                            : "  no rows");
  return lines;
}

}  // namespace gp::headless
