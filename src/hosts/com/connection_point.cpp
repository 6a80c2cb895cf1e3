// Connection points and their enumerators (connection_point.h).
#include "hosts/com/connection_point.h"

#include <new>

namespace gp::com {

namespace {

// A snapshot enumerator: `Item` is CONNECTDATA or IConnectionPoint*, each item holding a
// reference while the enumerator lives.
template <class Base, class Item, const IID& kIid> class Enumerator final : public Base {
 public:
  // The count starts at 1 in RefCount, so the result of new goes to the caller without a further
  // AddRef.
  explicit Enumerator(std::vector<Item> items) : items_(std::move(items)) {
    for (Item& i : items_) unknownOf(i)->AddRef();
  }
  ~Enumerator() {
    for (Item& i : items_) unknownOf(i)->Release();
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, kIid)) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.add(); }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG n = refs_.release();
    if (n == 0) delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE Next(ULONG count, Item* out, ULONG* fetched) override {
    // Without `fetched` a caller could not tell how many items a short read gave, so it may be
    // null only when at most one is asked for.
    if (!out || (count > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    while (n < count && pos_ < items_.size()) {
      out[n] = items_[pos_++];
      // The caller gets a reference of its own, apart from the one the enumerator keeps.
      unknownOf(out[n])->AddRef();
      ++n;
    }
    if (fetched) *fetched = n;
    // With three items and pos_ at 2, asking for two gives one item and S_FALSE.
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    pos_ += count;
    // Landing exactly on the end still succeeds: with three items and pos_ at 1, Skip(2) returns
    // S_OK, while Skip(3) stops at 3 and returns S_FALSE.
    if (pos_ > items_.size()) {
      pos_ = items_.size();
      return S_FALSE;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    pos_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(Base** out) override {
    if (!out) return E_POINTER;
    auto* e = new (std::nothrow) Enumerator(items_);
    if (!e) return E_OUTOFMEMORY;
    // The copy goes on from the same place, and its constructor has taken references of its own.
    e->pos_ = pos_;
    *out = e;
    return S_OK;
  }

 private:
  // These two overloads let the template count references alike for both item types.
  static IUnknown* unknownOf(CONNECTDATA& c) { return c.pUnk; }
  static IUnknown* unknownOf(IConnectionPoint* p) { return p; }
  RefCount refs_;
  std::vector<Item> items_;
  size_t pos_ = 0;
};

using ConnectionsEnum = Enumerator<IEnumConnections, CONNECTDATA, IID_IEnumConnections>;
using PointsEnum = Enumerator<IEnumConnectionPoints, IConnectionPoint*, IID_IEnumConnectionPoints>;

}  // namespace

ConnectionPoint::~ConnectionPoint() {
  // Sinks that never called Unadvise are let go here.
  for (CONNECTDATA& c : sinks_) c.pUnk->Release();
}

std::vector<IUnknown*> ConnectionPoint::sinks() const {
  std::vector<IUnknown*> out;
  for (const CONNECTDATA& c : sinks_) {
    c.pUnk->AddRef();
    out.push_back(c.pUnk);
  }
  return out;
}

HRESULT ConnectionPoint::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IConnectionPoint)) return E_NOINTERFACE;
  *out = static_cast<IConnectionPoint*>(this);
  // This counts on the container, so holding the point keeps the whole control alive.
  AddRef();
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* out) {
  if (!out) return E_POINTER;
  *out = iid_;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** out) {
  if (!out) return E_POINTER;
  *out = owner_;
  owner_->AddRef();
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = 0;
  IUnknown* typed = nullptr;
  // An event sink may answer only IDispatch for the event interface.
  if (FAILED(sink->QueryInterface(iid_, reinterpret_cast<void**>(&typed))) || !typed) {
    // IPropertyNotifySink is a plain vtable interface, so an IDispatch pointer could not stand in
    // for it.
    if (IsEqualIID(iid_, IID_IPropertyNotifySink) ||
        FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&typed))) || !typed)
      return CONNECT_E_CANNOTCONNECT;
  }
  try {
    // The reference from QueryInterface passes to the list. If the list cannot grow, it is
    // released and the cookie number stays unused. Numbers start at 1, so the 0 stored above means
    // no connection.
    sinks_.push_back({typed, nextCookie_});
  } catch (...) {
    typed->Release();
    return E_OUTOFMEMORY;
  }
  *cookie = nextCookie_++;
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
  for (auto it = sinks_.begin(); it != sinks_.end(); ++it)
    if (it->dwCookie == cookie) {
      // The entry leaves the list before the release, because the sink's last release may run code
      // that calls back into this point and changes sinks_.
      IUnknown* u = it->pUnk;
      sinks_.erase(it);
      u->Release();
      return S_OK;
    }
  return CONNECT_E_NOCONNECTION;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) ConnectionsEnum(sinks_);
  return *out ? S_OK : E_OUTOFMEMORY;
}

// The points come in without extra references; the enumerator adds one for each and drops it when
// it goes.
HRESULT enumerateConnectionPoints(std::vector<IConnectionPoint*> points, IEnumConnectionPoints** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) PointsEnum(std::move(points));
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace gp::com
