// gridpick-container: a small OLE form container that plays `gridpick play` scripts with
// the control in place on a form window. Each control gets a site of its own (client
// site, in-place site, control site, and the ambient properties through IDispatch: Font,
// BackColor, ForeColor, LocaleID, UserMode, DisplayName), is in-place activated with its
// rectangle on the form, and follows OnPosRectChange with SetObjectRects. The user's
// input is window messages: keys to the window that has the focus (key down, the
// character, key up, each dispatched before the next is posted, the keys' modifiers in
// the thread's keyboard state), mouse buttons to the part of the control they press,
// the focus moved with SetFocus; Tab goes through the control site to move the focus to
// the next control. Calls go through IDispatch, events through the connection points,
// as gridpick-com plays them (form_host.h), and the trace printed is the same.
//
//   gridpick-container play [--pictures FOLDER] [--design] [--quick] [--ime] SCRIPT
// Each `draw` writes FOLDER/N.png (N from 1), a picture of the form window, and
// FOLDER/N-view.png, the same form with each control drawn through its IViewObject into
// a bitmap (as a container draws a design view or prints); with or without --pictures it
// prints the control drawn as text, as gridpick-com does. --design: the container's
// UserMode is False. --quick: each control gets its site through IQuickActivate (a
// failure, or a status without the site first, is a line of the trace). --ime: before each
// `type` into a text box an input method's composition starts and ends, and a
// composition window away from the caret is a line of the trace.
#include <windows.h>
#include <imm.h>
#include <ocidl.h>
#include <olectl.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "form_host.h"
#include "hosts/com/com_convert.h"
#include "hosts/com/com_support.h"
#include "hosts/headless/headless_host.h"
#include "png_file.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/strings.h"

using namespace gp;
using namespace gp::cli;

namespace {

UINT formDpi(HWND w) {
  using Fn = UINT(WINAPI*)(HWND);
  static Fn fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  UINT d = fn && w ? fn(w) : 0;
  if (!d) {
    HDC dc = GetDC(nullptr);
    d = UINT(GetDeviceCaps(dc, LOGPIXELSY));
    ReleaseDC(nullptr, dc);
  }
  return d ? d : 96;
}

class Container;

// The frame: the form window itself, holding the active object for the message loop.
class Frame final : public IOleInPlaceFrame {
 public:
  explicit Frame(HWND form) : form_(form) {}
  IOleInPlaceActiveObject* active = nullptr;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceUIWindow) ||
        IsEqualIID(riid, IID_IOleInPlaceFrame)) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }   // lives as long as the form
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* w) override { *w = form_; return S_OK; }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject* o, LPCOLESTR) override {
    if (o) o->AddRef();
    if (active) active->Release();
    active = o;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

 private:
  HWND form_;
};

// One control's site on the form.
class Site final : public IOleClientSite, public IOleInPlaceSite, public IOleControlSite, public IDispatch {
 public:
  Site(Container& c, int id) : c_(c), id_(id) {}
  IOleObject* object = nullptr;
  IOleInPlaceObject* inPlace = nullptr;
  RECT rect{};  // the control's place on the form, pixels

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleClientSite)) *out = static_cast<IOleClientSite*>(this);
    else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceSite))
      *out = static_cast<IOleInPlaceSite*>(this);
    else if (IsEqualIID(riid, IID_IOleControlSite)) *out = static_cast<IOleControlSite*>(this);
    else if (IsEqualIID(riid, IID_IDispatch)) *out = static_cast<IDispatch*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // the container owns its sites
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // IOleClientSite
  HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** m) override { *m = nullptr; return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** c) override { *c = nullptr; return E_NOINTERFACE; }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }
  // IOleInPlaceSite
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* w) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos,
                                             LPRECT clip, LPOLEINPLACEFRAMEINFO info) override;
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT r) override;
  // IOleControlSite
  HRESULT STDMETHODCALLTYPE OnControlInfoChanged() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockInPlaceActive(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch** d) override { *d = nullptr; return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TransformCoords(POINTL*, POINTF*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* m, DWORD modifiers) override;
  HRESULT STDMETHODCALLTYPE OnFocus(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ShowPropertyFrame() override { return E_NOTIMPL; }
  // IDispatch: the ambient properties.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override { *n = 0; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* r, EXCEPINFO*, UINT*) override;

 private:
  Container& c_;
  int id_;
};

class Container final : public FormHost {
 public:
  Container(std::filesystem::path pictures, bool design, bool quick, bool ime)
      : pictures_(std::move(pictures)), design_(design), quick_(quick), ime_(ime) {}

  HWND form() {
    if (!form_) create();
    return form_;
  }
  double tpp() { return 1440.0 / double(formDpi(form())); }
  bool design() const { return design_; }
  Frame* frame() { return frame_.get(); }

  void sited(IDispatch* d, int id) override {
    form();
    auto s = std::make_unique<Site>(*this, id);
    if (SUCCEEDED(d->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&s->object)))) {
      IQuickActivate* q = nullptr;
      if (quick_ && SUCCEEDED(d->QueryInterface(IID_IQuickActivate, reinterpret_cast<void**>(&q))) && q) {
        QACONTAINER qc{};
        qc.cbSize = sizeof qc;
        qc.pClientSite = s.get();
        qc.dwAmbientFlags = design_ ? 0 : QACONTAINER_USERMODE;
        QACONTROL ctl{};
        ctl.cbSize = sizeof ctl;
        const HRESULT hr = q->QuickActivate(&qc, &ctl);
        q->Release();
        if (FAILED(hr) || !(ctl.dwMiscStatus & OLEMISC_SETCLIENTSITEFIRST))
          std::cout << "quick activation: " << std::hex << hr << " status " << ctl.dwMiscStatus << std::dec << "\n";
      } else {
        if (quick_) std::cout << "quick activation: no IQuickActivate\n";
        s->object->SetClientSite(s.get());
      }
    }
    d->QueryInterface(com::kTestInterfaceId, reinterpret_cast<void**>(&hooks_[id]));
    sites_[id] = std::move(s);
  }

  void placed(IDispatch*, int id) override {
    Site* s = site(id);
    if (!s || !s->object) return;
    // The control's own place, as the test hooks placed it, in the form's pixels.
    VARIANT g = act(id, L"geometry", {});
    double l = 0, t = 0, w = 0, h = 0;
    if (g.vt == VT_BSTR) swscanf(g.bstrVal, L"%lf %lf %lf %lf", &l, &t, &w, &h);
    VariantClear(&g);
    const double k = tpp();
    auto px = [&](double v) { return LONG(std::lround(v / k)); };
    s->rect = RECT{px(l), px(t), px(l) + px(w), px(t) + px(h)};
    s->object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, s, 0, form_, &s->rect);
    s->object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&s->inPlace));
    pump();
  }

  void containerSize(double width, double height) override {
    width_ = width;
    height_ = height;
    if (form_) resizeForm();
  }

  bool play(const Command& c, int current) override {
    switch (c.op) {
      case Op::Focus:
        if (c.flag) {
          if (HWND w = controlWindow(current)) SetFocus(w);
        } else {
          SetFocus(form_);
        }
        pump();
        return true;
      case Op::Type:
        if (ime_) composition(current);
        for (char16_t ch : c.name) {
          TypedKey k = keyForCharacter(ch);
          press(k.keyCode, k.shift, k.ch);
        }
        return true;
      case Op::Key:
        press(c.keyCode, c.shift, characterOf(c.keyCode, c.shift));
        return true;
      case Op::KeyDown:
        keyMessage(WM_KEYDOWN, c.keyCode, c.shift, GetFocus());
        return true;
      case Op::KeyUp:
        keyMessage(WM_KEYUP, c.keyCode, c.shift, GetFocus());
        return true;
      case Op::Click:
        return click(c, current);
      case Op::DblClick: {
        HWND text = part(current, 2);
        if (!text) return false;
        for (UINT m : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}) {
          PostMessageW(text, m, m == WM_LBUTTONUP ? 0 : MK_LBUTTON, 0);
          pump();
        }
        return true;
      }
      case Op::Draw:
        if (!pictures_.empty()) {
          ++drawn_;
          picture(pictures_ / (std::to_string(drawn_) + ".png"));
          view(pictures_ / (std::to_string(drawn_) + "-view.png"));
        }
        return false;  // the text drawing through the test hooks, as gridpick-com prints it
      default:
        return false;
    }
  }

  void close() override {
    for (auto& [id, s] : sites_) {
      if (s->inPlace) s->inPlace->Release();
      if (s->object) {
        s->object->Close(OLECLOSE_NOSAVE);
        s->object->SetClientSite(nullptr);
        s->object->Release();
      }
      s->inPlace = nullptr;
      s->object = nullptr;
    }
    for (auto& [id, h] : hooks_)
      if (h) h->Release();
    hooks_.clear();
    if (frame_ && frame_->active) frame_->SetActiveObject(nullptr, nullptr);
    pump();
    if (form_) DestroyWindow(form_);
    form_ = nullptr;
  }

  // The control after `id` on the form takes the focus (Shift: the one before); past the
  // last, the form itself.
  bool tab(int id, bool back) {
    int next = back ? id - 1 : id + 1;
    if (HWND w = controlWindow(next)) SetFocus(w);
    else SetFocus(form_);
    return true;
  }

  void onPosRectChange(Site& s, const RECT& r) {
    s.rect = r;
    RECT clip;
    GetClientRect(form_, &clip);
    if (s.inPlace) s.inPlace->SetObjectRects(&r, &clip);
  }

  void pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      // The active control's own keys first, as a form's message loop gives them.
      if ((m.message == WM_KEYDOWN || m.message == WM_KEYUP) && frame_ && frame_->active &&
          frame_->active->TranslateAccelerator(&m) == S_OK)
        continue;
      DispatchMessageW(&m);
    }
  }

 private:
  static LRESULT CALLBACK formProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_ERASEBKGND) {
      RECT r;
      GetClientRect(w, &r);
      FillRect(reinterpret_cast<HDC>(wp), &r, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    return DefWindowProcW(w, msg, wp, lp);
  }

  void create() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = formProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = L"GridPickTestForm";
    RegisterClassExW(&wc);
    form_ = CreateWindowExW(0, wc.lpszClassName, L"GridPick form", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 100, 100,
                            nullptr, nullptr, wc.hInstance, nullptr);
    frame_ = std::make_unique<Frame>(form_);
    resizeForm();
    ShowWindow(form_, SW_SHOWNORMAL);
    SetForegroundWindow(form_);
    pump();
  }

  void resizeForm() {
    const double k = tpp();
    SetWindowPos(form_, nullptr, 0, 0, int(std::lround(width_ / k)), int(std::lround(height_ / k)),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    pump();
  }

  Site* site(int id) {
    auto it = sites_.find(id);
    return it == sites_.end() ? nullptr : it->second.get();
  }
  HWND controlWindow(int id) {
    Site* s = site(id);
    HWND w = nullptr;
    if (s && s->inPlace) s->inPlace->GetWindow(&w);
    return w;
  }
  HWND part(int id, int child) {
    HWND w = controlWindow(id);
    return w ? GetDlgItem(w, child) : nullptr;
  }

  VARIANT act(int id, const wchar_t* verb, std::vector<VARIANT> args) {
    VARIANT r;
    VariantInit(&r);
    EXCEPINFO ei{};
    auto it = hooks_.find(id);
    if (it != hooks_.end() && it->second) it->second->Act(verb, ULONG(args.size()), args.data(), &r, &ei);
    SysFreeString(ei.bstrDescription);
    SysFreeString(ei.bstrSource);
    SysFreeString(ei.bstrHelpFile);
    return r;
  }

  // The character a key produces on its own, as the keyboard's translation gives it.
  static char16_t characterOf(int16_t code, int16_t shift) {
    if (code >= 'A' && code <= 'Z') return (shift & 1) ? char16_t(code) : char16_t(code + 32);
    if (code >= '0' && code <= '9' && !(shift & 1)) return char16_t(code);
    if (code == VK_SPACE || code == VK_RETURN || code == VK_BACK || code == VK_ESCAPE) return char16_t(code);
    return 0;
  }

  void setModifiers(int16_t shift) {
    BYTE keys[256];
    GetKeyboardState(keys);
    auto set = [&](int vk, bool down) { keys[vk] = down ? 0x80 : 0; };
    set(VK_SHIFT, shift & 1);
    set(VK_LSHIFT, shift & 1);
    set(VK_CONTROL, shift & 2);
    set(VK_LCONTROL, shift & 2);
    set(VK_MENU, shift & 4);
    set(VK_LMENU, shift & 4);
    SetKeyboardState(keys);
  }

  void keyMessage(UINT msg, int16_t code, int16_t shift, HWND to) {
    setModifiers(shift);
    const UINT scan = MapVirtualKeyW(UINT(code), MAPVK_VK_TO_VSC);
    LPARAM lp = LPARAM(1 | (scan << 16));
    if (msg == WM_KEYUP) lp |= LPARAM(0xC0000000u);
    PostMessageW(to ? to : form_, msg, WPARAM(code), lp);
    pump();
    setModifiers(0);
  }

  // One keystroke: down to the focus, its character to where it went down, up to whoever
  // has the focus at release.
  void press(int16_t code, int16_t shift, char16_t ch) {
    HWND down = GetFocus();
    keyMessage(WM_KEYDOWN, code, shift, down);
    if (ch && code != VK_TAB) {
      setModifiers(shift);
      PostMessageW(down ? down : form_, WM_CHAR, WPARAM(ch), 1);
      pump();
      setModifiers(0);
    }
    keyMessage(WM_KEYUP, code, shift, GetFocus());
  }

  bool click(const Command& c, int current) {
    const int child = c.where == ChildId::Text2 ? 2 : c.where == ChildId::Command1 ? 3 : c.where == ChildId::DBGrid1 ? 4 : 0;
    HWND target = child ? part(current, child) : controlWindow(current);
    const double k = tpp();
    double y = c.y;
    if (c.where == ChildId::DBGrid1 && c.row > 0) {
      VARIANT row;
      VariantInit(&row);
      row.vt = VT_I4;
      row.lVal = c.row;
      VARIANT top = act(current, L"rowtop", {row});
      VariantChangeType(&top, &top, 0, VT_R8);
      // A row out of view cannot be clicked: the test hooks move to it instead.
      if (top.vt != VT_R8 || top.dblVal < 0) return false;
      y += top.dblVal + 2 * k;  // inside the row, below its rule
    }
    if (!target || !IsWindowVisible(target)) return false;
    const UINT downMsg = c.button == 2 ? WM_RBUTTONDOWN : c.button == 4 ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
    const UINT upMsg = c.button == 2 ? WM_RBUTTONUP : c.button == 4 ? WM_MBUTTONUP : WM_LBUTTONUP;
    const WPARAM held = c.button == 2 ? MK_RBUTTON : c.button == 4 ? MK_MBUTTON : MK_LBUTTON;
    const LPARAM at = MAKELPARAM(int(std::lround(c.x / k)), int(std::lround(y / k)));
    PostMessageW(target, downMsg, held, at);
    pump();
    PostMessageW(target, upMsg, 0, at);
    pump();
    return true;
  }

  // An input method's composition in the focused text box: it starts at the caret.
  void composition(int current) {
    HWND f = GetFocus();
    if (!f || f != part(current, 2)) return;
    SendMessageW(f, WM_IME_STARTCOMPOSITION, 0, 0);
    POINT caret{};
    GetCaretPos(&caret);
    COMPOSITIONFORM at{};
    HIMC imc = ImmGetContext(f);
    if (!imc || !ImmGetCompositionWindow(imc, &at)) std::cout << "composition: no input context\n";
    else if (at.dwStyle != CFS_POINT || at.ptCurrentPos.x != caret.x || at.ptCurrentPos.y != caret.y)
      std::cout << "composition at " << at.ptCurrentPos.x << "," << at.ptCurrentPos.y << ", the caret at " << caret.x
                << "," << caret.y << "\n";
    if (imc) ImmReleaseContext(f, imc);
    SendMessageW(f, WM_IME_ENDCOMPOSITION, 0, 0);
  }

  // The form window as it is on the screen, children and all.
  void picture(const std::filesystem::path& path) {
    pump();
    RedrawWindow(form_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pump();
    RECT r;
    GetClientRect(form_, &r);
    const int w = r.right, h = r.bottom;
    HDC screen = GetDC(form_);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, screen, 0, 0, SRCCOPY);
    GdiFlush();
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    const uint32_t* src = static_cast<const uint32_t*>(bits);
    for (size_t i = 0; i < px.size(); ++i) px[i] = src[i] & 0xFFFFFF;
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(form_, screen);
    if (!writePng(path, w, h, px)) std::cerr << "gridpick-container: cannot write " << path.string() << '\n';
  }

  // The form drawn by its controls' views into a bitmap of the form's size.
  void view(const std::filesystem::path& path) {
    RECT r;
    GetClientRect(form_, &r);
    const int w = r.right, h = r.bottom;
    HDC screen = GetDC(form_);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    FillRect(mem, &r, GetSysColorBrush(COLOR_BTNFACE));
    for (auto& [id, s] : sites_) {
      IViewObject* v = nullptr;
      if (!s->object || FAILED(s->object->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&v)))) continue;
      // The control's place now, which its own window follows.
      HWND cw = controlWindow(id);
      RECT place = s->rect;
      if (cw) {
        GetWindowRect(cw, &place);
        MapWindowPoints(nullptr, form_, reinterpret_cast<POINT*>(&place), 2);
      }
      RECTL bounds{place.left, place.top, place.right, place.bottom};
      v->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, mem, &bounds, nullptr, nullptr, 0);
      v->Release();
    }
    GdiFlush();
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    const uint32_t* src = static_cast<const uint32_t*>(bits);
    for (size_t i = 0; i < px.size(); ++i) px[i] = src[i] & 0xFFFFFF;
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(form_, screen);
    if (!writePng(path, w, h, px)) std::cerr << "gridpick-container: cannot write " << path.string() << '\n';
  }

  std::filesystem::path pictures_;
  bool design_;
  bool quick_;
  bool ime_;
  HWND form_ = nullptr;
  std::unique_ptr<Frame> frame_;
  std::map<int, std::unique_ptr<Site>> sites_;
  std::map<int, com::ITestHooks*> hooks_;
  double width_ = 9000, height_ = 6000;
  int drawn_ = 0;
};

HRESULT Site::GetWindow(HWND* w) {
  *w = c_.form();
  return S_OK;
}

HRESULT Site::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos, LPRECT clip,
                               LPOLEINPLACEFRAMEINFO info) {
  *frame = c_.frame();
  *doc = nullptr;
  *pos = rect;
  GetClientRect(c_.form(), clip);
  if (info) {
    info->fMDIApp = FALSE;
    info->hwndFrame = c_.form();
    info->haccel = nullptr;
    info->cAccelEntries = 0;
  }
  return S_OK;
}

HRESULT Site::OnPosRectChange(LPCRECT r) {
  if (!r) return E_POINTER;
  c_.onPosRectChange(*this, *r);
  return S_OK;
}

HRESULT Site::TranslateAccelerator(MSG* m, DWORD modifiers) {
  if (m && m->message == WM_KEYDOWN && m->wParam == VK_TAB) return c_.tab(id_, modifiers & 1) ? S_OK : S_FALSE;
  return S_FALSE;
}

HRESULT Site::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* r, EXCEPINFO*, UINT*) {
  if (!r) return E_POINTER;
  VariantInit(r);
  switch (id) {
    case DISPID_AMBIENT_USERMODE:
      r->vt = VT_BOOL;
      r->boolVal = c_.design() ? VARIANT_FALSE : VARIANT_TRUE;
      return S_OK;
    case DISPID_AMBIENT_LOCALEID:
      r->vt = VT_I4;
      r->lVal = LONG(LocaleNameToLCID(L"en-US", 0));
      return S_OK;
    case DISPID_AMBIENT_BACKCOLOR:
      r->vt = VT_I4;
      r->lVal = LONG(0x8000000F);
      return S_OK;
    case DISPID_AMBIENT_FORECOLOR:
      r->vt = VT_I4;
      r->lVal = LONG(0x80000012);
      return S_OK;
    case DISPID_AMBIENT_DISPLAYNAME:
      r->vt = VT_BSTR;
      r->bstrVal = SysAllocString((L"GridPick" + std::to_wstring(id_ + 1)).c_str());
      return S_OK;
    case DISPID_AMBIENT_FONT: {
      // The form's font: the control's own default face and size.
      FONTDESC fd{sizeof(FONTDESC), const_cast<LPOLESTR>(L"MS Sans Serif"), {{82500, 0}}, FW_NORMAL,
                  DEFAULT_CHARSET, FALSE, FALSE, FALSE};
      fd.cySize.int64 = 82500;
      IFontDisp* f = nullptr;
      if (FAILED(OleCreateFontIndirect(&fd, IID_IFontDisp, reinterpret_cast<void**>(&f)))) return DISP_E_MEMBERNOTFOUND;
      r->vt = VT_DISPATCH;
      r->pdispVal = f;
      return S_OK;
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

}  // namespace

int main(int argc, char** argv) {
  useBinaryStandardOutput();
  std::vector<std::string> args = commandLineArguments(argc, argv);
  std::filesystem::path pictures;
  bool design = false, quick = false, ime = false;
  std::string path;
  if (args.size() >= 2 && args[1] == "play")
    for (size_t i = 2; i < args.size(); ++i) {
      if (args[i] == "--pictures" && i + 1 < args.size()) pictures = std::filesystem::path(args[++i]);
      else if (args[i] == "--design") design = true;
      else if (args[i] == "--quick") quick = true;
      else if (args[i] == "--ime") ime = true;
      else path = args[i];
    }
  if (path.empty()) {
    std::cerr << "usage: gridpick-container play [--pictures FOLDER] [--design] [--quick] [--ime] SCRIPT\n";
    return 2;
  }
  // Per-monitor aware: the control's twips follow each window's own dots per inch.
  using SetContext = BOOL(WINAPI*)(HANDLE);
  if (auto f = reinterpret_cast<SetContext>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext"))))
    f(reinterpret_cast<HANDLE>(-4));  // per monitor, version 2
  else
    SetProcessDPIAware();
  if (FAILED(OleInitialize(nullptr))) {
    std::cerr << "gridpick-container: OLE cannot start\n";
    return 3;
  }
  int status = 0;
  {
    Container container(pictures, design, quick, ime);
    status = playScript(path, false, &container, "gridpick-container");
  }
  OleUninitialize();
  return status;
}
