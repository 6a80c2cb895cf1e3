// The Windows side of file_replace.h: a link (a reparse point) is followed to its final
// path, the new contents go to a file made with CREATE_NEW beside the target, are flushed
// with FlushFileBuffers and take the target's name with MoveFileExW, replacing and
// writing through. The folder needs no flush of its own: MOVEFILE_WRITE_THROUGH returns
// once the move is on the disk.
#include "platform/file_replace.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/win/windows_p.h"

namespace gp {

namespace {

std::string why(DWORD code) { return utf8(win::systemText(code)); }

// The path a link leads to; empty (with `error` set) when it leads nowhere.
std::wstring finalPath(const std::wstring& path, DWORD& error) {
  HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return {};
  }
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(h, buffer.data(), DWORD(buffer.size()), FILE_NAME_NORMALIZED);
    if (n == 0) {
      error = GetLastError();
      CloseHandle(h);
      return {};
    }
    if (n < buffer.size()) {
      CloseHandle(h);
      return std::wstring(buffer.data(), n);
    }
    buffer.resize(n + 1);
  }
}

}  // namespace

ReplaceResult replaceFileContents(const std::filesystem::path& path, std::string_view bytes) {
  using Outcome = ReplaceResult::Outcome;
  std::wstring target = path.wstring();
  DWORD attributes = GetFileAttributesW(target.c_str());
  bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists) {
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_NOT_FOUND) return {Outcome::Refused, why(code)};
  }
  if (exists && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    DWORD code = 0;
    target = finalPath(target, code);
    if (target.empty()) return {Outcome::Refused, "the link points to nothing that can be saved over (" + why(code) + ")"};
    attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return {Outcome::Refused, why(GetLastError())};
  }
  if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
    return {Outcome::Refused, "it is not a regular file"};
  if (exists && (attributes & FILE_ATTRIBUTE_READONLY)) return {Outcome::Refused, "the file is read-only"};

  const std::filesystem::path targetPath(target);
  std::filesystem::path dir = targetPath.parent_path();
  if (dir.empty()) dir = L".";
  static std::atomic<unsigned> counter{0};
  std::wstring temp;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    const std::wstring suffix = L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                std::to_wstring(counter++) + L"-" + std::to_wstring(GetTickCount64() % 100000);
    temp = (dir / (L"." + targetPath.filename().wstring() + suffix)).wstring();
    h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return {Outcome::Refused, why(GetLastError())};
  }
  if (h == INVALID_HANDLE_VALUE) return {Outcome::Refused, why(ERROR_FILE_EXISTS)};
  auto fail = [&](DWORD code) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    DeleteFileW(temp.c_str());
    return ReplaceResult{Outcome::Refused, code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL
                                               ? std::string("there is not enough space on the disk")
                                               : why(code)};
  };
  size_t done = 0;
  while (done < bytes.size()) {
    const DWORD want = DWORD(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD wrote = 0;
    if (!WriteFile(h, bytes.data() + done, want, &wrote, nullptr)) return fail(GetLastError());
    if (wrote == 0) return fail(ERROR_DISK_FULL);
    done += wrote;
  }
  // Flushed before the move, so that a crash leaves the old file or the whole new one.
  if (!FlushFileBuffers(h)) return fail(GetLastError());
  const BOOL closed = CloseHandle(h);
  h = INVALID_HANDLE_VALUE;
  if (!closed) return fail(GetLastError());
  // The replaced file's attributes (hidden, archive ...) carry over to the new one.
  if (exists) SetFileAttributesW(temp.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_REPARSE_POINT));
  if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return fail(GetLastError());
  return {};
}

}  // namespace gp

namespace gp {

// MoveFileExW without MOVEFILE_REPLACE_EXISTING fails when the name is taken.
PlaceResult placeNewFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return PlaceResult::Placed;
  const DWORD code = GetLastError();
  return code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS ? PlaceResult::Exists : PlaceResult::Failed;
}

}  // namespace gp
