// The Windows side of driver_path.h: the full path (GetFullPathNameW), made a Unix path
// where kernel32 has Wine's wine_get_unix_file_name.
#include "platform/driver_path.h"
#include "platform/strings.h"
#include "platform/win/windows_p.h"

#include <vector>

namespace gp {

namespace {

using UnixFileName = char* (*)(const wchar_t*);

UnixFileName wineUnixFileName() {
  // The lookup runs once, on the first call; a null result is kept too, and tells the caller to
  // return the Windows path.
  static const UnixFileName f = [] {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel ? reinterpret_cast<UnixFileName>(
                        reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")))
                  : nullptr;
  }();
  return f;
}

}  // namespace

std::u16string pathForOdbcDriver(const std::u16string& path) {
  std::vector<wchar_t> full(MAX_PATH);
  DWORD n = GetFullPathNameW(win::wide(path), DWORD(full.size()), full.data(), nullptr);
  // A short buffer makes the call return the size needed with the closing null, a success the
  // length without it. A path of 300 characters first gives 301, the buffer grows to 302, and the
  // second call gives 300.
  if (n >= full.size()) {
    full.resize(n + 1);
    n = GetFullPathNameW(win::wide(path), DWORD(full.size()), full.data(), nullptr);
  }
  if (n == 0 || n >= full.size()) return {};
  const UnixFileName unixName = wineUnixFileName();
  if (!unixName) return std::u16string(reinterpret_cast<const char16_t*>(full.data()), n);
  char* unixPath = unixName(full.data());
  if (!unixPath) return {};
  std::u16string result = u16(unixPath);
  // The returned string comes from the process heap, so it goes back there, and only after its
  // text has been copied.
  HeapFree(GetProcessHeap(), 0, unixPath);
  return result;
}

}  // namespace gp
