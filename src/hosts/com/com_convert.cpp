// VARIANT and Variant, fonts and pictures (com_convert.h). The control's own objects
// are wrapped by object_dispatch.cpp.
#include "hosts/com/com_convert.h"

#include <olectl.h>

#include <cmath>
#include <cstring>

#include "hosts/com/com_support.h"

namespace gp::com {

namespace {

// Lets a unique_ptr give back a COM reference with Release instead of deleting the object.
struct Unref {
  void operator()(IUnknown* u) const {
    if (u) u->Release();
  }
};
// Takes over a reference that the caller already holds and adds none.
template <class T> using Ref = std::unique_ptr<T, Unref>;

}  // namespace

Variant fromVariant(const VARIANT& in) {
  const VARIANT* v = &in;
  // Script callers often pass a variable as a reference to a whole VARIANT. One such level is
  // followed, and the value inside may itself be a reference, which the switch handles.
  if (v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
  const VARTYPE vt = v->vt;
  const bool ref = (vt & VT_BYREF) != 0;
  // The by-reference flag is masked off, so each case reads either the value or what the pointer
  // refers to. The array flag stays, so arrays match no case and end at the throw below.
  switch (vt & ~VT_BYREF) {
    case VT_EMPTY: return Variant();
    case VT_NULL: return Variant::null();
    case VT_I2: return Variant::i2(ref ? *v->piVal : v->iVal);
    case VT_I4: return Variant::i4(ref ? *v->plVal : v->lVal);
    case VT_R4: return Variant::r4(ref ? *v->pfltVal : v->fltVal);
    case VT_R8: return Variant::r8(ref ? *v->pdblVal : v->dblVal);
    case VT_CY: return Variant::currency(ref ? v->pcyVal->int64 : v->cyVal.int64);
    case VT_DATE: return Variant::date(ref ? *v->pdate : v->date);
    case VT_BSTR: return Variant::string(u16ofBstr(ref ? *v->pbstrVal : v->bstrVal));
    case VT_BOOL: return Variant::booleanRaw(ref ? *v->pboolVal : v->boolVal);
    case VT_ERROR:
      // An omitted optional argument.
      if ((ref ? *v->pscode : v->scode) == DISP_E_PARAMNOTFOUND) return Variant::missing();
      throw Error(err::TypeMismatch, u"An error value has no form here");
    // An unsigned byte, 0 to 255, always fits a 16-bit Integer.
    case VT_UI1: return Variant::i2(ref ? *v->pbVal : v->bVal);
    case VT_I1: return Variant::i2(ref ? *v->pcVal : v->cVal);
    // 65535 would not fit a signed 16-bit Integer, so the value widens to Long.
    case VT_UI2: return Variant::i4(ref ? *v->puiVal : v->uiVal);
    case VT_UI4: {
      ULONG u = ref ? *v->pulVal : v->ulVal;
      // Values above 2147483647 do not fit a Long and become Double: 3000000000 stays 3000000000
      // instead of turning negative.
      return u <= 0x7FFFFFFFu ? Variant::i4(LONG(u)) : Variant::r8(double(u));
    }
    case VT_INT: return Variant::i4(ref ? *v->pintVal : v->intVal);
    case VT_UINT: {
      UINT u = ref ? *v->puintVal : v->uintVal;
      return u <= 0x7FFFFFFFu ? Variant::i4(LONG(u)) : Variant::r8(double(u));
    }
    case VT_I8: {
      LONGLONG n = ref ? *v->pllVal : v->llVal;
      // Outside the Long range the value becomes a Double, which is exact only up to 2^53; larger
      // numbers may lose their last digits.
      return n >= INT32_MIN && n <= INT32_MAX ? Variant::i4(int32_t(n)) : Variant::r8(double(n));
    }
    case VT_UI8: {
      ULONGLONG n = ref ? *v->pullVal : v->ullVal;
      return n <= ULONGLONG(INT32_MAX) ? Variant::i4(int32_t(n)) : Variant::r8(double(n));
    }
    case VT_DECIMAL: {
      double d = 0;
      DECIMAL dec = ref ? *v->pdecVal : v->decVal;
      // A Double keeps about 15 significant digits, so a longer decimal is rounded.
      VarR8FromDec(&dec, &d);
      return Variant::r8(d);
    }
    case VT_DISPATCH: {
      IDispatch* d = ref ? *v->ppdispVal : v->pdispVal;
      // A null pointer is the automation form of Nothing, not an error. Other pointers go through
      // objectOf, which throws for kinds it cannot take.
      return d ? Variant::object(objectOf(d)) : Variant::nothing();
    }
    case VT_UNKNOWN: {
      IUnknown* u = ref ? *v->ppunkVal : v->punkVal;
      return u ? Variant::object(objectOf(u)) : Variant::nothing();
    }
    default: break;
  }
  throw Error(err::TypeMismatch, u"A value of this automation type has no form here");
}

void toVariant(const Variant& v, VARIANT* out) {
  // Releases whatever out held, so the caller must pass an initialised VARIANT, never raw memory.
  VariantClear(out);
  switch (v.type()) {
    case VarType::Empty: out->vt = VT_EMPTY; return;
    case VarType::Null: out->vt = VT_NULL; return;
    case VarType::Missing:
      out->vt = VT_ERROR;
      out->scode = DISP_E_PARAMNOTFOUND;
      return;
    case VarType::Integer: out->vt = VT_I2; out->iVal = v.rawI2(); return;
    case VarType::Boolean: out->vt = VT_BOOL; out->boolVal = v.rawI2(); return;
    case VarType::Long: out->vt = VT_I4; out->lVal = v.rawI4(); return;
    case VarType::Single: out->vt = VT_R4; out->fltVal = v.rawR4(); return;
    case VarType::Double: out->vt = VT_R8; out->dblVal = v.rawR8(); return;
    case VarType::Date: out->vt = VT_DATE; out->date = v.rawR8(); return;
    case VarType::Currency: out->vt = VT_CY; out->cyVal.int64 = v.rawCurrency(); return;
    case VarType::String:
      out->vt = VT_BSTR;
      out->bstrVal = bstr(v.rawString());
      if (!out->bstrVal) {
        // Back to Empty before the throw, so the caller does not receive a string type without a
        // string.
        out->vt = VT_EMPTY;
        throw Error(err::OutOfMemory);
      }
      return;
    case VarType::Object:
      out->vt = VT_DISPATCH;
      // The reference that dispatchOf returns passes to out, and clearing the VARIANT releases it.
      // A null object gives a null pointer, which reads as Nothing.
      out->pdispVal = dispatchOf(v.rawObject());
      return;
  }
}

// Stores a result in an argument the caller passed by reference. The caller's type is kept by
// converting v under loc, except for a whole VARIANT, which takes on v's own type. Arguments
// passed by value are left alone.
void writeBack(const Variant& v, VARIANT& ref, const Locale& loc) {
  if (!(ref.vt & VT_BYREF)) return;
  if (ref.vt == (VT_BYREF | VT_VARIANT)) {
    toVariant(v, ref.pvarVal);
    return;
  }
  switch (ref.vt & ~VT_BYREF) {
    case VT_I2: *ref.piVal = v.toI2(loc); break;
    case VT_I4: *ref.plVal = v.toI4(loc); break;
    case VT_R4: *ref.pfltVal = v.toR4(loc); break;
    case VT_R8: *ref.pdblVal = v.toR8(loc); break;
    case VT_BOOL: *ref.pboolVal = v.toBoolean(loc); break;
    case VT_DATE: *ref.pdate = v.toDate(loc); break;
    case VT_CY: ref.pcyVal->int64 = v.toCurrency(loc); break;
    case VT_BSTR: {
      // The new string is made before the old one is freed, so a conversion that throws leaves the
      // caller's string intact.
      BSTR s = bstr(v.toString(loc));
      SysFreeString(*ref.pbstrVal);
      *ref.pbstrVal = s;
      break;
    }
    default: break;  // a reference of a kind we never hand out: left as it is
  }
}

// Fonts are font_object.cpp's.

// ------------------------------------------------------------------ pictures

IPictureDisp* pictureDispOf(const Picture& p) {
  // Checked first because a bitmap section needs a real size.
  if (p.width <= 0 || p.height <= 0) throw Error(err::InvalidPropertyValue, u"A picture without pixels");
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = p.width;
  bi.bmiHeader.biHeight = -p.height;  // top-down, as our rows are
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  // Nothing has been handed to a picture object yet, so a failure here just reports. At 32 bits a
  // row needs no padding, which is why one copy of the whole pixel array fills the section.
  if (!bmp || !bits) throw Error(err::OutOfMemory);
  // 0xAARRGGBB is the byte order B, G, R, A: the DIB's own.
  std::memcpy(bits, p.pixels.data(), p.pixels.size() * sizeof(uint32_t));
  PICTDESC d{};
  d.cbSizeofstruct = sizeof d;
  d.picType = PICTYPE_BITMAP;
  d.bmp.hbitmap = bmp;
  IPictureDisp* disp = nullptr;
  // TRUE makes the new picture object own the bitmap and delete it at its end. Only on failure
  // does the bitmap still belong to this function.
  if (FAILED(OleCreatePictureIndirect(&d, IID_IPictureDisp, TRUE, reinterpret_cast<void**>(&disp))) || !disp) {
    DeleteObject(bmp);
    throw Error(err::OutOfMemory);
  }
  return disp;
}

// Null means that u is no picture at all, which lets objectOf go on to its own error. A picture
// object without a handle gives an empty Picture, and one that is neither bitmap nor icon throws.
std::shared_ptr<Picture> pictureOf(IUnknown* u) {
  IPicture* raw = nullptr;
  if (!u || FAILED(u->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&raw))) || !raw) return nullptr;
  // Holds the reference from here on, so the throws below release it too.
  Ref<IPicture> pic(raw);
  SHORT type = 0;
  OLE_HANDLE handle = 0;
  pic->get_Type(&type);
  if (FAILED(pic->get_Handle(&handle)) || !handle) return std::make_shared<Picture>();
  HBITMAP bmp = nullptr;
  ICONINFO icon{};
  if (type == PICTYPE_BITMAP) {
    bmp = reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(handle));
  } else if (type == PICTYPE_ICON && GetIconInfo(reinterpret_cast<HICON>(static_cast<UINT_PTR>(handle)), &icon)) {
    // GetIconInfo creates new bitmaps that this function must delete, whereas a bitmap handle from
    // get_Handle still belongs to the picture object. An icon without a colour bitmap leaves bmp
    // null and ends in the throw at the bottom.
    bmp = icon.hbmColor;
  } else {
    throw Error(err::InvalidPropertyValue, u"Only bitmaps and icons can be used as pictures here");
  }
  BITMAP info{};
  std::shared_ptr<Picture> out;
  if (bmp && GetObject(bmp, sizeof info, &info)) {
    out = std::make_shared<Picture>(info.bmWidth, info.bmHeight);
    out->pictureType = type == PICTYPE_ICON ? 3 : 1;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = info.bmWidth;
    bi.bmiHeader.biHeight = -info.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    HDC dc = GetDC(nullptr);
    // GetDIBits converts from the bitmap's own depth to 32 bits, top-down, so the rows land in the
    // order Picture keeps them.
    GetDIBits(dc, bmp, 0, UINT(info.bmHeight), out->pixels.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    // A plain bitmap has no alpha: every pixel it holds is opaque.
    if (type == PICTYPE_BITMAP)
      for (uint32_t& px : out->pixels) px |= 0xFF000000u;
  }
  // For a bitmap both icon handles are still null, so only the copies made by GetIconInfo are
  // deleted. This comes before the throw so that an unreadable icon does not leak them.
  if (icon.hbmColor) DeleteObject(icon.hbmColor);
  if (icon.hbmMask) DeleteObject(icon.hbmMask);
  if (!out) throw Error(err::InvalidPropertyValue, u"The picture cannot be read");
  return out;
}

// ------------------------------------------------------------------ objects

IDispatch* dispatchOf(const std::shared_ptr<Object>& o) {
  // The caller owns the returned reference. Fonts and pictures go out as standard OLE objects, and
  // a picture's pixels are copied anew on each call; other objects get a dispatch wrapper.
  if (!o) return nullptr;
  if (auto f = std::dynamic_pointer_cast<Font>(o)) return fontDispOf(f);
  if (auto p = std::dynamic_pointer_cast<Picture>(o)) return pictureDispOf(*p);
  return makeObjectDispatch(o, Locale::enUS());
}

std::shared_ptr<Object> objectOf(IUnknown* u) {
  if (!u) return nullptr;
  // One of ours: the object itself.
  IUnknown* own = nullptr;
  // Asked first, so an object that went out through the control's own wrapper comes back as the
  // same instance, not a copy.
  if (SUCCEEDED(u->QueryInterface(kOwnObjectId, reinterpret_cast<void**>(&own))) && own) {
    // The shared pointer is taken before Release, so the object survives even if that was the
    // wrapper's last reference.
    std::shared_ptr<Object> o = static_cast<IOwnObject*>(own)->object();
    own->Release();
    return o;
  }
  if (auto f = fontOf(u)) return f;
  if (auto p = pictureOf(u)) return p;
  throw Error(err::TypeMismatch, u"An object of a kind the control does not take");
}

}  // namespace gp::com
