// gridpick-com: plays a `gridpick play` script through the registered component instead of
// the headless form, and prints the same trace. Each `new` creates the class of the
// script's build by its ProgID; members are called through IDispatch by name (or, with
// --vtable, through the dual interface's entries), the events and property notices come
// through the connection points, `load` and `save` go through IPersistPropertyBag over
// the form file's stores, and the user's input through the component's test hooks.
// `draw` prints the control drawn as text by the component; `show` prints the headless
// form's own state and prints nothing here.
//
//   gridpick-com play [--vtable] SCRIPT
//   gridpick-com create [--user] PROGID|{CLSID}   prints "created" or the failure's HRESULT
//   gridpick-com check    the class's own interfaces, one line each (tests/com/check.expected)
//   gridpick-com page     the About page shown in a window (needs a display), what it drew
// --user looks in the current user's classes first, as Windows does; Wine's class
// registry shows only the machine's, so the client does that look-up itself.
//
// Each control sits on a form of its own inside the component, so focus moving from one
// control to another is not one form's focus change as it is in the headless host.
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "control/aboutpage.h"
#include "control/events.h"
#include "control/interface.h"
#include "form_host.h"
#include "formfile/store_file.h"
#include "gridpick_tlb.h"
#include "grid/listgrid.h"
#include "hosts/com/com_convert.h"
#include "hosts/com/com_support.h"
#include "output.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/tempfolder.h"
#include "runner.h"
#include "sample.h"
#include "script.h"

using namespace gp;
using namespace gp::cli;

namespace {

// ------------------------------------------------------------------ values coming back

// A component's object as an object of ours for printing: fonts and pictures copied,
// columns, a column and a recordset described by what the trace shows of them.
Variant clientValue(const VARIANT& v);

// Looks the name up and reads the property; a failure at either step gives an empty Variant
// instead of an error. clientObject relies on this: it probes an object for a member by asking
// whether the answer is empty.
Variant propertyOf(IDispatch* d, const wchar_t* name) {
  DISPID id = 0;
  LPOLESTR n = const_cast<LPOLESTR>(name);
  if (FAILED(d->GetIDsOfNames(IID_NULL, &n, 1, LOCALE_USER_DEFAULT, &id))) return Variant();
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT r;
  VariantInit(&r);
  if (FAILED(d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr)))
    return Variant();
  // The conversion comes before VariantClear, because clearing r drops the object reference or
  // string that clientValue still has to read.
  Variant out = clientValue(r);
  VariantClear(&r);
  return out;
}

// The order of the probes decides what an object becomes: a font, a picture, something with Count,
// something with RecordCount, something with DataField. A null pointer, or an object that answers
// none of them, gives the "nothing" object.
Variant clientObject(IDispatch* d) {
  if (!d) return Variant::nothing();
  if (auto f = com::fontOf(d)) return Variant::object(f);
  if (auto p = com::pictureOf(d)) return Variant::object(p);
  const Locale& loc = Locale::enUS();
  Variant count = propertyOf(d, L"Count");
  if (!count.isEmpty()) {
    auto cs = std::make_shared<GridColumns>();
    // Only the number of columns is carried over; each item is a blank column standing for its
    // place.
    for (int i = 0, n = count.toI4(loc); i < n; ++i) cs->items.push_back(std::make_shared<GridColumn>());
    return Variant::object(cs);
  }
  Variant records = propertyOf(d, L"RecordCount");
  if (!records.isEmpty()) {
    std::vector<ColumnData> columns;
    // Only the shape of the recordset is rebuilt. With RecordCount 4 and FieldCount 2 the result
    // has columns F0 and F1 of four empty values each; no record data is fetched from the
    // component.
    const int rows = records.toI4(loc), fields = propertyOf(d, L"FieldCount").toI4(loc);
    for (int i = 0; i < fields; ++i)
      columns.push_back(ColumnData::ofNumbers(u"F" + u16(std::to_string(i)), std::vector<std::optional<double>>(size_t(rows))));
    return Variant::object(std::make_shared<gp::Recordset>(std::move(columns), 0));
  }
  Variant field = propertyOf(d, L"DataField");
  if (!field.isEmpty()) {
    auto c = std::make_shared<GridColumn>();
    c->dataField = field.toString(loc);
    c->caption = propertyOf(d, L"Caption").toString(loc);
    c->width = propertyOf(d, L"Width").toR4(loc);
    c->numberFormat = propertyOf(d, L"NumberFormat").toString(loc);
    c->alignment = propertyOf(d, L"Alignment").toI2(loc);
    return Variant::object(c);
  }
  return Variant::nothing();
}

// Objects go to clientObject and everything else to com::fromVariant. The two functions recurse
// through propertyOf, which converts each property it reads with clientValue again.
Variant clientValue(const VARIANT& in) {
  // One level of VT_BYREF | VT_VARIANT is unwrapped here. Event arguments and Automation results
  // may come in that form, and the type test below needs the inner VARIANT.
  const VARIANT* v = in.vt == (VT_BYREF | VT_VARIANT) ? in.pvarVal : &in;
  if ((v->vt & ~VT_BYREF) == VT_DISPATCH) return clientObject((v->vt & VT_BYREF) ? *v->ppdispVal : v->pdispVal);
  return com::fromVariant(*v);
}

// An error a call gave: its number and text.
Error errorOf(HRESULT hr, const EXCEPINFO* ei) {
  // A filled EXCEPINFO wins over the HRESULT. A bare wCode is lifted into the control facility
  // first, so both forms take one path: wCode 380 (0x17C) becomes 0x800A017C, whose facility is
  // FACILITY_CONTROL, and comes out as 380 again. A code of another facility, such as 0x80070057,
  // keeps all its 32 bits as a negative number.
  if (ei && (ei->scode || ei->wCode)) {
    const HRESULT code = ei->scode ? ei->scode : HRESULT(0x800A0000u | ei->wCode);
    const int32_t number = HRESULT_FACILITY(code) == FACILITY_CONTROL ? int32_t(code & 0xFFFF) : int32_t(code);
    return Error(number, com::u16ofBstr(ei->bstrDescription));
  }
  // The route for calls that have no EXCEPINFO, such as those through the vtable: the description
  // comes from the thread's error object. GetErrorInfo also takes that object off the thread, so
  // it cannot be mistaken for the text of a later failure.
  IErrorInfo* info = nullptr;
  std::u16string text;
  if (GetErrorInfo(0, &info) == S_OK && info) {
    BSTR d = nullptr;
    if (SUCCEEDED(info->GetDescription(&d))) text = com::u16ofBstr(d);
    SysFreeString(d);
    info->Release();
  }
  // The text fetched above is used only for control-facility codes. The two late-binding failures
  // share one error number, and any other code is reported by its hexadecimal value.
  if (HRESULT_FACILITY(hr) == FACILITY_CONTROL) return Error(int32_t(hr & 0xFFFF), text);
  if (hr == DISP_E_UNKNOWNNAME || hr == DISP_E_MEMBERNOTFOUND) return Error(err::ObjectDoesNotSupport);
  char buf[64];
  std::snprintf(buf, sizeof buf, "The component failed (0x%08lX)", static_cast<unsigned long>(hr));
  return Error(int32_t(hr), u16(buf));
}

// Turns a failed HRESULT into a thrown Error; success codes, S_FALSE among them, pass. A caller
// that gives an EXCEPINFO must have zeroed it before the call, because errorOf tests its fields
// and its strings are freed here.
void check(HRESULT hr, EXCEPINFO* ei = nullptr) {
  if (SUCCEEDED(hr)) return;
  // The Error is built before the strings are freed, since errorOf reads bstrDescription.
  Error e = errorOf(hr, ei);
  if (ei) {
    SysFreeString(ei->bstrDescription);
    SysFreeString(ei->bstrSource);
    SysFreeString(ei->bstrHelpFile);
  }
  throw e;
}

// ------------------------------------------------------------------ the vtable path

// Each entry of the dual interface called with VARIANT arguments converted to its types.
struct VtableCall {
  // The second parameter is never read. Its pointer type picks the overload, because C++ cannot
  // overload on the return type; callVoidImpl and callResultImpl pass a null pointer to the
  // entry's parameter type.
  static short in(VARIANT& v, short*) { return com::fromVariant(v).toI2(Locale::enUS()); }
  static LONG in(VARIANT& v, LONG*) { return com::fromVariant(v).toI4(Locale::enUS()); }
  static float in(VARIANT& v, float*) { return com::fromVariant(v).toR4(Locale::enUS()); }
  static OLE_COLOR in(VARIANT& v, OLE_COLOR*) { return com::fromVariant(v).toColor(Locale::enUS()); }
  static GridMarqueeStyle in(VARIANT& v, GridMarqueeStyle*) { return GridMarqueeStyle(in(v, (LONG*)nullptr)); }
  static GridScrollBars in(VARIANT& v, GridScrollBars*) { return GridScrollBars(in(v, (LONG*)nullptr)); }
  // The conversion happens inside v itself, so the argument vector goes on owning the BSTR and
  // callVtable frees it after the call. A value that cannot become a string is passed as a null
  // BSTR.
  static BSTR in(VARIANT& v, BSTR*) {
    if (v.vt != VT_BSTR) VariantChangeType(&v, &v, 0, VT_BSTR);
    return v.vt == VT_BSTR ? v.bstrVal : nullptr;
  }
  // A plain structure copy: the entry gets a VARIANT that shares its string or object with the
  // vector's element, and only the element is cleared afterwards.
  static VARIANT in(VARIANT& v, VARIANT*) { return v; }
  static VARIANT* in(VARIANT& v, VARIANT**) { return &v; }
  // The pointer is borrowed, without AddRef; the argument vector holds the reference until the
  // call is over. A VARIANT that holds no VT_DISPATCH becomes a null pointer.
  static IDispatch* in(VARIANT& v, IDispatch**) { return v.vt == VT_DISPATCH ? v.pdispVal : nullptr; }
  static IFontDisp* in(VARIANT& v, IFontDisp**) { return reinterpret_cast<IFontDisp*>(in(v, (IDispatch**)nullptr)); }
  static IPictureDisp* in(VARIANT& v, IPictureDisp**) {
    return reinterpret_cast<IPictureDisp*>(in(v, (IDispatch**)nullptr));
  }
  // The leading :: names the global Recordset interface and not gp::Recordset, the class
  // clientObject builds, which the using directive also makes visible.
  static ::Recordset* in(VARIANT& v, ::Recordset**) { return reinterpret_cast<::Recordset*>(in(v, (IDispatch**)nullptr)); }

  // A VARIANT_BOOL result arrives here too, as a short, and leaves as VT_I2. callVtable turns it
  // back into a Boolean from the function table's result type.
  static void out(short r, VARIANT* v) { v->vt = VT_I2; v->iVal = r; }
  static void out(LONG r, VARIANT* v) { v->vt = VT_I4; v->lVal = r; }
  static void out(OLE_COLOR r, VARIANT* v) { v->vt = VT_I4; v->lVal = LONG(r); }
  static void out(GridMarqueeStyle r, VARIANT* v) { v->vt = VT_I4; v->lVal = LONG(r); }
  static void out(GridScrollBars r, VARIANT* v) { v->vt = VT_I4; v->lVal = LONG(r); }
  static void out(float r, VARIANT* v) { v->vt = VT_R4; v->fltVal = r; }
  // Ownership moves into the VARIANT, as it does for the VARIANT and IDispatch overloads: nothing
  // is copied or counted, and the caller's VariantClear frees the string or releases the object.
  static void out(BSTR r, VARIANT* v) { v->vt = VT_BSTR; v->bstrVal = r; }
  static void out(VARIANT r, VARIANT* v) { *v = r; }
  static void out(IDispatch* r, VARIANT* v) { v->vt = VT_DISPATCH; v->pdispVal = r; }
};

// Calls entry `index` of the dual interface (below, from the generated list).
HRESULT callEntry(_GridPick* p, size_t index, std::vector<VARIANT>& args, VARIANT* result);

// ------------------------------------------------------------------ the runner

class Runner;

// The sinks of one control: its events, its property notices, the host's lines.
class Sink final : public IDispatch, public IPropertyNotifySink {
 public:
  Sink(Runner& r, int id, Build b) : runner_(r), id_(id), build_(b) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    // The events interface has a different identifier in each build, so the sink answers only for
    // the build it was made for. IUnknown is answered through the IDispatch base, because the
    // class inherits IUnknown twice and COM identity needs one fixed pointer.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, com::idsOf(build_).events))
      *out = static_cast<IDispatch*>(this);
    else if (IsEqualIID(riid, IID_IPropertyNotifySink))
      *out = static_cast<IPropertyNotifySink*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  // A plain counter is enough here: playScript starts COM as a single-threaded apartment, so calls
  // to the sink arrive on that one thread.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count goes into a local because refs_ no longer exists once delete has run.
    ULONG n = --refs_;
    if (!n) delete this;
    return n;
  }
  // The sink offers no type information and no name look-up; its caller has to use Invoke with the
  // identifiers it already knows.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override { *n = 0; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override;
  HRESULT STDMETHODCALLTYPE OnChanged(DISPID id) override;
  HRESULT STDMETHODCALLTYPE OnRequestEdit(DISPID id) override;

 private:
  // A plain reference, so the Runner must outlive the sink's last call. That holds because the
  // controls are released inside ~Runner.
  Runner& runner_;
  int id_;
  Build build_;
  // The first reference belongs to whoever creates the sink: it is kept in Control::sink and given
  // up in ~Runner.
  ULONG refs_ = 1;
};

// One control of the script. The four pointers own one reference each, yet the struct copies them
// without counting: create fills a local, copies it into controls_ and drops the local, and
// ~Runner releases the vector's copy once.
struct Control {
  IDispatch* disp = nullptr;
  _GridPick* dual = nullptr;
  com::ITestHooks* hooks = nullptr;
  Sink* sink = nullptr;
  Build build = Build::V196;
  std::string name;
};

// A property bag over a form file's store.
class Bag final : public IPropertyBag {
 public:
  // Made on the stack for one Load or Save call. It keeps a reference to the store, so the store's
  // FormControl must stay in place until that call returns.
  explicit Bag(PropertyStore& s) : store_(s) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPropertyBag)) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The fixed counts fit an object whose life is a C++ scope: no Release can delete it, and no
  // AddRef can prolong it, so a pointer to the bag is good only during the call it was passed to.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT* v, IErrorLog*) override {
    // A marker given to the store as the default, so that a property that is missing can be told
    // from one stored with an empty value. Getting the marker back means the store has no such
    // property, which is answered with E_INVALIDARG.
    static const Variant absent = Variant::string(u"\x01absent");
    // C++ exceptions must not cross the COM call into the component, so each one becomes E_FAIL,
    // here and in Write.
    try {
      Variant x = store_.read(com::u16of(name), absent);
      if (x == absent) return E_INVALIDARG;
      // Whatever type the caller put in v->vt as a wish is dropped: the value goes out in the type
      // it has in the store.
      VariantInit(v);
      com::toVariant(x, v);
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }
  HRESULT STDMETHODCALLTYPE Write(LPCOLESTR name, VARIANT* v) override {
    try {
      // clientValue replaces a component's font or picture object by a copy of ours, so what is
      // stored does not refer to the control.
      Variant x = clientValue(*v);
      store_.write(com::u16of(name), x, Variant());
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }

 private:
  PropertyStore& store_;
};

// Carries out the script's commands on the controls and prints the trace. The sinks call back into
// it while a command is still running, so the events and notices a member raises are printed
// before that member's own result.
class Runner {
 public:
  Runner(std::ostream& out, bool vtable, FormHost* host) : out_(out, false), vtable_(vtable), host_(host) {}
  ~Runner() {
    // The host closes while the runner still holds the controls. The sink is released last for
    // each control, so the runner's own reference keeps it alive for anything the component
    // reports while it is being released.
    if (host_) host_->close();
    for (Control& c : controls_) {
      if (c.hooks) c.hooks->Release();
      if (c.dual) c.dual->Release();
      if (c.disp) c.disp->Release();
      if (c.sink) c.sink->Release();
    }
  }
  Output& output() { return out_; }

  // An Error ends only its own command: it becomes a line of the trace and the next command runs.
  // Any other exception leaves the loop and reaches playScript.
  void run(const Script& script) {
    for (const Command& c : script.commands) {
      try {
        exec(c);
      } catch (const Error& e) {
        // The instance is worked out after the failure, with current_ as the command left it. A
        // `new` whose InitNew fails is therefore reported against the new control, not the one
        // before it.
        out_.error(errorInstance(c), e.number(), e.description());
      }
    }
  }

  // --- From the sinks.
  void event(int id, DISPID dispid, DISPPARAMS* p) {
    const EventInfo* info = findEvent(dispid);
    if (!info || !p) return;
    // Automation passes arguments last first. Walking rgvarg from its end puts them in declared
    // order, so that refs[i] belongs to info->params[i]: with three arguments, rgvarg[2] becomes
    // refs[0].
    std::vector<VARIANT*> refs;
    for (UINT k = p->cArgs; k-- > 0;) refs.push_back(&p->rgvarg[k]);
    headless::TraceEntry e{headless::TraceEntry::Kind::Event, info->name, {}, {}, true, id};
    for (size_t i = 0; i < refs.size(); ++i)
      e.args.emplace_back(i < info->params.size() ? info->params[i] : u"Arg", clientValue(*refs[i]));
    // The entry is printed before the handlers run, so the trace shows the values the component
    // sent and not those the script writes back.
    out_.entry(e);
    // Handlers run in the order they were added; when two set the same argument, the later one's
    // value stays.
    for (const Handler& h : handlers_) {
      if (h.event != info->name) continue;
      for (size_t i = 0; i < info->params.size() && i < refs.size(); ++i) {
        if (info->params[i] != h.arg) continue;
        try {
          // The value is made anew for each event, converted to the parameter's declared type, and
          // written through the component's own argument, where the component can read it after
          // Invoke returns. A failed conversion is printed as an error and the remaining handlers
          // still run.
          Variant v = h.value.make();
          if (i < info->paramTypes.size()) v = v.convertTo(info->paramTypes[i], locale_);
          com::writeBack(v, *refs[i], locale_);
        } catch (const Error& err) {
          out_.error(id, err.number(), err.description());
        }
      }
    }
  }
  // The build is needed to find the name, since the same identifier can mean different members in
  // the two builds. An identifier the table does not hold is printed as "?".
  void notice(int id, Build b, DISPID dispid) {
    const MemberInfo* m = findMember(dispid, b);
    out_.entry({headless::TraceEntry::Kind::Notice, m ? m->name : u"?", {}, {}, true, id});
  }
  bool request(int id, Build b, DISPID dispid) {
    const MemberInfo* m = findMember(dispid, b);
    // The answer is recorded in the entry as well as returned, so the trace shows whether the edit
    // was allowed.
    out_.entry({headless::TraceEntry::Kind::Request, m ? m->name : u"?", {}, {}, allowEdits_, id});
    return allowEdits_;
  }
  void hostLine(int id, const std::u16string& kind, const std::u16string& text) {
    using K = headless::TraceEntry::Kind;
    out_.entry({kind == u"msgbox" ? K::MessageBox : K::Keys, u"", {}, text, true, id});
  }

 private:
  struct Handler {
    std::u16string event, arg;
    // Kept as the script's literal and turned into a value only when the event comes.
    Literal value;
  };

  // Chooses the control index printed with an error; -1 stands for no control. Commands about the
  // whole form give -1, keyboard input and `pump` give the control with the focus, and the rest
  // give the current control.
  int errorInstance(const Command& c) const {
    switch (c.op) {
      case Op::Build: case Op::Locale: case Op::Container: case Op::Load: case Op::Save: case Op::Echo:
      case Op::On: case Op::OnClear: case Op::EditRequest: case Op::AutoPump: case Op::Use: case Op::About:
        return -1;
      case Op::Type: case Op::Key: case Op::KeyDown: case Op::KeyUp: case Op::Pump: return focused_;
      case Op::Focus: return c.flag ? current_ : -1;
      default: return current_;
    }
  }

  // The reference points into controls_, so it must not be kept across a create, whose push_back
  // may move the elements. With no control yet, current_ is -1 and the script gets an
  // ObjectRequired error.
  Control& current() {
    if (current_ < 0 || size_t(current_) >= controls_.size())
      throw Error(err::ObjectRequired, u"There is no control on the form (its load failed)");
    return controls_[size_t(current_)];
  }

  // Sends a verb to the component's test hooks. The arguments go in natural order, unlike the
  // reversed order callById needs, and the returned VARIANT belongs to the caller, who clears it
  // as `draw` and `save` do.
  VARIANT act(Control& c, const wchar_t* verb, std::vector<Variant> args = {}) {
    std::vector<VARIANT> v(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
      VariantInit(&v[i]);
      com::toVariant(args[i], &v[i]);
    }
    VARIANT r;
    VariantInit(&r);
    EXCEPINFO ei{};
    HRESULT hr = c.hooks->Act(verb, ULONG(v.size()), v.data(), &r, &ei);
    // The arguments are cleared before check, because check throws on a failure and would skip the
    // clean-up.
    for (VARIANT& x : v) VariantClear(&x);
    check(hr, &ei);
    return r;
  }
  // A control whose hook fails ends the loop by an exception, so the controls after it do not get
  // the verb.
  void actAll(const wchar_t* verb, std::vector<Variant> args) {
    for (Control& c : controls_) act(c, verb, args);
  }

  // Creates the class of `build` by its ProgID, connected before its first notification.
  Control& create(Build build) {
    CLSID clsid;
    check(CLSIDFromProgID(build == Build::V180 ? L"KVGridPick.GridPick.180" : L"KVGridPick.GridPick.196", &clsid));
    Control c;
    c.build = build;
    check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&c.disp)));
    check(c.disp->QueryInterface(com::idsOf(build).dispatch, reinterpret_cast<void**>(&c.dual)));
    check(c.disp->QueryInterface(com::kTestInterfaceId, reinterpret_cast<void**>(&c.hooks)));
    // The index the control will have after push_back. The sink needs it already now, because
    // notices may come as soon as it is connected.
    const int id = int(controls_.size());
    c.sink = new Sink(*this, id, build);
    IConnectionPointContainer* cpc = nullptr;
    check(c.disp->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc)));
    // Both connection points get the same pointer and ask it for the interface they need, which
    // Sink::QueryInterface answers. The cookies are not kept: connections last as long as the
    // control.
    for (const IID& iid : {com::idsOf(build).events, IID_IPropertyNotifySink}) {
      IConnectionPoint* cp = nullptr;
      DWORD cookie = 0;
      check(cpc->FindConnectionPoint(iid, &cp));
      check(cp->Advise(static_cast<IDispatch*>(c.sink), &cookie));
      cp->Release();
    }
    cpc->Release();
    controls_.push_back(c);
    current_ = id;
    // names_ runs parallel to controls_. The new entry is an empty name, which load fills in and
    // save replaces by a made-up one.
    names_.resize(controls_.size());
    out_.setInstanceCount(controls_.size());
    Control& placed = controls_.back();
    // This call goes to Act directly, since act takes only our own Variants. The VARIANT merely
    // borrows the sink's pointer: it is filled by hand without AddRef and for that reason is not
    // cleared.
    VARIANT observer;
    observer.vt = VT_DISPATCH;
    observer.pdispVal = static_cast<IDispatch*>(placed.sink);
    EXCEPINFO ei{};
    VARIANT none;
    VariantInit(&none);
    check(placed.hooks->Act(L"observe", 1, &observer, &none, &ei), &ei);
    // The `locale` and `container` commands reach only the controls that exist when they run, so a
    // new control is brought up to the present settings here.
    act(placed, L"locale", {Variant(u16(localeName_))});
    applyContainer(placed);
    return placed;
  }

  void applyContainer(Control& c) {
    // The hook reads its arguments by position. A missing scale height therefore still takes its
    // place, as Null, while the back colour, being last, is simply left off when none was set.
    std::vector<Variant> a{Variant::r8(containerWidth_), Variant::r8(containerHeight_),
                           scaleHeight_ ? Variant::r8(*scaleHeight_) : Variant::null()};
    if (backColor_) a.push_back(Variant::i4(int32_t(*backColor_)));
    act(c, L"container", a);
  }

  void place(Control& c, std::optional<double> l, std::optional<double> t, std::optional<double> w,
             std::optional<double> h) {
    // A left or top that was not given becomes 120; a width or height that was not given goes as
    // -1, which no real size can be.
    act(c, L"placement", {Variant::r8(l.value_or(120)), Variant::r8(t.value_or(120)), Variant::r8(w.value_or(-1)),
                          Variant::r8(h.value_or(-1))});
  }

  // A member through IDispatch by name, or through the vtable.
  Variant call(Control& c, const std::u16string& name, InvokeKind kind, std::vector<Variant> args) {
    const MemberInfo* m = findMember(name);
    // A call with more arguments than the entry takes, or a value that is no object for an
    // object parameter, has no vtable form: it goes late-bound.
    const bool put = kind == InvokeKind::Let || kind == InvokeKind::Set;
    // A put has one argument more than the member's parameters, the new value, and `put` counts as
    // 1 in the sum. A property without parameters so accepts one argument for Let or Set and none
    // for Get.
    bool typed = m && args.size() <= m->params.size() + put;
    if (typed && put && !args.empty()) {
      const TypeCode t = m->type;
      const bool objectType = t == TypeCode::Font || t == TypeCode::Picture || t == TypeCode::Object ||
                              t == TypeCode::Recordset;
      if (objectType && !args.back().isObject()) typed = false;
    }
    if (vtable_ && typed) {
      // The position in functionTable is also the index callEntry switches on. Get and Method
      // stand in for each other, so a script may `call` a property or `get` a method. If no entry
      // fits, the call falls through to IDispatch below.
      for (size_t i = 0; i < functionTable().size(); ++i) {
        const FunctionInfo& f = functionTable()[i];
        if (f.member == m && (f.kind == kind || (kind == InvokeKind::Method && f.kind == InvokeKind::Get) ||
                              (kind == InvokeKind::Get && f.kind == InvokeKind::Method)))
          return callVtable(c, i, std::move(args));
      }
    }
    DISPID id = 0;
    std::u16string n = name;
    LPOLESTR names[] = {const_cast<LPOLESTR>(com::wide(n))};
    check(c.disp->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id));
    return callById(c, id, kind, std::move(args));
  }

  // Calls a member by its identifier alone, so `invoke` can use numbers for which the member table
  // has no name. It stays on IDispatch even when --vtable is given.
  Variant callById(Control& c, DISPID id, InvokeKind kind, std::vector<Variant> args) {
    std::vector<VARIANT> v(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
      // Invoke wants the arguments last first: of three arguments, args[0] goes to v[2] and
      // args[2] to v[0].
      VariantInit(&v[args.size() - 1 - i]);
      com::toVariant(args[i], &v[args.size() - 1 - i]);
    }
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS dp{v.data(), nullptr, UINT(v.size()), 0};
    WORD flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
    if (kind == InvokeKind::Let || kind == InvokeKind::Set) {
      flags = kind == InvokeKind::Set ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
      if (!v.empty()) {
        // A property put must name its new value with DISPID_PROPERTYPUT. The single named
        // argument refers to rgvarg[0], which the reversal above has made the script's last
        // argument.
        dp.rgdispidNamedArgs = &put;
        dp.cNamedArgs = 1;
      }
    } else if (kind == InvokeKind::Method) {
      flags = DISPATCH_METHOD;
    } else {
      flags = DISPATCH_PROPERTYGET;
    }
    VARIANT r;
    VariantInit(&r);
    EXCEPINFO ei{};
    HRESULT hr = c.disp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &dp, &r, &ei, nullptr);
    // Cleared before check for the same reason as in act: the throw would skip it.
    for (VARIANT& x : v) VariantClear(&x);
    check(hr, &ei);
    Variant out = clientValue(r);
    VariantClear(&r);
    return out;
  }

  Variant callVtable(Control& c, size_t index, std::vector<Variant> args) {
    std::vector<VARIANT> v(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
      VariantInit(&v[i]);
      com::toVariant(args[i], &v[i]);
    }
    const FunctionInfo& f = functionTable()[index];
    // The entry takes a fixed number of parameters and callVoidImpl reads every one of them. With
    // two parameters and one argument given, v[1] becomes the "missing" marker. Its VT_ERROR owns
    // nothing, so copying and clearing it are harmless.
    if (v.size() < f.params.size()) {
      // An omitted optional argument, as a late-bound caller passes it.
      VARIANT missing;
      VariantInit(&missing);
      missing.vt = VT_ERROR;
      missing.scode = DISP_E_PARAMNOTFOUND;
      v.resize(f.params.size(), missing);
    }
    VARIANT r;
    VariantInit(&r);
    HRESULT hr = callEntry(c.dual, index, v, &r);
    for (VARIANT& x : v) VariantClear(&x);
    // There is no EXCEPINFO on this path, so errorOf takes the description from the thread's error
    // object.
    check(hr);
    Variant out = clientValue(r);
    VariantClear(&r);
    // VARIANT_BOOL is a short to C++: the entry's Boolean comes back as one.
    if (f.result == TypeCode::Boolean && out.type() == VarType::Integer) out = Variant::booleanRaw(out.rawI2());
    return out;
  }

  std::vector<Variant> made(const std::vector<Literal>& a) {
    std::vector<Variant> out;
    for (const Literal& l : a) out.push_back(l.make());
    return out;
  }

  void exec(const Command& c) {
    // A host gets each command first. Once it answers true the command is done, and the switch
    // below, which works through the test hooks, is not entered.
    if (host_ && host_->play(c, current_)) {
      // The form's own focus and input: only who has the focus is kept here.
      if (c.op == Op::Focus) focused_ = c.flag ? current_ : -1;
      // Kept up to date even when a host plays the input, because errorInstance attributes
      // keyboard errors by focused_.
      if (c.op == Op::Click || c.op == Op::DblClick) focused_ = current_;
      return;
    }
    switch (c.op) {
      case Op::Build: build_ = c.build; break;
      case Op::Locale:
        // The name is replayed to controls made later, while locale_ serves this side: it converts
        // the values that handlers write into event arguments.
        localeName_ = c.locale;
        locale_ = *Locale::byName(c.locale);
        actAll(L"locale", {Variant(u16(c.locale))});
        break;
      case Op::Container:
        // Parts the command leaves out keep their earlier values. The scale height is dropped
        // first and then set, so if a command asks for both, the number wins.
        if (c.width) containerWidth_ = *c.width;
        if (c.height) containerHeight_ = *c.height;
        if (c.noScaleHeight) scaleHeight_.reset();
        if (c.scaleHeight) scaleHeight_ = *c.scaleHeight;
        if (c.backColor) backColor_ = *c.backColor;
        for (Control& x : controls_) applyContainer(x);
        if (host_) host_->containerSize(containerWidth_, containerHeight_);
        break;
      // The order is fixed: create and connect, place, site, InitNew, then put on the form. The
      // control knows its surroundings before InitNew, and a failing InitNew throws before the
      // host's placed is reached.
      case Op::New: {
        Control& x = create(build_);
        place(x, c.left, c.top, c.width, c.height);
        if (host_) host_->sited(x.disp, current_);
        IPersistStreamInit* p = nullptr;
        check(x.disp->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&p)));
        // The result is held back until p is released, since check may throw.
        HRESULT hr = p->InitNew();
        p->Release();
        check(hr);
        if (host_) host_->placed(x.disp, current_);
        break;
      }
      case Op::Load: load(c); break;
      case Op::Save: save(c); break;
      case Op::Set: {
        const MemberInfo* m = findMember(c.name);
        // Members that take objects are assigned with Set, as the member table says; all others,
        // unknown names included, with Let.
        call(current(), c.name, m && m->takesSet() ? InvokeKind::Set : InvokeKind::Let, made(c.args));
        break;
      }
      case Op::Get:
      case Op::Call: {
        Control& x = current();
        int id = current_;
        Variant r = call(x, c.name, c.op == Op::Get ? InvokeKind::Get : InvokeKind::Method, made(c.args));
        const MemberInfo* m = findMember(c.name);
        // A read is always printed, under the table's spelling of the name when there is one. A
        // call is printed only if the member is known to return something.
        if (c.op == Op::Get || (m && m->type != TypeCode::Void)) out_.value(id, m ? m->name : c.name, r);
        break;
      }
      case Op::Invoke: {
        Control& x = current();
        int id = current_;
        Variant r = callById(x, c.dispid, c.kind, made(c.args));
        // The look-up uses the control's own build, because the identifiers differ between builds.
        const MemberInfo* m = findMember(c.dispid, x.build);
        bool reads = c.kind == InvokeKind::Get || c.kind == InvokeKind::Method;
        if (reads && m && m->type != TypeCode::Void) out_.value(id, m->name, r);
        break;
      }
      case Op::Focus:
        if (c.flag) {
          // The control that had the focus is told of the loss before the new one is told of the
          // gain, so their events come in that order.
          if (focused_ >= 0 && focused_ != current_) act(controls_[size_t(focused_)], L"focus", {Variant::boolean(false)});
          act(current(), L"focus", {Variant::boolean(true)});
          focused_ = current_;
        } else if (focused_ >= 0) {
          act(controls_[size_t(focused_)], L"focus", {Variant::boolean(false)});
          focused_ = -1;
        }
        break;
      case Op::Type: input(L"type", {Variant(c.name)}); break;
      case Op::Key: input(L"key", {Variant::i2(c.keyCode), Variant::i2(c.shift)}); break;
      case Op::KeyDown: input(L"keydown", {Variant::i2(c.keyCode), Variant::i2(c.shift)}); break;
      case Op::KeyUp: input(L"keyup", {Variant::i2(c.keyCode), Variant::i2(c.shift)}); break;
      case Op::Click: {
        const char16_t* where = c.where == ChildId::Text2 ? u"text" : c.where == ChildId::Command1 ? u"button"
                                : c.where == ChildId::DBGrid1 ? u"grid" : u"surface";
        // The focus leaves the control that had it before the click reaches this one, as
        // on one form (each control sits on a form of its own here).
        if (focused_ >= 0 && focused_ != current_) act(controls_[size_t(focused_)], L"focus", {Variant::boolean(false)});
        act(current(), L"click", {Variant(where), Variant::i4(c.row), Variant::i2(c.button), Variant::r4(c.x),
                                  Variant::r4(c.y)});
        // A click moves the focus into the control.
        focused_ = current_;
        break;
      }
      case Op::DblClick: act(current(), L"dblclick"); break;
      case Op::GridRow: act(current(), L"gridrow", {Variant::i4(c.row)}); break;
      case Op::Resize: act(current(), L"resize", {Variant::r8(*c.width), Variant::r8(*c.height)}); break;
      case Op::Move: act(current(), L"move", {Variant::r8(*c.left), Variant::r8(*c.top)}); break;
      case Op::Paint: act(current(), L"paint"); break;
      case Op::AutoPump: actAll(L"autopump", {Variant::boolean(c.flag)}); break;
      case Op::Pump: actAll(L"pump", {}); break;
      // Takes effect at the next edit request: request() reads the flag each time one arrives.
      case Op::EditRequest: allowEdits_ = c.flag; break;
      case Op::On: handlers_.push_back({c.name, c.argName, c.args.at(0)}); break;
      // Removes every handler of that event, whichever argument it sets.
      case Op::OnClear: std::erase_if(handlers_, [&](const Handler& h) { return h.event == c.name; }); break;
      case Op::Show: break;  // the headless form's own lines
      case Op::Draw: {
        VARIANT r = act(current(), L"draw");
        std::vector<std::string> lines;
        const std::string text = r.vt == VT_BSTR ? utf8(com::u16ofBstr(r.bstrVal)) : std::string();
        VariantClear(&r);
        // A line counts only if it ends in a newline: "a\nb\n" gives two lines, and anything after
        // the last newline is not taken.
        for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
          lines.push_back(text.substr(at, end - at));
        out_.drawing(current_, lines);
        break;
      }
      case Op::Echo: out_.echo(c.name); break;
      case Op::About: {
        // The build is chosen in this order: the one the command names, then the current
        // control's, then the one set by `build`.
        Build b = build_;
        if (c.buildGiven) b = c.build;
        else if (current_ >= 0 && size_t(current_) < controls_.size()) b = current().build;
        out_.about(aboutJson(b));
        break;
      }
      case Op::DataError: {
        Control& x = current();
        VARIANT r = act(x, L"dataerror", {Variant::i2(c.dataErr)});
        out_.value(current_, u"Response", com::fromVariant(r));
        VariantClear(&r);
        break;
      }
      case Op::Use:
        // Scripts count controls from 1 and current_ from 0: `use 2` makes current_ 1, and with
        // only one control on the form it is an error.
        if (size_t(c.index) > controls_.size())
          throw Error(err::SubscriptOutOfRange, u16("There is no control " + std::to_string(c.index) +
                                                    " on the form (it holds " + std::to_string(controls_.size()) + ")"));
        current_ = c.index - 1;
        break;
    }
  }

  // Typing goes to the control that has the focus, as on a form.
  void input(const wchar_t* verb, std::vector<Variant> args) {
    // With no focus anywhere, typing is dropped without an error line.
    if (focused_ < 0) return;
    act(controls_[size_t(focused_)], verb, std::move(args));
  }

  // Adds the file's controls to those already there, taking each through the same steps as `new`
  // with Load in place of InitNew. An error ends the command, so the controls after the failing
  // one are not made; the last control that loads stays current.
  void load(const Command& c) {
    FormFile file = loadFormControls(c.name, c.argName);
    for (FormControl& fc : file.controls) {
      // What the command states outranks the file, for the build here and for each of the four
      // placement values below, and it applies to every control in the file.
      if (c.buildGiven) fc.build = c.build;
      Control& x = create(fc.build);
      names_[size_t(current_)] = fc.name;
      place(x, c.left ? c.left : fc.left, c.top ? c.top : fc.top, c.width ? c.width : fc.width,
            c.height ? c.height : fc.height);
      if (host_) host_->sited(x.disp, current_);
      IPersistPropertyBag* p = nullptr;
      check(x.disp->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&p)));
      Bag bag(fc.properties);
      HRESULT hr = p->Load(&bag, nullptr);
      p->Release();
      check(hr);
      if (host_) host_->placed(x.disp, current_);
    }
  }

  void save(const Command& c) {
    if (controls_.empty()) throw Error(err::ObjectRequired, u"There is no control on the form (its load failed)");
    FormFile file;
    std::vector<std::u16string> taken;
    // A name can be used if it is not empty and no earlier control has it, letter case aside.
    auto free = [&](const std::u16string& n) {
      if (n.empty()) return false;
      for (const auto& t : taken)
        if (equalsIgnoreAsciiCase(t, n)) return false;
      return true;
    };
    for (size_t i = 0; i < controls_.size(); ++i) {
      Control& x = controls_[i];
      FormControl fc;
      std::u16string name = u16(names_[i]);
      // A control with no usable name gets a numbered one, counted from its place. An unnamed
      // second control (i = 1) starts with GridPick2 and moves to GridPick3 if that is taken. A
      // control whose own name is free skips the loop.
      for (int k = int(i) + 1; !free(name); ++k) name = u"GridPick" + u16(std::to_string(k));
      taken.push_back(name);
      fc.name = utf8(name);
      fc.build = x.build;
      VARIANT g = act(x, L"geometry");
      // The hook returns the geometry as one text of four numbers parted by white space, in the
      // order left, top, width, height.
      std::istringstream in(utf8(com::u16ofBstr(g.bstrVal)));
      VariantClear(&g);
      double l = 0, t = 0, w = 0, h = 0;
      in >> l >> t >> w >> h;
      fc.left = l;
      fc.top = t;
      fc.width = w;
      fc.height = h;
      IPersistPropertyBag* p = nullptr;
      check(x.disp->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&p)));
      Bag bag(fc.properties);
      // The two flags of IPersistPropertyBag::Save ask the control to clear its dirty state and to
      // write all its properties, not only the changed ones.
      HRESULT hr = p->Save(&bag, TRUE, TRUE);
      p->Release();
      check(hr);
      // The move waits until Save has returned, since the bag writes into fc.properties up to
      // then.
      file.controls.push_back(std::move(fc));
    }
    // Written once, after every control has given its properties; if one fails, the exception
    // comes first and no file is written.
    saveFormFile(pathFromUtf16(c.name), file);
  }

  Output out_;
  bool vtable_;
  FormHost* host_;
  // The position is the control's identity: sinks, current_, focused_ and the trace all use it.
  // Elements are only ever added, so an index stays valid for the whole run.
  std::vector<Control> controls_;
  std::vector<std::string> names_;
  std::vector<Handler> handlers_;
  Build build_ = Build::V196;
  // Zero-based indices into controls_; -1 means none. They are separate because `use` and `new`
  // change the current control without moving the focus.
  int current_ = -1, focused_ = -1;
  bool allowEdits_ = true;
  std::string localeName_ = "en-US";
  Locale locale_ = Locale::enUS();
  double containerWidth_ = 9000, containerHeight_ = 6000;
  std::optional<double> scaleHeight_ = 5600;
  std::optional<uint32_t> backColor_;
};

HRESULT Sink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) {
  // The arguments are reversed, so rgvarg[1] is the kind of line and rgvarg[0] its text. The count
  // and types must match as well as the identifier; any other call with identifier 1 goes on to
  // the runner as an event.
  if (id == 1 && p && p->cArgs == 2 && p->rgvarg[1].vt == VT_BSTR && p->rgvarg[0].vt == VT_BSTR) {
    // The component's host line (the observer), or event 1 (Drop, which has no arguments).
    runner_.hostLine(id_, com::u16ofBstr(p->rgvarg[1].bstrVal), com::u16ofBstr(p->rgvarg[0].bstrVal));
    return S_OK;
  }
  runner_.event(id_, id, p);
  return S_OK;
}
HRESULT Sink::OnChanged(DISPID id) {
  runner_.notice(id_, build_, id);
  return S_OK;
}
// S_FALSE is the answer by which an IPropertyNotifySink refuses a change.
HRESULT Sink::OnRequestEdit(DISPID id) { return runner_.request(id_, build_, id) ? S_OK : S_FALSE; }

// ------------------------------------------------------------------ the vtable's entries

template <class Tuple, size_t... I, class F>
HRESULT callVoidImpl(std::vector<VARIANT>& args, F f, std::index_sequence<I...>) {
  // Expands to one VtableCall::in per parameter, each chosen by that parameter's type. args.at
  // throws if there are fewer arguments than parameters, which callVtable prevents by padding the
  // list.
  return f(VtableCall::in(args.at(I), static_cast<std::tuple_element_t<I, Tuple>*>(nullptr))...);
}
// The unnamed function pointer is always null; it only carries the entry's parameter list, from
// which P... is deduced.
template <class F, class... P> HRESULT invokeVoid(std::vector<VARIANT>& args, F f, void (*)(P...)) {
  return callVoidImpl<std::tuple<P...>>(args, f, std::index_sequence_for<P...>{});
}
// The entry's last parameter is its result.
template <class Tuple, size_t... I, class F>
HRESULT callResultImpl(std::vector<VARIANT>& args, VARIANT* result, F f, std::index_sequence<I...>) {
  using R = std::remove_pointer_t<std::tuple_element_t<sizeof...(I), Tuple>>;
  R r{};
  HRESULT hr = f(VtableCall::in(args.at(I), static_cast<std::tuple_element_t<I, Tuple>*>(nullptr))..., &r);
  if (SUCCEEDED(hr)) VtableCall::out(r, result);
  return hr;
}
template <class F, class... P> HRESULT invokeResult(std::vector<VARIANT>& args, VARIANT* result, F f, void (*)(P...)) {
  return callResultImpl<std::tuple<P...>>(args, result, f, std::make_index_sequence<sizeof...(P) - 1>{});
}

// The included list expands to one case for each entry, so a call with converted arguments needs
// no hand-written code per member. Its indices must agree with functionTable, from which
// callVtable takes the index; an index without a case gives E_INVALIDARG.
HRESULT callEntry(_GridPick* p, size_t index, std::vector<VARIANT>& args, VARIANT* result) {
  switch (index) {
#define GP_DUAL_VOID(index, name, params, argsList) \
  case index: return invokeVoid(args, [p](auto... a) { return p->name(a...); }, static_cast<void(*) params>(nullptr));
#define GP_DUAL_RESULT(index, name, params, argsList, r) \
  case index: \
    return invokeResult(args, result, [p](auto... a) { return p->name(a...); }, static_cast<void(*) params>(nullptr));
#include "generated/dual_entries.inc"
#undef GP_DUAL_VOID
#undef GP_DUAL_RESULT
    default: break;
  }
  return E_INVALIDARG;
}

}  // namespace

// Reads the default value of a key under the current user's classes. An empty result means it
// could not be read: no such key, no text value, or a text that does not fit in the buffer.
std::wstring userClassValue(const std::wstring& key) {
  wchar_t buf[MAX_PATH];
  DWORD size = sizeof buf;
  if (RegGetValueW(HKEY_CURRENT_USER, (L"Software\\Classes\\" + key).c_str(), nullptr, RRF_RT_REG_SZ, nullptr, buf,
                   &size) != ERROR_SUCCESS)
    return {};
  return buf;
}

// A class registered for the current user only: its server loaded and asked directly.
HRESULT createForUser(const CLSID& clsid, IDispatch** out) {
  const std::wstring path = userClassValue(L"CLSID\\" + com::guidText(clsid) + L"\\InprocServer32");
  // Without an entry of the user's own the normal COM activation is used, so the machine's classes
  // still work.
  if (path.empty()) return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(out));
  // The library stays loaded after this function returns, because the created object's code lives
  // in it.
  HMODULE m = LoadLibraryW(path.c_str());
  if (!m) return HRESULT_FROM_WIN32(GetLastError());
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  auto get = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(m, "DllGetClassObject")));
  if (!get) return E_NOINTERFACE;
  IClassFactory* f = nullptr;
  HRESULT hr = get(clsid, IID_IClassFactory, reinterpret_cast<void**>(&f));
  if (SUCCEEDED(hr)) {
    hr = f->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(out));
    // Only the factory is released; the new object holds its own reference, which passes to the
    // caller.
    f->Release();
  }
  return hr;
}

// ------------------------------------------------------------------ check

// A property bag of text only, as a page's parameters are: every value a BSTR.
class TextBag final : public IPropertyBag {
 public:
  std::vector<std::pair<std::wstring, std::wstring>> entries;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPropertyBag)) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Fixed counts as in Bag: the scope that declares the bag decides how long it lives.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT* v, IErrorLog*) override {
    for (auto& [k, value] : entries)
      if (_wcsicmp(k.c_str(), name) == 0) {
        // The BSTR is allocated anew for each read and belongs to the caller, who frees it by
        // clearing the VARIANT.
        VariantInit(v);
        v->vt = VT_BSTR;
        v->bstrVal = SysAllocString(value.c_str());
        return S_OK;
      }
    return E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE Write(LPCOLESTR, VARIANT*) override { return E_NOTIMPL; }
};

std::string text(const Variant& v) { return headless::Form::formatValue(v); }

// Reads a property by name, or writes it when `put` holds a value. Used on the control and on its
// font object alike. A failure throws; a write returns whatever empty result Invoke left.
Variant member(IDispatch* d, const wchar_t* name, std::optional<Variant> put = std::nullopt) {
  DISPID id = 0;
  LPOLESTR n = const_cast<LPOLESTR>(name);
  check(d->GetIDsOfNames(IID_NULL, &n, 1, LOCALE_USER_DEFAULT, &id));
  VARIANT arg, r;
  VariantInit(&arg);
  VariantInit(&r);
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS dp{nullptr, nullptr, 0, 0};
  if (put) {
    com::toVariant(*put, &arg);
    // A put has its value as the only argument, named DISPID_PROPERTYPUT; a read leaves dp without
    // arguments.
    dp = {&arg, &named, 1, 1};
  }
  EXCEPINFO ei{};
  HRESULT hr = d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, put ? DISPATCH_PROPERTYPUT : DISPATCH_PROPERTYGET, &dp,
                         &r, &ei, nullptr);
  VariantClear(&arg);
  check(hr, &ei);
  Variant out = clientValue(r);
  VariantClear(&r);
  return out;
}

// The caller owns the returned reference. The control is neither initialised nor loaded yet, so
// the caller can choose between InitNew and the different kinds of Load.
IDispatch* newControl(const wchar_t* progId) {
  CLSID clsid;
  IDispatch* d = nullptr;
  check(CLSIDFromProgID(progId, &clsid));
  check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&d)));
  return d;
}

// Returns an interface the caller must release; if the object does not have it, an Error is
// thrown, so the result is not tested where it is used.
template <class I> I* as(IUnknown* u, REFIID iid) {
  I* p = nullptr;
  check(u->QueryInterface(iid, reinterpret_cast<void**>(&p)));
  return p;
}

std::string name(ITypeInfo* ti) {
  BSTR n = nullptr;
  ti->GetDocumentation(MEMBERID_NIL, &n, nullptr, nullptr, nullptr);
  std::string out = utf8(com::u16ofBstr(n));
  SysFreeString(n);
  return out;
}

// Runs through the interfaces a container uses and prints one line for each result. Findings such
// as "refused" or "differs" are just printed; a failed required call throws, prints an error line
// and ends the run with kProgramFailure.
int checkInterfaces() {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return kProgramFailure;
  try {
    for (Build b : {Build::V196, Build::V180}) {
      const com::BuildIds& ids = com::idsOf(b);
      IDispatch* g = newControl(b == Build::V180 ? L"KVGridPick.GridPick.180" : L"KVGridPick.GridPick");
      std::cout << "build " << (b == Build::V180 ? "1.80" : "1.96") << "\n";
      // Class information: the class, its source interface, the dual interface's entries.
      auto* ci = as<IProvideClassInfo2>(g, IID_IProvideClassInfo2);
      GUID source{};
      ci->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source);
      ITypeInfo* cls = nullptr;
      check(ci->GetClassInfo(&cls));
      std::cout << "class " << name(cls) << ", source " << (IsEqualGUID(source, ids.events) ? "__GridPick" : "?")
                << "\n";
      cls->Release();
      ci->Release();
      ITypeInfo* ti = nullptr;
      check(g->GetTypeInfo(0, 0, &ti));
      HREFTYPE ref = 0;
      ITypeInfo* vt = nullptr;
      // Index -1 asks the dispatch description of a dual interface for its vtable twin, whose
      // cFuncs counts the real entries.
      check(ti->GetRefTypeOfImplType(-1, &ref));
      check(ti->GetRefTypeInfo(ref, &vt));
      TYPEATTR* attr = nullptr;
      check(vt->GetTypeAttr(&attr));
      std::cout << "interface " << name(vt) << ", " << attr->cFuncs << " vtable functions\n";
      vt->ReleaseTypeAttr(attr);
      // The dispatch identifier the type library gives Refresh is the build's own.
      MEMBERID refresh = 0;
      LPOLESTR rn = const_cast<LPOLESTR>(L"Refresh");
      check(ti->GetIDsOfNames(&rn, 1, &refresh));
      std::cout << "Refresh " << (refresh == memberId(u"Refresh", b) ? "matches the member table" : "differs") << "\n";
      vt->Release();
      ti->Release();
      // The toolbox bitmap the registration names.
      {
        wchar_t value[MAX_PATH + 8];
        DWORD size = sizeof value;
        const std::wstring key = L"CLSID\\" + com::guidText(ids.controlClass) + L"\\ToolboxBitmap32";
        std::string found = "none";
        if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size) == ERROR_SUCCESS) {
          std::wstring v = value;
          // The registry value has the form "path,number". The search runs from the end because
          // the path itself may contain a comma. Without a comma the whole value is the path and
          // the identifier is 0.
          const size_t comma = v.rfind(L',');
          // Loaded as data only: the bitmap can be read without running the library's start-up
          // code.
          HMODULE m = LoadLibraryExW(v.substr(0, comma).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
          const int id = comma == std::wstring::npos ? 0 : _wtoi(v.c_str() + comma + 1);
          HBITMAP bmp = m ? static_cast<HBITMAP>(LoadImageW(m, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0)) : nullptr;
          BITMAP info{};
          if (bmp && GetObject(bmp, sizeof info, &info))
            found = std::to_string(info.bmWidth) + " x " + std::to_string(info.bmHeight);
          if (bmp) DeleteObject(bmp);
          if (m) FreeLibrary(m);
        }
        std::cout << "toolbox bitmap " << found << "\n";
      }
      auto* sei = as<ISupportErrorInfo>(g, IID_ISupportErrorInfo);
      std::cout << "error information " << (sei->InterfaceSupportsErrorInfo(ids.dispatch) == S_OK ? "yes" : "no") << "\n";
      sei->Release();
      // The property page.
      auto* spp = as<ISpecifyPropertyPages>(g, IID_ISpecifyPropertyPages);
      CAUUID pages{};
      check(spp->GetPages(&pages));
      spp->Release();
      std::cout << "pages " << pages.cElems;
      // The page is created and examined only if it is the single one listed and of this build's
      // class; otherwise the line ends after the count.
      if (pages.cElems == 1 && IsEqualGUID(pages.pElems[0], ids.pageClass)) {
        IPropertyPage* page = nullptr;
        check(CoCreateInstance(pages.pElems[0], nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                               reinterpret_cast<void**>(&page)));
        PROPPAGEINFO info{};
        check(page->GetPageInfo(&info));
        std::cout << ": " << utf8(com::u16of(info.pszTitle)) << " " << (info.size.cx > 0 && info.size.cy > 0 ? "sized" : "empty")
                  << ", dirty " << (page->IsPageDirty() == S_OK ? "yes" : "no");
        // Memory returned by GetPageInfo and GetPages belongs to the caller and comes from the COM
        // task allocator.
        CoTaskMemFree(info.pszTitle);
        page->Release();
      }
      CoTaskMemFree(pages.pElems);
      std::cout << "\n";
      // The stream: settings out of one control and into a new one.
      auto* ps = as<IPersistStreamInit>(g, IID_IPersistStreamInit);
      check(ps->InitNew());
      std::cout << "second InitNew " << (ps->InitNew() == CO_E_ALREADYINITIALIZED ? "refused" : "taken") << "\n";
      member(g, L"ColsCaption", Variant(u"Name;City"));
      member(g, L"ListHeight", Variant::i4(2400));
      std::cout << "dirty after changes " << (ps->IsDirty() == S_OK ? "yes" : "no") << "\n";
      IStream* stream = nullptr;
      check(CreateStreamOnHGlobal(nullptr, TRUE, &stream));
      // TRUE asks the control to clear its dirty state, which the next line then checks.
      check(ps->Save(stream, TRUE));
      std::cout << "dirty after save " << (ps->IsDirty() == S_OK ? "yes" : "no") << "\n";
      LARGE_INTEGER zero{};
      // Saving leaves the position at the end of the stream; without the rewind the second control
      // would find nothing to read.
      stream->Seek(zero, STREAM_SEEK_SET, nullptr);
      IDispatch* g2 = newControl(b == Build::V180 ? L"KVGridPick.GridPick.180" : L"KVGridPick.GridPick");
      auto* ps2 = as<IPersistStreamInit>(g2, IID_IPersistStreamInit);
      // The second control gets Load in place of InitNew, so the values printed can only have come
      // from the stream or its own defaults.
      check(ps2->Load(stream));
      std::cout << "from the stream: ColsCaption " << text(member(g2, L"ColsCaption")) << ", ListHeight "
                << text(member(g2, L"ListHeight")) << "\n";
      ps2->Release();
      g2->Release();
      // A stream of something else is refused before anything is applied.
      stream->Seek(zero, STREAM_SEEK_SET, nullptr);
      // Overwrites just the first eight bytes and leaves the rest of the saved settings behind
      // them, so the control has to recognise the stream by its beginning.
      stream->Write("not ours", 8, nullptr);
      stream->Seek(zero, STREAM_SEEK_SET, nullptr);
      IDispatch* g3 = newControl(L"KVGridPick.GridPick");
      auto* ps3 = as<IPersistStreamInit>(g3, IID_IPersistStreamInit);
      std::cout << "foreign stream " << (FAILED(ps3->Load(stream)) ? "refused" : "taken") << "\n";
      ps3->Release();
      g3->Release();
      stream->Release();
      ps->Release();
      g->Release();
    }
    // A bag of another container's making: every value a text, some settings absent.
    TextBag bag;
    // Numbers, a Boolean and a colour all arrive as text and must be converted by the control.
    // MaxLength is left out on purpose of the list, so the value printed for it below is what the
    // control uses when the bag has none.
    bag.entries = {{L"ListHeight", L"1800"}, {L"Locked", L"True"}, {L"ColsField", L"Name;City"},
                   {L"BackColor", L"255"}};
    IDispatch* g = newControl(L"KVGridPick.GridPick");
    auto* pb = as<IPersistPropertyBag>(g, IID_IPersistPropertyBag);
    check(pb->Load(&bag, nullptr));
    std::cout << "text bag: ListHeight " << text(member(g, L"ListHeight")) << ", Locked " << text(member(g, L"Locked"))
              << ", ColsField " << text(member(g, L"ColsField")) << ", BackColor " << text(member(g, L"BackColor"))
              << ", MaxLength " << text(member(g, L"MaxLength")) << "\n";
    // The font object is the control's own: a change through it reaches the control.
    VARIANT fv;
    VariantInit(&fv);
    {
      DISPID id = 0;
      LPOLESTR n = const_cast<LPOLESTR>(L"Font");
      check(g->GetIDsOfNames(IID_NULL, &n, 1, 0, &id));
      DISPPARAMS none{nullptr, nullptr, 0, 0};
      // Read with a direct Invoke because member would return a copy made by clientValue; the
      // lines below need the live object behind fv.
      check(g->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &fv, nullptr, nullptr));
    }
    member(fv.pdispVal, L"Size", Variant::r8(12.5));
    member(fv.pdispVal, L"Name", Variant(u"Arial"));
    // A container stores the font as any font: through its stream, which the platform's
    // font class reads back, and the other way.
    {
      auto* persist = as<IPersistStream>(fv.pdispVal, IID_IPersistStream);
      IStream* st = nullptr;
      check(CreateStreamOnHGlobal(nullptr, TRUE, &st));
      // Set before saving, so that the italic flag travels in the stream and can be looked for on
      // the other side.
      member(fv.pdispVal, L"Italic", Variant::boolean(true));
      check(persist->Save(st, FALSE));
      // The font itself names the class that can read its stream, and that class is then created
      // to load it.
      CLSID cls{};
      persist->GetClassID(&cls);
      LARGE_INTEGER zero{};
      st->Seek(zero, STREAM_SEEK_SET, nullptr);
      IPersistStream* platform = nullptr;
      check(CoCreateInstance(cls, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistStream, reinterpret_cast<void**>(&platform)));
      check(platform->Load(st));
      auto copy = com::fontOf(platform);
      // (The platform's font names the face it realized, which depends on the fonts
      // installed: only its being there is checked.)
      std::cout << "font through a stream into the platform's font: " << (copy && !copy->name.empty() ? "named" : "none")
                << (copy && copy->italic ? ", italic" : "") << (copy && std::abs(copy->size - 12.5) < 1 ? ", sized" : "")
                << "\n";
      // And back into ours.
      st->Seek(zero, STREAM_SEEK_SET, nullptr);
      check(platform->Save(st, FALSE));
      st->Seek(zero, STREAM_SEEK_SET, nullptr);
      // A different name is put in first, so that finding the platform font's name after Load
      // shows that Load really replaced it.
      member(fv.pdispVal, L"Name", Variant(u"Courier New"));
      check(persist->Load(st));
      std::cout << "and back: " << (copy && member(fv.pdispVal, L"Name") == Variant(copy->name) ? "the same name" : "another name")
                << (member(fv.pdispVal, L"Italic").toBoolean(Locale::enUS()) ? ", italic" : "") << "\n";
      // Name, size and slant are set back to fixed values, since the name that came back depends
      // on the fonts installed and the font is printed once more below.
      member(fv.pdispVal, L"Italic", Variant::boolean(false));
      member(fv.pdispVal, L"Name", Variant(u"Arial"));
      member(fv.pdispVal, L"Size", Variant::r8(12.5));
      platform->Release();
      persist->Release();
      st->Release();
    }
    VariantClear(&fv);
    std::cout << "font after a change through its object: " << text(member(g, L"Font")) << "\n";
    // A picture of the host's making goes in as a copy and comes back as a picture object.
    {
      // Width and height differ and one pixel has its own colour, so swapped dimensions or a
      // flipped picture would show in the comparison.
      Picture pic(5, 3, 0xFF00FF00u);
      pic.set(1, 2, 0xFFFF0000u);
      IPictureDisp* pd = com::pictureDispOf(pic);
      DISPID id = 0;
      LPOLESTR n = const_cast<LPOLESTR>(L"MouseIcon");
      check(g->GetIDsOfNames(IID_NULL, &n, 1, 0, &id));
      VARIANT arg;
      VariantInit(&arg);
      arg.vt = VT_DISPATCH;
      // The VARIANT borrows the reference held by pd, so it is not cleared; the Release after the
      // call is the only one due. The picture is read back after it, from what the control holds.
      arg.pdispVal = pd;
      DISPID named = DISPID_PROPERTYPUT;
      DISPPARAMS dp{&arg, &named, 1, 1};
      EXCEPINFO ei{};
      check(g->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUTREF, &dp, nullptr, &ei, nullptr), &ei);
      pd->Release();
      Variant back = member(g, L"MouseIcon");
      auto p = back.objectAs<Picture>();
      std::cout << "picture: " << text(back);
      if (p && p->width == 5 && p->height == 3)
        std::cout << ", pixels " << (p->at(1, 2) == 0xFFFF0000u && p->at(0, 0) == 0xFF00FF00u ? "kept" : "changed");
      std::cout << "\n";
    }
    pb->Release();
    g->Release();
  } catch (const Error& e) {
    std::cout << "error " << e.number() << " " << utf8(e.description()) << "\n";
    CoUninitialize();
    return kProgramFailure;
  }
  CoUninitialize();
  return kRanToEnd;
}

// The About page of build 1.96 activated in a window of ours, and what it painted: the
// labels' red text and the picture at the model's places.
int showPage() {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return kProgramFailure;
  int status = kRanToEnd;
  IPropertyPage* page = nullptr;
  HRESULT hr = CoCreateInstance(com::idsOf(Build::V196).pageClass, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                reinterpret_cast<void**>(&page));
  PROPPAGEINFO info{};
  if (SUCCEEDED(hr)) hr = page->GetPageInfo(&info);
  HWND frame = nullptr;
  if (SUCCEEDED(hr)) {
    std::cout << "page " << utf8(com::u16of(info.pszTitle)) << "\n";
    CoTaskMemFree(info.pszTitle);
    frame = CreateWindowExW(0, L"STATIC", L"page", WS_POPUP | WS_VISIBLE, 0, 0, info.size.cx, info.size.cy, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
    RECT r{0, 0, info.size.cx, info.size.cy};
    hr = frame ? page->Activate(frame, &r, TRUE) : E_FAIL;
  }
  if (SUCCEEDED(hr)) {
    page->Show(SW_SHOW);
    // Activate has made the page's window inside the frame, where it is the first child.
    HWND child = GetWindow(frame, GW_CHILD);
    // Until the window is on the screen and painted.
    MSG msg;
    // Twenty rounds of 50 ms, about a second in all. Each round empties the message queue and then
    // forces a full repaint, so the window system has time to show the window.
    for (int i = 0; i < 20; ++i) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      Sleep(50);
    }
    // What the page painted, read back from the screen.
    HDC screen = GetDC(child);
    // The pixels are copied once into a memory bitmap and compared there, so all the tests below
    // look at the same moment.
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, info.size.cx, info.size.cy);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, info.size.cx, info.size.cy, screen, 0, 0, SRCCOPY);
    const AboutPage model = aboutPage(Build::V196);
    // The model's places are in twips, 1440 to the inch. At 96 dpi a left of 720 twips is pixel
    // 48.
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    int red = 0;
    for (const AboutLabel& l : model.labels)
      for (int y = MulDiv(l.top, dpi, 1440); y < MulDiv(l.top + l.height, dpi, 1440); ++y)
        for (int x = MulDiv(l.left, dpi, 1440); x < MulDiv(l.left + l.width, dpi, 1440); ++x)
          if (GetPixel(mem, x, y) == RGB(255, 0, 0)) ++red;
    const AboutPictureBox& pb = model.picture;
    int same = 0, total = 0;
    // Without a picture in the model the loop does not run and total stays 0, which is reported as
    // "differs".
    for (int y = 0; pb.picture && y < pb.picture->height; ++y)
      for (int x = 0; x < pb.picture->width; ++x) {
        const uint32_t px = pb.picture->at(x, y);
        // Model pixels hold red in bits 16 to 23 and blue in the lowest byte, while a COLORREF has
        // them the other way round, so the colour is rebuilt through RGB before comparing.
        const COLORREF want = RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
        // Only the picture's position is scaled with the dpi; its pixels are expected one to one
        // on the screen.
        same += GetPixel(mem, MulDiv(pb.left, dpi, 1440) + x, MulDiv(pb.top, dpi, 1440) + y) == want;
        ++total;
      }
    std::cout << "labels " << (red > 0 ? "drawn in red" : "not drawn") << "\n";
    std::cout << "picture " << (total && same == total ? "drawn as the model's" : "differs") << "\n";
    // The bitmap must be out of the device context before it can be deleted.
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(child, screen);
    page->Deactivate();
  } else {
    std::printf("cannot show the page: 0x%08lX\n", static_cast<unsigned long>(hr));
    status = kProgramFailure;
  }
  if (frame) DestroyWindow(frame);
  if (page) page->Release();
  CoUninitialize();
  return status;
}

// Creates the class named by ProgID or by identifier and says how it went.
int create(const std::string& name, bool user) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return kProgramFailure;
  // Widens byte by byte, which is right for the ASCII characters that ProgIDs and identifiers are
  // made of.
  std::wstring w(name.begin(), name.end());
  CLSID clsid{};
  HRESULT hr = E_FAIL;
  // The user's classes are asked only for a ProgID under --user. A name in braces is already the
  // identifier, and a ProgID the user's classes lack falls back to CLSIDFromProgID below.
  const std::wstring userClsid = user && !name.starts_with("{") ? userClassValue(w + L"\\CLSID") : std::wstring();
  if (name.starts_with("{")) hr = CLSIDFromString(w.c_str(), &clsid);
  else if (!userClsid.empty()) hr = CLSIDFromString(userClsid.c_str(), &clsid);
  else hr = CLSIDFromProgID(w.c_str(), &clsid);
  IDispatch* d = nullptr;
  if (SUCCEEDED(hr))
    hr = user ? createForUser(clsid, &d)
              : CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&d));
  if (SUCCEEDED(hr)) {
    std::cout << "created\n";
    d->Release();
  } else {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%08lX\n", static_cast<unsigned long>(hr));
    std::cout << buf;
  }
  CoUninitialize();
  return SUCCEEDED(hr) ? kRanToEnd : kProgramFailure;
}

#ifndef GRIDPICK_COM_NO_MAIN
int main(int argc, char** argv) {
  useBinaryStandardOutput();
  std::vector<std::string> args = commandLineArguments(argc, argv);
  if (args.size() == 2 && args[1] == "check") return checkInterfaces();
  if (args.size() == 2 && args[1] == "page") return showPage();
  if (args.size() == 3 && args[1] == "create") return create(args[2], false);
  if (args.size() == 4 && args[1] == "create" && args[2] == "--user") return create(args[3], true);
  bool vtable = false;
  std::string path;
  // Any argument other than --vtable is taken as the script, and the last one counts. Command
  // lines that match none of the forms leave the path empty and end in the usage message.
  if (args.size() >= 2 && args[1] == "play")
    for (size_t i = 2; i < args.size(); ++i) {
      if (args[i] == "--vtable") vtable = true;
      else path = args[i];
    }
  if (path.empty()) {
    std::cerr << "usage: gridpick-com play [--vtable] SCRIPT | gridpick-com create PROGID|{CLSID}\n";
    return kBadScript;
  }
  return playScript(path, vtable, nullptr, "gridpick-com");
}
#endif

int gp::cli::playScript(const std::string& path, bool vtable, FormHost* host, const char* program) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  if (!in) {
    std::cerr << program << ": " << path << ": no such script file\n";
    return kBadScript;
  }
  std::stringstream text;
  text << in.rdbuf();
  // The first parse finds mistakes before COM starts and tells whether the script uses the sample
  // database or a temporary folder. Only then are those made and the text parsed again with their
  // paths filled in.
  Script script = parseScript(text.str(), path);
  if (!script.ok()) {
    for (const auto& e : script.errors) std::cerr << e.text() << '\n';
    return kBadScript;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    std::cerr << program << ": COM cannot start\n";
    return kProgramFailure;
  }
  int status = kRanToEnd;
  try {
    Substitutions subs;
    // Declared before the runner and so destroyed after it: the controls are released while the
    // temporary folder still exists.
    std::optional<TempFolder> temp;
    if (script.usesSample) subs.sample = u16(cachedSampleDatabase().string());
    if (script.usesTemp) {
      temp.emplace("gridpick-");
      subs.temp = u16(temp->path().string());
    }
    if (script.usesSample || script.usesTemp) script = parseScript(text.str(), path, subs);
    // Relative names in the script mean files beside it.
    std::error_code ec;
    // By now the script has been read and its path made absolute here, so changing the folder does
    // not affect them. A failure goes to ec and is not reported; relative names then keep meaning
    // the old folder.
    std::filesystem::current_path(std::filesystem::absolute(std::filesystem::path(path)).parent_path(), ec);
    // Lives inside the try block, so its destructor releases all the controls before
    // CoUninitialize, on the normal way out and after an exception alike.
    Runner runner(std::cout, vtable, host);
    runner.output().setMasks(subs.sample, subs.temp);
    runner.run(script);
  } catch (const std::exception& e) {
    // Flushed first so that the trace printed so far stands ahead of the message on the error
    // stream.
    std::cout.flush();
    std::cerr << program << ": " << e.what() << '\n';
    status = kProgramFailure;
  }
  CoUninitialize();
  return status;
}
