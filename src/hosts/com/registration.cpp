// Registration of the library: DllRegisterServer and DllUnregisterServer for the machine
// (HKEY_CLASSES_ROOT), DllInstall with "user" for the current user only
// (HKEY_CURRENT_USER\Software\Classes), so that a user without administrator rights can
// register it. One list of entries is written by the one and removed by the other:
//   CLSID\{class}        the control of each build: its server, Apartment threading,
//                        ProgIDs, type library and version, the control and insertable
//                        keys and categories, the toolbox bitmap (bitmap resource 1)
//   CLSID\{page}         the About page of each build
//   KVGridPick.GridPick.196, .180   the versioned ProgIDs; KVGridPick.GridPick the newest
//   TypeLib\{library}\96.0 and 82.0 the two embedded type libraries (resources 1 and 2)
//   Interface\{...}      the three interfaces, marshalled from the type library
// Unregistering removes every key written, a ProgID only while it still names our class,
// and the library's key once no version is left under it. A registration that fails
// half-way removes what it wrote.
#include <string>
#include <vector>

#include <olectl.h>

#include "hosts/com/com_support.h"

namespace gp::com {

namespace {

const wchar_t* const kCatControl = L"{40FC6ED4-2438-11CF-A3DB-080036F12502}";
const wchar_t* const kCatInsertable = L"{40FC6ED3-2438-11CF-A3DB-080036F12502}";
const wchar_t* const kAutomationMarshaller = L"{00020424-0000-0000-C000-000000000046}";
const wchar_t* const kProgId = L"KVGridPick.GridPick";

struct Entry {
  std::wstring key;    // below the root
  std::wstring name;   // empty: the key's default value
  std::wstring value;
  bool keyOnly = false;  // an empty key (no value)
};

struct Target {
  HKEY root;
  std::wstring prefix;  // "" for HKEY_CLASSES_ROOT, "Software\\Classes\\" for the user
};

std::wstring modulePath() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(gModule, path, MAX_PATH);
  return n && n < MAX_PATH ? std::wstring(path, n) : std::wstring();
}

std::wstring versionText(WORD major, WORD minor) { return std::to_wstring(major) + L"." + std::to_wstring(minor); }

std::wstring progIdOf(Build b) { return std::wstring(kProgId) + (b == Build::V180 ? L".180" : L".196"); }

// Everything one registration writes, parents before children.
std::vector<Entry> entries(const std::wstring& path) {
  std::vector<Entry> out;
  const std::wstring folder = path.substr(0, path.find_last_of(L"\\/"));
  const wchar_t* platform = sizeof(void*) == 8 ? L"win64" : L"win32";
  for (Build b : {Build::V196, Build::V180}) {
    const BuildIds& ids = idsOf(b);
    const std::wstring lib = guidText(ids.library), version = versionText(ids.major, ids.minor);
    const std::wstring title = b == Build::V180 ? L"GridPick Control 1.80" : L"GridPick Control";
    const std::wstring cls = L"CLSID\\" + guidText(ids.controlClass);
    out.push_back({cls, L"", title});
    out.push_back({cls + L"\\InprocServer32", L"", path});
    out.push_back({cls + L"\\InprocServer32", L"ThreadingModel", L"Apartment"});
    out.push_back({cls + L"\\ProgID", L"", progIdOf(b)});
    out.push_back({cls + L"\\VersionIndependentProgID", L"", kProgId});
    out.push_back({cls + L"\\TypeLib", L"", lib});
    out.push_back({cls + L"\\Version", L"", version});
    out.push_back({cls + L"\\Control", L"", L"", true});
    out.push_back({cls + L"\\Insertable", L"", L"", true});
    out.push_back({cls + L"\\ToolboxBitmap32", L"", path + L", 1"});
    out.push_back({cls + L"\\Implemented Categories\\" + kCatControl, L"", L"", true});
    out.push_back({cls + L"\\Implemented Categories\\" + kCatInsertable, L"", L"", true});
    const std::wstring page = L"CLSID\\" + guidText(ids.pageClass);
    out.push_back({page, L"", b == Build::V180 ? L"GridPick About Page 1.80" : L"GridPick About Page"});
    out.push_back({page + L"\\InprocServer32", L"", path});
    out.push_back({page + L"\\InprocServer32", L"ThreadingModel", L"Apartment"});
    out.push_back({progIdOf(b), L"", title});
    out.push_back({progIdOf(b) + L"\\CLSID", L"", guidText(ids.controlClass)});
    const std::wstring tl = L"TypeLib\\" + lib + L"\\" + version;
    out.push_back({tl, L"", L"GridPick"});
    out.push_back({tl + L"\\0\\" + platform, L"", b == Build::V180 ? path + L"\\2" : path});
    out.push_back({tl + L"\\FLAGS", L"", L"2"});
    out.push_back({tl + L"\\HELPDIR", L"", folder});
    const std::pair<GUID, const wchar_t*> interfaces[] = {
        {ids.dispatch, L"_GridPick"}, {ids.events, L"__GridPick"}, {ids.pageDispatch, L"_About"}};
    for (const auto& [iid, name] : interfaces) {
      const std::wstring key = L"Interface\\" + guidText(iid);
      out.push_back({key, L"", name});
      out.push_back({key + L"\\ProxyStubClsid", L"", kAutomationMarshaller});
      out.push_back({key + L"\\ProxyStubClsid32", L"", kAutomationMarshaller});
      out.push_back({key + L"\\TypeLib", L"", lib});
      out.push_back({key + L"\\TypeLib", L"Version", version});
    }
  }
  // The version-independent ProgID names the newest build.
  out.push_back({kProgId, L"", L"GridPick Control"});
  out.push_back({std::wstring(kProgId) + L"\\CLSID", L"", guidText(idsOf(Build::V196).controlClass)});
  out.push_back({std::wstring(kProgId) + L"\\CurVer", L"", progIdOf(Build::V196)});
  return out;
}

// The trees unregistering removes; ProgIDs separately (only while they are ours).
std::vector<std::wstring> trees() {
  std::vector<std::wstring> out;
  for (Build b : {Build::V196, Build::V180}) {
    const BuildIds& ids = idsOf(b);
    out.push_back(L"CLSID\\" + guidText(ids.controlClass));
    out.push_back(L"CLSID\\" + guidText(ids.pageClass));
    out.push_back(L"TypeLib\\" + guidText(ids.library) + L"\\" + versionText(ids.major, ids.minor));
    for (const GUID& iid : {ids.dispatch, ids.events, ids.pageDispatch})
      out.push_back(L"Interface\\" + guidText(iid));
  }
  return out;
}

bool write(const Target& t, const Entry& e) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(t.root, (t.prefix + e.key).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  LONG rc = ERROR_SUCCESS;
  if (!e.keyOnly)
    rc = RegSetValueExW(key, e.name.empty() ? nullptr : e.name.c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(e.value.c_str()), DWORD((e.value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

std::wstring defaultValue(const Target& t, const std::wstring& key) {
  wchar_t buf[128];
  DWORD size = sizeof buf;
  if (RegGetValueW(t.root, (t.prefix + key).c_str(), nullptr, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
    return {};
  return buf;
}

void removeTree(const Target& t, const std::wstring& key) { RegDeleteTreeW(t.root, (t.prefix + key).c_str()); }

// Removes the key when nothing is left under it.
void removeIfEmpty(const Target& t, const std::wstring& key) { RegDeleteKeyW(t.root, (t.prefix + key).c_str()); }

HRESULT unregister(const Target& t) {
  for (const std::wstring& k : trees()) removeTree(t, k);
  for (Build b : {Build::V196, Build::V180}) {
    const std::wstring ours = guidText(idsOf(b).controlClass);
    if (_wcsicmp(defaultValue(t, progIdOf(b) + L"\\CLSID").c_str(), ours.c_str()) == 0) removeTree(t, progIdOf(b));
    if (_wcsicmp(defaultValue(t, std::wstring(kProgId) + L"\\CLSID").c_str(), ours.c_str()) == 0)
      removeTree(t, kProgId);
  }
  removeIfEmpty(t, L"TypeLib\\" + guidText(idsOf(Build::V196).library));
  return S_OK;
}

HRESULT registerAll(const Target& t) {
  const std::wstring path = modulePath();
  if (path.empty()) return SELFREG_E_CLASS;
  for (const Entry& e : entries(path))
    if (!write(t, e)) {
      unregister(t);
      return SELFREG_E_CLASS;
    }
  return S_OK;
}

const Target kMachine{HKEY_CLASSES_ROOT, L""};
const Target kUser{HKEY_CURRENT_USER, L"Software\\Classes\\"};

}  // namespace
}  // namespace gp::com

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  return gp::com::registerAll(gp::com::kMachine);
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  return gp::com::unregister(gp::com::kMachine);
}

// "user" (any case): for the current user only; anything else, or nothing: the machine.
extern "C" HRESULT STDAPICALLTYPE DllInstall(BOOL install, LPCWSTR cmdLine) {
  const bool user = cmdLine && _wcsicmp(cmdLine, L"user") == 0;
  const gp::com::Target& t = user ? gp::com::kUser : gp::com::kMachine;
  return install ? gp::com::registerAll(t) : gp::com::unregister(t);
}
