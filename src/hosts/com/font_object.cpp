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

// The platform's font class: a font stored by a container is read back by it.
const CLSID kStdFont = {0x0be35203, 0x8f91, 0x11ce, {0x9d, 0xe3, 0x00, 0xaa, 0x00, 0x4b, 0xb8, 0x51}};

// One reference-counted object over a Font it shares. The setters write into that Font and then
// call changed(), which drops the cached GDI handle; get_hFont builds a new one on demand. The
// late-bound side (Invoke) and both storage forms work on the same Font, so every route sees the
// same values.
class FontObject final : public IFont, public IFontDisp, public IPersistStream, public IPersistPropertyBag,
                         public IOwnObject {
 public:
  explicit FontObject(std::shared_ptr<Font> f) : font_(std::move(f)) {}
  ~FontObject() { dropHandle(); }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Several bases derive from IUnknown, so each answer needs a cast that picks one. IUnknown is
    // answered through IFont each time, because COM compares that pointer to tell whether two
    // interfaces belong to one object.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IFont)) *out = static_cast<IFont*>(this);
    else if (IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IFontDisp)) *out = static_cast<IFontDisp*>(this);
    else if (IsEqualIID(riid, IID_IPersist) || IsEqualIID(riid, IID_IPersistStream))
      *out = static_cast<IPersistStream*>(this);
    else if (IsEqualIID(riid, IID_IPersistPropertyBag)) *out = static_cast<IPersistPropertyBag*>(this);
    else if (IsEqualIID(riid, kOwnObjectId)) *out = static_cast<IOwnObject*>(this);
    else return E_NOINTERFACE;
    // The caller owns the reference added here, and must Release it.
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.add(); }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG n = refs_.release();
    if (n == 0) delete this;
    return n;
  }
  // Hands out the shared Font itself, where fontOf() would give a copy.
  std::shared_ptr<Object> object() const override { return font_; }

  // IFont
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* out) override {
    if (!out) return E_POINTER;
    *out = bstr(font_->name);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE put_Name(BSTR name) override {
    // A null string is refused, although COM often takes a null BSTR for an empty one.
    if (!name) return CTL_E_INVALIDPROPERTYVALUE;
    font_->name = u16ofBstr(name);
    return changed();
  }
  HRESULT STDMETHODCALLTYPE get_Size(CY* out) override {
    if (!out) return E_POINTER;
    // CY is a whole number of ten-thousandths: 8.25 points go out as 82500. Rounding, not
    // truncating, keeps a product just under a whole number from losing a unit.
    out->int64 = std::llround(font_->size * 10000.0);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Size(CY size) override {
    // Zero passes; only a negative size is refused.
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
    // Both ends, 0 and 1000, are accepted; this is the weight range CreateFontW takes.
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
    // The handle is made once and stays the object's own: the caller must not delete it, and it is
    // good only until the next change or the object's end.
    if (!handle_) {
      HDC dc = GetDC(nullptr);
      // Points are turned into pixels at the screen's resolution, or at 96 when no screen context
      // can be had.
      const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
      if (dc) ReleaseDC(nullptr, dc);
      std::u16string name = font_->name;
      // A negative height asks for the character height without internal leading, which is what a
      // point size means. At 96 dots per inch 8.25 points give 8.25 * 96 / 72 = 11, passed as -11.
      handle_ = CreateFontW(-int(std::lround(font_->size * dpi / 72.0)), 0, 0, 0, font_->weight, font_->italic,
                            font_->underline, font_->strikethrough, BYTE(font_->charset), 0, 0, 0, 0, wide(name));
    }
    *out = handle_;
    return handle_ ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE Clone(IFont** out) override {
    if (!out) return E_POINTER;
    // The copy has its own Font and no handle yet, so a change to it does not touch this object's
    // handle.
    auto* f = new (std::nothrow) FontObject(font_->clone());
    *out = f ? static_cast<IFont*>(f) : nullptr;
    return f ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE IsEqual(IFont* other) override {
    if (!other) return E_POINTER;
    // The other object is read through its IFont into a temporary Font, so one from any maker can
    // be compared. One that cannot be read counts as different (S_FALSE).
    auto f = fontOf(other);
    return f && f->sameAs(*font_) ? S_OK : S_FALSE;
  }
  // Accepted without effect: get_hFont scales by the screen's resolution alone.
  HRESULT STDMETHODCALLTYPE SetRatio(LONG, LONG) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE QueryTextMetrics(TEXTMETRICOLE* tm) override {
    if (!tm) return E_POINTER;
    HFONT f = nullptr;
    // Goes through get_hFont, so measuring also fills the cached handle.
    if (FAILED(get_hFont(&f))) return E_FAIL;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, f);
    BOOL ok = GetTextMetricsW(dc, tm);
    // The old font goes back before the context is released; a font still selected in a context
    // must not be deleted, and dropHandle may do so later.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return ok ? S_OK : E_FAIL;
  }
  // No count of handle users is kept. The handle's life follows the object and its changes, not
  // these two calls.
  HRESULT STDMETHODCALLTYPE AddRefHfont(HFONT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ReleaseHfont(HFONT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetHdc(HDC) override { return S_OK; }

  // IPersistStream and IPersistPropertyBag, in the platform font's own forms, so that a
  // container stores the control's fonts as it stores any font. The stream: version 1,
  // the character set (16 bits), flags (2 italic, 4 underline, 8 strikethrough), the
  // weight (16 bits), the size in ten-thousandths of a point (32 bits), and the name's
  // length (8 bits) and its characters in the ANSI code page.
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* out) override {
    if (!out) return E_POINTER;
    *out = kStdFont;
    return S_OK;
  }
  // S_OK means changed, so a container that asks first will save the font each time.
  HRESULT STDMETHODCALLTYPE IsDirty() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Load(IStream* stream) override {
    if (!stream) return E_POINTER;
    // The fixed part is 1 + 2 + 1 + 2 + 4 + 1 = 11 bytes, with the name's length last.
    BYTE head[11];
    ULONG got = 0;
    // A short read or a version other than 1 ends the load before anything in the font has
    // changed.
    if (FAILED(stream->Read(head, sizeof head, &got)) || got != sizeof head || head[0] != 1) return E_FAIL;
    std::string name(head[10], '\0');
    // A length of zero means no name bytes follow, so nothing more is read.
    if (head[10] && (FAILED(stream->Read(name.data(), head[10], &got)) || got != head[10])) return E_FAIL;
    // The values are gathered in a separate Font and then assigned into the shared one. Replacing
    // the pointer instead would cut the object off from the Font the control holds.
    auto f = std::make_shared<Font>();
    f->charset = SHORT(head[1] | (head[2] << 8));
    f->italic = head[3] & 2;
    f->underline = head[3] & 4;
    f->strikethrough = head[3] & 8;
    f->weight = SHORT(head[4] | (head[5] << 8));
    // Lowest byte first: the bytes 44 42 01 00 (hex) are 82500, so 8.25 points. The casts to
    // unsigned keep the top byte from being shifted into a sign bit.
    f->size = double(uint32_t(head[6]) | uint32_t(head[7]) << 8 | uint32_t(head[8]) << 16 | uint32_t(head[9]) << 24) /
              10000.0;
    // The first call only counts the characters and the second fills them in. The length is passed
    // explicitly, so no terminating zero is counted.
    std::wstring w(size_t(MultiByteToWideChar(CP_ACP, 0, name.data(), int(name.size()), nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.data(), int(name.size()), w.data(), int(w.size()));
    f->name = u16of(w.c_str(), w.size());
    *font_ = *f;
    return changed();
  }
  HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL) override {
    if (!stream) return E_POINTER;
    std::u16string n = font_->name;
    int len = WideCharToMultiByte(CP_ACP, 0, wide(n), int(n.size()), nullptr, 0, nullptr, nullptr);
    std::string name(size_t(len), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide(n), int(n.size()), name.data(), len, nullptr, nullptr);
    // The length has a single byte in the head, so the name is cut to 255 bytes before the head is
    // built; otherwise the stored length and the bytes written would disagree.
    if (name.size() > 255) name.resize(255);
    const uint32_t size = uint32_t(std::llround(font_->size * 10000.0));
    // Must mirror Load byte for byte: 16 and 32 bit values go lowest byte first, and each BYTE
    // cast keeps the low eight bits. Bold has no flag; the weight carries it.
    BYTE head[11] = {1, BYTE(font_->charset), BYTE(font_->charset >> 8),
                     BYTE((font_->italic ? 2 : 0) | (font_->underline ? 4 : 0) | (font_->strikethrough ? 8 : 0)),
                     BYTE(font_->weight), BYTE(font_->weight >> 8), BYTE(size), BYTE(size >> 8), BYTE(size >> 16),
                     BYTE(size >> 24), BYTE(name.size())};
    ULONG put = 0;
    if (FAILED(stream->Write(head, 11, &put)) || put != 11) return STG_E_WRITEFAULT;
    if (!name.empty() && (FAILED(stream->Write(name.data(), ULONG(name.size()), &put)) || put != name.size()))
      return STG_E_WRITEFAULT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override {
    if (!size) return E_POINTER;
    // The largest case, not the present one: the head plus the longest name, 266 bytes.
    size->QuadPart = 11 + 255;
    return S_OK;
  }
  // A new object already has the Font it was constructed with, so there is nothing to set.
  HRESULT STDMETHODCALLTYPE InitNew() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog* log) override {
    if (!bag) return E_POINTER;
    // The type set beforehand tells the bag what is wanted, and the conversion covers a bag that
    // answers with another type, such as text. A missing or unconvertible value gives false, and
    // the font keeps what it had.
    auto read = [&](const wchar_t* key, VARTYPE vt, VARIANT& v) {
      VariantInit(&v);
      v.vt = vt;
      return SUCCEEDED(bag->Read(key, &v, log)) && SUCCEEDED(VariantChangeType(&v, &v, 0, vt));
    };
    VARIANT v;
    if (read(L"Name", VT_BSTR, v)) font_->name = u16ofBstr(v.bstrVal);
    // The next read starts with VariantInit, which frees nothing, so the name's string must be
    // released here.
    VariantClear(&v);
    if (read(L"Size", VT_CY, v)) font_->size = double(v.cyVal.int64) / 10000.0;
    if (read(L"Charset", VT_I2, v)) font_->charset = v.iVal;
    if (read(L"Weight", VT_I2, v)) font_->weight = v.iVal;
    if (read(L"Italic", VT_BOOL, v)) font_->italic = v.boolVal != 0;
    if (read(L"Underline", VT_BOOL, v)) font_->underline = v.boolVal != 0;
    if (read(L"Strikethrough", VT_BOOL, v)) font_->strikethrough = v.boolVal != 0;
    // One call after all the reads is enough, since no handle is made in between.
    return changed();
  }
  HRESULT STDMETHODCALLTYPE Save(IPropertyBag* bag, BOOL, BOOL) override {
    if (!bag) return E_POINTER;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = bstr(font_->name);
    HRESULT hr = bag->Write(L"Name", &v);
    // Frees the string before v is reused. The types that follow own no memory, so v needs no
    // further clearing.
    VariantClear(&v);
    v.vt = VT_CY;
    v.cyVal.int64 = std::llround(font_->size * 10000.0);
    // The first failure stops the remaining writes and is what the caller gets back.
    if (SUCCEEDED(hr)) hr = bag->Write(L"Size", &v);
    v.vt = VT_I2;
    v.iVal = font_->charset;
    if (SUCCEEDED(hr)) hr = bag->Write(L"Charset", &v);
    v.iVal = font_->weight;
    if (SUCCEEDED(hr)) hr = bag->Write(L"Weight", &v);
    v.vt = VT_BOOL;
    v.boolVal = font_->italic ? VARIANT_TRUE : VARIANT_FALSE;
    if (SUCCEEDED(hr)) hr = bag->Write(L"Italic", &v);
    v.boolVal = font_->underline ? VARIANT_TRUE : VARIANT_FALSE;
    if (SUCCEEDED(hr)) hr = bag->Write(L"Underline", &v);
    v.boolVal = font_->strikethrough ? VARIANT_TRUE : VARIANT_FALSE;
    if (SUCCEEDED(hr)) hr = bag->Write(L"Strikethrough", &v);
    return hr;
  }

  // IDispatch (IFontDisp): the properties by the standard font identifiers.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    // Zero agrees with GetTypeInfo's refusal below: callers must find the members through
    // GetIDsOfNames.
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
    // Only the first name is looked up; further ones would be parameter names, which these
    // properties lack. Asking for "Size" and "x" fills in the first identifier, leaves the second
    // DISPID_UNKNOWN and returns DISP_E_UNKNOWNNAME.
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    for (const auto& [name, id] : known)
      if (equalsIgnoreAsciiCase(u16of(names[0]), name)) ids[0] = id;
    return ids[0] == DISPID_UNKNOWN || count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* result,
                                   EXCEPINFO* ei, UINT*) override {
    // No C++ exception may cross a COM call, so those raised below are turned into an error result
    // at the end.
    try {
      // The caller's locale is ignored, so a text such as "8.25" converts the same way for every
      // caller.
      const Locale& loc = Locale::enUS();
      // Put and putref are treated alike; the new value is the first entry of rgvarg.
      if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        if (!p || p->cArgs < 1) return DISP_E_PARAMNOTOPTIONAL;
        const Variant v = fromVariant(p->rgvarg[0]);
        HRESULT hr = S_OK;
        switch (id) {
          case DISPID_FONT_NAME: font_->name = v.toString(loc); hr = changed(); break;
          case DISPID_FONT_SIZE: {
            const double size = v.toR8(loc);
            if (size < 0) throw Error(err::InvalidPropertyValue);
            // Rounded to what a CY can hold, so it reads back the same by either interface:
            // 9.123456 becomes 91235 / 10000 = 9.1235.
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
        // The setters return this code, while late-bound errors are reported from the catch below,
        // so it is thrown to take that path.
        if (hr == CTL_E_INVALIDPROPERTYVALUE) throw Error(err::InvalidPropertyValue);
        return hr;
      }
      // Any call without a put flag is a read, whatever other flags it has. An unknown identifier
      // is refused even when the caller wants no result.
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
  // The values are already in the shared Font; what remains is to drop the handle, which still
  // shows the old ones. It returns S_OK so that setters can end with it.
  HRESULT changed() {
    dropHandle();
    return S_OK;
  }
  void dropHandle() {
    if (handle_) DeleteObject(handle_);
    // Cleared so that the handle is not deleted twice and the next get_hFont makes a new one.
    handle_ = nullptr;
  }

  RefCount refs_;
  // Must not be null: the methods use it unchecked, and fontDispOf turns a null font away before
  // constructing.
  std::shared_ptr<Font> font_;
  HFONT handle_ = nullptr;  // made at the first get_hFont after a change
};

}  // namespace

// The new object is returned without an added reference, so its starting count is the caller's to
// release. No font gives a null pointer.
IFontDisp* fontDispOf(std::shared_ptr<Font> f) {
  if (!f) return nullptr;
  return static_cast<IFontDisp*>(new FontObject(std::move(f)));
}

// Takes a copy of the values at this moment; later changes to the source object do not follow.
// Null comes back when there is no object or it has no IFont.
std::shared_ptr<Font> fontOf(IUnknown* u) {
  IFont* raw = nullptr;
  if (!u || FAILED(u->QueryInterface(IID_IFont, reinterpret_cast<void**>(&raw))) || !raw) return nullptr;
  auto f = std::make_shared<Font>();
  BSTR name = nullptr;
  // A getter that fails leaves the new Font's own default in place.
  if (SUCCEEDED(raw->get_Name(&name))) f->name = u16ofBstr(name);
  // The string returned belongs to this caller; freeing a null one is harmless.
  SysFreeString(name);
  CY size{};
  if (SUCCEEDED(raw->get_Size(&size))) f->size = double(size.int64) / 10000.0;
  // Normal weight and character set 0 stand if the getters fail and leave these untouched. Bold is
  // not asked for, as the weight covers it.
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
