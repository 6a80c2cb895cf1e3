// The Windows side of file_read.h: CreateFileW with OPEN_EXISTING and read sharing, the
// kind from GetFileType (disk files only) and the handle's own attributes, reads at an
// offset given in the OVERLAPPED of each ReadFile.
#include "platform/file_read.h"

#include <algorithm>

#include "platform/win/windows_p.h"

namespace gp {

namespace {

HANDLE handleOf(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

}  // namespace

ReadOnlyFile::ReadOnlyFile(const std::u16string& path) {
  // Backup semantics let a folder open too, so that it is told apart by its handle.
  HANDLE h = CreateFileW(win::wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME ||
        code == ERROR_FILENAME_EXCED_RANGE || code == ERROR_BAD_NETPATH || code == ERROR_INVALID_DRIVE) {
      status_ = Status::NotFound;
    } else {
      reason_ = win::systemText(code);
    }
    return;
  }
  const DWORD type = GetFileType(h);
  if (type != FILE_TYPE_DISK) {
    status_ = Status::NotDisk;
    kind_ = type == FILE_TYPE_PIPE ? u"a pipe" : type == FILE_TYPE_CHAR ? u"a device" : u"not a regular file";
    CloseHandle(h);
    return;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) {
    reason_ = win::systemText(GetLastError());
    CloseHandle(h);
    return;
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    status_ = Status::Folder;
    CloseHandle(h);
    return;
  }
  handle_ = reinterpret_cast<intptr_t>(h);
  size_ = (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  status_ = Status::Open;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (handle_ != -1) CloseHandle(handleOf(handle_));
}

int64_t ReadOnlyFile::readAt(uint64_t offset, uint8_t* out, size_t count) {
  size_t got = 0;
  while (got < count) {
    OVERLAPPED at{};
    const uint64_t position = offset + got;
    at.Offset = DWORD(position & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(position >> 32);
    const DWORD want = DWORD(std::min<size_t>(count - got, 1u << 30));
    DWORD read = 0;
    if (!ReadFile(handleOf(handle_), out + got, want, &read, &at)) {
      const DWORD code = GetLastError();
      if (code == ERROR_HANDLE_EOF) break;
      reason_ = win::systemText(code);
      return -1;
    }
    if (read == 0) break;  // the file is shorter than it was
    got += read;
  }
  return int64_t(got);
}

}  // namespace gp
