// The contained child: the fork, its limits and streams, the channel, the parent's wait
// under the opening's budget, and the damaged-file error for a child that ended early.
#include "data/engines/jet_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/error.h"
#include "platform/strings.h"

// The address-space limit cannot hold under AddressSanitizer: its shadow memory and
// allocator reserve terabytes of address space up front, and later mappings inside
// them count again. There the parent's watch on the child's resident size does the work.
#if defined(__SANITIZE_ADDRESS__)
#define GP_NO_ADDRESS_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define GP_NO_ADDRESS_LIMIT 1
#endif
#endif

namespace gp {

namespace {

// How often the parent looks at the child's resident size while it waits or reads.
constexpr int64_t kWatchMs = 20;
constexpr int kPollMs = 20;

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Total and resident pages of a process, from /proc/<pid>/statm; false when unreadable.
bool pagesOf(pid_t pid, size_t& total, size_t& resident) {
  char path[64];
  if (pid) std::snprintf(path, sizeof path, "/proc/%d/statm", int(pid));
  else std::snprintf(path, sizeof path, "/proc/self/statm");
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[128];
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return false;
  buf[n] = 0;
  unsigned long t = 0, r = 0;
  if (std::sscanf(buf, "%lu %lu", &t, &r) != 2) return false;
  total = t;
  resident = r;
  return true;
}

[[noreturn]] void cannotStart(const std::u16string& file, int e) {
  throw Error(err::DatabaseError, u"The database file '" + file + u"' could not be read: no reader process could "
                                  u"be started (" + u16(std::strerror(e)) + u").");
}

// In the child: everything here is safe after a fork in a process with threads.
[[noreturn]] void runChild(int fd, int devnull, size_t addressLimit, unsigned cpuSeconds,
                           const std::function<void(int)>& work) {
  ::dup2(devnull, 0);
  ::dup2(devnull, 1);
  ::dup2(devnull, 2);
  // The channel as fd 3 and nothing else of the parent's: another thread's child
  // channel held open here would hide that child's end from its parent.
  if (fd != 3) {
    ::dup2(fd, 3);
    fd = 3;
  }
  ::close_range(4, ~0U, 0);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(SIGXCPU, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct rlimit core {0, 0};
  ::setrlimit(RLIMIT_CORE, &core);  // a crash on a damaged file leaves no core file behind
  if (cpuSeconds) {
    struct rlimit cpu {rlim_t(cpuSeconds), rlim_t(cpuSeconds) + 1};
    ::setrlimit(RLIMIT_CPU, &cpu);
  }
  if (addressLimit) {
    struct rlimit as {rlim_t(addressLimit), rlim_t(addressLimit)};
    ::setrlimit(RLIMIT_AS, &as);
  }
  try {
    work(fd);
  } catch (...) {
  }
  ::_exit(0);
}

}  // namespace

ChildProcess::ChildProcess(const std::u16string& file, const ChildLimits& limits,
                           const std::function<void(int fd)>& work)
    : file_(file), limits_(limits) {
  reapPending();
  const size_t page = size_t(::sysconf(_SC_PAGESIZE));
  size_t total = 0, resident = 0;
  pagesOf(0, total, resident);
  baseResident_ = resident * page;
  size_t addressLimit = 0;
#ifndef GP_NO_ADDRESS_LIMIT
  if (limits.memory && total) addressLimit = total * page + limits.memory;
#endif
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) cannotStart(file, errno);
  const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (devnull < 0) {
    const int e = errno;
    ::close(sv[0]);
    ::close(sv[1]);
    cannotStart(file, e);
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(sv[0]);
    runChild(sv[1], devnull, addressLimit, limits.cpuSeconds, work);
  }
  const int e = errno;
  ::close(sv[1]);
  ::close(devnull);
  if (pid_ < 0) {
    ::close(sv[0]);
    cannotStart(file, e);
  }
  fd_ = sv[0];
  nextWatch_ = nowMs() + kWatchMs;
}

// Killed children not yet gone when their ChildProcess ended: reaped by the next one,
// so that an opening never waits for the kernel to take a child's memory down.
std::mutex ChildProcess::pendingLock_;
std::vector<pid_t> ChildProcess::pending_;

void ChildProcess::reapPending() {
  std::lock_guard<std::mutex> lock(pendingLock_);
  for (size_t i = 0; i < pending_.size();) {
    const pid_t r = ::waitpid(pending_[i], nullptr, WNOHANG);
    if (r == 0) {
      ++i;
      continue;
    }
    pending_[i] = pending_.back();
    pending_.pop_back();
  }
}

ChildProcess::~ChildProcess() {
  if (fd_ >= 0) ::close(fd_);
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);  // an idle child or one stuck in the library alike
    if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
      std::lock_guard<std::mutex> lock(pendingLock_);
      pending_.push_back(pid_);
    }
  }
}

void ChildProcess::kill() {
  if (pid_ > 0) ::kill(pid_, SIGKILL);
}

void ChildProcess::watchMemory() {
  if (!limits_.memory || pid_ <= 0) return;
  const int64_t now = nowMs();
  if (now < nextWatch_) return;
  nextWatch_ = now + kWatchMs;
  size_t total = 0, resident = 0;
  if (!pagesOf(pid_, total, resident)) return;
  if (resident * size_t(::sysconf(_SC_PAGESIZE)) > baseResident_ + limits_.memory) {
    overMemory_ = true;
    kill();
    ended();
  }
}

void ChildProcess::send(const void* data, size_t n) {
  auto* p = static_cast<const char*>(data);
  while (n) {
    const ssize_t put = ::send(fd_, p, n, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) ended();
    p += put;
    n -= size_t(put);
  }
}

size_t ChildProcess::receive(void* data, size_t n, ReadBudget& budget, size_t held) {
  for (;;) {
    const ssize_t got = ::recv(fd_, data, n, MSG_DONTWAIT);
    if (got > 0) {
      watchMemory();
      return size_t(got);
    }
    if (got == 0) ended();
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) ended();
    // Nothing buffered and the child gone (its end of the channel may live on in a
    // child another thread forked meanwhile, so the end of the stream alone is not enough).
    if (reap(WNOHANG)) ended();
    watchMemory();
    try {
      budget.checkpoint(held);
    } catch (...) {
      kill();
      throw;
    }
    struct pollfd p {fd_, POLLIN, 0};
    ::poll(&p, 1, kPollMs);
  }
}

bool ChildProcess::reap(int options) {
  if (pid_ <= 0) return true;
  pid_t r;
  while ((r = ::waitpid(pid_, &status_, options)) < 0 && errno == EINTR) {
  }
  if (r == 0) return false;  // still running
  known_ = r == pid_;
  pid_ = -1;  // reaped (or reaped by someone else): nothing left to kill
  return true;
}

void ChildProcess::ended() {
  reap(0);
  const int status = status_;
  const bool known = known_;
  std::u16string how = u"stopped before it was done";
  if (overMemory_) {
    how = u"needed more memory than a reader may use";
  } else if (known && WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    if (sig == SIGXCPU || (sig == SIGKILL && limits_.cpuSeconds))
      how = u"ran past its CPU time limit (or was killed)";
    else
      how = u"crashed (signal " + u16(std::to_string(sig)) + u")";
  } else if (known && WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    how = u"failed (exit status " + u16(std::to_string(WEXITSTATUS(status))) + u")";
  }
  throw Error(err::DatabaseError, u"The database file '" + file_ + u"' could not be read; it is probably damaged: "
                                  u"its reader " + how + u".");
}

void childWrite(int fd, const void* data, size_t n) {
  auto* p = static_cast<const char*>(data);
  while (n) {
    const ssize_t put = ::send(fd, p, n, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) ::_exit(0);
    p += put;
    n -= size_t(put);
  }
}

bool childRead(int fd, void* data, size_t n) {
  auto* p = static_cast<char*>(data);
  while (n) {
    const ssize_t got = ::recv(fd, p, n, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= size_t(got);
  }
  return true;
}

}  // namespace gp
