// The library's entry points: DllMain, the class factories of the four classes (the
// control and the About page, each in both builds) and DllCanUnloadNow. Registration is
// registration.cpp's.
#include <new>

#include "hosts/com/com_support.h"
#include "hosts/com/control_object.h"

namespace gp::com {
HRESULT createAboutPage(Build build, REFIID riid, void** out);  // about_page.cpp

namespace {

// One factory type serves all the classes: the build and the page flag, fixed when it is made,
// decide what CreateInstance creates.
class ClassFactory final : public IClassFactory {
 public:
  ClassFactory(Build build, bool page) : build_(build), page_(page) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.add(); }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG n = refs_.release();
    if (n == 0) delete this;
    // The count was copied first because the object may be gone by now.
    return n;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return page_ ? createAboutPage(build_, riid, out) : createControl(build_, riid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    // Locks go into the same counter that DllCanUnloadNow reads, so a held lock keeps the library
    // loaded.
    if (lock) ++gModuleCount;
    else --gModuleCount;
    return S_OK;
  }

 private:
  RefCount refs_;
  Build build_;
  bool page_;
};

}  // namespace
}  // namespace gp::com

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    gp::com::gModule = module;
    // The library has no use for thread notices, so they are turned off.
    DisableThreadLibraryCalls(module);
  }
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
  using namespace gp::com;
  if (!out) return E_POINTER;
  *out = nullptr;
  // Both builds are searched, and within each the class identifier may be the control's or the
  // page's.
  for (gp::Build b : {gp::Build::V196, gp::Build::V180}) {
    const BuildIds& ids = idsOf(b);
    const bool control = IsEqualCLSID(clsid, ids.controlClass), page = IsEqualCLSID(clsid, ids.pageClass);
    if (!control && !page) continue;
    ClassFactory* f = new (std::nothrow) ClassFactory(b, page);
    if (!f) return E_OUTOFMEMORY;
    HRESULT hr = f->QueryInterface(riid, out);
    // Gives up the reference from construction. If the interface was refused, that was the only
    // one and the factory is deleted here.
    f->Release();
    return hr;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  // S_FALSE keeps the library loaded while the counter is not zero.
  return gp::com::gModuleCount == 0 ? S_OK : S_FALSE;
}
