// gridpick-atl-host: the control hosted by the system's ATL container (the AtlAxWin window
// class of atl.dll) as a second container, one that asks for fewer interfaces than ours
// and gives no ambient properties. It opens a form window with the control on it, puts
// the focus in the control, prints "ready" and runs an ordinary message loop
// (TranslateMessage, DispatchMessage) so that real keys typed at the window (xdotool
// under Xvfb) reach it. When the control's Text has stayed the same, not empty, for a
// second, or after SECONDS (default 30), it prints `Text = "..."` and the control's
// window size in pixels, and exits. With DATABASE (a SQLite file, reached through the
// SQLite ODBC driver) the control lists its `customers` table's names.
//
//   gridpick-atl-host [SECONDS [DATABASE]]
#include <windows.h>
#include <ocidl.h>

#include <cstdio>
#include <string>

#include "platform/console.h"

namespace {

using AxInit = BOOL(WINAPI*)();
using AxGetControl = HRESULT(WINAPI*)(HWND, IUnknown**);

std::wstring textOf(IDispatch* d) {
  DISPID id = 0;
  LPOLESTR name = const_cast<LPOLESTR>(L"Text");
  if (!d || FAILED(d->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id))) return L"?";
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT r;
  VariantInit(&r);
  if (FAILED(d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr)) ||
      r.vt != VT_BSTR)
    return L"?";
  std::wstring s(r.bstrVal, SysStringLen(r.bstrVal));
  VariantClear(&r);
  return s;
}

void put(IDispatch* d, const wchar_t* member, const std::wstring& value) {
  DISPID id = 0;
  LPOLESTR name = const_cast<LPOLESTR>(member);
  if (FAILED(d->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id))) return;
  VARIANT v;
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(value.c_str());
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS p{&v, &named, 1, 1};
  d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr);
  VariantClear(&v);
}

std::wstring wide(const char* s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
  std::wstring w(size_t(n > 0 ? n - 1 : 0), L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, s, -1, w.data(), n);
  return w;
}

std::string utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

LRESULT CALLBACK formProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

int main(int argc, char** argv) {
  gp::useBinaryStandardOutput();
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
  if (FAILED(OleInitialize(nullptr))) return 3;
  HMODULE atl = LoadLibraryW(L"atl.dll");
  auto init = atl ? reinterpret_cast<AxInit>(reinterpret_cast<void*>(GetProcAddress(atl, "AtlAxWinInit"))) : nullptr;
  auto getControl =
      atl ? reinterpret_cast<AxGetControl>(reinterpret_cast<void*>(GetProcAddress(atl, "AtlAxGetControl"))) : nullptr;
  if (!init || !getControl || !init()) {
    std::printf("no ATL container here\n");
    return 4;
  }
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = formProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = L"GridPickAtlForm";
  RegisterClassExW(&wc);
  HWND form = CreateWindowExW(0, wc.lpszClassName, L"GridPick ATL", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                              400, 300, nullptr, nullptr, wc.hInstance, nullptr);
  HWND host = CreateWindowExW(0, L"AtlAxWin", L"KVGridPick.GridPick", WS_CHILD | WS_VISIBLE, 20, 20, 240, 200, form,
                              nullptr, wc.hInstance, nullptr);
  IUnknown* unk = nullptr;
  IDispatch* disp = nullptr;
  if (!host || FAILED(getControl(host, &unk)) || !unk ||
      FAILED(unk->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp)))) {
    std::printf("the ATL container made no control\n");
    return 5;
  }
  if (argc > 2) {
    put(disp, L"Connect", L"ODBC;DRIVER={SQLite3 ODBC Driver};Database=" + wide(argv[2]));
    put(disp, L"BoundField", L"id");
    put(disp, L"ListSearchField", L"name");
    put(disp, L"ListRecordSource", L"SELECT id, name, city FROM customers ORDER BY name");
  }
  HWND control = nullptr;
  IOleInPlaceObject* ip = nullptr;
  if (SUCCEEDED(unk->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&ip)))) {
    ip->GetWindow(&control);
    ip->Release();
  }
  SetForegroundWindow(form);
  if (control) SetFocus(control);
  wchar_t cls[64] = L"";
  GetClassNameW(GetFocus(), cls, 64);
  HWND text = control ? GetDlgItem(control, 2) : nullptr;
  std::printf("ready (focus in %s, text box %s)\n", utf8(cls).c_str(),
              text && IsWindowVisible(text) ? "shown" : "hidden");
  std::fflush(stdout);

  std::wstring last;
  DWORD stableSince = 0;
  const DWORD start = GetTickCount();
  for (;;) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    const DWORD now = GetTickCount();
    std::wstring t = textOf(disp);
    if (t != last) {
      last = t;
      stableSince = now;
    }
    if ((!t.empty() && now - stableSince > 1000) || now - start > DWORD(seconds) * 1000) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  RECT r{};
  if (control) GetWindowRect(control, &r);
  std::printf("Text = \"%s\"\nwindow %ldx%ld\n", utf8(last).c_str(), r.right - r.left, r.bottom - r.top);
  std::fflush(stdout);
  disp->Release();
  unk->Release();
  DestroyWindow(form);
  OleUninitialize();
  return 0;
}
