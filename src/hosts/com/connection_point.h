// One connection point of the component: the sinks of one outgoing interface, each held
// with a reference until it is unadvised or the control goes. Callers take a copy of
// the sinks before calling them, because a sink may unadvise (or advise) inside its call.
#pragma once
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <vector>

#include "hosts/com/com_support.h"

namespace gp::com {

class ConnectionPoint final : public IConnectionPoint {
 public:
  // `owner` is the container; the point lives inside it and is not reference-counted on
  // its own: its AddRef and Release are the container's.
  ConnectionPoint(IConnectionPointContainer* owner, const IID& iid) : owner_(owner), iid_(iid) {}
  ~ConnectionPoint();
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;

  // The connected sinks, each with a reference the caller releases.
  std::vector<IUnknown*> sinks() const;
  const IID& iid() const { return iid_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return owner_->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return owner_->Release(); }
  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* out) override;
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** out) override;
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** out) override;

 private:
  IConnectionPointContainer* owner_;
  IID iid_;
  std::vector<CONNECTDATA> sinks_;  // each pUnk holds a reference
  DWORD nextCookie_ = 1;
};

// An enumerator over connection points (the container's EnumConnectionPoints).
HRESULT enumerateConnectionPoints(std::vector<IConnectionPoint*> points, IEnumConnectionPoints** out);

}  // namespace gp::com
