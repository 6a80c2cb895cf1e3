// gridpick-demo: the demo form as a Windows program hosting the component. Three pickers
// over the sample database (customers by name, bound to their number; countries, bound to
// the text; products with prices), the bound value of each beside the form, the log of
// their events and property notices, and Save and Load: Save writes each control's
// settings through IPersistStreamInit into files in the temporary folder, Load makes the
// three controls again from those files.
//
// The form is an OLE container of its own: a client site, an in-place site and a control
// site per control (Tab moves to the next one), ambient properties through the site's
// IDispatch (UserMode, the form's font and colours, the user's locale), OnPosRectChange
// answered with SetObjectRects so an open list can grow over the form, and a message loop
// that offers the active control its keys before translating them.
//
//   gridpick-demo [--seconds N]   with N, the program ends by itself after N seconds and
//                                 prints the bound values (for screenshots and tests)
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>
#include <shlwapi.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "control/events.h"
#include "control/interface.h"
#include "platform/console.h"
#include "platform/strings.h"
#include "sample.h"

using namespace gp;

namespace {

// Runs a form whose controls are reached through COM interfaces alone. main sets up OLE, the
// sample database, the form and the scale, then Demo::make creates, fills and activates one
// control for each entry of kSetups. From then on the control calls back into its Picker for its
// site, ambients, events and notices, while the message loop passes keys to the object that Frame
// holds as active. One index ties together a setup, its slot in Demo::pickers, its rows on the
// form and its saved file. Demo::drop undoes make and has to run before OleUninitialize.
constexpr int kFormWidth = 620, kFormHeight = 440;
// Twips, turned into pixels by Demo::tpp. At 15 twips to the pixel the pickers start 120 pixels
// from the left, at heights 28, 80 and 132. A fourth would stand at 184 and, being 20 high, would
// reach into the log, which starts at 200.
constexpr double kPickerLeft = 1800, kFirstTop = 420, kRowStep = 780;

// What make puts into a fresh control, one text per property. The column texts are lists parted by
// semicolons. A control restored from a file takes none of these values except the width, which
// sizes its rectangle.
struct Setup {
  const wchar_t* name;
  const wchar_t* source;
  const wchar_t* bound;
  const wchar_t* search;
  const wchar_t* fields;
  const wchar_t* captions;
  const wchar_t* sizes;
  const wchar_t* formats;
  const wchar_t* alignments;
  bool onListOnly;
  // In twips: 3300 gives 220 pixels at 15 twips to the pixel.
  double width;
};

// The order counts: the position picks the row on the form and the number in the saved file's
// name, so reordering entries pairs old files with other pickers. In the first query "Name IS
// NULL" is 0 for named customers and 1 for the rest, which sorts the nameless last.
const Setup kSetups[] = {
    {L"Customer",
     L"SELECT CustomerID, Name, City, Country, Joined FROM Customers ORDER BY Name IS NULL, Name COLLATE NOCASE, CustomerID",
     L"CustomerID", L"Name", L"Name;City;Country;Joined", L"Name;City;Country;Joined", L"2100;1500;1300;1300",
     L";;;;Medium Date", L"0;0;0;2", true, 3300},
    {L"Country",
     L"SELECT c.Country, (SELECT COUNT(*) FROM Customers u WHERE u.Country = c.Country) AS Customers FROM Countries c "
     L"ORDER BY c.Country",
     L"Country", L"Country", L"Country;Customers", L"Country;Customers", L"1900;1100", L";;#,##0", L"", false, 2600},
    {L"Product", L"SELECT ProductID, Name, Price, Added FROM Products ORDER BY Name, ProductID", L"ProductID", L"Name",
     L"Name;Price;Added", L"Product;Price;Added", L"2000;1200;1300", L";;Currency;Short Date", L"", true, 3000},
};

// ------------------------------------------------------------------ calls by name

DISPID idOf(IDispatch* d, const wchar_t* name) {
  // Stays DISPID_UNKNOWN when the object does not know the name, so the Invoke that follows fails
  // instead of reaching some other member.
  DISPID id = DISPID_UNKNOWN;
  // GetIDsOfNames takes names as non-const pointers though it only reads them; hence the cast.
  LPOLESTR n = const_cast<LPOLESTR>(name);
  d->GetIDsOfNames(IID_NULL, &n, 1, LOCALE_USER_DEFAULT, &id);
  return id;
}

void put(IDispatch* d, const wchar_t* name, VARIANT v) {
  // Automation wants the new value of a property put passed as a named argument with this
  // identifier; passed as an ordinary argument it would be taken for an index.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS p{&v, &named, 1, 1};
  d->Invoke(idOf(d, name), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr);
}

// The string stays ours: the call only lends it to the control, and VariantClear frees it
// afterwards.
void putText(IDispatch* d, const wchar_t* name, const std::wstring& text) {
  VARIANT v;
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(text.c_str());
  put(d, name, v);
  VariantClear(&v);
}

// Reads a property of whatever type as text: the result is converted in place, so a number 42
// comes back as "42". A failed call and a value with no text form, such as Null, both give an
// empty string, which callers cannot tell from an empty value.
std::wstring getText(IDispatch* d, const wchar_t* name) {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT r;
  VariantInit(&r);
  if (FAILED(d->Invoke(idOf(d, name), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &r, nullptr,
                       nullptr)) ||
      FAILED(VariantChangeType(&r, &r, 0, VT_BSTR)))
    return L"";
  // Built with the BSTR's own length, so zero characters inside the text do not cut it off.
  std::wstring s(r.bstrVal, SysStringLen(r.bstrVal));
  VariantClear(&r);
  return s;
}

// wchar_t has 16 bits on Windows, so copying unit by unit keeps surrogate pairs intact.
std::wstring wideOf(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

class Demo;

// The frame: the form, holding the active control for the message loop.
class Frame final : public IOleInPlaceFrame {
 public:
  HWND form = nullptr;
  // A counted reference, or null while no control is active. The message loop reads it for each
  // key message.
  IOleInPlaceActiveObject* active = nullptr;
  // Hands out the pointer without AddRef, which would change nothing here because the counts are
  // fixed.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceUIWindow) ||
        IsEqualIID(riid, IID_IOleInPlaceFrame)) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are constant because the frame is a member of Demo and dies with it; a Release by
  // the control must never delete it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* w) override { *w = form; return S_OK; }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // The frame has no room for toolbars, so a control that asks for border space is turned down and
  // has to do without.
  HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  // Takes the reference on the new object before giving up the old one, so passing the same object
  // again cannot destroy it in between. Null just clears the pointer, which main uses at the end.
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject* o, LPCOLESTR) override {
    if (o) o->AddRef();
    if (active) active->Release();
    active = o;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
  // S_FALSE says the frame has no shortcut for this key and leaves it to the control.
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }
};

// One picker: its site, its event and notice sink, the bound value's label.
class Picker final : public IOleClientSite,
                     public IOleInPlaceSite,
                     public IOleControlSite,
                     public IDispatch,
                     public IPropertyNotifySink {
 public:
  Picker(Demo& demo, size_t index) : demo_(demo), index_(index) {}
  // These three are counted references to the same control, taken in make and released in drop.
  // The last two may be null when the control lacks the interface, and inPlace is also null until
  // the activation in make has returned.
  IDispatch* control = nullptr;
  IOleObject* object = nullptr;
  IOleInPlaceObject* inPlace = nullptr;
  // Each connection point is kept with its reference and the cookie from Advise; drop needs both
  // to end the connection.
  std::vector<std::pair<IConnectionPoint*, DWORD>> links;
  // The control's place in pixels of the form's client area. It grows and shrinks with the list,
  // as OnPosRectChange stores what the control asks for.
  RECT rect{};
  HWND label = nullptr, value = nullptr;
  IID events = IID_NULL;  // the control's event interface, as its class information names it

  // The sink's own IDispatch (events) and the site's (ambients) are one object here: the
  // container tells them apart by the member identifiers, events are raised by the
  // control, ambients read by it.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  // The Picker belongs to a unique_ptr, not to its COM callers. So the control must have let go of
  // it, by Unadvise and SetClientSite(nullptr), before drop destroys it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** m) override { *m = nullptr; return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** c) override { *c = nullptr; return E_NOINTERFACE; }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* w) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // S_OK permits the activation that make asks for with DoVerb; S_FALSE would refuse it.
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos,
                                             LPRECT clip, LPOLEINPLACEFRAMEINFO info) override;
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT r) override;
  HRESULT STDMETHODCALLTYPE OnControlInfoChanged() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockInPlaceActive(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch** d) override { *d = nullptr; return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TransformCoords(POINTL*, POINTF*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* m, DWORD modifiers) override;
  HRESULT STDMETHODCALLTYPE OnFocus(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ShowPropertyFrame() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override { *n = 0; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Not needed: events and ambients arrive with identifiers that are fixed beforehand, never by
  // name.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* r, EXCEPINFO*,
                                   UINT*) override;
  HRESULT STDMETHODCALLTYPE OnChanged(DISPID id) override;
  // S_OK grants every edit; S_FALSE would keep the control from changing the property.
  HRESULT STDMETHODCALLTYPE OnRequestEdit(DISPID) override { return S_OK; }

  void showValue();

 private:
  Demo& demo_;
  size_t index_;
};

class Demo {
 public:
  HWND form = nullptr, log = nullptr;
  Frame frame;
  std::vector<std::unique_ptr<Picker>> pickers;
  std::filesystem::path database;
  // Twips per pixel. main replaces it with the screen's value before the first make, which places
  // the controls by it.
  double tpp = 15;

  void logLine(size_t picker, const std::wstring& text) {
    std::wstring line = std::wstring(kSetups[picker].name) + L": " + text;
    // The message returns the new line's position, and scrolling to it keeps the latest entry in
    // view.
    const LRESULT n = SendMessageW(log, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    SendMessageW(log, LB_SETTOPINDEX, WPARAM(n), 0);
  }

  // Makes picker `i` (from its saved settings when `saved` names a file) and activates it.
  void make(size_t i, const std::filesystem::path* saved) {
    // Stays local until the last line of make, so a failed creation leaves no half-built picker in
    // the list. Calls that arrive meanwhile reach the object directly and need only demo_ and
    // index_.
    auto p = std::make_unique<Picker>(*this, i);
    Picker& k = *p;
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(L"KVGridPick.GridPick", &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&k.control)))) {
      logLine(i, L"the component is not registered (regsvr32 KVGridPick.dll)");
      return;
    }
    k.control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&k.object));
    IProvideClassInfo2* ci = nullptr;
    // The event interface has to be known before the Advise calls below, because a connection
    // point may ask the sink for exactly that interface.
    if (SUCCEEDED(k.control->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&ci)))) {
      ci->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &k.events);
      ci->Release();
    }
    // The site is set before Load or InitNew, so the control can already read the ambient
    // properties while it sets itself up.
    if (k.object) k.object->SetClientSite(&k);
    IConnectionPointContainer* cpc = nullptr;
    if (SUCCEEDED(k.control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc)))) {
      IEnumConnectionPoints* all = nullptr;
      if (SUCCEEDED(cpc->EnumConnectionPoints(&all))) {
        IConnectionPoint* cp = nullptr;
        while (all->Next(1, &cp, nullptr) == S_OK) {
          DWORD cookie = 0;
          IID iid;
          cp->GetConnectionInterface(&iid);
          // Picker inherits IUnknown through five interfaces, so a direct cast would be ambiguous.
          // The inner cast chooses the base that fits the connection: notices go to
          // IPropertyNotifySink, the rest to IDispatch.
          IUnknown* sink = IsEqualIID(iid, IID_IPropertyNotifySink) ? static_cast<IUnknown*>(static_cast<IPropertyNotifySink*>(&k))
                                                                     : static_cast<IUnknown*>(static_cast<IDispatch*>(&k));
          // On success the reference that Next returned moves into links; otherwise it is given
          // back at once.
          if (SUCCEEDED(cp->Advise(sink, &cookie))) k.links.emplace_back(cp, cookie);
          else cp->Release();
        }
        all->Release();
      }
      cpc->Release();
    }
    const Setup& s = kSetups[i];
    // For the third picker at 15 twips to the pixel: left 120, top (420 + 2 * 780) / 15 = 132.
    const int left = int(kPickerLeft / tpp), top = int((kFirstTop + double(i) * kRowStep) / tpp);
    k.label = CreateWindowExW(0, L"STATIC", (std::wstring(s.name) + L":").c_str(), WS_CHILD | WS_VISIBLE, 16, top + 3,
                              left - 24, 20, form, nullptr, nullptr, nullptr);
    k.value = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 420, 300 + int(i) * 22, 190, 20, form, nullptr,
                              nullptr, nullptr);
    // main sets the font of the other child windows before any picker exists, and Load makes these
    // two anew, so they get theirs here.
    for (HWND w : {k.label, k.value}) SendMessageW(w, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    IPersistStreamInit* ps = nullptr;
    k.control->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&ps));
    bool loaded = false;
    if (saved && ps) {
      IStream* st = nullptr;
      if (SUCCEEDED(SHCreateStreamOnFileEx(saved->wstring().c_str(), STGM_READ, 0, FALSE, nullptr, &st))) {
        loaded = SUCCEEDED(ps->Load(st));
        st->Release();
      }
      logLine(i, loaded ? L"loaded" : L"could not be loaded");
    }
    // Reached by a fresh picker and also by one whose file could not be read, which then starts
    // from its setup. A loaded control skips this, so its query and database come from the file.
    if (!loaded && ps) {
      ps->InitNew();
      // Used for a Boolean and then for a number. Neither owns memory, so the variant needs no
      // clearing between or after.
      VARIANT v;
      v.vt = VT_BOOL;
      v.boolVal = s.onListOnly ? VARIANT_TRUE : VARIANT_FALSE;
      put(k.control, L"OnListOnly", v);
      v.vt = VT_I4;
      v.lVal = 2700;
      put(k.control, L"ListHeight", v);
      putText(k.control, L"BoundField", s.bound);
      putText(k.control, L"ListSearchField", s.search);
      putText(k.control, L"ColsField", s.fields);
      putText(k.control, L"ColsCaption", s.captions);
      putText(k.control, L"ColsSize", s.sizes);
      putText(k.control, L"ColsFormat", s.formats);
      putText(k.control, L"ColsAlignment", s.alignments);
      putText(k.control, L"ListRecordSource", s.source);
      // The database comes last, when the fields, columns and query are already in place.
      putText(k.control, L"ListDataBaseName", database.wstring());
    }
    if (ps) ps->Release();
    // Width from the setup, height 300 twips: 220 by 20 pixels for the first picker at 15 twips to
    // the pixel.
    k.rect = RECT{left, top, left + int(s.width / tpp), top + int(300 / tpp)};
    // inPlace is still null during this call, so a position request made meanwhile is only stored
    // in rect.
    if (k.object) k.object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &k, 0, form, &k.rect);
    k.control->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&k.inPlace));
    k.showValue();
    // Keeps slot and setup number equal even when an earlier picker failed; the gap stays null,
    // which the loops over pickers check for.
    if (pickers.size() <= i) pickers.resize(i + 1);
    pickers[i] = std::move(p);
  }

  void drop(size_t i) {
    if (i >= pickers.size() || !pickers[i]) return;
    Picker& k = *pickers[i];
    // The connections end first, so closing the control below sends no more events or notices to
    // this picker.
    for (auto& [cp, cookie] : k.links) {
      cp->Unadvise(cookie);
      cp->Release();
    }
    k.links.clear();
    if (k.inPlace) k.inPlace->Release();
    if (k.object) {
      // Closed without saving while the site is still set, because the control may call its site
      // as it deactivates. Only then is the site taken away and the references released.
      k.object->Close(OLECLOSE_NOSAVE);
      k.object->SetClientSite(nullptr);
      k.object->Release();
    }
    if (k.control) k.control->Release();
    DestroyWindow(k.label);
    DestroyWindow(k.value);
    // Comes last, since the control used this object as its site until now. The slot itself
    // remains, so the other pickers keep their numbers.
    pickers[i].reset();
  }

  std::filesystem::path savedFile(size_t i) {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH, temp);
    // Numbered from 1: the first picker's file is gridpick-demo-1.bin. A later save writes to the
    // same name again.
    return std::filesystem::path(temp) / (L"gridpick-demo-" + std::to_wstring(i + 1) + L".bin");
  }

  void save() {
    for (size_t i = 0; i < pickers.size(); ++i) {
      if (!pickers[i] || !pickers[i]->control) continue;
      IPersistStreamInit* ps = nullptr;
      IStream* st = nullptr;
      // The steps run from left to right and stop at the first failure, so a pointer not reached
      // stays null and the releases below test for that.
      bool ok = SUCCEEDED(pickers[i]->control->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&ps))) &&
                SUCCEEDED(SHCreateStreamOnFileEx(savedFile(i).wstring().c_str(), STGM_CREATE | STGM_WRITE, 0, TRUE,
                                                 nullptr, &st)) &&
                SUCCEEDED(ps->Save(st, TRUE));
      if (st) st->Release();
      if (ps) ps->Release();
      logLine(i, ok ? L"saved" : L"could not be saved");
    }
  }

  void load() {
    // Goes over the setups, not the pickers, so one whose creation failed earlier gets another
    // chance.
    for (size_t i = 0; i < std::size(kSetups); ++i) {
      const std::filesystem::path f = savedFile(i);
      // With an error code, exists reports trouble as false instead of throwing through the window
      // procedure that called load.
      std::error_code ec;
      if (!std::filesystem::exists(f, ec)) {
        logLine(i, L"nothing saved yet");
        continue;
      }
      // The old control goes first, as make fills the same slot; a picker with no saved file is
      // left as it was.
      drop(i);
      make(i, &f);
    }
  }

  // Tab: the next picker takes the focus, after the last the first.
  void tab(size_t from, bool back) {
    const size_t n = pickers.size();
    for (size_t step = 1; step <= n; ++step) {
      // Adding n before subtracting keeps the unsigned value from wrapping: with three pickers,
      // going back from 0 gives (0 + 3 - 1) % 3 = 2. The last step comes round to the starting
      // picker itself.
      const size_t i = back ? (from + n - step) % n : (from + step) % n;
      HWND w = nullptr;
      // Slots without a control or a window are passed over, so Tab does not stop at a picker that
      // failed.
      if (pickers[i] && pickers[i]->inPlace && SUCCEEDED(pickers[i]->inPlace->GetWindow(&w)) && w) {
        SetFocus(w);
        return;
      }
    }
  }
};

// Each interface has its own base inside the object, so each needs its own cast; one shared
// pointer would lead to the wrong method table. IUnknown always gives the same base, because COM
// compares that pointer to tell objects apart.
HRESULT Picker::QueryInterface(REFIID riid, void** out) {
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleClientSite)) *out = static_cast<IOleClientSite*>(this);
  else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceSite))
    *out = static_cast<IOleInPlaceSite*>(this);
  else if (IsEqualIID(riid, IID_IOleControlSite)) *out = static_cast<IOleControlSite*>(this);
  else if (IsEqualIID(riid, IID_IPropertyNotifySink)) *out = static_cast<IPropertyNotifySink*>(this);
  else if (IsEqualIID(riid, IID_IDispatch)) *out = static_cast<IDispatch*>(this);
  else if (IsEqualIID(riid, events))
    *out = static_cast<IDispatch*>(this);  // the control's event interface
  else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  return S_OK;
}

HRESULT Picker::GetWindow(HWND* w) {
  *w = demo_.form;
  return S_OK;
}

HRESULT Picker::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos, LPRECT clip,
                                 LPOLEINPLACEFRAMEINFO info) {
  *frame = &demo_.frame;
  *doc = nullptr;
  *pos = rect;
  // The clip is the whole client area, not just the control's rectangle; otherwise an open list
  // would be cut off.
  GetClientRect(demo_.form, clip);
  if (info) {
    info->fMDIApp = FALSE;
    info->hwndFrame = demo_.form;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
  }
  return S_OK;
}

// The control only asks for a new rectangle here; under OLE's rules it takes effect when the
// container answers with SetObjectRects. The rectangle is stored first, so GetWindowContext
// reports the same place.
HRESULT Picker::OnPosRectChange(LPCRECT r) {
  if (!r) return E_POINTER;
  rect = *r;
  RECT clip;
  GetClientRect(demo_.form, &clip);
  if (inPlace) inPlace->SetObjectRects(&rect, &clip);
  return S_OK;
}

// The control hands its keys here. Tab is used up by moving the focus, backwards when bit 0
// (Shift) is set; S_FALSE returns other keys to the control.
HRESULT Picker::TranslateAccelerator(MSG* m, DWORD modifiers) {
  if (m && m->message == WM_KEYDOWN && m->wParam == VK_TAB) {
    demo_.tab(index_, modifiers & 1);
    return S_OK;
  }
  return S_FALSE;
}

// Serves two callers, told apart by the flags: a property read asks for an ambient, and other
// calls are taken as events and written to the log.
HRESULT Picker::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* r, EXCEPINFO*, UINT*) {
  if (flags & DISPATCH_PROPERTYGET) {
    // An ambient property the control reads.
    if (!r) return E_POINTER;
    VariantInit(r);
    switch (id) {
      case DISPID_AMBIENT_USERMODE: r->vt = VT_BOOL; r->boolVal = VARIANT_TRUE; return S_OK;
      case DISPID_AMBIENT_LOCALEID: r->vt = VT_I4; r->lVal = LONG(GetUserDefaultLCID()); return S_OK;
      case DISPID_AMBIENT_BACKCOLOR: r->vt = VT_I4; r->lVal = LONG(0x8000000F); return S_OK;
      case DISPID_AMBIENT_FORECOLOR: r->vt = VT_I4; r->lVal = LONG(0x80000012); return S_OK;
      case DISPID_AMBIENT_DISPLAYNAME:
        r->vt = VT_BSTR;
        // A new string for each read; the caller owns it and frees it.
        r->bstrVal = SysAllocString(kSetups[index_].name);
        return S_OK;
      // Tells the control that this container does not offer the ambient.
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }
  // An event: its name and arguments in the log.
  const EventInfo* info = findEvent(id);
  // An identifier missing from the event table is still logged, by number and without arguments.
  std::wstring line = info ? wideOf(info->name) : L"event " + std::to_wstring(id);
  if (p && info) {
    // Automation stores arguments last first, so k runs down while i counts the names up. With two
    // arguments, k = 1 goes with name 0 and k = 0 with name 1.
    for (UINT k = p->cArgs, i = 0; k-- > 0; ++i) {
      VARIANT v;
      VariantInit(&v);
      const VARIANT* a = &p->rgvarg[k];
      // An argument passed as a reference to a variant is followed to the value it points at.
      if (a->vt == (VT_BYREF | VT_VARIANT)) a = a->pvarVal;
      // Converts into a separate variant, so the event's own argument stays as the control passed
      // it. One that has no text form is left out of the line.
      if (SUCCEEDED(VariantChangeType(&v, const_cast<VARIANT*>(a), 0, VT_BSTR)))
        line += L" " + (i < info->params.size() ? wideOf(info->params[i]) : L"") + L"=" +
                std::wstring(v.bstrVal, SysStringLen(v.bstrVal));
      VariantClear(&v);
    }
  }
  demo_.logLine(index_, line);
  return S_OK;
}

HRESULT Picker::OnChanged(DISPID id) {
  if (!control) return S_OK;
  if (id == idOf(control, L"BoundText")) showValue();
  return S_OK;
}

void Picker::showValue() {
  // Notices may come while make is still working, before the value's window exists; make calls
  // this again at its end.
  if (!value || !control) return;
  const std::wstring text = std::wstring(kSetups[index_].name) + L" = " + getText(control, L"BoundText");
  SetWindowTextW(value, text.c_str());
}

// Lets formProc, a plain function, reach the form's data. Null before main sets it and again once
// the pickers are gone.
Demo* gDemo = nullptr;
// Passed as the menu handle when the buttons are made; Windows sends them back in the low word of
// WM_COMMAND's wParam.
constexpr int kSaveId = 101, kLoadId = 102;

BOOL CALLBACK setFont(HWND child, LPARAM font) {
  SendMessageW(child, WM_SETFONT, WPARAM(font), TRUE);
  return TRUE;
}

LRESULT CALLBACK formProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND && gDemo) {
    if (LOWORD(wp) == kSaveId) gDemo->save();
    if (LOWORD(wp) == kLoadId) gDemo->load();
    return 0;
  }
  if (msg == WM_CTLCOLORSTATIC) {
    SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
    // The brush fills the label's background in the form's colour. It belongs to the system, so
    // nobody deletes it.
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
  }
  // Puts WM_QUIT in the queue, which ends the loop in main; the message still goes on to the
  // default handling.
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

int main(int argc, char** argv) {
  useBinaryStandardOutput();
  std::vector<std::string> args = commandLineArguments(argc, argv);
  int seconds = 0;
  // Stops one short of the end, so a --seconds without a value is ignored. The last one given
  // wins, and text that is no number gives 0, meaning no time limit.
  for (size_t i = 1; i + 1 < args.size(); ++i)
    if (args[i] == "--seconds") seconds = std::atoi(args[i + 1].c_str());
  // In-place activation needs OLE itself, not just COM, and it must be ready before the first
  // control is created.
  if (FAILED(OleInitialize(nullptr))) return 3;
  Demo demo;
  gDemo = &demo;
  try {
    demo.database = cli::cachedSampleDatabase();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gridpick-demo: no sample database: %s\n", e.what());
    return 1;
  }
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = formProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = L"GridPickDemo";
  RegisterClassExW(&wc);
  RECT r{0, 0, kFormWidth, kFormHeight};
  // Adds borders and title, so that the client area, not the whole window, measures 620 by 440.
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  demo.form = CreateWindowExW(0, wc.lpszClassName, L"GridPick demo", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                              r.right - r.left, r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
  demo.frame.form = demo.form;
  HDC dc = GetDC(demo.form);
  // An inch has 1440 twips: 96 dots per inch give 15 twips to the pixel, 144 give 10.
  demo.tpp = 1440.0 / GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(demo.form, dc);
  demo.log = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT,
                             16, 200, 390, 224, demo.form, nullptr, nullptr, nullptr);
  CreateWindowExW(0, L"STATIC", L"Bound values:", WS_CHILD | WS_VISIBLE, 420, 278, 190, 20, demo.form, nullptr,
                  nullptr, nullptr);
  CreateWindowExW(0, L"BUTTON", L"Save", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 420, 400, 90, 24, demo.form,
                  reinterpret_cast<HMENU>(INT_PTR(kSaveId)), nullptr, nullptr);
  CreateWindowExW(0, L"BUTTON", L"Load", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 520, 400, 90, 24, demo.form,
                  reinterpret_cast<HMENU>(INT_PTR(kLoadId)), nullptr, nullptr);
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  EnumChildWindows(demo.form, setFont, reinterpret_cast<LPARAM>(font));
  // The pickers last, above the log, so an open list lies over it.
  for (size_t i = 0; i < std::size(kSetups); ++i) demo.make(i, nullptr);
  ShowWindow(demo.form, SW_SHOWNORMAL);
  SetForegroundWindow(demo.form);
  if (!demo.pickers.empty() && demo.pickers[0] && demo.pickers[0]->inPlace) {
    HWND w = nullptr;
    demo.pickers[0]->inPlace->GetWindow(&w);
    if (w) SetFocus(w);
  }
  std::printf("ready\n");
  // Sent at once, so a program reading through a pipe learns that the form is up.
  std::fflush(stdout);
  const DWORD start = GetTickCount();
  for (;;) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      // The goto leaves both loops; a break would end only the inner one.
      if (m.message == WM_QUIT) goto done;
      // The active control's own keys first, then the translation into characters.
      if ((m.message == WM_KEYDOWN || m.message == WM_KEYUP) && demo.frame.active &&
          demo.frame.active->TranslateAccelerator(&m) == S_OK)
        continue;
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    // The unsigned difference stays right when the tick count wraps round to 0 between the two
    // readings.
    if (seconds > 0 && GetTickCount() - start > DWORD(seconds) * 1000) break;
    // Sleeps until input arrives, but at most 50 milliseconds, so the time limit is checked even
    // when nobody touches the form.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
done:
  // Read before the pickers are dropped, since the values come from the live controls. Both ways
  // out of the loop, a closed form and the time limit, pass here.
  for (size_t i = 0; i < demo.pickers.size(); ++i) {
    if (demo.pickers[i] && demo.pickers[i]->control)
      std::printf("%ls = %ls\n", kSetups[i].name, getText(demo.pickers[i]->control, L"BoundText").c_str());
  }
  std::fflush(stdout);
  for (size_t i = 0; i < demo.pickers.size(); ++i) demo.drop(i);
  // Gives back the reference the frame may still hold, while OLE is still running.
  if (demo.frame.active) demo.frame.SetActiveObject(nullptr, nullptr);
  // The window is already gone when the user closed it, and still there when the time ran out.
  if (IsWindow(demo.form)) DestroyWindow(demo.form);
  gDemo = nullptr;
  OleUninitialize();
  return 0;
}
