// The component's calls: IUnknown, IDispatch by name and identifier, the dual vtable's
// entries, the class information, error information and property pages. Every call of a
// member, late-bound or through the vtable, ends in gp::invoke, so the two paths convert,
// refuse and report the same way.
#include "hosts/com/control_object.h"

#include <new>

#include "hosts/com/com_convert.h"
#include "hosts/com/connection_point.h"
#include "hosts/com/inplace.h"
#include "platform/strings.h"

namespace gp::com {

// Turns a host's COM calls into calls on a control instance and the outcome back into VARIANTs and
// HRESULTs. Invoke unpacks DISPPARAMS, and dual takes the VARIANTs made for the vtable entries;
// both go through call, which gets the control from instance, placing it on first use. dualResult
// then narrows the result to the entry's own type with storeResult. By-reference arguments are
// written back after a successful call, so the converted arguments and the caller's VARIANTs must
// keep the same indexes. The type library is loaded when first needed and kept in typeLib_.
ControlObject::ControlObject(Build build) : build_(build) {
  const BuildIds& ids = idsOf(build);
  events_ = std::make_unique<ConnectionPoint>(static_cast<IConnectionPointContainer*>(this), ids.events);
  notify_ = std::make_unique<ConnectionPoint>(static_cast<IConnectionPointContainer*>(this), IID_IPropertyNotifySink);
  form_.keepTrace = false;
  form_.autoPump = true;
  form_.onPlaced = [this](headless::Instance& inst) { connectSite(inst); };
  inplace_ = std::make_unique<InPlace>(*this);
}

ControlObject::~ControlObject() {
  // The control may still notify while the form takes it down: nothing goes out then.
  if (inst_) inst_->onEvent = nullptr;
  form_.onTrace = nullptr;
  form_.onPlaced = nullptr;
  form_.onEditRequest = nullptr;
  if (observer_) observer_->Release();
  if (typeLib_) typeLib_->Release();
}

HRESULT ControlObject::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const BuildIds& ids = idsOf(build_);
  // IUnknown comes from the same base as IDispatch. COM compares objects by their IUnknown
  // pointer, so this answer must stay the same for the object's whole life.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, ids.dispatch))
    *out = static_cast<_GridPick*>(this);
  else if (IsEqualIID(riid, IID_IProvideClassInfo) || IsEqualIID(riid, IID_IProvideClassInfo2))
    *out = static_cast<IProvideClassInfo2*>(this);
  else if (IsEqualIID(riid, IID_ISupportErrorInfo)) *out = static_cast<ISupportErrorInfo*>(this);
  else if (IsEqualIID(riid, IID_IConnectionPointContainer)) *out = static_cast<IConnectionPointContainer*>(this);
  else if (IsEqualIID(riid, IID_IPersist) || IsEqualIID(riid, IID_IPersistStreamInit))
    *out = static_cast<IPersistStreamInit*>(this);
  else if (IsEqualIID(riid, IID_IPersistPropertyBag)) *out = static_cast<IPersistPropertyBag*>(this);
  else if (IsEqualIID(riid, IID_ISpecifyPropertyPages)) *out = static_cast<ISpecifyPropertyPages*>(this);
  else if (IsEqualIID(riid, kTestInterfaceId)) *out = static_cast<ITestHooks*>(this);
  else if (!inplace_ || !inplace_->query(riid, out)) return E_NOINTERFACE;
  // One AddRef serves whichever branch filled `out`, the in-place one included.
  AddRef();
  return S_OK;
}

ULONG ControlObject::Release() {
  ULONG n = refs_.release();
  if (n == 0) delete this;
  return n;
}

// ------------------------------------------------------------------ type information

ITypeInfo* ControlObject::typeInfo(const GUID& guid) {
  if (!typeLib_) {
    // The 1.96 library is the module's first type library resource, the 1.80 one its second.
    wchar_t path[MAX_PATH + 4];
    DWORD n = GetModuleFileNameW(gModule, path, MAX_PATH);
    // A length of MAX_PATH means the path was cut. The longest accepted one is 259 characters; the
    // two added below and the terminator make 262, within the 264 of the buffer.
    if (n == 0 || n >= MAX_PATH) return nullptr;
    if (build_ == Build::V180) lstrcatW(path, L"\\2");
    // REGKIND_NONE loads the library without registering it. After a failure typeLib_ is null
    // again, so the next request retries.
    if (FAILED(LoadTypeLibEx(path, REGKIND_NONE, &typeLib_))) {
      typeLib_ = nullptr;
      return nullptr;
    }
  }
  // The caller owns the reference in the returned pointer; nullptr means the library or the type
  // could not be had.
  ITypeInfo* info = nullptr;
  if (FAILED(typeLib_->GetTypeInfoOfGuid(guid, &info))) return nullptr;
  return info;
}

HRESULT ControlObject::GetTypeInfoCount(UINT* n) {
  if (!n) return E_POINTER;
  *n = 1;
  return S_OK;
}

HRESULT ControlObject::GetTypeInfo(UINT index, LCID, ITypeInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  *out = typeInfo(idsOf(build_).dispatch);
  return *out ? S_OK : TYPE_E_CANTLOADLIBRARY;
}

HRESULT ControlObject::GetClassInfo(ITypeInfo** out) {
  if (!out) return E_POINTER;
  *out = typeInfo(idsOf(build_).controlClass);
  return *out ? S_OK : TYPE_E_CANTLOADLIBRARY;
}

HRESULT ControlObject::GetGUID(DWORD kind, GUID* out) {
  if (!out) return E_POINTER;
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
  *out = idsOf(build_).events;
  return S_OK;
}

HRESULT ControlObject::InterfaceSupportsErrorInfo(REFIID riid) {
  return IsEqualIID(riid, idsOf(build_).dispatch) || IsEqualIID(riid, IID_IDispatch) ? S_OK : S_FALSE;
}

HRESULT ControlObject::GetPages(CAUUID* pages) {
  if (!pages) return E_POINTER;
  // The array comes from the COM task allocator because the caller frees it with CoTaskMemFree.
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
  if (!pages->pElems) {
    pages->cElems = 0;
    return E_OUTOFMEMORY;
  }
  pages->cElems = 1;
  pages->pElems[0] = idsOf(build_).pageClass;
  return S_OK;
}

// ------------------------------------------------------------------ late-bound calls

HRESULT ControlObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  // Filled in beforehand, so after a failure the caller can see which names were not found.
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  // The names are OLESTRs, not BSTRs: read to their terminator.
  const MemberInfo* m = findMember(u16of(names[0]));
  if (!m) return DISP_E_UNKNOWNNAME;
  ids[0] = m->dispidIn(build_);
  HRESULT hr = S_OK;
  // The later names are parameters of the member, and a parameter's identifier is its zero-based
  // position: the third one gets 2. Invoke uses that number as an index. One unknown name fails
  // the call but leaves the others resolved.
  for (UINT i = 1; i < count; ++i) {
    const std::u16string pname = u16of(names[i]);
    for (size_t k = 0; k < m->params.size(); ++k)
      if (equalsIgnoreAsciiCase(m->params[k].name, pname)) ids[i] = DISPID(k);
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT ControlObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* result, EXCEPINFO* ei,
                              UINT* argErr) {
  if (argErr) *argErr = 0;
  const GUID& iid = idsOf(build_).dispatch;
  const MemberInfo* m = findMember(id, build_);
  // Callers may set the method and property-get flags together, so the member itself decides
  // between the two. The put flags are tested first, by-reference put before plain put; whatever
  // is left is a Get.
  InvokeKind kind = InvokeKind::Get;
  if (flags & DISPATCH_PROPERTYPUTREF) kind = InvokeKind::Set;
  else if (flags & DISPATCH_PROPERTYPUT) kind = InvokeKind::Let;
  else if ((flags & DISPATCH_METHOD) && m && m->isMethod()) kind = InvokeKind::Method;
  const bool put = kind == InvokeKind::Let || kind == InvokeKind::Set;

  // Arguments in parameter order: the positional ones come last to first in rgvarg, named
  // ones go to their parameter's place, and a put's value is the last.
  std::vector<Variant> args;
  std::vector<VARIANT*> sources;  // where each argument came from, for by-reference write-back
  try {
    const UINT n = p ? p->cArgs : 0, named = p ? p->cNamedArgs : 0;
    VARIANT* putValue = nullptr;
    std::vector<std::pair<DISPID, VARIANT*>> byName;
    // Named arguments fill the front of rgvarg, so entry j of both arrays belongs together.
    for (UINT j = 0; j < named; ++j) {
      if (p->rgdispidNamedArgs[j] == DISPID_PROPERTYPUT) putValue = &p->rgvarg[j];
      else byName.emplace_back(p->rgdispidNamedArgs[j], &p->rgvarg[j]);
    }
    const UINT positional = n - named;
    // With three arguments of which one is named, this takes rgvarg[2] and then rgvarg[1];
    // rgvarg[0] is the named one.
    for (UINT k = 0; k < positional; ++k) sources.push_back(&p->rgvarg[n - 1 - k]);
    if (put && !putValue && !sources.empty()) {
      // A put without the named value (some callers): its last argument is the value.
      putValue = sources.back();
      sources.pop_back();
    }
    for (auto& [pos, v] : byName) {
      // The upper limit keeps a wild identifier from growing the list without bound.
      if (pos < 0 || pos > 64) return DISP_E_PARAMNOTFOUND;
      // Skipped places hold nullptr and become missing arguments: one positional argument and a
      // named one at position 2 leave place 1 missing.
      if (sources.size() <= size_t(pos)) sources.resize(size_t(pos) + 1, nullptr);
      sources[size_t(pos)] = v;
    }
    for (VARIANT* v : sources) args.push_back(v ? fromVariant(*v) : Variant::missing());
    // The value is added after the others and has no entry in `sources`, so args[k] and sources[k]
    // still match for the write-back.
    if (put) {
      if (!putValue) throw Error(err::ArgumentNotOptional);
      args.push_back(fromVariant(*putValue));
    }
  } catch (...) {
    return reportCurrentException(ei, iid);
  }
  HRESULT hr = call(id, kind, args, result, ei, iid);
  if (SUCCEEDED(hr)) {
    // By-reference parameters: what the member left in the argument goes back.
    for (size_t k = 0; m && k < sources.size() && k < m->params.size(); ++k)
      if (sources[k] && m->params[k].byRef) {
        // A value that cannot take the form of the caller's argument makes the whole call an
        // error, although the member has already run.
        try {
          writeBack(args[k], *sources[k], form_.locale);
        } catch (...) {
          return reportCurrentException(ei, iid);
        }
      }
  }
  return hr;
}

HRESULT ControlObject::call(int32_t dispid, InvokeKind kind, std::span<Variant> args, VARIANT* result, EXCEPINFO* ei,
                            const IID& iid) {
  // A handler of an event the call raises may drop the caller's last reference.
  AddRef();
  HRESULT hr = S_OK;
  try {
    // Getting the instance inside the try lets a failed placement come back as an automation error
    // like any other.
    Variant r = invoke(instance().control(), dispid, kind, args);
    if (result) toVariant(r, result);
  } catch (...) {
    hr = reportCurrentException(ei, iid);
  }
  // Runs after failed calls too, since a member may have changed something before it threw. It
  // must come before Release, which may delete this object.
  if (inplace_) inplace_->changed();
  Release();
  return hr;
}

// ------------------------------------------------------------------ the vtable's entries

VARIANT ControlObject::argOf(short v) {
  VARIANT a;
  VariantInit(&a);
  a.vt = VT_I2;
  a.iVal = v;
  return a;
}
VARIANT ControlObject::argOf(LONG v) {
  VARIANT a;
  VariantInit(&a);
  a.vt = VT_I4;
  a.lVal = v;
  return a;
}
// The bits stay as they are: 0x80000005 travels as the LONG -2147483643.
VARIANT ControlObject::argOf(OLE_COLOR v) { return argOf(LONG(v)); }
VARIANT ControlObject::argOf(float v) {
  VARIANT a;
  VariantInit(&a);
  a.vt = VT_R4;
  a.fltVal = v;
  return a;
}
// The string is borrowed, not copied. dual does not clear its arguments, so the caller's BSTR
// remains the caller's to free.
VARIANT ControlObject::argOf(BSTR v) {
  VARIANT a;
  VariantInit(&a);
  a.vt = VT_BSTR;
  a.bstrVal = v;
  return a;
}
VARIANT ControlObject::argOf(VARIANT v) { return v; }
// Keeps the caller's address so that dual can write back through it; a null pointer stands for an
// argument left out.
VARIANT ControlObject::argOf(VARIANT* v) {
  VARIANT a;
  VariantInit(&a);
  a.vt = VT_BYREF | VT_VARIANT;
  a.pvarVal = v;
  return a;
}
VARIANT ControlObject::argOf(IDispatch* v) {
  VARIANT a;
  VariantInit(&a);
  a.vt = VT_DISPATCH;
  a.pdispVal = v;
  return a;
}

HRESULT ControlObject::dual(size_t index, VARIANT* result, std::vector<VARIANT> in) {
  // The index picks an entry of the function table, which gives both the member and the kind of
  // call, so a property's get and put are separate entries.
  const FunctionInfo& f = functionTable().at(index);
  const GUID& iid = idsOf(build_).dispatch;
  std::vector<Variant> args;
  try {
    for (VARIANT& v : in) {
      // Tested before the conversion, which would read through the null pointer. Each pass adds
      // exactly one argument, which keeps args[k] and in[k] together for the write-back.
      if (v.vt == (VT_BYREF | VT_VARIANT) && !v.pvarVal) args.push_back(Variant::missing());
      else args.push_back(fromVariant(v));
    }
  } catch (...) {
    return reportCurrentException(nullptr, iid);
  }
  // A vtable call has no EXCEPINFO, so a failure returns the error's own HRESULT and the details
  // go to the thread's error object.
  HRESULT hr = call(f.member->dispidIn(build_), f.kind, args, result, nullptr, iid);
  if (SUCCEEDED(hr))
    for (size_t k = 0; k < in.size() && k < f.params.size(); ++k)
      if (f.params[k].byRef && in[k].pvarVal) {
        try {
          writeBack(args[k], in[k], form_.locale);
        } catch (...) {
          return reportCurrentException(nullptr, iid);
        }
      }
  return hr;
}

namespace {

// A result in the entry's own type; `v` is consumed.
HRESULT store(VARIANT& v, VARTYPE vt) { return VariantChangeType(&v, &v, 0, vt); }
HRESULT storeResult(short* r, VARIANT& v) {
  HRESULT hr = store(v, VT_I2);
  // A result that does not convert leaves the caller's variable untouched.
  if (SUCCEEDED(hr)) *r = v.iVal;
  return hr;
}
HRESULT storeResult(LONG* r, VARIANT& v) {
  HRESULT hr = store(v, VT_I4);
  if (SUCCEEDED(hr)) *r = v.lVal;
  return hr;
}
HRESULT storeResult(OLE_COLOR* r, VARIANT& v) {
  // Unlike the short and LONG forms, this one writes 0 when the conversion fails.
  LONG l = 0;
  HRESULT hr = storeResult(&l, v);
  *r = OLE_COLOR(l);
  return hr;
}
HRESULT storeResult(GridMarqueeStyle* r, VARIANT& v) {
  LONG l = 0;
  HRESULT hr = storeResult(&l, v);
  *r = GridMarqueeStyle(l);
  return hr;
}
HRESULT storeResult(GridScrollBars* r, VARIANT& v) {
  LONG l = 0;
  HRESULT hr = storeResult(&l, v);
  *r = GridScrollBars(l);
  return hr;
}
HRESULT storeResult(float* r, VARIANT& v) {
  HRESULT hr = store(v, VT_R4);
  if (SUCCEEDED(hr)) *r = v.fltVal;
  return hr;
}
HRESULT storeResult(BSTR* r, VARIANT& v) {
  HRESULT hr = store(v, VT_BSTR);
  if (SUCCEEDED(hr)) {
    *r = v.bstrVal;
    // The string now belongs to the caller. Marking the VARIANT empty keeps VariantClear in
    // dualResult from freeing it.
    v.vt = VT_EMPTY;
  }
  return hr;
}
HRESULT storeResult(VARIANT* r, VARIANT& v) {
  *r = v;
  // The contents moved over without a copy, so `v` must no longer own them.
  v.vt = VT_EMPTY;
  return S_OK;
}
// An empty result or a null object gives a null pointer and S_OK; any other non-object type is a
// mismatch. QueryInterface adds the caller's reference, and the one in `v` goes when dualResult
// clears it.
template <class I> HRESULT storeObject(I** r, VARIANT& v, REFIID iid) {
  *r = nullptr;
  if (v.vt != VT_DISPATCH) return v.vt == VT_EMPTY ? S_OK : DISP_E_TYPEMISMATCH;
  if (!v.pdispVal) return S_OK;
  return v.pdispVal->QueryInterface(iid, reinterpret_cast<void**>(r));
}
HRESULT storeResult(IDispatch** r, VARIANT& v) { return storeObject(r, v, IID_IDispatch); }
HRESULT storeResult(IFontDisp** r, VARIANT& v) { return storeObject(r, v, IID_IFontDisp); }
HRESULT storeResult(IPictureDisp** r, VARIANT& v) { return storeObject(r, v, IID_IPictureDisp); }
// The recordset's dispatch object stands in for the data engine's Recordset interface,
// which adds nothing to IDispatch.
HRESULT storeResult(::Recordset** r, VARIANT& v) {
  IDispatch* d = nullptr;
  HRESULT hr = storeObject(&d, v, IID_IDispatch);
  *r = reinterpret_cast<::Recordset*>(d);
  return hr;
}

}  // namespace

template <class R> HRESULT ControlObject::dualResult(size_t index, R* r, std::vector<VARIANT> args) {
  // Checked before the call, so a missing result pointer never lets the member run.
  if (!r) return E_POINTER;
  VARIANT v;
  VariantInit(&v);
  HRESULT hr = dual(index, &v, std::move(args));
  if (SUCCEEDED(hr)) hr = storeResult(r, v);
  // Frees what storeResult left behind, including the original of a value whose conversion failed.
  VariantClear(&v);
  return hr;
}

// ------------------------------------------------------------------ creation

headless::Instance& ControlObject::instance() {
  if (!inst_) {
    // A host may use members before giving the control a site, so it is placed here without one.
    // An instance that is still absent raises an error instead of a null reference.
    HRESULT hr = place(nullptr);
    if (FAILED(hr) || !inst_) throw Error(err::ObjectRequired, u"The control could not be placed");
  }
  return *inst_;
}

HRESULT createControl(Build build, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ControlObject* o = new (std::nothrow) ControlObject(build);
  if (!o) return E_OUTOFMEMORY;
  HRESULT hr = o->QueryInterface(riid, out);
  // Gives up the reference held since creation. If the interface was refused, it was the last one
  // and the object is deleted here.
  o->Release();
  return hr;
}

}  // namespace gp::com
