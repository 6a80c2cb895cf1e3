// The POSIX side of file_replace.h: mkstemp beside the target, fchmod to the old mode,
// fsync, rename, then fsync of the folder so the rename lasts.
#include "platform/file_replace.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace gp {

namespace {

struct Refusal {
  std::string why;
};

[[noreturn]] void refuse(std::string why) { throw Refusal{std::move(why)}; }

ReplaceResult replace(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::path target = path;
  struct stat st {};
  bool exists = ::lstat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) refuse(std::strerror(errno));
  if (exists && S_ISLNK(st.st_mode)) {
    std::error_code ec;
    target = std::filesystem::canonical(path, ec);
    if (ec) refuse("the link points to nothing that can be saved over (" + ec.message() + ")");
    if (::stat(target.c_str(), &st) != 0) refuse(std::strerror(errno));
  }
  if (exists && !S_ISREG(st.st_mode)) refuse("it is not a regular file");
  if (exists && ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)) refuse("the file is read-only");
  // A new file gets the usual permissions for a document.
  const mode_t mode = exists ? (st.st_mode & 07777) : 0644;

  std::filesystem::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  std::string tmpl = (dir / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
  std::vector<char> tmpName(tmpl.begin(), tmpl.end());
  tmpName.push_back('\0');
  int fd = ::mkstemp(tmpName.data());
  if (fd < 0) refuse(std::strerror(errno));
  auto failWith = [&](int e) {
    if (fd >= 0) ::close(fd);
    ::unlink(tmpName.data());
    refuse(e == EFBIG ? "the file would exceed the size limit for files" : std::strerror(e));
  };
  {
    // Past the file-size limit a write raises SIGXFSZ, which would end the program with
    // the temporary file left; ignored, the write fails with EFBIG instead.
    struct sigaction ignore {}, saved {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &saved);
    struct Restore {
      struct sigaction& saved;
      ~Restore() { ::sigaction(SIGXFSZ, &saved, nullptr); }
    } restore{saved};
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        failWith(errno);
      }
      if (n == 0) failWith(ENOSPC);
      done += size_t(n);
    }
  }
  // Flushed before the rename, so that a crash leaves the old file or the whole new one.
  if (::fchmod(fd, mode) != 0) failWith(errno);
  if (::fsync(fd) != 0) failWith(errno);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) failWith(errno);
  if (::rename(tmpName.data(), target.c_str()) != 0) failWith(errno);
  // The rename itself lasts once the folder is flushed; a folder that cannot be flushed
  // (some file systems refuse it) still holds the new file.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    const int synced = ::fsync(dfd);
    const int e = errno;
    ::close(dfd);
    if (synced != 0 && e != EINVAL && e != ENOTSUP)
      return {ReplaceResult::Outcome::SavedUnflushed, std::strerror(e)};
  }
  return {};
}

}  // namespace

ReplaceResult replaceFileContents(const std::filesystem::path& path, std::string_view bytes) {
  try {
    return replace(path, bytes);
  } catch (const Refusal& r) {
    return {ReplaceResult::Outcome::Refused, r.why};
  }
}

}  // namespace gp

namespace gp {

// link() fails with EEXIST instead of replacing; the old name is then let go.
PlaceResult placeNewFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::link(from.c_str(), to.c_str()) != 0) return errno == EEXIST ? PlaceResult::Exists : PlaceResult::Failed;
  ::unlink(from.c_str());
  return PlaceResult::Placed;
}

}  // namespace gp
