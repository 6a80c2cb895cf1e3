// The control's windows: the surface and its three children, their input in the
// platform's order, and the step that makes them follow the models.
#include "hosts/win32/control_window.h"

#include <imm.h>

#include <algorithm>
#include <cwchar>

#include "control/gridpick.h"
#include "platform/keys.h"
#include "hosts/win32/paint.h"

namespace gp::win32 {

namespace {

const wchar_t kSurfaceClass[] = L"GridPickSurface";
const wchar_t kPartClass[] = L"GridPickPart";

// Finds the module from an address inside it, so in a DLL the classes and windows belong to the
// DLL and not to the host's executable. The reference count is left alone, so there is nothing to
// free.
HINSTANCE moduleHandle() {
  HMODULE m = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&moduleHandle), &m);
  return m;
}

// The Shift argument of the key and mouse events from the keyboard's state.
int16_t shiftState() {
  // GetKeyState sets the top bit while a key is down, which makes the result negative. Shift with
  // Ctrl gives 3.
  int16_t s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= 1;
  if (GetKeyState(VK_CONTROL) < 0) s |= 2;
  if (GetKeyState(VK_MENU) < 0) s |= 4;
  return s;
}

// The default covers the left button's press, release and double click.
int16_t buttonOf(UINT msg) {
  switch (msg) {
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: return 2;
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: return 4;
    default: return 1;
  }
}

// GetDpiForWindow is looked up at run time because older Windows versions don't export it; linking
// to it directly would keep the program from loading there. Without it, or when it returns 0, the
// device context's DPI is used, and 96 as the last resort.
UINT windowDpi(HWND w) {
  using Fn = UINT(WINAPI*)(HWND);
  static Fn fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  UINT dpi = (fn && w) ? fn(w) : 0;
  if (!dpi) {
    HDC dc = GetDC(w);
    dpi = UINT(GetDeviceCaps(dc, LOGPIXELSY));
    ReleaseDC(w, dc);
  }
  return dpi ? dpi : 96;
}

// Registers both classes once per process; later controls share them.
void registerClasses() {
  static bool done = false;
  if (done) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.hInstance = moduleHandle();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // Windows sends WM_LBUTTONDBLCLK only to classes with this style; mouse() depends on it for the
  // text box's double click.
  wc.style = CS_DBLCLKS;
  wc.lpszClassName = kSurfaceClass;
  wc.lpfnWndProc = DefWindowProcW;  // replaced per window by the owner's procedures
  RegisterClassExW(&wc);
  wc.lpszClassName = kPartClass;
  RegisterClassExW(&wc);
  done = true;
}

constexpr UINT kDpiChangedAfterParent = 0x02E3;

// A key sent by SendKeys travels as this message, a stage at a time (wParam: the key
// code; lParam: 0 down, 1 its character, 2 up), each stage posted once the one before is
// handled, so it takes its place among the other input as typed keys do: the character
// where the key went down, the release to whichever part has the focus then.
constexpr UINT kSentKey = WM_APP + 0x47;

// The window with the focus when it is a part of one of the controls.
HWND focusedPart() {
  // GetFocus sees only windows of the calling thread. The test is by class name, so a part of
  // another control in the same process counts too.
  HWND f = GetFocus();
  wchar_t name[32];
  return f && GetClassNameW(f, name, 32) && wcscmp(name, kPartClass) == 0 ? f : nullptr;
}

}  // namespace

ControlWindow::ControlWindow(headless::Form& form, headless::Instance& inst) : form_(form), inst_(inst) {}

ControlWindow::~ControlWindow() {
  if (surface_) {
    // The callback captures this and the form outlives this object, so it has to go.
    form_.onSendKeys = nullptr;
    // Destroying the windows sends them more messages. With the user data cleared, the window
    // procedures hand those to DefWindowProcW and don't reach into an object that is being
    // destroyed.
    SetWindowLongPtrW(surface_, GWLP_USERDATA, 0);
    for (HWND w : {text_, button_, list_}) SetWindowLongPtrW(w, GWLP_USERDATA, 0);
    // Destroying the surface destroys its three children with it.
    DestroyWindow(surface_);
  }
}

// Builds the surface, then its parts, then places them all from the models. It returns false when
// the surface can't be created, and leaves the form's callback unset in that case.
bool ControlWindow::create(HWND parent, const RECT& pos) {
  registerClasses();
  parent_ = parent;
  HINSTANCE hi = moduleHandle();
  surface_ = CreateWindowExW(0, kSurfaceClass, L"", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, pos.left, pos.top,
                             pos.right - pos.left, pos.bottom - pos.top, parent, nullptr, hi, nullptr);
  if (!surface_) return false;
  // The object is stored before the procedure is swapped in, so surfaceProc finds it from its
  // first message on.
  SetWindowLongPtrW(surface_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(surface_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&surfaceProc));
  auto make = [&](int id) {
    // The parts start hidden and with no size; sync() gives them their place and shows them.
    HWND w = CreateWindowExW(0, kPartClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, surface_,
                             reinterpret_cast<HMENU>(INT_PTR(id)), hi, nullptr);
    SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&partProc));
    return w;
  };
  text_ = make(kTextId);
  button_ = make(kButtonId);
  list_ = make(kListId);
  // The control's own place first; the container's then moves it where they differ.
  const double tpp = twipsPerPixel();
  const int l = pixels(inst_.left(), tpp), t = pixels(inst_.top(), tpp);
  rect_ = RECT{l, t, l + pixels(inst_.surfaceWidth(), tpp), t + pixels(inst_.surfaceHeight(), tpp)};
  SetWindowPos(surface_, HWND_TOP, rect_.left, rect_.top, rect_.right - rect_.left, rect_.bottom - rect_.top,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // Does nothing when the container's rectangle equals the one just set; otherwise it moves the
  // window and passes the change on to the instance.
  setRects(pos);
  // The keys a control sends while it handles window input go to the focused part as
  // posted messages. With the message loop held (autoPump off), while no part has the
  // focus, and for input that came from elsewhere (the form's own calls, which drain the
  // queue themselves), they wait in the form's queue for its pump.
  form_.onSendKeys = [this](headless::Instance&, const std::u16string& keys) {
    // False leaves the keys in the form's queue. Only Enter, in its two spellings, travels as a
    // message, and a failed post also returns false, so the key isn't lost.
    if (!inWindowInput_ || !form_.autoPump || (keys != u"{ENTER}" && keys != u"~")) return false;
    HWND f = focusedPart();
    return f && PostMessageW(f, kSentKey, VK_RETURN, 0);
  };
  sync();
  return true;
}

HWND ControlWindow::part(ChildId child) const {
  switch (child) {
    case ChildId::Text2: return text_;
    case ChildId::Command1: return button_;
    case ChildId::DBGrid1: return list_;
    default: return nullptr;
  }
}

ChildId ControlWindow::childOf(HWND w) const {
  // The handles are null until create() has made the parts, so without the null test a null window
  // would pass for the text box.
  if (w && w == text_) return ChildId::Text2;
  if (w && w == button_) return ChildId::Command1;
  if (w && w == list_) return ChildId::DBGrid1;
  return ChildId::None;
}

bool ControlWindow::ours(HWND w) const { return w && (w == surface_ || childOf(w) != ChildId::None); }

// Before the surface exists the parent's DPI stands in.
UINT ControlWindow::dpi() const { return windowDpi(surface_ ? surface_ : parent_); }
double ControlWindow::twipsPerPixel() const { return win32::twipsPerPixel(dpi()); }

// The path from the container to the model; sync() is the path back. Pixels become twips here: at
// 15 twips per pixel, a left edge of 100 becomes 1500.
void ControlWindow::setRects(const RECT& pos) {
  if (!surface_ || EqualRect(&pos, &rect_)) return;  // our own place, echoed back
  const double tpp = twipsPerPixel();
  const bool sized = pos.right - pos.left != rect_.right - rect_.left || pos.bottom - pos.top != rect_.bottom - rect_.top;
  const bool moved = pos.left != rect_.left || pos.top != rect_.top;
  // Stored before the instance is told, so sync() below compares the model's answer with the
  // container's rectangle and reports back only where the two differ.
  rect_ = pos;
  SetWindowPos(surface_, nullptr, pos.left, pos.top, pos.right - pos.left, pos.bottom - pos.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  if (moved) inst_.move(pos.left * tpp, pos.top * tpp);
  if (sized) inst_.resize((pos.right - pos.left) * tpp, (pos.bottom - pos.top) * tpp);
  sync();
}

// Brings windows, focus and caret in line with the models, and is called after each handled input.
// SetWindowPos and SetFocus send messages before they return, and those can lead back here;
// syncing_ stops that recursion and tells the focus handlers that the change comes from the model.
void ControlWindow::sync() {
  if (!surface_ || syncing_) return;
  syncing_ = true;
  GridPick& g = inst_.control();
  const double tpp = twipsPerPixel();
  const int l = pixels(inst_.left(), tpp), t = pixels(inst_.top(), tpp);
  const RECT want{l, t, l + pixels(inst_.surfaceWidth(), tpp), t + pixels(inst_.surfaceHeight(), tpp)};
  // The list shows only in user mode, and only when the control is dropped down and the grid's own
  // placement is visible.
  const bool open = userMode && g.getDropDown() && g.DBGrid1.placement.visible;
  if (!EqualRect(&want, &rect_)) {
    // Stored before the container hears of it: if it answers by calling setRects() with the same
    // rectangle, that call ends at its first test.
    rect_ = want;
    // An open list comes in front of its neighbours on the form.
    SetWindowPos(surface_, open ? HWND_TOP : nullptr, want.left, want.top, want.right - want.left,
                 want.bottom - want.top, SWP_NOACTIVATE | (open ? 0 : SWP_NOZORDER));
    if (container.posRectChanged) container.posRectChanged(want);
  }
  // Position and visibility change in one call, so a part never appears at its old place.
  auto place = [&](HWND w, const Placement& p, bool shown) {
    const RECT r = pixelRect(p, tpp);
    SetWindowPos(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | (shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  };
  place(text_, g.Text2.placement, g.Text2.placement.visible);
  place(button_, g.Command1.placement, g.Command1.placement.visible);
  place(list_, g.DBGrid1.placement, open);
  // The form decides which part has the focus, and the window focus follows. Hidden parts are
  // passed over, and so is a part that already has the focus.
  if (userMode && form_.focusedInstance() == inst_.id()) {
    HWND w = part(form_.focusedChild());
    if (w && IsWindowVisible(w) && GetFocus() != w) SetFocus(w);
  }
  // This only marks the surface and its parts for repainting; the painting itself comes with their
  // WM_PAINT.
  RedrawWindow(surface_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  syncing_ = false;
  // Runs last, when the text box has its final size and focus.
  updateCaret();
}

// Windows keeps one caret per message queue, so it exists only while the text box has the focus,
// and caret_ records whether it is ours to destroy.
void ControlWindow::updateCaret() {
  const bool want = userMode && GetFocus() == text_ && text_;
  if (!want) {
    if (caret_) DestroyCaret();
    caret_ = false;
    return;
  }
  const UINT d = dpi();
  RECT r;
  GetClientRect(text_, &r);
  const TextBox& box = inst_.control().Text2;
  HDC dc = GetDC(text_);
  HFONT font = gdiFont(*box.font, d);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // The old font goes back first, because a font can't be deleted while it is selected into a
  // device context.
  SelectObject(dc, old);
  DeleteObject(font);
  // The caret stands at the end of the selection: start 2 and length 3 put it before the character
  // at index 5.
  const int x = textBoxCaretX(dc, box, box.selStart() + box.selLength(), d);
  ReleaseDC(text_, dc);
  if (!caret_) {
    // One pixel wide up to 191 DPI and two from 192, as the division drops the remainder.
    CreateCaret(text_, nullptr, std::max(1, int(d) / 96), tm.tmHeight);
    caret_ = true;
  }
  // Centred in height: a client height of 20 with text 16 high gives 2. Text taller than the box
  // starts at 0.
  SetCaretPos(x, std::max(0, (int(r.bottom) - int(tm.tmHeight)) / 2));
  ShowCaret(text_);
}

// An input method composes at the caret, in the text box's font.
void ControlWindow::placeComposition() {
  HIMC imc = ImmGetContext(text_);
  // There is no context when no input method is attached to the window.
  if (!imc) return;
  COMPOSITIONFORM at{};
  at.dwStyle = CFS_POINT;
  // GetCaretPos answers in the client coordinates of the caret's window, the text box, which are
  // the ones ImmSetCompositionWindow expects.
  GetCaretPos(&at.ptCurrentPos);
  ImmSetCompositionWindow(imc, &at);
  LOGFONTW lf{};
  HFONT font = gdiFont(*inst_.control().Text2.font, dpi());
  if (GetObjectW(font, sizeof lf, &lf)) ImmSetCompositionFontW(imc, &lf);
  DeleteObject(font);
  ImmReleaseContext(text_, imc);
}

// Returning true tells the caller that the message is finished. Tab is offered to the container on
// its way down only, and the editing and navigation keys go straight to our window before the
// container can use them for itself.
bool ControlWindow::translateAccelerator(const MSG& m) {
  if (!ours(m.hwnd) || (m.message != WM_KEYDOWN && m.message != WM_KEYUP)) return false;
  switch (m.wParam) {
    case VK_TAB:
      return m.message == WM_KEYDOWN && container.tabKey && container.tabKey(m);
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_HOME: case VK_END: case VK_PRIOR:
    case VK_NEXT: case VK_RETURN: case VK_ESCAPE: case VK_DELETE:
      DispatchMessageW(&m);
      return true;
    default:
      return false;
  }
}

// ------------------------------------------------------------------ input

void ControlWindow::key(ChildId child, UINT msg, WPARAM wp, LPARAM) {
  const WindowInput during(*this);
  const int16_t code = int16_t(wp & 0xFFFF);
  switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // The container may take Tab to move to its next control. In that case the form never sees
      // the key, and nothing is synced.
      if (code == VK_TAB && container.tabKey) {
        MSG m{part(child), msg, wp, 0, 0, {}};
        if (container.tabKey(m)) return;
      }
      form_.keyDown(code, shiftState());
      break;
    case WM_CHAR:
      // Tab's character moves no text; the others go where their key went down.
      if (wp != '\t') form_.keyPress(int16_t(wp));
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      form_.keyUp(code, shiftState());
      break;
    default:
      break;
  }
  // Handlers run by the form may have changed text, focus or the list, so the windows are brought
  // up to date after each key.
  sync();
}

// One Enter takes three messages: stage 0 calls keyDown and posts 1 to the same window, stage 1
// calls keyPress and posts 2 to the part focused by then, and stage 2 calls keyUp. The shift state
// is 0 throughout, whatever the user is holding.
void ControlWindow::sentKey(HWND w, int16_t code, int stage) {
  const WindowInput during(*this);
  if (stage == 0) {
    form_.keyDown(code, 0);
    PostMessageW(w, kSentKey, WPARAM(code), 1);
  } else if (stage == 1) {
    if (code == VK_RETURN) form_.keyPress(key::Enter);
    // If no part has the focus after the character, the release is not sent.
    if (HWND f = focusedPart()) PostMessageW(f, kSentKey, WPARAM(code), 2);
  } else {
    form_.keyUp(code, 0);
  }
  sync();
}

// Handles presses, double clicks and releases for the surface and its parts. The window's own
// effects (capture, focus, the grid's row) come before the model's handlers, so those see the new
// state.
void ControlWindow::mouse(ChildId child, UINT msg, WPARAM, LPARAM lp) {
  const WindowInput during(*this);
  GridPick& g = inst_.control();
  const double tpp = twipsPerPixel();
  int16_t b = buttonOf(msg), s = shiftState();
  // The cast to short keeps the sign. With the mouse captured, a release 5 pixels left of the
  // window arrives as 0xFFFB, which is -5 and, at 15 twips per pixel, -75.
  float x = float(short(LOWORD(lp)) * tpp), y = float(short(HIWORD(lp)) * tpp);
  const bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
  const bool dbl = msg == WM_LBUTTONDBLCLK;
  MouseHandlers* h = child == ChildId::Text2 ? &g.Text2.mouse : child == ChildId::Command1 ? &g.Command1.mouse
                   : child == ChildId::DBGrid1 ? &g.DBGrid1.mouse : nullptr;
  if (down || dbl) {
    HWND w = part(child);
    // Capture brings the release here even when the mouse has left the window by then. The surface
    // takes it when no part was hit.
    SetCapture(w ? w : surface_);
    if (w && GetFocus() != w) SetFocus(w);  // the platform's own effect comes first
    if (child == ChildId::DBGrid1) {
      const int32_t row = g.DBGrid1.rowAt(y);
      // A negative row means the press missed the rows, and the current row stays.
      if (row >= 0) g.DBGrid1.moveToRow(row);
    }
    // Remembered for the release: a double click arrives as press, release, double click, release,
    // and the last release must not raise a second Click.
    doubleClicked_ = dbl;
    if (dbl && child == ChildId::Text2) {
      // The second press of a double click is the double click; its release clicks no more.
      if (g.Text2.onDblClick) g.Text2.onDblClick();
    } else if (h) {
      // A double click on the button or the list lands here too and counts as a second press.
      if (h->mouseDown) h->mouseDown(b, s, x, y);
    } else if (child == ChildId::None) {
      g.SurfaceMouseDown(b, s, x, y);
    }
    // Read by the button's painting, which shows it pressed until the release.
    if (child == ChildId::Command1) buttonDown_ = true;
  } else {
    ReleaseCapture();
    if (h) {
      if (h->mouseUp) h->mouseUp(b, s, x, y);
    } else if (child == ChildId::None) {
      g.SurfaceMouseUp(b, s, x, y);
    }
    if (b == 1 && child == ChildId::Text2 && !doubleClicked_ && g.Text2.onClick) g.Text2.onClick();
    doubleClicked_ = false;
    if (child == ChildId::Command1) {
      buttonDown_ = false;
      if (b == 1) g.Command1.click();
    }
    // What the handlers queued is run once the release and its click are done, unless the message
    // loop is held.
    if (form_.autoPump) form_.pump();
  }
  sync();
}

// Windows has already moved the focus; the form is told only if it doesn't yet agree, so its focus
// handling doesn't run twice for one change.
void ControlWindow::focusIn(ChildId child) {
  if (form_.focusedInstance() != inst_.id() || form_.focusedChild() != child) inst_.setFocus(child);
  if (container.focusChanged) container.focusChanged(true);
  sync();
}

// next is the window that receives the focus. It is null when the focus goes to another thread's
// window, and that counts as leaving the control.
void ControlWindow::focusOut(HWND next) {
  if (ours(next)) return;  // a move between our own children
  // The form may already have given the focus to another of its controls, which must not lose it
  // here.
  if (form_.focusedInstance() == inst_.id()) form_.focusOut();
  if (container.focusChanged) container.focusChanged(false);
  sync();
}

// ------------------------------------------------------------------ window procedures

LRESULT CALLBACK ControlWindow::surfaceProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<ControlWindow*>(GetWindowLongPtrW(w, GWLP_USERDATA));
  // The user data is empty while the window is being created and after the destructor has cleared
  // it.
  if (!self) return DefWindowProcW(w, msg, wp, lp);
  return self->surfaceMessage(msg, wp, lp);
}

LRESULT CALLBACK ControlWindow::partProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<ControlWindow*>(GetWindowLongPtrW(w, GWLP_USERDATA));
  if (!self) return DefWindowProcW(w, msg, wp, lp);
  return self->partMessage(w, self->childOf(w), msg, wp, lp);
}

LRESULT ControlWindow::surfaceMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT:
    case WM_PRINTCLIENT: {
      PAINTSTRUCT ps;
      // WM_PRINTCLIENT brings its own device context in wParam, so BeginPaint and EndPaint are for
      // WM_PAINT only.
      HDC dc = msg == WM_PAINT ? BeginPaint(surface_, &ps) : reinterpret_cast<HDC>(wp);
      RECT r;
      GetClientRect(surface_, &r);
      HBRUSH b = CreateSolidBrush(gdiColor(inst_.surfaceBackColor()));
      FillRect(dc, &r, b);
      DeleteObject(b);
      if (msg == WM_PAINT) EndPaint(surface_, &ps);
      return 0;
    }
    // Reports the background as erased; WM_PAINT fills the whole surface, and erasing first would
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SETFOCUS:
      // The surface takes no keys itself, so it passes the focus to the text box if that is
      // visible.
      if (userMode && text_ && IsWindowVisible(text_)) SetFocus(text_);
      return 0;
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
      if (userMode) mouse(ChildId::None, msg, wp, lp);
      return 0;
    case kDpiChangedAfterParent:
      // The models hold twips, so a new DPI changes every pixel rectangle; sync() works them out
      // again.
      sync();
      return 0;
    default:
      return DefWindowProcW(surface_, msg, wp, lp);
  }
}

LRESULT ControlWindow::partMessage(HWND w, ChildId child, UINT msg, WPARAM wp, LPARAM lp) {
  GridPick& g = inst_.control();
  switch (msg) {
    case WM_PAINT:
    case WM_PRINTCLIENT: {
      PAINTSTRUCT ps;
      HDC dc = msg == WM_PAINT ? BeginPaint(w, &ps) : reinterpret_cast<HDC>(wp);
      RECT r;
      GetClientRect(w, &r);
      const UINT d = dpi();
      if (child == ChildId::Text2) paintTextBox(dc, r, g.Text2, userMode && GetFocus() == w, d);
      else if (child == ChildId::Command1) paintButton(dc, r, g.Command1, buttonDown_, d);
      else if (child == ChildId::DBGrid1) paintGrid(dc, r, g, d);
      if (msg == WM_PAINT) EndPaint(w, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    // Asks a dialog's keyboard handling to leave arrows, Enter, Tab and characters to the part.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      // While sync() is setting the focus the form already knows about it, so only the caret needs
      // care.
      if (userMode && !syncing_) focusIn(child);
      else updateCaret();
      return 0;
    case WM_KILLFOCUS:
      // Done before the focus change is reported, so that the next window can create its own caret
      // and not have it destroyed by ours.
      if (caret_) {
        DestroyCaret();
        caret_ = false;
      }
      if (userMode && !syncing_) focusOut(reinterpret_cast<HWND>(wp));
      return 0;
    case WM_KEYDOWN: case WM_SYSKEYDOWN: case WM_CHAR: case WM_KEYUP: case WM_SYSKEYUP:
      // Outside user mode, keys and mouse go to the default procedure and the control doesn't
      // react to them.
      if (!userMode) break;
      // Alt combinations stay the system's (menus, the window's keys).
      if ((msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP) && wp != VK_MENU) break;
      key(child, msg, wp, lp);
      return 0;
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
      if (!userMode) break;
      mouse(child, msg, wp, lp);
      return 0;
    case WM_IME_STARTCOMPOSITION:
      if (userMode && child == ChildId::Text2) placeComposition();
      break;  // the default window shows the composition
    case kSentKey:
      // wParam carries the key code and lParam the stage, as sentKey() posts them.
      if (userMode) sentKey(w, int16_t(wp), int(lp));
      return 0;
    default:
      break;
  }
  return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace gp::win32
