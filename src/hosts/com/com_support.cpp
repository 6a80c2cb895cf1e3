// The shared pieces of com_support.h.
#include "hosts/com/com_support.h"

#include <cstdio>
#include <new>

#include "control/typelib.h"

namespace gp::com {

// Holds the module's count and handle, turns GUIDs into text and back, and maps exceptions to
// automation errors. idsOf builds one table per build from the type library description on its
// first call and hands out the same tables afterwards. Inside a catch block,
// reportCurrentException sorts the exception in flight and passes it to reportError, which fills
// the caller's EXCEPINFO and the thread's error object.
std::atomic<long> gModuleCount{0};
HINSTANCE gModule = nullptr;

GUID guidOf(std::string_view text) {
  GUID g{};
  unsigned long d1 = 0;
  unsigned d2 = 0, d3 = 0, b[8] = {};
  std::string s(text);
  // The widths split the digit runs after the third dash into bytes. Fields that do not parse stay
  // zero, so text starting with a brace gives an all-zero GUID.
  std::sscanf(s.c_str(), "%8lx-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x", &d1, &d2, &d3, &b[0], &b[1], &b[2], &b[3],
              &b[4], &b[5], &b[6], &b[7]);
  g.Data1 = d1;
  g.Data2 = WORD(d2);
  g.Data3 = WORD(d3);
  for (int i = 0; i < 8; ++i) g.Data4[i] = BYTE(b[i]);
  return g;
}

std::wstring guidText(const GUID& g) {
  wchar_t buf[40];
  // The braced form is 38 characters and a terminator, so 40 is enough.
  StringFromGUID2(g, buf, 40);
  return buf;
}

namespace {
BuildIds makeIds(Build build) {
  const TypeLibrary& lib = typeLibrary(build);
  BuildIds ids{};
  ids.library = guidOf(lib.guid);
  ids.major = lib.major;
  ids.minor = lib.minor;
  for (const TypeDescription& t : lib.types) {
    GUID g = guidOf(t.guid);
    if (t.name == u"_GridPick") ids.dispatch = g;
    else if (t.name == u"GridPick") ids.controlClass = g;
    else if (t.name == u"__GridPick") ids.events = g;
    else if (t.name == u"About") ids.pageClass = g;
    else if (t.name == u"_About") ids.pageDispatch = g;
  }
  return ids;
}
}  // namespace

const BuildIds& idsOf(Build build) {
  static const BuildIds v196 = makeIds(Build::V196);
  static const BuildIds v180 = makeIds(Build::V180);
  return build == Build::V180 ? v180 : v196;
}

HRESULT reportError(const Error& e, EXCEPINFO* ei, const GUID& iid) {
  const HRESULT hr = hresultOf(e.number());
  if (ei) {
    *ei = EXCEPINFO{};
    ei->bstrSource = SysAllocString(L"KVGridPick");
    ei->bstrDescription = bstr(e.description());
    ei->scode = hr;
  }
  ICreateErrorInfo* create = nullptr;
  if (SUCCEEDED(CreateErrorInfo(&create))) {
    create->SetGUID(iid);
    create->SetSource(const_cast<LPOLESTR>(L"KVGridPick"));
    std::u16string d = e.description();
    create->SetDescription(const_cast<LPOLESTR>(wide(d)));
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
      SetErrorInfo(0, info);
      info->Release();
    }
    create->Release();
  }
  // Error 13 without an EXCEPINFO returns 0x800A000D; with one, that code sits in scode instead.
  return ei ? DISP_E_EXCEPTION : hr;
}

HRESULT reportCurrentException(EXCEPINFO* ei, const GUID& iid) {
  try {
    // Rethrows the exception being handled, so call this only from a catch block: with none in
    // flight, throw ends the program.
    throw;
  } catch (const Error& e) {
    return reportError(e, ei, iid);
  } catch (const std::bad_alloc&) {
    return reportError(Error(err::OutOfMemory), ei, iid);
  } catch (const std::exception& e) {
    std::string w = e.what();
    return reportError(Error(51, u"Internal error: " + std::u16string(w.begin(), w.end())), ei, iid);
  } catch (...) {
    return reportError(Error(51, u"Internal error"), ei, iid);
  }
}

}  // namespace gp::com
