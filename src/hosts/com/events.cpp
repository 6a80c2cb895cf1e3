// The container's side of the control's site: events to the sinks of __GridPick,
// property notices and edit requests to the IPropertyNotifySink sinks, message boxes and
// queued keystrokes to the screen or a test observer; and the connection point container.
//
// Event arguments go out by reference in the types the event interface declares
// (VT_BYREF|VT_I2 for an Integer, VT_BYREF|VT_R4 for a Single), one storage for all
// sinks: each handler sees what the one before it left, and the control reads the last
// value back when the raise returns.
#include <cstring>

#include "control/events.h"
#include "hosts/com/com_convert.h"
#include "hosts/com/connection_point.h"
#include "hosts/com/control_object.h"
#include "hosts/com/inplace.h"

namespace gp::com {

namespace {

VARTYPE vtOf(VarType t) {
  switch (t) {
    case VarType::Integer: return VT_I2;
    case VarType::Long: return VT_I4;
    case VarType::Single: return VT_R4;
    case VarType::Double: return VT_R8;
    case VarType::Boolean: return VT_BOOL;
    case VarType::String: return VT_BSTR;
    default: return VT_VARIANT;
  }
}

// The storage of one argument and the reference to it the sinks get.
struct EventArg {
  VARIANT value;  // holds the typed value (or, for VT_VARIANT, the value itself)
  VARIANT ref;
};

}  // namespace

void ControlObject::connectSite(headless::Instance& inst) {
  inst_ = &inst;
  inst.onEvent = [this](int32_t dispid, std::span<Variant> args) { raise(dispid, args); };
  form_.onTrace = [this](const headless::TraceEntry& e) {
    using K = headless::TraceEntry::Kind;
    if (e.kind == K::Notice) changed(e.name);
    else if (e.kind == K::MessageBox) hostLine("msgbox", e.text);
    else if (e.kind == K::Keys) hostLine("keys", e.text);
  };
  form_.onEditRequest = [this](headless::Instance&, const std::u16string& name) { return requestEdit(name); };
}

void ControlObject::raise(int32_t dispid, std::span<Variant> args) {
  if (inplace_ && inplace_->frozen()) return;  // the container holds the events off
  std::vector<IUnknown*> sinks = events_->sinks();
  if (sinks.empty()) return;
  const EventInfo* info = findEvent(dispid);
  std::vector<EventArg> slots(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    EventArg& s = slots[i];
    VariantInit(&s.value);
    const VARTYPE vt = info && i < info->paramTypes.size() ? vtOf(info->paramTypes[i]) : VARTYPE(VT_VARIANT);
    try {
      toVariant(args[i], &s.value);
      if (vt != VT_VARIANT && s.value.vt != vt) VariantChangeType(&s.value, &s.value, 0, vt);
    } catch (...) {
      VariantClear(&s.value);
    }
    VariantInit(&s.ref);
    if (vt == VT_VARIANT || s.value.vt != vt) {
      s.ref.vt = VT_BYREF | VT_VARIANT;
      s.ref.pvarVal = &s.value;
    } else {
      s.ref.vt = VARTYPE(VT_BYREF | vt);
      s.ref.byref = &s.value.iVal;  // the payload's place is the same for every type
    }
  }
  // rgvarg runs last argument first.
  std::vector<VARIANT> rgvarg;
  for (size_t i = slots.size(); i-- > 0;) rgvarg.push_back(slots[i].ref);
  DISPPARAMS dp{rgvarg.data(), nullptr, UINT(rgvarg.size()), 0};
  for (IUnknown* u : sinks) {
    IDispatch* d = nullptr;
    if (SUCCEEDED(u->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))) && d) {
      // A sink's failure is the sink's: the control goes on, as it does when a handler
      // of its own container fails.
      d->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr);
      d->Release();
    }
    u->Release();
  }
  for (size_t i = 0; i < args.size(); ++i) {
    try {
      args[i] = fromVariant(slots[i].value);
    } catch (...) {
      // A value the sink left that has no form here: the argument stays as it was.
    }
    VariantClear(&slots[i].value);
  }
}

void ControlObject::changed(const std::u16string& property) {
  dirty_ = true;
  const MemberInfo* m = findMember(property);
  const DISPID id = m ? m->dispidIn(build_) : DISPID_UNKNOWN;
  for (IUnknown* u : notify_->sinks()) {
    static_cast<IPropertyNotifySink*>(u)->OnChanged(id);
    u->Release();
  }
}

bool ControlObject::requestEdit(const std::u16string& property) {
  const MemberInfo* m = findMember(property);
  const DISPID id = m ? m->dispidIn(build_) : DISPID_UNKNOWN;
  bool allowed = true;
  for (IUnknown* u : notify_->sinks()) {
    // S_FALSE (or a failure) refuses; every sink is asked.
    if (static_cast<IPropertyNotifySink*>(u)->OnRequestEdit(id) != S_OK) allowed = false;
    u->Release();
  }
  return allowed;
}

void ControlObject::hostLine(const char* kind, const std::u16string& text) {
  if (observer_) {
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[1].vt = VT_BSTR;
    std::u16string k(kind, kind + std::strlen(kind));
    args[1].bstrVal = bstr(k);
    args[0].vt = VT_BSTR;
    args[0].bstrVal = bstr(text);
    DISPPARAMS dp{args, nullptr, 2, 0};
    observer_->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr);
    VariantClear(&args[0]);
    VariantClear(&args[1]);
    return;
  }
  // Without an observer: the message box a user sees; queued keystrokes need no line.
  if (std::strcmp(kind, "msgbox") == 0)
    MessageBoxW(nullptr, wide(text), L"GridPick", MB_OK | MB_TASKMODAL);
}

HRESULT ControlObject::EnumConnectionPoints(IEnumConnectionPoints** out) {
  return enumerateConnectionPoints({events_.get(), notify_.get()}, out);
}

HRESULT ControlObject::FindConnectionPoint(REFIID riid, IConnectionPoint** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (IsEqualIID(riid, events_->iid())) *out = events_.get();
  else if (IsEqualIID(riid, IID_IPropertyNotifySink)) *out = notify_.get();
  else return CONNECT_E_NOCONNECTION;
  (*out)->AddRef();
  return S_OK;
}

}  // namespace gp::com
