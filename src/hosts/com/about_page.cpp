// The About property page class: an IPropertyPage a property browser shows, drawing the
// About page model of its build (control/aboutpage.h): the caption and size, each label
// with its text, place, alignment, font and colours, and the picture. The page edits
// nothing: it is never dirty, Apply does nothing, and the objects it is given are only
// counted. Places are twips, drawn at the screen's resolution.
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <new>

#include "control/aboutpage.h"
#include "hosts/com/com_support.h"

namespace gp::com {

namespace {

// Shared by registerClass and Activate: CreateWindowExW finds the class by this name together with
// gModule, so both must use the same pair.
const wchar_t* const kWindowClass = L"GridPickAboutPage";

// A set high bit marks a system colour whose index is the low byte: 0x8000000F becomes
// GetSysColor(15), the button face. Other values are plain colours, and the mask drops the top
// byte.
COLORREF colourOf(uint32_t c) {
  if (c & 0x80000000u) return GetSysColor(int(c & 0xFF));
  return COLORREF(c & 0xFFFFFF);  // 0x00BBGGRR, as the platform keeps it
}

// There are 1440 twips to an inch, so 15 twips are 1 pixel at 96 dpi and 1440 are 144 pixels at
// 144 dpi. MulDiv rounds to the nearest pixel.
int pixels(int32_t twips, int dpi) { return MulDiv(twips, dpi, 1440); }

// The browser calls Activate to create the child window, Show to reveal it and Deactivate to
// destroy it, and may then activate it again. The model is built once in the constructor and paint
// only reads it, so GetPageInfo works without a window.
class AboutPageObject final : public IPropertyPage {
 public:
  explicit AboutPageObject(Build build) : model_(aboutPage(build)) {}
  ~AboutPageObject() {
    // The window holds a raw pointer to this object in its user data, so it must not outlive it.
    if (window_) DestroyWindow(window_);
    if (site_) site_->Release();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // One pointer serves both interfaces, and out is already null when an unknown one is refused.
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IPropertyPage)) return E_NOINTERFACE;
    *out = static_cast<IPropertyPage*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.add(); }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG n = refs_.release();
    if (n == 0) delete this;
    return n;
  }

  HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite* site) override {
    // The new site gains its reference before the old one loses its own, so passing the same site
    // twice cannot destroy it in between. Null just lets go of the site.
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Activate(HWND parent, LPCRECT rect, BOOL) override {
    // A second Activate without a Deactivate is refused, as it would lose the first window's
    // handle.
    if (window_) return E_UNEXPECTED;
    if (!registerClass()) return E_FAIL;
    // The style lacks WS_VISIBLE, so nothing appears until Show. The last argument carries this
    // object to windowProc in WM_NCCREATE.
    window_ = CreateWindowExW(WS_EX_CONTROLPARENT, kWindowClass, L"", WS_CHILD, rect ? rect->left : 0,
                              rect ? rect->top : 0, rect ? rect->right - rect->left : 0,
                              rect ? rect->bottom - rect->top : 0, parent, nullptr, gModule, this);
    return window_ ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE Deactivate() override {
    if (window_) DestroyWindow(window_);
    // Cleared so that Show and Move turn into no-ops and Activate can succeed again.
    window_ = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) override {
    if (!info) return E_POINTER;
    info->cb = sizeof *info;
    const std::u16string& title = model_.caption;
    // The caller frees the title with CoTaskMemFree, so it must come from the COM allocator. The
    // extra character is the terminating zero.
    info->pszTitle = static_cast<LPOLESTR>(CoTaskMemAlloc((title.size() + 1) * sizeof(OLECHAR)));
    if (!info->pszTitle) return E_OUTOFMEMORY;
    lstrcpyW(info->pszTitle, wide(title));
    HDC dc = GetDC(nullptr);
    const int dx = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96, dy = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    info->size = {pixels(model_.width, dx), pixels(model_.height, dy)};
    info->pszDocString = nullptr;
    info->pszHelpFile = nullptr;
    info->dwHelpContext = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetObjects(ULONG count, IUnknown** objects) override {
    // A null array is accepted with a count of 0, which is how a browser withdraws its objects.
    if (count && !objects) return E_POINTER;
    objects_ = count;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Show(UINT cmd) override {
    if (window_) ShowWindow(window_, int(cmd));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Move(LPCRECT rect) override {
    if (!rect) return E_POINTER;
    if (window_) MoveWindow(window_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsPageDirty() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE Apply() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Help(LPCOLESTR) override { return E_NOTIMPL; }
  // S_FALSE tells the browser that the page did not take the key, so it can handle it itself.
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return S_FALSE; }

 private:
  static bool registerClass() {
    WNDCLASSW wc{};
    // The class is registered once per module; later pages find it here.
    if (GetClassInfoW(gModule, kWindowClass, &wc)) return true;
    wc.lpfnWndProc = &AboutPageObject::windowProc;
    wc.hInstance = gModule;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    return RegisterClassW(&wc) != 0;
  }

  static LRESULT CALLBACK windowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
      // Messages that arrive before WM_NCCREATE find null here and go to DefWindowProcW.
      // WM_NCCREATE itself also falls through to it, and its TRUE lets creation go on.
      SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<AboutPageObject*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    if (msg == WM_PAINT && self) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      self->paint(w, dc);
      EndPaint(w, &ps);
      return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
  }

  void paint(HWND w, HDC dc) const {
    const int dx = GetDeviceCaps(dc, LOGPIXELSX), dy = GetDeviceCaps(dc, LOGPIXELSY);
    RECT all;
    GetClientRect(w, &all);
    // The class has no background brush, so paint fills the whole client area itself; a model
    // without a back colour gets the button face.
    HBRUSH ground = CreateSolidBrush(colourOf(model_.backColor.value_or(0x8000000Fu)));
    FillRect(dc, &all, ground);
    DeleteObject(ground);
    for (const AboutLabel& l : model_.labels) {
      // Right and bottom are converted from the edge, not from the width, so neighbours meet
      // without a gap or overlap. At 96 dpi, left 100 and width 100 give 7 to 13, and a label
      // starting at 200 also starts at 13.
      RECT r{pixels(l.left, dx), pixels(l.top, dy), pixels(l.left + l.width, dx), pixels(l.top + l.height, dy)};
      if (!l.transparent) {
        HBRUSH b = CreateSolidBrush(colourOf(l.backColor));
        FillRect(dc, &r, b);
        DeleteObject(b);
      }
      // Size is in points, and the factor 100 keeps its fraction: 8.25 points at 96 dpi is 825 *
      // 96 / 7200 = 11 pixels. The minus sign asks for character height without internal leading.
      HFONT font = CreateFontW(-MulDiv(int(l.font.size * 100), dy, 7200), 0, 0, 0, l.font.bold ? FW_BOLD : FW_NORMAL,
                               FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, wide(l.font.name));
      HGDIOBJ old = SelectObject(dc, font);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, colourOf(l.foreColor));
      UINT align = l.alignment == LabelAlignment::Right ? DT_RIGHT : l.alignment == LabelAlignment::Centre ? DT_CENTER
                                                                                                          : DT_LEFT;
      std::u16string text = l.text;
      DrawTextW(dc, wide(text), int(text.size()), &r, align | DT_WORDBREAK | DT_NOPREFIX);
      // A font still selected into a device context cannot be deleted, so the old one goes back
      // first.
      SelectObject(dc, old);
      DeleteObject(font);
    }
    const AboutPictureBox& pb = model_.picture;
    if (pb.picture && pb.picture->width > 0) {
      BITMAPINFO bi{};
      bi.bmiHeader.biSize = sizeof bi.bmiHeader;
      bi.bmiHeader.biWidth = pb.picture->width;
      // A negative height marks the rows as running top-down. The picture's place scales with the
      // resolution, but its size stays one screen pixel per picture pixel.
      bi.bmiHeader.biHeight = -pb.picture->height;
      bi.bmiHeader.biPlanes = 1;
      bi.bmiHeader.biBitCount = 32;
      bi.bmiHeader.biCompression = BI_RGB;
      StretchDIBits(dc, pixels(pb.left, dx), pixels(pb.top, dy), pb.picture->width, pb.picture->height, 0, 0,
                    pb.picture->width, pb.picture->height, pb.picture->pixels.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
    }
  }

  RefCount refs_;
  AboutPage model_;
  IPropertyPageSite* site_ = nullptr;
  HWND window_ = nullptr;
  ULONG objects_ = 0;
};

}  // namespace

HRESULT createAboutPage(Build build, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* page = new (std::nothrow) AboutPageObject(build);
  if (!page) return E_OUTOFMEMORY;
  HRESULT hr = page->QueryInterface(riid, out);
  // Drops the creation reference: after a success the caller's reference keeps the page alive,
  // after a refused interface the page is deleted here.
  page->Release();
  return hr;
}

}  // namespace gp::com
