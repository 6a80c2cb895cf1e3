// The control drawn with GDI from its models: the surface, the text box (text, selection),
// the drop button and the open list (headings, rows, the current row highlighted, rules,
// a vertical scroll bar when the rows do not fit). Every size comes from the models'
// twips at the device's pixels per inch, so the same control is drawn twice as large at
// 192 dots per inch as at 96. The window (control_window.cpp) paints each child with
// these; a container's device context (design view, printing) gets the whole control.
#pragma once
#include <windows.h>

#include <string>

#include "hosts/headless/headless_host.h"

namespace gp::win32 {

// Twips to pixels and back at `dpi` dots per inch.
inline double twipsPerPixel(UINT dpi) { return 1440.0 / double(dpi ? dpi : 96); }
int pixels(double twips, double tpp);
RECT pixelRect(const Placement& p, double tpp);

// A GDI colour for one of the control's colours (a system colour index included).
COLORREF gdiColor(uint32_t oleColor);
// A GDI font for the control's font at `dpi`; the caller deletes it.
HFONT gdiFont(const Font& f, UINT dpi);

// Each part within `r` of `dc` (the part's own rectangle). `focused`: the part has the
// keyboard focus (the text box shows its selection then).
void paintTextBox(HDC dc, const RECT& r, const TextBox& box, bool focused, UINT dpi);
void paintButton(HDC dc, const RECT& r, const CommandButton& button, bool pressed, UINT dpi);
void paintGrid(HDC dc, const RECT& r, GridPick& g, UINT dpi);
// The caret's x within the text box for the caret at `index` (a code unit index).
int textBoxCaretX(HDC dc, const TextBox& box, int32_t index, UINT dpi);

// The whole control, its surface at `origin`: what a container draws in design view.
// `listShown`: the open list is drawn too (never in design mode).
void paintControl(HDC dc, POINT origin, headless::Instance& inst, UINT dpi, bool listShown);

}  // namespace gp::win32
