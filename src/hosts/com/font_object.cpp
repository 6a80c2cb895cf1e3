// The control's fonts across the interface: a font object of ours (IFont and IFontDisp)
// over the control's own Font, so that the name, the size (to the ten-thousandth of a
// point) and every attribute read back exactly as they were given, and a change made
// through the object reaches the control, which keeps the very font it is handed. The
// platform's own font object (OleCreateFontIndirect) cannot serve: it reports the face
// and the size it realized (a substitute's name, a size rounded to whole pixels).
// A font object of someone else's coming in is read through IFont into a Font of ours.
#include <cmath>
#include <new>

#include "hosts/com/com_convert.h"
#include "hosts/com/com_support.h"
#include "platform/strings.h"

namespace gp::com {

namespace {

class FontObject final : public IFont, public IFontDisp, public IOwnObject {
 public:
  explicit FontObject(std::shared_ptr<Font> f) : font_(std::move(f)) {}
  ~FontObject() { dropHandle(); }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IFont)) *out = static_cast<IFont*>(this);
    else if (IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IFontDisp)) *out = static_cast<IFontDisp*>(this);
    else if (IsEqualIID(riid, kOwnObjectId)) *out = static_cast<IOwnObject*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.add(); }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG n = refs_.release();
    if (n == 0) delete this;
    return n;
  }
  std::shared_ptr<Object> object() const override { return font_; }

  // IFont
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* out) override {
    if (!out) return E_POINTER;
    *out = bstr(font_->name);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE put_Name(BSTR name) override {
    if (!name) return CTL_E_INVALIDPROPERTYVALUE;
    font_->name = u16ofBstr(name);
    return changed();
  }
  HRESULT STDMETHODCALLTYPE get_Size(CY* out) override {
    if (!out) return E_POINTER;
    out->int64 = std::llround(font_->size * 10000.0);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Size(CY size) override {
    if (size.int64 < 0) return CTL_E_INVALIDPROPERTYVALUE;
    font_->size = double(size.int64) / 10000.0;
    return changed();
  }
  HRESULT STDMETHODCALLTYPE get_Bold(BOOL* out) override { return flag(out, font_->bold()); }
  HRESULT STDMETHODCALLTYPE put_Bold(BOOL b) override {
    font_->setBold(b != FALSE);
    return changed();
  }
  HRESULT STDMETHODCALLTYPE get_Italic(BOOL* out) override { return flag(out, font_->italic); }
  HRESULT STDMETHODCALLTYPE put_Italic(BOOL b) override {
    font_->italic = b != FALSE;
    return changed();
  }
  HRESULT STDMETHODCALLTYPE get_Underline(BOOL* out) override { return flag(out, font_->underline); }
  HRESULT STDMETHODCALLTYPE put_Underline(BOOL b) override {
    font_->underline = b != FALSE;
    return changed();
  }
  HRESULT STDMETHODCALLTYPE get_Strikethrough(BOOL* out) override { return flag(out, font_->strikethrough); }
  HRESULT STDMETHODCALLTYPE put_Strikethrough(BOOL b) override {
    font_->strikethrough = b != FALSE;
    return changed();
  }
  HRESULT STDMETHODCALLTYPE get_Weight(SHORT* out) override {
    if (!out) return E_POINTER;
    *out = font_->weight;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Weight(SHORT w) override {
    if (w < 0 || w > 1000) return CTL_E_INVALIDPROPERTYVALUE;
    font_->weight = w;
    return changed();
  }
  HRESULT STDMETHODCALLTYPE get_Charset(SHORT* out) override {
    if (!out) return E_POINTER;
    *out = font_->charset;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Charset(SHORT c) override {
    font_->charset = c;
    return changed();
  }
  HRESULT STDMETHODCALLTYPE get_hFont(HFONT* out) override {
    if (!out) return E_POINTER;
    if (!handle_) {
      HDC dc = GetDC(nullptr);
      const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
      if (dc) ReleaseDC(nullptr, dc);
      std::u16string name = font_->name;
      handle_ = CreateFontW(-int(std::lround(font_->size * dpi / 72.0)), 0, 0, 0, font_->weight, font_->italic,
                            font_->underline, font_->strikethrough, BYTE(font_->charset), 0, 0, 0, 0, wide(name));
    }
    *out = handle_;
    return handle_ ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE Clone(IFont** out) override {
    if (!out) return E_POINTER;
    auto* f = new (std::nothrow) FontObject(font_->clone());
    *out = f ? static_cast<IFont*>(f) : nullptr;
    return f ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE IsEqual(IFont* other) override {
    if (!other) return E_POINTER;
    auto f = fontOf(other);
    return f && f->sameAs(*font_) ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE SetRatio(LONG, LONG) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE QueryTextMetrics(TEXTMETRICOLE* tm) override {
    if (!tm) return E_POINTER;
    HFONT f = nullptr;
    if (FAILED(get_hFont(&f))) return E_FAIL;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, f);
    BOOL ok = GetTextMetricsW(dc, tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return ok ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE AddRefHfont(HFONT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ReleaseHfont(HFONT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetHdc(HDC) override { return S_OK; }

  // IDispatch (IFontDisp): the properties by the standard font identifiers.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    if (!n) return E_POINTER;
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids || !count) return E_INVALIDARG;
    static const std::pair<const char16_t*, DISPID> known[] = {
        {u"Name", DISPID_FONT_NAME},     {u"Size", DISPID_FONT_SIZE},
        {u"Bold", DISPID_FONT_BOLD},     {u"Italic", DISPID_FONT_ITALIC},
        {u"Underline", DISPID_FONT_UNDER}, {u"Strikethrough", DISPID_FONT_STRIKE},
        {u"Weight", DISPID_FONT_WEIGHT}, {u"Charset", DISPID_FONT_CHARSET}};
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    for (const auto& [name, id] : known)
      if (equalsIgnoreAsciiCase(u16of(names[0]), name)) ids[0] = id;
    return ids[0] == DISPID_UNKNOWN || count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* result,
                                   EXCEPINFO* ei, UINT*) override {
    try {
      const Locale& loc = Locale::enUS();
      if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        if (!p || p->cArgs < 1) return DISP_E_PARAMNOTOPTIONAL;
        const Variant v = fromVariant(p->rgvarg[0]);
        HRESULT hr = S_OK;
        switch (id) {
          case DISPID_FONT_NAME: font_->name = v.toString(loc); hr = changed(); break;
          case DISPID_FONT_SIZE: {
            const double size = v.toR8(loc);
            if (size < 0) throw Error(err::InvalidPropertyValue);
            font_->size = double(std::llround(size * 10000.0)) / 10000.0;
            hr = changed();
            break;
          }
          case DISPID_FONT_BOLD: hr = put_Bold(v.toBoolean(loc) != 0); break;
          case DISPID_FONT_ITALIC: hr = put_Italic(v.toBoolean(loc) != 0); break;
          case DISPID_FONT_UNDER: hr = put_Underline(v.toBoolean(loc) != 0); break;
          case DISPID_FONT_STRIKE: hr = put_Strikethrough(v.toBoolean(loc) != 0); break;
          case DISPID_FONT_WEIGHT: hr = put_Weight(v.toI2(loc)); break;
          case DISPID_FONT_CHARSET: hr = put_Charset(v.toI2(loc)); break;
          default: return DISP_E_MEMBERNOTFOUND;
        }
        if (hr == CTL_E_INVALIDPROPERTYVALUE) throw Error(err::InvalidPropertyValue);
        return hr;
      }
      Variant r;
      switch (id) {
        case DISPID_FONT_NAME: r = Variant(font_->name); break;
        case DISPID_FONT_SIZE: r = Variant::currency(std::llround(font_->size * 10000.0)); break;
        case DISPID_FONT_BOLD: r = Variant::boolean(font_->bold()); break;
        case DISPID_FONT_ITALIC: r = Variant::boolean(font_->italic); break;
        case DISPID_FONT_UNDER: r = Variant::boolean(font_->underline); break;
        case DISPID_FONT_STRIKE: r = Variant::boolean(font_->strikethrough); break;
        case DISPID_FONT_WEIGHT: r = Variant::i2(font_->weight); break;
        case DISPID_FONT_CHARSET: r = Variant::i2(font_->charset); break;
        default: return DISP_E_MEMBERNOTFOUND;
      }
      if (result) toVariant(r, result);
      return S_OK;
    } catch (...) {
      return reportCurrentException(ei, IID_IFontDisp);
    }
  }

 private:
  static HRESULT flag(BOOL* out, bool v) {
    if (!out) return E_POINTER;
    *out = v ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT changed() {
    dropHandle();
    return S_OK;
  }
  void dropHandle() {
    if (handle_) DeleteObject(handle_);
    handle_ = nullptr;
  }

  RefCount refs_;
  std::shared_ptr<Font> font_;
  HFONT handle_ = nullptr;  // made at the first get_hFont after a change
};

}  // namespace

IFontDisp* fontDispOf(std::shared_ptr<Font> f) {
  if (!f) return nullptr;
  return static_cast<IFontDisp*>(new FontObject(std::move(f)));
}

std::shared_ptr<Font> fontOf(IUnknown* u) {
  IFont* raw = nullptr;
  if (!u || FAILED(u->QueryInterface(IID_IFont, reinterpret_cast<void**>(&raw))) || !raw) return nullptr;
  auto f = std::make_shared<Font>();
  BSTR name = nullptr;
  if (SUCCEEDED(raw->get_Name(&name))) f->name = u16ofBstr(name);
  SysFreeString(name);
  CY size{};
  if (SUCCEEDED(raw->get_Size(&size))) f->size = double(size.int64) / 10000.0;
  SHORT weight = 400, charset = 0;
  raw->get_Weight(&weight);
  raw->get_Charset(&charset);
  f->weight = weight;
  f->charset = charset;
  BOOL b = FALSE;
  if (SUCCEEDED(raw->get_Italic(&b))) f->italic = b;
  if (SUCCEEDED(raw->get_Underline(&b))) f->underline = b;
  if (SUCCEEDED(raw->get_Strikethrough(&b))) f->strikethrough = b;
  raw->Release();
  return f;
}

}  // namespace gp::com
