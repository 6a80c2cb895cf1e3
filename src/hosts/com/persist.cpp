// The control's stored settings through the container's persistence interfaces:
// IPersistStreamInit (our own stream form) and IPersistPropertyBag (the container's
// bag, one entry a setting under its key). Both carry the same values the JSON form file
// holds, read and written by the control's own ReadProperties and WriteProperties; InitNew
// makes a new instance (InitProperties).
//
// The stream form: the four bytes "GPS1", the length of the text as 32 bits little-endian,
// and the form file's JSON text of one control. A stream that is not of this form, or longer
// than the form file's own limit, is refused before anything is applied.
//
// A bag of another container's making may hand values back in other types (text, as an
// HTML page's parameters are); the restore converts them by the variant rules as it does
// a form file's, and a setting the bag does not hold gets its default.
#include <cstring>

#include "formfile/store_file.h"
#include "hosts/com/com_convert.h"
#include "hosts/com/control_object.h"
#include "platform/strings.h"

namespace gp::com {

namespace {

constexpr char kMagic[4] = {'G', 'P', 'S', '1'};
constexpr uint32_t kLongestText = uint32_t(64) << 20;

VARTYPE vtOf(const Variant& v) {
  switch (v.type()) {
    case VarType::Integer: return VT_I2;
    case VarType::Long: return VT_I4;
    case VarType::Single: return VT_R4;
    case VarType::Double: return VT_R8;
    case VarType::Boolean: return VT_BOOL;
    case VarType::String: return VT_BSTR;
    case VarType::Currency: return VT_CY;
    case VarType::Date: return VT_DATE;
    default: return VT_EMPTY;  // objects and empties: whatever the bag holds
  }
}

class BagStore final : public PropertyStore {
 public:
  BagStore(IPropertyBag* bag, IErrorLog* log) : bag_(bag), log_(log) {}

  Variant read(const std::u16string& key, const Variant& def) override {
    VARIANT v;
    VariantInit(&v);
    // The type asked for is the default's; a bag may give another, which the restore
    // converts.
    v.vt = vtOf(def);
    HRESULT hr = bag_->Read(wide(key), &v, log_);
    if (FAILED(hr)) {
      VariantClear(&v);
      VariantInit(&v);
      hr = bag_->Read(wide(key), &v, log_);  // in the bag's own type
    }
    if (FAILED(hr)) {
      VariantClear(&v);
      return def;
    }
    try {
      Variant out = fromVariant(v);
      VariantClear(&v);
      return out;
    } catch (...) {
      VariantClear(&v);
      throw;
    }
  }

  void write(const std::u16string& key, const Variant& value, const Variant&) override {
    if (value.isObject() && !value.rawObject()) return;  // nothing to store for no object
    VARIANT v;
    VariantInit(&v);
    toVariant(value, &v);
    HRESULT hr = bag_->Write(wide(key), &v);
    VariantClear(&v);
    if (FAILED(hr)) throw Error(formerr::FileAccess, u"The container's property bag refused the setting " + key);
  }

 private:
  IPropertyBag* bag_;
  IErrorLog* log_;
};

}  // namespace

HRESULT ControlObject::place(PropertyStore* store) {
  if (inst_) return CO_E_ALREADYINITIALIZED;
  // A handler of an event the restore raises may drop the container's last reference.
  AddRef();
  HRESULT hr = S_OK;
  try {
    if (store) form_.load(build_, *store, placeLeft_, placeTop_, placeWidth_, placeHeight_);
    else form_.add(build_, placeLeft_, placeTop_, placeWidth_, placeHeight_);
    dirty_ = false;
  } catch (...) {
    hr = reportCurrentException(nullptr, idsOf(build_).dispatch);
  }
  Release();
  return hr;
}

HRESULT ControlObject::GetClassID(CLSID* out) {
  if (!out) return E_POINTER;
  *out = idsOf(build_).controlClass;
  return S_OK;
}

HRESULT ControlObject::IsDirty() { return dirty_ ? S_OK : S_FALSE; }

HRESULT ControlObject::InitNew() { return place(nullptr); }

std::string ControlObject::streamText() {
  FormFile file;
  FormControl fc;
  fc.name = "GridPick1";
  fc.build = build_;
  headless::Instance& inst = instance();
  fc.left = inst.left();
  fc.top = inst.top();
  fc.width = inst.surfaceWidth();
  fc.height = inst.surfaceHeight();
  inst.control().WriteProperties(fc.properties);
  file.controls.push_back(std::move(fc));
  return formText(file);
}

HRESULT ControlObject::Save(IStream* stream, BOOL clearDirty) {
  if (!stream) return E_POINTER;
  try {
    const std::string text = streamText();
    if (text.size() > kLongestText) throw Error(formerr::BadFormat, u"The settings are too large to store");
    unsigned char head[8];
    std::memcpy(head, kMagic, 4);
    const uint32_t n = uint32_t(text.size());
    for (int i = 0; i < 4; ++i) head[4 + i] = (unsigned char)(n >> (8 * i));
    ULONG written = 0;
    if (FAILED(stream->Write(head, 8, &written)) || written != 8) return STG_E_WRITEFAULT;
    if (FAILED(stream->Write(text.data(), n, &written)) || written != n) return STG_E_WRITEFAULT;
    if (clearDirty) dirty_ = false;
    return S_OK;
  } catch (...) {
    return reportCurrentException(nullptr, idsOf(build_).dispatch);
  }
}

HRESULT ControlObject::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size) return E_POINTER;
  try {
    size->QuadPart = streamText().size() + 8;
    return S_OK;
  } catch (...) {
    return reportCurrentException(nullptr, idsOf(build_).dispatch);
  }
}

HRESULT ControlObject::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  if (inst_) return CO_E_ALREADYINITIALIZED;
  unsigned char head[8];
  ULONG got = 0;
  if (FAILED(stream->Read(head, 8, &got)) || got != 8 || std::memcmp(head, kMagic, 4) != 0) return E_FAIL;
  uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n |= uint32_t(head[4 + i]) << (8 * i);
  if (n > kLongestText) return E_FAIL;
  try {
    std::string text(n, '\0');
    if (n && (FAILED(stream->Read(text.data(), n, &got)) || got != n)) return STG_E_READFAULT;
    FormFile file = parseFormText(text, "the container's stream");
    if (file.controls.size() != 1) throw Error(formerr::BadFormat, u"The stream holds no single control");
    FormControl& fc = file.controls.front();
    return place(&fc.properties);
  } catch (...) {
    return reportCurrentException(nullptr, idsOf(build_).dispatch);
  }
}

HRESULT ControlObject::Load(IPropertyBag* bag, IErrorLog* log) {
  if (!bag) return E_POINTER;
  BagStore store(bag, log);
  return place(&store);
}

HRESULT ControlObject::Save(IPropertyBag* bag, BOOL clearDirty, BOOL) {
  if (!bag) return E_POINTER;
  try {
    BagStore store(bag, nullptr);
    instance().control().WriteProperties(store);
    if (clearDirty) dirty_ = false;
    return S_OK;
  } catch (...) {
    return reportCurrentException(nullptr, idsOf(build_).dispatch);
  }
}

}  // namespace gp::com
