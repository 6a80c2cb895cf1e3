// The Windows side of tempfolder.h: GetTempPathW, %LOCALAPPDATA%, and folders made by CreateDirectoryW
// under a fresh name with a protected access list that grants only their owner (the
// folder fails rather than opens when the name exists already).
#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/paths.h"
#include "platform/tempfolder.h"
#include "platform/win/windows_p.h"

#include <sddl.h>

namespace gp {

// Finds the folders for temporary and cached files and creates new, uniquely named folders under a
// parent the caller chooses. The two lookups create nothing: one falls back to a fixed path, the
// other answers nullopt. The creating function relies on the file system to decide whether a name
// is free, so it needs no separate existence check.
std::filesystem::path systemTempFolder() {
  wchar_t buffer[MAX_PATH + 2];
  const DWORD n = GetTempPathW(MAX_PATH + 2, buffer);
  // A result above MAX_PATH + 1 is the size needed, not a length, and the buffer then holds no
  // usable path.
  if (n == 0 || n > MAX_PATH + 1) return std::filesystem::path(L"C:\\Windows\\Temp");
  return std::filesystem::path(std::wstring(buffer, n));
}

std::optional<std::filesystem::path> userCacheFolder() {
  const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
  if (!local || !*local) return std::nullopt;
  std::filesystem::path folder(local);
  // A relative value would change its meaning with the current directory, so it counts as unset.
  if (!folder.is_absolute()) return std::nullopt;
  return folder;
}

std::optional<std::filesystem::path> makePrivateFolder(const std::filesystem::path& parent,
                                                       const std::string& prefix) {
  static std::atomic<unsigned> counter{0};
  static const wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;OW)", SDDL_REVISION_1, &descriptor,
                                                            nullptr))
    descriptor = nullptr;
  SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
  std::optional<std::filesystem::path> made;
  const std::wstring stem = pathFromUtf8(prefix).wstring();
  for (int attempt = 0; attempt < 100 && !made; ++attempt) {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    // The counter gives calls within one clock tick different seeds, and the process id does so
    // for processes running side by side.
    uint64_t seed = uint64_t(now.QuadPart) * 0x9E3779B97F4A7C15ull ^ (uint64_t(GetCurrentProcessId()) << 32) ^
                    counter++ * 0xBF58476D1CE4E5B9ull;
    std::wstring name = stem;
    // Takes six base-36 digits, lowest first: a seed of 37 gives 1, 1, 0, 0, 0, 0, hence "bbaaaa".
    for (int i = 0; i < 6; ++i, seed /= 36) name += kLetters[seed % 36];
    const std::filesystem::path candidate = parent / name;
    if (CreateDirectoryW(candidate.c_str(), descriptor ? &security : nullptr)) {
      made = candidate;
    } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
      // Only a taken name is worth another try; a missing parent or denied access would fail the
      // same way again.
      break;
    }
  }
  // Freed only after the loop, since `security` points to it during each attempt.
  if (descriptor) LocalFree(descriptor);
  return made;
}

}  // namespace gp
