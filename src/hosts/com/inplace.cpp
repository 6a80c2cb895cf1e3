// In-place activation, the view and the control interfaces of the component (inplace.h).
#include "hosts/com/inplace.h"

#include <cmath>
#include <cstddef>
#include <string>

#include "control/gridpick.h"
#include "hosts/com/com_convert.h"
#include "hosts/com/connection_point.h"
#include "hosts/com/control_object.h"
#include "hosts/win32/paint.h"
#include "platform/strings.h"

namespace gp::com {

namespace {

// Nulls the pointer as well, so a second release of the same member does nothing.
template <class T> void release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// HIMETRIC (hundredths of a millimetre) and twips.
long himetricOf(double twips) { return long(std::lround(twips * 2540.0 / 1440.0)); }

// A property of the container's ambient dispatch; VT_EMPTY when it has none (which must
// not be converted: Empty becomes False, and a container without ambients is no design view).
VARIANT ambient(IOleClientSite* site, DISPID id) {
  VARIANT v;
  VariantInit(&v);
  IDispatch* d = nullptr;
  // Each way of failing returns v as VT_EMPTY, which is what the callers test for before they
  // convert.
  if (!site || FAILED(site->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))) || !d) return v;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  // A failed get is set back to VT_EMPTY, so it looks the same as a property the container does
  // not have.
  if (FAILED(d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr)))
    VariantInit(&v);
  d->Release();
  // The caller owns the value and ends it with VariantClear.
  return v;
}

// The modifiers a control site's TranslateAccelerator takes: Shift 1, Ctrl 2, Alt 4.
DWORD keyModifiers() {
  DWORD m = 0;
  // GetKeyState sets the top bit while the key is down, which makes the SHORT negative. Shift and
  // Ctrl together give 3.
  if (GetKeyState(VK_SHIFT) < 0) m |= 1;
  if (GetKeyState(VK_CONTROL) < 0) m |= 2;
  if (GetKeyState(VK_MENU) < 0) m |= 4;
  return m;
}

}  // namespace

InPlace::~InPlace() {
  // The windows go first, quietly: the focus leaving them is no user's doing now.
  if (window_) window_->userMode = false;
  // The window's callbacks capture this object and use site_ and inPlaceSite_, so the window is
  // destroyed before those are released.
  window_.reset();
  release(frame_);
  release(uiWindow_);
  release(inPlaceSite_);
  release(site_);
  release(adviseHolder_);
  release(viewSink_);
}

// Each interface is a separate base with its own address, so the cast has to name the right one.
// IOleWindow is a base of both in-place interfaces and is answered through IOleInPlaceObject, as a
// direct cast would be ambiguous.
bool InPlace::query(REFIID riid, void** out) {
  if (IsEqualIID(riid, IID_IOleObject)) *out = static_cast<IOleObject*>(this);
  else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceObject))
    *out = static_cast<IOleInPlaceObject*>(this);
  else if (IsEqualIID(riid, IID_IOleInPlaceActiveObject)) *out = static_cast<IOleInPlaceActiveObject*>(this);
  else if (IsEqualIID(riid, IID_IOleControl)) *out = static_cast<IOleControl*>(this);
  else if (IsEqualIID(riid, IID_IViewObject) || IsEqualIID(riid, IID_IViewObject2))
    *out = static_cast<IViewObject2*>(this);
  else if (IsEqualIID(riid, IID_IQuickActivate)) *out = static_cast<IQuickActivate*>(this);
  else return false;
  return true;
}

// Identity and lifetime belong to the control object: a reference taken on any interface here
// keeps the whole control alive, and this object is never counted on its own.
HRESULT InPlace::QueryInterface(REFIID riid, void** out) { return o_.QueryInterface(riid, out); }
ULONG InPlace::AddRef() { return o_.AddRef(); }
ULONG InPlace::Release() { return o_.Release(); }

void InPlace::changed() {
  if (window_) window_->sync();
  viewChanged();
}

void InPlace::viewChanged() {
  // Only a sink that registered for the content aspect is told; -1 means the whole view, not one
  // part of it.
  if (viewSink_ && (viewAspects_ & DVASPECT_CONTENT)) viewSink_->OnViewChange(DVASPECT_CONTENT, -1);
}

// Each value is replaced only when the container supplies one that converts; otherwise the form
// keeps what it had. The values are read one after another into the same VARIANT, so it is cleared
// between reads.
void InPlace::readAmbients() {
  headless::Form& form = o_.form_;
  VARIANT v = ambient(site_, DISPID_AMBIENT_FONT);
  // IDispatch derives from IUnknown and both pointers share the union, so punkVal is right for
  // either type.
  if (v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) {
    if (auto f = fontOf(v.punkVal)) form.ambientFont = f;
  }
  VariantClear(&v);
  v = ambient(site_, DISPID_AMBIENT_BACKCOLOR);
  if (v.vt != VT_EMPTY && SUCCEEDED(VariantChangeType(&v, &v, 0, VT_I4))) form.backColor = uint32_t(v.lVal);
  VariantClear(&v);
  v = ambient(site_, DISPID_AMBIENT_LOCALEID);
  // The container gives a numeric locale and the form wants one found by name: 1033 becomes
  // "en-US" and is then looked up. If either step finds nothing, the form's locale stays.
  if (v.vt != VT_EMPTY && SUCCEEDED(VariantChangeType(&v, &v, 0, VT_I4))) {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (LCIDToLocaleName(LCID(v.lVal), name, LOCALE_NAME_MAX_LENGTH, 0) > 0) {
      if (auto loc = Locale::byName(utf8(u16of(name)))) form.locale = *loc;
    }
  }
  VariantClear(&v);
  v = ambient(site_, DISPID_AMBIENT_USERMODE);
  if (v.vt != VT_EMPTY && SUCCEEDED(VariantChangeType(&v, &v, 0, VT_BOOL))) userMode_ = v.boolVal != VARIANT_FALSE;
  VariantClear(&v);
  // A window that is already open must follow the change; one made later copies userMode_ in
  // activate.
  if (window_) window_->userMode = userMode_;
}

// ------------------------------------------------------------------ IOleObject

HRESULT InPlace::SetClientSite(IOleClientSite* site) {
  // The new site is counted before the old one is released, so passing the same site again cannot
  // drop its last reference.
  if (site) site->AddRef();
  release(site_);
  site_ = site;
  // A null site only clears the pointer; the ambient values read from the former site stay in the
  // form.
  if (site_) readAmbients();
  return S_OK;
}

HRESULT InPlace::GetClientSite(IOleClientSite** site) {
  if (!site) return E_POINTER;
  *site = site_;
  // The caller gets its own reference to release. With no site the answer is null and still S_OK.
  if (site_) site_->AddRef();
  return S_OK;
}

HRESULT InPlace::Close(DWORD) {
  // The window and the in-place site go first, so the advise sinks hear of the close when the
  // control is already inactive. The save option is ignored.
  InPlaceDeactivate();
  if (adviseHolder_) adviseHolder_->SendOnClose();
  return S_OK;
}

HRESULT InPlace::GetMoniker(DWORD, DWORD, IMoniker** m) {
  if (m) *m = nullptr;
  return E_NOTIMPL;
}

HRESULT InPlace::GetClipboardData(DWORD, IDataObject** d) {
  if (d) *d = nullptr;
  return E_NOTIMPL;
}

HRESULT InPlace::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT pos) {
  switch (verb) {
    case OLEIVERB_INPLACEACTIVATE:
      // Makes the window without claiming the container's user interface; the focus is left where
      // it is.
      return activate(false, site, parent, pos);
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_UIACTIVATE: {
      HRESULT hr = activate(true, site, parent, pos);
      // Only a running form gets the focus; in design view it stays with the container.
      if (SUCCEEDED(hr) && window_ && userMode_) {
        HWND f = GetFocus();
        // The focus may already be in a child of the control's window, and setting it again would
        // take it away from there.
        if (f != window_->hwnd() && !IsChild(window_->hwnd(), f)) SetFocus(window_->hwnd());
      }
      return hr;
    }
    case OLEIVERB_HIDE:
      // Hiding gives up the user interface but keeps the window and the in-place site, so this is
      // not a deactivation.
      UIDeactivate();
      if (window_) ShowWindow(window_->hwnd(), SW_HIDE);
      return S_OK;
    case OLEIVERB_PROPERTIES: {
      // The pages the class names (the About page), in the system's property frame.
      CAUUID pages{0, nullptr};
      // GetPages allocates the array of page identifiers, and it is freed here after the frame has
      // closed, whatever the frame returned.
      HRESULT hr = o_.GetPages(&pages);
      if (FAILED(hr)) return hr;
      IUnknown* me = static_cast<IOleObject*>(this);
      hr = OleCreatePropertyFrame(parent ? parent : (window_ ? window_->hwnd() : nullptr), 0, 0, L"GridPick", 1, &me,
                                  pages.cElems, pages.pElems, LOCALE_USER_DEFAULT, 0, nullptr);
      CoTaskMemFree(pages.pElems);
      return hr;
    }
    default:
      // An unknown positive verb gets OLEOBJ_S_INVALIDVERB, which is a success code; an unknown
      // negative one is an error.
      return verb > 0 ? OLEOBJ_S_INVALIDVERB : E_NOTIMPL;
  }
}

// Works in steps, each skipped when already done: the in-place site, the window, then the user
// interface if asked for. A control already active in place can so be called again with ui set and
// only gains the last step.
HRESULT InPlace::activate(bool ui, IOleClientSite* site, HWND parentHint, LPCRECT posHint) {
  if (!inPlaceSite_) {
    // The site passed with the verb goes before the one stored by SetClientSite.
    IOleClientSite* s = site ? site : site_;
    if (!s) return E_UNEXPECTED;
    if (FAILED(s->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlaceSite_))) || !inPlaceSite_) {
      inPlaceSite_ = nullptr;
      return E_NOINTERFACE;
    }
    // A refusal comes as S_FALSE, which SUCCEEDED would accept, so the test is for S_OK itself.
    if (inPlaceSite_->CanInPlaceActivate() != S_OK) {
      release(inPlaceSite_);
      return E_FAIL;
    }
    // From here a non-null inPlaceSite_ means the site has been told of the activation, and
    // InPlaceDeactivate will tell it of the end. If the window step below fails, the next call
    // resumes there without telling the site twice.
    inPlaceSite_->OnInPlaceActivate();
  }
  if (!window_) {
    HWND parent = nullptr;
    // The window handle from DoVerb serves only when the site names none.
    if (FAILED(inPlaceSite_->GetWindow(&parent)) || !parent) parent = parentHint;
    if (!parent) return E_UNEXPECTED;
    RECT pos{}, clip{};
    OLEINPLACEFRAMEINFO info{};
    info.cb = sizeof info;
    // GetWindowContext writes new pointers over these two, so any left from an earlier attempt are
    // released first.
    release(frame_);
    release(uiWindow_);
    if (FAILED(inPlaceSite_->GetWindowContext(&frame_, &uiWindow_, &pos, &clip, &info))) {
      // Without a window context the verb's rectangle is used, and with neither there is no place
      // for the window.
      if (!posHint) return E_UNEXPECTED;
      pos = *posHint;
    }
    headless::Instance* inst = nullptr;
    // An exception must not leave through a COM method, so it becomes a result code here.
    try {
      inst = &o_.instance();
    } catch (...) {
      return E_UNEXPECTED;
    }
    auto w = std::make_unique<win32::ControlWindow>(o_.form_, *inst);
    w->userMode = userMode_;
    // The callbacks hold a plain pointer to this object, which works because window_ is owned here
    // and destroyed before the sites are released.
    w->container.posRectChanged = [this](const RECT& r) {
      if (inPlaceSite_) inPlaceSite_->OnPosRectChange(&r);
    };
    w->container.tabKey = [this](const MSG& m) {
      IOleControlSite* cs = nullptr;
      if (!site_ || FAILED(site_->QueryInterface(IID_IOleControlSite, reinterpret_cast<void**>(&cs))) || !cs)
        return false;
      // TranslateAccelerator takes a pointer it may write through, so the site gets a copy and the
      // caller's message stays as it was.
      MSG copy = m;
      // S_OK alone means that the container used the key; S_FALSE gives false, as does a site
      // without IOleControlSite.
      const bool taken = cs->TranslateAccelerator(&copy, keyModifiers()) == S_OK;
      cs->Release();
      return taken;
    };
    w->container.focusChanged = [this](bool in) {
      IOleControlSite* cs = nullptr;
      if (site_ && SUCCEEDED(site_->QueryInterface(IID_IOleControlSite, reinterpret_cast<void**>(&cs))) && cs) {
        cs->OnFocus(in);
        cs->Release();
      }
      // Gaining the focus also activates the user interface. Losing it does not end that; the
      // container does so through UIDeactivate.
      if (in) uiActivate();
    };
    if (!containerFromHooks) {
      // The container's size is its window's client area, at the window's pixels per inch.
      RECT c;
      GetClientRect(parent, &c);
      // At 96 pixels per inch a pixel is 15 twips, so a client area 400 pixels wide makes the form
      // 6000 twips wide. 96 is also used when the window gives no value.
      const double tpp = win32::twipsPerPixel(w->dpi() ? w->dpi() : 96);
      o_.form_.width = (c.right - c.left) * tpp;
      o_.form_.height = (c.bottom - c.top) * tpp;
      o_.form_.scaleHeight = (c.bottom - c.top) * tpp;
    }
    // Stored before create, so a call that arrives while the window is being made already finds
    // window_.
    window_ = std::move(w);
    if (!window_->create(parent, pos)) {
      // Dropped on failure, so that the next activation makes a new window and GetWindow does not
      // answer with a dead one.
      window_.reset();
      return E_FAIL;
    }
  }
  if (ui) uiActivate();
  return S_OK;
}

void InPlace::uiActivate() {
  if (uiActive_ || !inPlaceSite_) return;
  // Set before the calls out: the container may move the focus while handling them, and
  // focusChanged would then enter here again.
  uiActive_ = true;
  inPlaceSite_->OnUIActivate();
  IOleInPlaceActiveObject* me = static_cast<IOleInPlaceActiveObject*>(this);
  // Both pointers can be null, as when GetWindowContext failed.
  if (frame_) frame_->SetActiveObject(me, L"GridPick");
  if (uiWindow_) uiWindow_->SetActiveObject(me, L"GridPick");
  // Null says that the control brings no toolbars, so the container may keep its own.
  if (frame_) frame_->SetBorderSpace(nullptr);
}

HRESULT InPlace::EnumVerbs(IEnumOLEVERB** out) {
  if (!out) return E_POINTER;
  // The verbs come from the registry under the class of this build, so they depend on the
  // registration, as the name in GetUserType does.
  return OleRegEnumVerbs(idsOf(o_.build()).controlClass, out);
}

HRESULT InPlace::GetUserClassID(CLSID* out) {
  if (!out) return E_POINTER;
  *out = idsOf(o_.build()).controlClass;
  return S_OK;
}

HRESULT InPlace::GetUserType(DWORD form, LPOLESTR* out) {
  return OleRegGetUserType(idsOf(o_.build()).controlClass, form, out);
}

HRESULT InPlace::SetExtent(DWORD aspect, SIZEL* size) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!size) return E_POINTER;
  // Kept only: the place and size come with the in-place rectangles, in pixels, which
  // every container gives the same way (not every one gives a true HIMETRIC extent).
  extent_ = *size;
  return S_OK;
}

HRESULT InPlace::GetExtent(DWORD aspect, SIZEL* size) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!size) return E_POINTER;
  // Three sources in order: the live control's surface, the extent the container set, and a
  // default. Once the instance exists, the stored extent is no longer reported.
  if (o_.inst_) {
    size->cx = himetricOf(o_.inst_->surfaceWidth());
    size->cy = himetricOf(o_.inst_->surfaceHeight());
  } else if (extent_.cx > 0 && extent_.cy > 0) {
    *size = extent_;
  } else {
    // The size a new control takes.
    size->cx = himetricOf(3300);
    size->cy = himetricOf(300);
  }
  return S_OK;
}

HRESULT InPlace::Advise(IAdviseSink* sink, DWORD* cookie) {
  // The holder is made for the first sink; until then the other advise methods answer without one.
  if (!adviseHolder_ && FAILED(CreateOleAdviseHolder(&adviseHolder_))) return E_OUTOFMEMORY;
  return adviseHolder_->Advise(sink, cookie);
}

HRESULT InPlace::Unadvise(DWORD cookie) {
  return adviseHolder_ ? adviseHolder_->Unadvise(cookie) : OLE_E_NOCONNECTION;
}

HRESULT InPlace::EnumAdvise(IEnumSTATDATA** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return adviseHolder_ ? adviseHolder_->EnumAdvise(out) : E_FAIL;
}

HRESULT InPlace::GetMiscStatus(DWORD, DWORD* status) {
  if (!status) return E_POINTER;
  *status = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT | OLEMISC_ACTIVATEWHENVISIBLE |
            OLEMISC_SETCLIENTSITEFIRST;
  return S_OK;
}

// What the container would otherwise do call by call: the site (its ambient properties
// are read through it as SetClientSite reads them; the copies in the structure are the
// same values), the view's advise sink, the event and property notice sinks connected.
// A container of an older structure gets the fields its size holds.
HRESULT InPlace::QuickActivate(QACONTAINER* container, QACONTROL* control) {
  if (!container || !control) return E_POINTER;
  // The size must reach to the end of the last field used below, not to the end of the whole
  // structure.
  if (container->cbSize < offsetof(QACONTAINER, pUnkEventSink) + sizeof(IUnknown*) ||
      control->cbSize < offsetof(QACONTROL, dwPropNotifyCookie) + sizeof(DWORD))
    return E_INVALIDARG;
  // Zero means not connected, so a sink that is absent or refused leaves a valid answer.
  control->dwEventCookie = 0;
  control->dwPropNotifyCookie = 0;
  HRESULT hr = SetClientSite(container->pClientSite);
  if (FAILED(hr)) return hr;
  if (container->pAdviseSink) SetAdvise(DVASPECT_CONTENT, 0, container->pAdviseSink);
  auto connect = [&](REFIID iid, IUnknown* sink, DWORD* cookie) {
    IConnectionPoint* cp = nullptr;
    // A missing sink or connection point is passed over, and the activation as a whole still
    // succeeds.
    if (!sink || FAILED(o_.FindConnectionPoint(iid, &cp)) || !cp) return;
    if (FAILED(cp->Advise(sink, cookie))) *cookie = 0;
    cp->Release();
  };
  connect(o_.events_->iid(), container->pUnkEventSink, &control->dwEventCookie);
  connect(IID_IPropertyNotifySink, container->pPropertyNotifySink, &control->dwPropNotifyCookie);
  GetMiscStatus(DVASPECT_CONTENT, &control->dwMiscStatus);
  // The surface is filled edge to edge with its back colour.
  control->dwViewStatus = VIEWSTATUS_OPAQUE;
  // This field lies beyond the size demanded above, so it is written only when the caller's
  // structure holds it.
  if (control->cbSize >= sizeof(QACONTROL)) control->dwPointerActivationPolicy = 0;
  return S_OK;
}

// ------------------------------------------------------------------ in place

HRESULT InPlace::GetWindow(HWND* out) {
  if (!out) return E_POINTER;
  *out = window_ ? window_->hwnd() : nullptr;
  // Before activation there is no window: the handle is null and the result E_FAIL.
  return window_ ? S_OK : E_FAIL;
}

HRESULT InPlace::InPlaceDeactivate() {
  if (!inPlaceSite_) return S_OK;
  // The user interface ends before the in-place state, since UIDeactivate still needs the frame
  // and the site that are released below.
  UIDeactivate();
  if (window_) window_->userMode = false;
  window_.reset();
  // The site hears of it once the window is gone, and its own pointer is released last because
  // this call needs it.
  inPlaceSite_->OnInPlaceDeactivate();
  release(frame_);
  release(uiWindow_);
  release(inPlaceSite_);
  return S_OK;
}

HRESULT InPlace::UIDeactivate() {
  if (!uiActive_) return S_OK;
  // Cleared before the calls out, so a nested UIDeactivate returns at once.
  uiActive_ = false;
  if (frame_) frame_->SetActiveObject(nullptr, nullptr);
  if (uiWindow_) uiWindow_->SetActiveObject(nullptr, nullptr);
  if (inPlaceSite_) inPlaceSite_->OnUIDeactivate(FALSE);
  return S_OK;
}

HRESULT InPlace::SetObjectRects(LPCRECT pos, LPCRECT) {
  if (!pos) return E_POINTER;
  // Only the position is used, not the clip rectangle. Before activation there is nothing to move;
  // activate then asks the site for the place.
  if (window_) window_->setRects(*pos);
  return S_OK;
}

HRESULT InPlace::TranslateAccelerator(LPMSG msg) {
  if (!msg) return E_POINTER;
  // S_FALSE gives the key back to the container. That is the answer for every key in design view
  // or without a window.
  return window_ && userMode_ && window_->translateAccelerator(*msg) ? S_OK : S_FALSE;
}

// ------------------------------------------------------------------ IOleControl

HRESULT InPlace::GetControlInfo(CONTROLINFO* info) {
  if (!info) return E_POINTER;
  if (info->cb < sizeof(CONTROLINFO)) return E_INVALIDARG;
  // No accelerator table and no flags: the control has no mnemonics of its own and does not claim
  // Enter or Escape here.
  info->hAccel = nullptr;
  info->cAccel = 0;
  info->dwFlags = 0;
  return S_OK;
}

HRESULT InPlace::OnMnemonic(MSG*) {
  if (window_ && userMode_) SetFocus(window_->hwnd());
  return S_OK;
}

HRESULT InPlace::OnAmbientPropertyChange(DISPID) {
  // All the ambients are read again whichever one changed, so a notice that names no single
  // property works too.
  readAmbients();
  changed();
  return S_OK;
}

HRESULT InPlace::FreezeEvents(BOOL freeze) {
  // Calls nest: two freezes need two unfreezes. An unfreeze too many is ignored, so the count does
  // not go below zero.
  if (freeze) ++frozen_;
  else if (frozen_ > 0) --frozen_;
  return S_OK;
}

// ------------------------------------------------------------------ IViewObject2

HRESULT InPlace::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds, LPCRECTL,
                      WINBOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!dc || !bounds) return E_INVALIDARG;
  // The instance is not made just for drawing; until it exists the view is blank.
  if (!o_.inst_) return OLE_E_BLANK;
  headless::Instance& inst = *o_.inst_;
  // The control's twips across the bounds give the scale: the device's dots per inch.
  const double w = inst.surfaceWidth();
  const long px = bounds->right - bounds->left;
  // A surface of 3000 twips across 200 pixels gives 96 dots per inch, and across 625 printer
  // pixels 300. The device's own value serves when either width is zero.
  const UINT dpi = w > 0 && px > 0 ? UINT(std::lround(double(px) * 1440.0 / w)) : UINT(GetDeviceCaps(dc, LOGPIXELSY));
  // The clip set next, and what the painting selects, are undone by RestoreDC, as the context is
  // the container's.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, bounds->left, bounds->top, bounds->right, bounds->bottom);
  win32::paintControl(dc, POINT{bounds->left, bounds->top}, inst, dpi ? dpi : 96, userMode_);
  RestoreDC(dc, saved);
  return S_OK;
}

HRESULT InPlace::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** out) {
  if (out) *out = nullptr;
  return S_FALSE;
}

HRESULT InPlace::SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) {
  // Counted before the old sink is released, as in SetClientSite. There is one view sink: a new
  // one replaces it and null ends the notices.
  if (sink) sink->AddRef();
  release(viewSink_);
  viewSink_ = sink;
  viewAspects_ = aspects;
  viewFlags_ = flags;
  return S_OK;
}

HRESULT InPlace::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
  // Each out pointer may be null when the caller does not want that value; a returned sink carries
  // a reference for the caller.
  if (aspects) *aspects = viewAspects_;
  if (flags) *flags = viewFlags_;
  if (sink) {
    *sink = viewSink_;
    if (viewSink_) viewSink_->AddRef();
  }
  return S_OK;
}

HRESULT InPlace::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) {
  return GetExtent(aspect, size);
}

}  // namespace gp::com
