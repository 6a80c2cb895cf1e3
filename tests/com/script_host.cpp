// gridpick-script-host: a small script host of our own that runs a VBScript file with
// event handlers for the control. It creates the control by its ProgID, gives it to the
// script as the named item `g`, and gives `host` (Echo) and `user` (the component's test
// hooks by name: user.Type "ab", user.Key 46, user.Focus True ...).
//
// The script engine does not bind events of a named item by itself here, so the host is
// the event sink: for each event it calls the script's Sub g_<Event> if there is one.
// By-reference arguments: the control raises them typed (VT_BYREF|VT_I2 for KeyAscii);
// a script's assignment to such a typed reference is lost, so the host hands the sub each
// argument as a reference to a Variant holding the value, and after the sub returns writes
// the Variant's value, converted to the argument's type, back into the control's
// argument. The control reads it back when the raise returns.
//
//   gridpick-script-host SCRIPT.vbs     exit 0, or 1 after a script error
#include <windows.h>
#include <activscp.h>
#include <ocidl.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "control/events.h"
#include "hosts/com/com_support.h"
#include "platform/console.h"

namespace {

using gp::com::u16of;

// The parse interface's identifier of this word size (not in the import libraries).
#ifdef _WIN64
const IID kActiveScriptParse = {0xc7ef7658, 0xe1ee, 0x480e, {0x97, 0xea, 0xd5, 0x2c, 0xb4, 0xd7, 0x6d, 0x17}};
#else
const IID kActiveScriptParse = {0xbb1a2ae2, 0xa4f9, 0x11cf, {0x8f, 0x20, 0x00, 0x80, 0x5f, 0x2c, 0xd0, 0x64}};
#endif
const CLSID kVBScript = {0xb54f3741, 0x5b07, 0x11cf, {0xa4, 0xb0, 0x00, 0xaa, 0x00, 0x4a, 0x55, 0xe8}};

std::string narrow(const std::wstring& w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), int(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.c_str(), int(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

// A dispatch object whose members are named at first use and handled by one function.
class NamedDispatch : public IDispatch {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG n = --refs_;
    if (!n) delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override { *n = 0; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    std::wstring n = names[0];
    for (size_t i = 0; i < names_.size(); ++i)
      if (_wcsicmp(names_[i].c_str(), n.c_str()) == 0) {
        ids[0] = DISPID(i + 1);
        return S_OK;
      }
    if (!accepts(n)) return DISP_E_UNKNOWNNAME;
    names_.push_back(n);
    ids[0] = DISPID(names_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT* result, EXCEPINFO* ei,
                                   UINT*) override {
    if (id < 1 || size_t(id) > names_.size()) return DISP_E_MEMBERNOTFOUND;
    std::vector<VARIANT> args;  // in order
    for (UINT k = p ? p->cArgs : 0; k-- > 0;) args.push_back(p->rgvarg[k]);
    return call(names_[size_t(id) - 1], args, result, ei);
  }
  virtual ~NamedDispatch() = default;

 protected:
  virtual bool accepts(const std::wstring& name) = 0;
  virtual HRESULT call(const std::wstring& name, std::vector<VARIANT>& args, VARIANT* result, EXCEPINFO* ei) = 0;

 private:
  ULONG refs_ = 1;
  std::vector<std::wstring> names_;
};

class HostObject final : public NamedDispatch {
 protected:
  bool accepts(const std::wstring& n) override { return _wcsicmp(n.c_str(), L"Echo") == 0; }
  HRESULT call(const std::wstring&, std::vector<VARIANT>& args, VARIANT*, EXCEPINFO*) override {
    std::string line;
    for (size_t i = 0; i < args.size(); ++i) {
      VARIANT s;
      VariantInit(&s);
      VARIANT* a = args[i].vt == (VT_BYREF | VT_VARIANT) ? args[i].pvarVal : &args[i];
      if (SUCCEEDED(VariantChangeType(&s, a, VARIANT_ALPHABOOL, VT_BSTR)))
        line += (i ? " " : "") + narrow(std::wstring(s.bstrVal, SysStringLen(s.bstrVal)));
      VariantClear(&s);
    }
    std::cout << line << '\n';
    return S_OK;
  }
};

// The component's test hooks by name.
class UserObject final : public NamedDispatch {
 public:
  explicit UserObject(gp::com::ITestHooks* hooks) : hooks_(hooks) { hooks_->AddRef(); }
  ~UserObject() override { hooks_->Release(); }

 protected:
  bool accepts(const std::wstring&) override { return true; }
  HRESULT call(const std::wstring& name, std::vector<VARIANT>& args, VARIANT* result, EXCEPINFO* ei) override {
    std::wstring verb = name;
    for (wchar_t& c : verb) c = wchar_t(towlower(c));
    return hooks_->Act(verb.c_str(), ULONG(args.size()), args.data(), result, ei);
  }

 private:
  gp::com::ITestHooks* hooks_;
};

class Site final : public IActiveScriptSite {
 public:
  IDispatch* control = nullptr;
  IDispatch* host = nullptr;
  IDispatch* user = nullptr;
  bool failed = false;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IActiveScriptSite)) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetLCID(LCID* lcid) override {
    *lcid = 1033;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** unk, ITypeInfo** ti) override {
    if (ti) *ti = nullptr;
    if (!(mask & SCRIPTINFO_IUNKNOWN) || !unk) return (mask & SCRIPTINFO_ITYPEINFO) ? TYPE_E_ELEMENTNOTFOUND : S_OK;
    IDispatch* d = _wcsicmp(name, L"g") == 0 ? control : _wcsicmp(name, L"host") == 0 ? host
                   : _wcsicmp(name, L"user") == 0 ? user : nullptr;
    if (!d) return TYPE_E_ELEMENTNOTFOUND;
    d->AddRef();
    *unk = d;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDocVersionString(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnStateChange(SCRIPTSTATE) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnScriptError(IActiveScriptError* e) override {
    EXCEPINFO ei{};
    DWORD ctx = 0;
    ULONG line = 0;
    LONG col = 0;
    e->GetExceptionInfo(&ei);
    e->GetSourcePosition(&ctx, &line, &col);
    std::cout << "script error: line " << line + 1 << ": " << (ei.scode & 0xFFFF) << " "
              << narrow(ei.bstrDescription ? std::wstring(ei.bstrDescription) : std::wstring()) << '\n';
    SysFreeString(ei.bstrDescription);
    SysFreeString(ei.bstrSource);
    SysFreeString(ei.bstrHelpFile);
    failed = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnEnterScript() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnLeaveScript() override { return S_OK; }
};

// The control's events to the script's Sub g_<Event>, by-reference arguments as Variants.
class EventSink final : public IDispatch {
 public:
  IDispatch* script = nullptr;  // the script's own dispatch (its subs)

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override { *n = 0; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
    const gp::EventInfo* info = gp::findEvent(id);
    if (!info || !script) return S_OK;
    std::u16string sub = u"g_" + info->name;
    LPOLESTR names[] = {const_cast<LPOLESTR>(reinterpret_cast<const wchar_t*>(sub.c_str()))};
    DISPID subId = 0;
    if (FAILED(script->GetIDsOfNames(IID_NULL, names, 1, 1033, &subId))) return S_OK;  // no handler
    const UINT n = p ? p->cArgs : 0;
    // Each argument's value in a Variant of its own, passed by reference.
    std::vector<VARIANT> values(n), refs(n);
    for (UINT k = 0; k < n; ++k) {
      VariantInit(&values[k]);
      VARIANTARG& a = p->rgvarg[k];
      if (a.vt & VT_BYREF) {
        VARIANT src;
        VariantInit(&src);
        src.vt = VARTYPE(a.vt & ~VT_BYREF);
        if (src.vt == VT_VARIANT) VariantCopy(&values[k], a.pvarVal);
        else {
          std::memcpy(&src.iVal, a.byref, src.vt == VT_R8 || src.vt == VT_DATE || src.vt == VT_CY ? 8
                                          : src.vt == VT_BSTR ? sizeof(BSTR) : src.vt == VT_I4 || src.vt == VT_R4 ? 4 : 2);
          VariantCopy(&values[k], &src);
        }
      } else {
        VariantCopy(&values[k], &a);
      }
      refs[k].vt = VT_BYREF | VT_VARIANT;
      refs[k].pvarVal = &values[k];
    }
    DISPPARAMS dp{refs.data(), nullptr, n, 0};
    EXCEPINFO ei{};
    script->Invoke(subId, IID_NULL, 1033, DISPATCH_METHOD, &dp, nullptr, &ei, nullptr);
    SysFreeString(ei.bstrDescription);
    SysFreeString(ei.bstrSource);
    SysFreeString(ei.bstrHelpFile);
    // What the sub left goes back into the control's typed argument.
    for (UINT k = 0; k < n; ++k) {
      VARIANTARG& a = p->rgvarg[k];
      if (a.vt & VT_BYREF) {
        const VARTYPE t = VARTYPE(a.vt & ~VT_BYREF);
        if (t == VT_VARIANT) {
          VariantCopy(a.pvarVal, &values[k]);
        } else if (SUCCEEDED(VariantChangeType(&values[k], &values[k], 0, t))) {
          if (t == VT_I2 || t == VT_BOOL) *a.piVal = values[k].iVal;
          else if (t == VT_I4) *a.plVal = values[k].lVal;
          else if (t == VT_R4) *a.pfltVal = values[k].fltVal;
          else if (t == VT_R8) *a.pdblVal = values[k].dblVal;
        }
      }
      VariantClear(&values[k]);
    }
    return S_OK;
  }
};

}  // namespace

int main(int argc, char** argv) {
  gp::useBinaryStandardOutput();
  std::vector<std::string> args = gp::commandLineArguments(argc, argv);
  if (args.size() != 2) {
    std::cerr << "usage: gridpick-script-host SCRIPT.vbs\n";
    return 2;
  }
  std::ifstream in(args[1], std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  const std::string text = buf.str();
  if (!in && text.empty()) {
    std::cerr << "gridpick-script-host: " << args[1] << ": cannot be read\n";
    return 2;
  }
  std::wstring code(size_t(MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), code.data(), int(code.size()));

  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  int status = 0;
  {
    Site site;
    EventSink sink;
    CLSID clsid;
    IDispatch* control = nullptr;
    gp::com::ITestHooks* hooks = nullptr;
    IActiveScript* engine = nullptr;
    IActiveScriptParse* parse = nullptr;
    HRESULT hr = CLSIDFromProgID(L"KVGridPick.GridPick", &clsid);
    if (SUCCEEDED(hr))
      hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&control));
    if (SUCCEEDED(hr)) hr = control->QueryInterface(gp::com::kTestInterfaceId, reinterpret_cast<void**>(&hooks));
    if (SUCCEEDED(hr))
      hr = CoCreateInstance(kVBScript, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveScript, reinterpret_cast<void**>(&engine));
    if (SUCCEEDED(hr)) hr = engine->QueryInterface(kActiveScriptParse, reinterpret_cast<void**>(&parse));
    if (FAILED(hr)) {
      std::printf("cannot start: 0x%08lX\n", static_cast<unsigned long>(hr));
      return 1;
    }
    site.control = control;
    site.host = new HostObject;
    site.user = new UserObject(hooks);
    // The host is the control's event sink (see above).
    IConnectionPointContainer* cpc = nullptr;
    IConnectionPoint* cp = nullptr;
    IProvideClassInfo2* ci = nullptr;
    GUID events{};
    DWORD cookie = 0;
    if (SUCCEEDED(control->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&ci)))) {
      ci->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events);
      ci->Release();
    }
    if (SUCCEEDED(control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc)))) {
      if (SUCCEEDED(cpc->FindConnectionPoint(events, &cp))) cp->Advise(&sink, &cookie);
      cpc->Release();
    }
    parse->InitNew();
    engine->SetScriptSite(&site);
    engine->AddNamedItem(L"g", SCRIPTITEM_ISVISIBLE);
    engine->AddNamedItem(L"host", SCRIPTITEM_ISVISIBLE);
    engine->AddNamedItem(L"user", SCRIPTITEM_ISVISIBLE);
    // The subs first, so that the events of the script's own body find them.
    engine->GetScriptDispatch(nullptr, &sink.script);
    EXCEPINFO ei{};
    hr = parse->ParseScriptText(code.c_str(), nullptr, nullptr, nullptr, 0, 0, 0, nullptr, &ei);
    if (SUCCEEDED(hr)) engine->SetScriptState(SCRIPTSTATE_CONNECTED);
    if (FAILED(hr) || site.failed) status = 1;
    if (cp) {
      cp->Unadvise(cookie);
      cp->Release();
    }
    engine->Close();
    if (sink.script) sink.script->Release();
    parse->Release();
    engine->Release();
    site.user->Release();
    site.host->Release();
    hooks->Release();
    control->Release();
  }
  CoUninitialize();
  return status;
}
