// The GridPick class as an automation component: one object a placed control, for either
// build. Its interfaces, and the file that holds each:
//   IDispatch and the dual _GridPick (control_object.cpp): calls by name and identifier
//     through the member table (control/interface.h); the vtable's entries are the
//     generated list (generated/dual_entries.inc) and go the same way, so both paths
//     convert, refuse and report alike. Errors come as EXCEPINFO (late-bound) or as the
//     thread's error object (vtable) with the control's numbers, FACILITY_CONTROL.
//   IProvideClassInfo2, ISupportErrorInfo, ISpecifyPropertyPages (control_object.cpp).
//   IConnectionPointContainer with __GridPick and IPropertyNotifySink (events.cpp).
//   IPersistStreamInit and IPersistPropertyBag (persist.cpp).
//   ITestHooks, the private way in for user input (test_hooks.cpp).
//   The OLE control's interfaces (in-place activation, view, ambients): inplace.h.
//
// Inside, the control sits on a headless form of its own (hosts/headless), whose site
// services the component turns into the container's: events go to the connected sinks,
// property notices and edit requests to the property-notify sinks, message boxes to the
// screen (or to a test observer). Until the control has a window (a later step) input
// comes only through ITestHooks.
//
// A container that never calls InitNew or Load (a script host) gets a new instance at the
// first call, as if InitNew had come. Apartment threaded: every call on the creating thread.
#pragma once
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <memory>
#include <span>
#include <vector>

#include "control/interface.h"
#include "gridpick_tlb.h"
#include "hosts/com/com_support.h"
#include "hosts/headless/headless_host.h"

namespace gp::com {

class ConnectionPoint;
class InPlace;

class ControlObject final : public _GridPick,
                            public IProvideClassInfo2,
                            public ISupportErrorInfo,
                            public IConnectionPointContainer,
                            public IPersistStreamInit,
                            public IPersistPropertyBag,
                            public ISpecifyPropertyPages,
                            public ITestHooks {
 public:
  explicit ControlObject(Build build);
  ~ControlObject();
  ControlObject(const ControlObject&) = delete;
  ControlObject& operator=(const ControlObject&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.add(); }
  ULONG STDMETHODCALLTYPE Release() override;

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** out) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* ei, UINT* argErr) override;

  // _GridPick: the 109 entries.
#define GP_DUAL_VOID(index, name, params, args) \
  HRESULT STDMETHODCALLTYPE name params override { return dual(index, nullptr, argsOf args); }
#define GP_DUAL_RESULT(index, name, params, args, r) \
  HRESULT STDMETHODCALLTYPE name params override { return dualResult(index, r, argsOf args); }
#include "generated/dual_entries.inc"
#undef GP_DUAL_VOID
#undef GP_DUAL_RESULT

  // IProvideClassInfo2
  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** out) override;
  HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* out) override;
  // ISupportErrorInfo
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override;
  // ISpecifyPropertyPages
  HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override;

  // IConnectionPointContainer (events.cpp)
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** out) override;
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** out) override;

  // IPersist, IPersistStreamInit, IPersistPropertyBag (persist.cpp)
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* out) override;
  HRESULT STDMETHODCALLTYPE IsDirty() override;
  HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
  HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) override;
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;
  HRESULT STDMETHODCALLTYPE InitNew() override;
  HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog* log) override;
  HRESULT STDMETHODCALLTYPE Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) override;

  // ITestHooks (test_hooks.cpp)
  HRESULT STDMETHODCALLTYPE Act(const wchar_t* verb, ULONG argc, VARIANT* argv, VARIANT* result,
                                EXCEPINFO* error) override;

  Build build() const { return build_; }

 private:
  friend class InPlace;
  // The vtable's way into the member table: arguments as VARIANTs in parameter order
  // (by-reference ones as references to the caller's), the result into `result`.
  HRESULT dual(size_t index, VARIANT* result, std::vector<VARIANT> args);
  template <class R> HRESULT dualResult(size_t index, R* r, std::vector<VARIANT> args);
  // The entries' typed arguments as VARIANTs that borrow them (nothing is copied or freed).
  template <class... A> static std::vector<VARIANT> argsOf(A... a) { return {argOf(a)...}; }
  static VARIANT argOf(short v);
  static VARIANT argOf(LONG v);
  static VARIANT argOf(float v);
  static VARIANT argOf(BSTR v);
  static VARIANT argOf(VARIANT v);
  static VARIANT argOf(VARIANT* v);  // [in, out]: the caller's variant by reference
  static VARIANT argOf(OLE_COLOR v);
  static VARIANT argOf(IDispatch* v);
  static VARIANT argOf(IFontDisp* v) { return argOf(static_cast<IDispatch*>(v)); }
  static VARIANT argOf(IPictureDisp* v) { return argOf(static_cast<IDispatch*>(v)); }
  static VARIANT argOf(::Recordset* v) { return argOf(static_cast<IDispatch*>(v)); }
  static VARIANT argOf(GridMarqueeStyle v) { return argOf(LONG(v)); }
  static VARIANT argOf(GridScrollBars v) { return argOf(LONG(v)); }
  // One call of a member by identifier; errors reported for `iid`'s caller.
  HRESULT call(int32_t dispid, InvokeKind kind, std::span<Variant> args, VARIANT* result, EXCEPINFO* ei,
               const IID& iid);

  // The placed control, made by InitNew at the first call when no one made it.
  headless::Instance& instance();
  // Places a new or a restored control; E_UNEXPECTED when there is one already.
  HRESULT place(PropertyStore* store);
  // Wires the form's services to the container's (events.cpp).
  void connectSite(headless::Instance& inst);
  void raise(int32_t dispid, std::span<Variant> args);
  void changed(const std::u16string& property);
  bool requestEdit(const std::u16string& property);
  void hostLine(const char* kind, const std::u16string& text);
  // Settings written into a form file store (persist.cpp).
  std::string streamText();

  ITypeInfo* typeInfo(const GUID& guid);

  RefCount refs_;
  Build build_;
  headless::Form form_;
  headless::Instance* inst_ = nullptr;  // set once by place()
  // Where place() puts the control (ITestHooks "placement" before InitNew or Load); a
  // width or height below 0 is the control's own default.
  double placeLeft_ = 120, placeTop_ = 120, placeWidth_ = -1, placeHeight_ = -1;
  bool dirty_ = false;                  // a property notice since the last clearing save
  std::unique_ptr<ConnectionPoint> events_, notify_;
  IDispatch* observer_ = nullptr;       // test observer of the host's lines, held
  ITypeLib* typeLib_ = nullptr;         // the build's embedded library, loaded at first use
  // The visual object's side; last, so its windows go before the form they show.
  std::unique_ptr<InPlace> inplace_;
};

// The class factories' way in.
HRESULT createControl(Build build, REFIID riid, void** out);

}  // namespace gp::com
