// GDI painting of the control's parts. Rows, headings and columns are laid out from the
// list model's own twips (row height, heading height, column widths, the first column and
// row in view), so what is drawn is what the model counts as visible.
#include "hosts/win32/paint.h"

#include <olectl.h>

#include <algorithm>
#include <cmath>

#include "control/gridpick.h"

namespace gp::win32 {

namespace {

// The list's scroll bars, as thick as the list model counts them.
constexpr double kScrollBarTwips = 255;

// The cast relies on wchar_t being 16 bits on Windows, so UTF-16 text reaches the W functions
// without a copy. The pointer is good only while `s` lives unchanged.
const wchar_t* wide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// Text in a cell, cut at the cell's edge; `align` 0 left, 1 right, 2 centre.
void cellText(HDC dc, RECT r, const std::u16string& text, int16_t align, int margin) {
  r.left += margin;
  r.right -= margin;
  // DT_VCENTER takes effect only together with DT_SINGLELINE, and DT_NOPREFIX keeps an ampersand
  // in the data from turning into an underline.
  UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
  fmt |= align == 1 ? DT_RIGHT : align == 2 ? DT_CENTER : DT_LEFT;
  DrawTextW(dc, wide(text), int(text.size()), &r, fmt);
}

void fill(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// LineTo leaves out the end point, so a line from x0 to x1 stops at x1 - 1. Callers can therefore
// pass exclusive right and bottom edges.
void line(HDC dc, int x0, int y0, int x1, int y1, COLORREF c) {
  HPEN pen = CreatePen(PS_SOLID, 1, c);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  SelectObject(dc, old);
  DeleteObject(pen);
}

int textX(const RECT& r, int margin) { return r.left + margin; }

}  // namespace

// Rounds to the nearest pixel: at 96 dots per inch a pixel is 15 twips, so 255 twips give 17
// pixels and 100 twips give 7.
int pixels(double twips, double tpp) { return int(std::lround(twips / tpp)); }

// Width and height are rounded on their own and added to the rounded corner, so a part keeps its
// pixel size wherever it stands. A negative size becomes an empty rectangle.
RECT pixelRect(const Placement& p, double tpp) {
  const int l = pixels(p.left, tpp), t = pixels(p.top, tpp);
  return RECT{l, t, l + std::max(0, pixels(placedSize(p.width), tpp)), t + std::max(0, pixels(placedSize(p.height), tpp))};
}

COLORREF gdiColor(uint32_t oleColor) {
  COLORREF c = 0;
  // A colour that cannot be translated falls back to the window background, so callers need no
  // error path.
  if (FAILED(OleTranslateColor(oleColor, nullptr, &c))) c = GetSysColor(COLOR_WINDOW);
  return c;
}

HFONT gdiFont(const Font& f, UINT dpi) {
  LOGFONTW lf{};
  // A negative height asks for the character height without internal leading, which is what a
  // point size means: 12 points at 96 dots per inch give -16.
  lf.lfHeight = -LONG(std::lround(f.size * double(dpi) / 72.0));
  lf.lfWeight = f.weight;
  lf.lfItalic = f.italic;
  lf.lfUnderline = f.underline;
  lf.lfStrikeOut = f.strikethrough;
  lf.lfCharSet = BYTE(f.charset);
  lf.lfQuality = DEFAULT_QUALITY;
  // One place stays free for the terminating zero, which the zeroed LOGFONTW already holds.
  std::u16string name = f.name.substr(0, LF_FACESIZE - 1);
  std::copy(name.begin(), name.end(), lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

// The text box's margin left of the text, as the platform's edit leaves it.
static int textMargin(UINT dpi) { return std::max(1, int(dpi) / 48); }

int textBoxCaretX(HDC dc, const TextBox& box, int32_t index, UINT dpi) {
  HFONT font = gdiFont(*box.font, dpi);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE s{};
  // An index past the text puts the caret at its end; at 0 nothing is measured and the width stays
  // 0.
  const int n = std::clamp(index, 0, int32_t(box.text().size()));
  if (n > 0) GetTextExtentPoint32W(dc, wide(box.text()), n, &s);
  SelectObject(dc, old);
  DeleteObject(font);
  // Border and margin must match the inset and margin paintTextBox uses, or the caret drifts away
  // from the drawn characters. At 96 dots per inch a bordered box starts its text at 2 + 2 = 4
  // pixels.
  const int border = box.borderStyle ? 2 : 0;
  return border + textMargin(dpi) + s.cx;
}

void paintTextBox(HDC dc, const RECT& r, const TextBox& box, bool focused, UINT dpi) {
  fill(dc, r, gdiColor(box.backColor));
  RECT inner = r;
  if (box.borderStyle) {
    RECT edge = r;
    DrawEdge(dc, &edge, box.appearance ? EDGE_SUNKEN : BDR_SUNKENOUTER, BF_RECT | (box.appearance ? 0 : BF_FLAT));
    InflateRect(&inner, -2, -2);
  }
  HFONT font = gdiFont(*box.font, dpi);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  const std::u16string& t = box.text();
  const int margin = textMargin(dpi);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // Centres the line, but a font taller than the box starts at the top edge instead of above it.
  const int y = inner.top + std::max(0, (int(inner.bottom - inner.top) - int(tm.tmHeight)) / 2);
  HRGN clip = CreateRectRgnIndirect(&inner);
  SelectClipRgn(dc, clip);
  const int32_t s = std::clamp(box.selStart(), 0, int32_t(t.size()));
  // The end is held between the start and the text's length: start 3 with length 10 in a text of 5
  // units selects 3 to 5, and a negative length selects nothing.
  const int32_t e = std::clamp(s + box.selLength(), s, int32_t(t.size()));
  auto extent = [&](int32_t n) {
    SIZE sz{};
    if (n > 0) GetTextExtentPoint32W(dc, wide(t), n, &sz);
    return int(sz.cx);
  };
  const int x0 = textX(inner, margin);
  SetTextColor(dc, gdiColor(box.foreColor));
  TextOutW(dc, x0, y, wide(t), int(t.size()));
  if (focused && e > s) {
    // The selection over the text, in the system's highlight colours.
    RECT sel{x0 + extent(s), y, x0 + extent(e), y + tm.tmHeight};
    fill(dc, sel, GetSysColor(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    // The selected part is drawn again at its measured offset over the full text, so the
    // unselected text on both sides stays as it was.
    TextOutW(dc, sel.left, y, wide(t) + s, int(e - s));
  }
  // SelectClipRgn works on a copy, so the region is still ours to delete. The null call lifts the
  // clip for whatever is drawn next.
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);
  SelectObject(dc, old);
  DeleteObject(font);
}

void paintButton(HDC dc, const RECT& r, const CommandButton& button, bool pressed, UINT) {
  fill(dc, r, gdiColor(button.backColor));
  RECT edge = r;
  DrawEdge(dc, &edge, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  // The drop arrow: a triangle pointing down, centred, scaled with the button.
  const int w = int(r.right - r.left), h = int(r.bottom - r.top);
  // A 17 by 20 button gives half = 3: the triangle spans cx - 3 to cx + 4 and cy - 1 to cy + 2.
  // Tiny buttons still get a half of 2.
  const int half = std::max(2, std::min(w, h) / 5);
  const int cx = int(r.left) + w / 2 + (pressed ? 1 : 0), cy = int(r.top) + h / 2 + (pressed ? 1 : 0);
  POINT tri[3] = {{cx - half, cy - half / 2}, {cx + half + 1, cy - half / 2}, {cx, cy + half / 2 + 1}};
  HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_BTNTEXT));
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, pen);
  Polygon(dc, tri, 3);
  // The old brush and pen go back first, because a GDI object must not be deleted while it is
  // selected.
  SelectObject(dc, ob);
  SelectObject(dc, op);
  DeleteObject(b);
  DeleteObject(pen);
}

void paintGrid(HDC dc, const RECT& r, GridPick& g, UINT dpi) {
  ListGrid& grid = g.DBGrid1;
  const double tpp = twipsPerPixel(dpi);
  fill(dc, r, gdiColor(grid.backColor));
  const COLORREF ruleColor = GetSysColor(COLOR_BTNSHADOW);
  const int margin = std::max(1, int(dpi) / 32);
  const int32_t count = grid.rowCount();
  const int32_t top = grid.shownTopRow();
  // At least one row counts as shown, even when the list is too low for a whole one.
  const int32_t shown = std::max(1, grid.visibleRows());
  const int32_t end = std::min(count, top + shown);
  const int headH = grid.columnHeaders ? pixels(grid.headerHeight(), tpp) : 0;
  const int rowH = std::max(1, pixels(grid.rowHeight(), tpp));
  // The bar appears only when rows are left over, so count - shown is at least 1 wherever the
  // thumb is placed.
  const bool vbar = count > shown;
  RECT body = r;
  // One pixel on each side is left for the frame drawn last; the scroll bar then takes its width
  // from the body, so no cell runs beneath it.
  InflateRect(&body, -1, -1);
  if (vbar) body.right -= pixels(kScrollBarTwips, tpp);
  HRGN clip = CreateRectRgnIndirect(&body);
  SelectClipRgn(dc, clip);
  SetBkMode(dc, TRANSPARENT);

  // The columns in view, from the first one scrolled in.
  struct Col { int column, left, right; };
  std::vector<Col> cols;
  int x = body.left;
  const auto& items = grid.columns->items;
  for (int c = grid.shownLeftCol(); c < int(items.size()) && x < body.right; ++c) {
    const auto& col = items[size_t(c)];
    // Missing, hidden and zero-width columns take no room. Each entry keeps its index in the
    // model, since its place in `cols` differs once a column is skipped or scrolled out.
    if (!col || col->visible == 0 || col->width <= 0) continue;
    const int w = std::max(1, pixels(col->width, tpp));
    cols.push_back({c, x, x + w});
    x += w;
  }
  if (headH > 0) {
    HFONT font = gdiFont(*grid.headFont, dpi);
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    for (const Col& c : cols) {
      RECT cell{c.left, body.top, c.right, body.top + headH};
      fill(dc, cell, GetSysColor(COLOR_BTNFACE));
      RECT edge = cell;
      DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
      cellText(dc, cell, items[size_t(c.column)]->caption, 0, margin);
    }
    SelectObject(dc, old);
    DeleteObject(font);
  }
  HFONT font = gdiFont(*grid.font, dpi);
  HGDIOBJ old = SelectObject(dc, font);
  const int32_t current = grid.currentRow();
  for (int32_t row = top; row < end; ++row) {
    // Rows are placed by their distance from the top row: with a heading of 20, rows of 15 and top
    // row 10, row 12 starts 50 pixels below the body's top.
    const int y = body.top + headH + int(row - top) * rowH;
    // Style 4 marks the current row by filling it; with the other styles it gets a focus rectangle
    // further down.
    const bool marked = row == current && grid.marqueeStyle == 4;
    if (marked) fill(dc, RECT{body.left, y, cols.empty() ? body.right : cols.back().right, y + rowH},
                     GetSysColor(COLOR_HIGHLIGHT));
    SetTextColor(dc, marked ? GetSysColor(COLOR_HIGHLIGHTTEXT) : gdiColor(grid.foreColor));
    for (const Col& c : cols)
      cellText(dc, RECT{c.left, y, c.right, y + rowH}, grid.cellText(row, c.column, g.locale()),
               grid.cellAlignment(c.column), margin);
    // The rule takes the row's last pixel line and comes after the fill and the text, which would
    // otherwise cover it.
    line(dc, body.left, y + rowH - 1, cols.empty() ? body.right : cols.back().right, y + rowH - 1, ruleColor);
    if (row == current && grid.marqueeStyle != 4) {
      RECT focus{body.left, y, cols.empty() ? body.right : cols.back().right, y + rowH};
      // DrawFocusRect inverts pixels, so it has to come after the row's fill, text and rule; a
      // second call on the same rectangle would erase it.
      DrawFocusRect(dc, &focus);
    }
  }
  for (const Col& c : cols) line(dc, c.right - 1, body.top + headH, c.right - 1, body.top + headH + (end - top) * rowH, ruleColor);
  SelectObject(dc, old);
  DeleteObject(font);
  // The clip must go before the scroll bar is painted, because the bar lies to the right of the
  // body.
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);

  if (vbar) {
    // A vertical scroll bar: its track and a thumb as long as the share of rows in view.
    RECT track{body.right, body.top, r.right - 1, r.bottom - 1};
    fill(dc, track, GetSysColor(COLOR_SCROLLBAR));
    const int trackH = int(track.bottom - track.top);
    // The thumb's length is the visible share of the track: 10 of 40 rows on a 200 pixel track
    // give 50. The minimum of half the bar's thickness keeps it visible in long lists.
    const int thumbH = std::max(pixels(kScrollBarTwips, tpp) / 2, int(double(trackH) * shown / std::max(1, count)));
    // The thumb travels over what it leaves free: with 150 pixels of travel and 30 rows to scroll,
    // top row 15 puts it at 75, and top row 30 at the track's end.
    const int thumbTop = int(track.top) + int(double(trackH - thumbH) * top / std::max(1, count - shown));
    RECT thumb{track.left, thumbTop, track.right, thumbTop + thumbH};
    fill(dc, thumb, GetSysColor(COLOR_BTNFACE));
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
  }
  RECT frame = r;
  FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void paintControl(HDC dc, POINT origin, headless::Instance& inst, UINT dpi, bool listShown) {
  GridPick& g = inst.control();
  const double tpp = twipsPerPixel(dpi);
  const RECT surface{origin.x, origin.y, origin.x + pixels(inst.surfaceWidth(), tpp),
                     origin.y + pixels(inst.surfaceHeight(), tpp)};
  fill(dc, surface, gdiColor(inst.surfaceBackColor()));
  // Placements are relative to the surface, so each rectangle is shifted by the origin after
  // rounding.
  auto at = [&](const Placement& p) {
    RECT r = pixelRect(p, tpp);
    OffsetRect(&r, origin.x, origin.y);
    return r;
  };
  if (g.Text2.placement.visible) paintTextBox(dc, at(g.Text2.placement), g.Text2, false, dpi);
  if (g.Command1.placement.visible) paintButton(dc, at(g.Command1.placement), g.Command1, false, dpi);
  // The grid comes last so that the open list lies over the other parts where they overlap.
  if (listShown && g.getDropDown() && g.DBGrid1.placement.visible) paintGrid(dc, at(g.DBGrid1.placement), g, dpi);
}

}  // namespace gp::win32
