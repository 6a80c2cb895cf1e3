// The checked open of a database file: one descriptor, opened read-only and
// non-blocking, its kind taken from that descriptor (never from the name, which could
// change between a check and an open).
#include "data/engines/database_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/error.h"
#include "platform/strings.h"

namespace gp {

namespace {

std::u16string systemText(int code) { return u16(std::strerror(code)); }

const char16_t* kindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return u"a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return u"a device";
  if (S_ISSOCK(mode)) return u"a socket";
  return u"not a regular file";
}

}  // namespace

DatabaseFile::DatabaseFile(const std::u16string& path) : path_(path) {
  if (path.empty()) throw Error(err::FileNotFound, u"Could not find the database file: no database name is set.");
  const std::string p = utf8(path);
  fd_ = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) {
    const int code = errno;
    if (code == ENOENT || code == ENOTDIR || code == ENAMETOOLONG)
      throw Error(err::FileNotFound, u"Could not find the database file '" + path + u"'.");
    throw Error(err::CannotOpenFile, u"The database file '" + path + u"' cannot be opened: " + systemText(code) + u".");
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    const int code = errno;
    ::close(fd_);
    throw Error(err::CannotOpenFile, u"The database file '" + path + u"' cannot be read: " + systemText(code) + u".");
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd_);
    if (S_ISDIR(st.st_mode))
      throw Error(err::FileNotFound, u"Could not find the database file '" + path + u"': it is a folder.");
    throw Error(err::FileNotFound, u"Could not find the database file '" + path + u"': it is " +
                                       kindOf(st.st_mode) + u", not a database file.");
  }
  size_ = uint64_t(st.st_size);
}

DatabaseFile::~DatabaseFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::vector<uint8_t> DatabaseFile::read(uint64_t offset, size_t count) const {
  std::vector<uint8_t> out(count);
  size_t got = 0;
  while (got < count) {
    ssize_t r = ::pread(fd_, out.data() + got, count - got, off_t(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0)
      throw Error(err::CannotOpenFile, u"The database file '" + path_ + u"' cannot be read: " + systemText(errno) + u".");
    if (r == 0) break;  // the file is shorter than it was
    got += size_t(r);
  }
  out.resize(got);
  return out;
}

}  // namespace gp
