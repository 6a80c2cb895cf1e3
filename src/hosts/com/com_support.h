// Small pieces every file of the component shares: the module's object count (for
// DllCanUnloadNow), text between our UTF-16 strings and the platform's wide strings and
// BSTRs, identifiers from their text form, the identifiers of each build, a reference
// count, and the one mapping from a gp::Error to an automation error (EXCEPINFO and the
// thread's error object). Windows only.
#pragma once
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <atomic>
#include <string>
#include <string_view>

#include "platform/build.h"
#include "platform/error.h"

namespace gp::com {

// Objects and locks alive; the module may unload at zero.
extern std::atomic<long> gModuleCount;
// The module's own handle, set by DllMain.
extern HINSTANCE gModule;

inline std::u16string u16of(const wchar_t* s) {
  return s ? std::u16string(reinterpret_cast<const char16_t*>(s)) : std::u16string();
}
inline std::u16string u16of(const wchar_t* s, size_t n) {
  return std::u16string(reinterpret_cast<const char16_t*>(s), n);
}
// A BSTR may hold zero characters inside; its length is its own.
inline std::u16string u16ofBstr(BSTR s) { return s ? u16of(s, SysStringLen(s)) : std::u16string(); }
inline const wchar_t* wide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
inline BSTR bstr(const std::u16string& s) {
  return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.data()), UINT(s.size()));
}

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (as the type library description writes them).
GUID guidOf(std::string_view text);
std::wstring guidText(const GUID& g);  // "{...}"

// The identifiers of one build, from the type library description.
struct BuildIds {
  GUID library, controlClass, dispatch, events, pageClass, pageDispatch;
  WORD major, minor;
};
const BuildIds& idsOf(Build build);

// The test interface of the component: user actions (typing, keys, clicks) until the
// control has a window of its own, and an observer for the host's lines (message boxes,
// queued keystrokes). Not in the type library; in-process callers only.
// {D5C3F0A4-6E21-4B8E-9A57-2C4E1B7F3A90}
inline constexpr GUID kTestInterfaceId = {0xd5c3f0a4, 0x6e21, 0x4b8e, {0x9a, 0x57, 0x2c, 0x4e, 0x1b, 0x7f, 0x3a, 0x90}};
struct ITestHooks : public IUnknown {
  // `verb` names the action; argv holds its arguments in order. Errors come back as
  // DISP_E_EXCEPTION with `error` filled, as a late-bound call's would.
  virtual HRESULT STDMETHODCALLTYPE Act(const wchar_t* verb, ULONG argc, VARIANT* argv, VARIANT* result,
                                        EXCEPINFO* error) = 0;
};
// Our own objects carry their gp::Object, so an object handed back in is the one given out.
// {6A1F2B9C-3D4E-4F5A-8B6C-7D8E9F0A1B2C}
inline constexpr GUID kOwnObjectId = {0x6a1f2b9c, 0x3d4e, 0x4f5a, {0x8b, 0x6c, 0x7d, 0x8e, 0x9f, 0x0a, 0x1b, 0x2c}};

// FACILITY_CONTROL with the error number in the low word: script hosts show the number.
inline HRESULT hresultOf(int32_t number) {
  return HRESULT(0x800A0000u | (uint32_t(number) & 0xFFFFu));
}
// The error as EXCEPINFO (when given) and as the thread's error object; returns
// DISP_E_EXCEPTION when `ei` was given, the error's own HRESULT otherwise.
HRESULT reportError(const Error& e, EXCEPINFO* ei, const GUID& iid);
// The same for whatever a call let out: gp::Error, memory, anything else.
HRESULT reportCurrentException(EXCEPINFO* ei, const GUID& iid);

// Reference counting and the module's count for one object.
class RefCount {
 public:
  RefCount() { ++gModuleCount; }
  ~RefCount() { --gModuleCount; }
  ULONG add() { return ULONG(++n_); }
  ULONG release() { return ULONG(--n_); }

 private:
  std::atomic<long> n_{1};
};

}  // namespace gp::com
