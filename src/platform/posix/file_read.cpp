// The POSIX side of file_read.h: one descriptor, opened O_RDONLY | O_NONBLOCK, its kind
// from fstat, reads with pread.
#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/strings.h"

namespace gp {

namespace {

const char16_t* kindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return u"a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return u"a device";
  if (S_ISSOCK(mode)) return u"a socket";
  return u"not a regular file";
}

}  // namespace

ReadOnlyFile::ReadOnlyFile(const std::u16string& path) {
  const std::string p = utf8(path);
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; O_NOCTTY keeps a terminal
  // from becoming the process's controlling one.
  const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    if (code == ENOENT || code == ENOTDIR || code == ENAMETOOLONG) {
      status_ = Status::NotFound;
    } else {
      reason_ = u16(std::strerror(code));
    }
    return;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // The error text is taken before close, which may overwrite errno.
    reason_ = u16(std::strerror(errno));
    ::close(fd);
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    status_ = S_ISDIR(st.st_mode) ? Status::Folder : Status::NotDisk;
    kind_ = kindOf(st.st_mode);
    ::close(fd);
    return;
  }
  // Set only for an accepted file: the early returns close the descriptor themselves, so the
  // destructor doesn't close it twice.
  handle_ = fd;
  size_ = uint64_t(st.st_size);
  status_ = Status::Open;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (handle_ >= 0) ::close(int(handle_));
}

int64_t ReadOnlyFile::readAt(uint64_t offset, uint8_t* out, size_t count) {
  size_t got = 0;
  while (got < count) {
    // Each pass asks for the remainder: if 60 of 100 bytes arrive, the next reads 40 at offset +
    // 60. pread leaves the descriptor's file position alone.
    const ssize_t r = ::pread(int(handle_), out + got, count - got, off_t(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      reason_ = u16(std::strerror(errno));
      // Bytes already read in earlier passes are not reported.
      return -1;
    }
    if (r == 0) break;  // the file is shorter than it was
    got += size_t(r);
  }
  return int64_t(got);
}

}  // namespace gp
