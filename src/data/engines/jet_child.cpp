// The contained child: the starter process that forks the children, a child's limits
// and streams, the channel, the parent's wait under the opening's budget, and the
// damaged-file error for a child that ended early.
//
// The starter and this process speak in whole messages (a sequenced-packet socket):
// start a child (the channel's end and the passed descriptor go along), kill one, or
// ask how one ended. Only the starter reaps its children, and it kills only children it
// has not reaped, so no process that merely reuses a child's id is ever signalled.
#include "data/engines/jet_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// How often the parent looks at the child while it waits or reads.
constexpr int64_t kWatchMs = 20;
constexpr int kPollMs = 20;

constexpr uint8_t kStart = 1, kKill = 2, kStatus = 3;

struct Request {
  uint8_t op = 0;
  int32_t pid = 0;
  uint64_t memory = 0;
  uint32_t cpuSeconds = 0;
  uintptr_t main = 0;  // a ChildMain: the starter and its children are forks of this program
  uintptr_t prepare = 0;  // a ChildPrepare, or 0
  uint32_t argsSize = 0;
  uint8_t args[1024];
};

struct Reply {
  int32_t pid = -1;
  int32_t status = 0;
  uint8_t known = 0;  // status is the child's
};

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

size_t pageSize() { return size_t(::sysconf(_SC_PAGESIZE)); }

// One message with up to two descriptors.
bool sendMessage(int sock, const void* data, size_t n, const int* fds, int count) {
  struct iovec iov {const_cast<void*>(data), n};
  struct msghdr msg {};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(struct cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))];
  if (count > 0) {
    msg.msg_control = control;
    msg.msg_controllen = CMSG_SPACE(size_t(count) * sizeof(int));
    struct cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(size_t(count) * sizeof(int));
    std::memcpy(CMSG_DATA(c), fds, size_t(count) * sizeof(int));
  }
  for (;;) {
    const ssize_t r = ::sendmsg(sock, &msg, MSG_NOSIGNAL);
    if (r >= 0) return size_t(r) == n;
    if (errno != EINTR) return false;
  }
}

ssize_t receiveMessage(int sock, void* data, size_t n, int* fds, int& count) {
  struct iovec iov {data, n};
  struct msghdr msg {};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(struct cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))];
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t r;
  while ((r = ::recvmsg(sock, &msg, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
  }
  const int room = count;
  count = 0;
  for (struct cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    const int got = int((c->cmsg_len - CMSG_LEN(0)) / sizeof(int));
    for (int k = 0; k < got; ++k) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c) + size_t(k) * sizeof(int), sizeof fd);
      if (count < room) fds[count++] = fd;
      else ::close(fd);
    }
  }
  return r;
}

void defaultSignals() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig : {SIGXCPU, SIGCHLD, SIGSEGV, SIGBUS, SIGABRT, SIGTERM, SIGINT}) ::sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// ---- The child, forked by the starter; waits for its start.

[[noreturn]] void childLoop(int fromStarter) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // the starter gone (its host gone): so is the child
  Request r;
  int fds[2];
  int count = 2;
  const ssize_t got = receiveMessage(fromStarter, &r, sizeof r, fds, count);
  if (got < ssize_t(offsetof(Request, args)) || count < 1 || r.op != kStart || r.argsSize > sizeof r.args) ::_exit(0);
  // The channel as fd 3, the passed descriptor as 4, nothing else.
  const int channel = ::fcntl(fds[0], F_DUPFD, 10);
  const int passed = count > 1 ? ::fcntl(fds[1], F_DUPFD, 10) : -1;
  ::dup2(channel, 3);
  if (passed >= 0) ::dup2(passed, 4);
  ::close_range(passed >= 0 ? 5 : 4, ~0U, 0);
  struct rlimit core {0, 0};
  ::setrlimit(RLIMIT_CORE, &core);  // a crash on a damaged file leaves no core file behind
  if (r.cpuSeconds) {
    // No hard limit, so the child can renew its soft one; past the soft one the kernel's
    // SIGXCPU ends it (the child never handles that signal).
    struct rlimit cpu {rlim_t(r.cpuSeconds), RLIM_INFINITY};
    ::setrlimit(RLIMIT_CPU, &cpu);
  }
#ifndef GP_NO_ADDRESS_LIMIT
  size_t total = 0, resident = 0;
  if (r.memory && pagesOf(0, total, resident)) {
    struct rlimit as {rlim_t(total * pageSize() + r.memory), rlim_t(total * pageSize() + r.memory)};
    ::setrlimit(RLIMIT_AS, &as);
  }
#endif
  try {
    reinterpret_cast<ChildMain>(r.main)(3, passed >= 0 ? 4 : -1, r.args, r.argsSize);
  } catch (...) {
  }
  ::_exit(0);
}

// ---- The starter.

struct Forked {
  pid_t pid = -1;
  int sock = -1;
};

Forked forkChild(int ctl) {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return {};
  const pid_t p = ::fork();
  if (p == 0) {
    ::close(ctl);
    ::close(sv[0]);
    childLoop(sv[1]);
  }
  ::close(sv[1]);
  if (p < 0) {
    ::close(sv[0]);
    return {};
  }
  return {p, sv[0]};
}

[[noreturn]] void starterLoop(int ctl) {
  Forked ready = forkChild(ctl);
  std::vector<uintptr_t> prepared;
  std::vector<pid_t> live, discard;           // started, not reaped; killed, status unwanted
  std::vector<std::pair<pid_t, int>> ended;   // reaped, status not yet asked for
  auto take = [](std::vector<pid_t>& v, pid_t p) {
    auto it = std::find(v.begin(), v.end(), p);
    if (it == v.end()) return false;
    v.erase(it);
    return true;
  };
  auto reaped = [&](pid_t p, int status) {
    if (p == ready.pid) {
      ::close(ready.sock);
      ready = {};
      return;
    }
    if (!take(live, p)) return;
    if (take(discard, p)) return;
    ended.emplace_back(p, status);
    if (ended.size() > 64) ended.erase(ended.begin());
  };
  for (;;) {
    struct pollfd pf {ctl, POLLIN, 0};
    const int ready_ = ::poll(&pf, 1, 1000);
    int status;
    pid_t d;
    while ((d = ::waitpid(-1, &status, WNOHANG)) > 0) reaped(d, status);
    if (ready.pid < 0) ready = forkChild(ctl);
    if (ready_ <= 0) continue;
    Request r;
    int fds[2];
    int count = 2;
    const ssize_t got = receiveMessage(ctl, &r, sizeof r, fds, count);
    if (got <= 0) {  // this program closed its end, or is gone
      for (pid_t p : live) ::kill(p, SIGKILL);
      if (ready.pid > 0) ::kill(ready.pid, SIGKILL);
      ::_exit(0);
    }
    switch (r.op) {
      case kStart: {
        Reply reply;
        if (r.prepare && std::find(prepared.begin(), prepared.end(), r.prepare) == prepared.end()) {
          reinterpret_cast<ChildPrepare>(r.prepare)();
          prepared.push_back(r.prepare);
          if (ready.pid > 0) {  // forked before: without what was just prepared
            ::kill(ready.pid, SIGKILL);
            ::close(ready.sock);
            while (::waitpid(ready.pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            ready = {};
          }
        }
        for (int attempt = 0; attempt < 2 && reply.pid < 0; ++attempt) {
          if (ready.pid < 0) ready = forkChild(ctl);
          if (ready.pid < 0) break;
          if (sendMessage(ready.sock, &r, size_t(got), fds, count)) {
            reply.pid = ready.pid;
            live.push_back(ready.pid);
          } else {
            ::kill(ready.pid, SIGKILL);
            live.push_back(ready.pid);
            discard.push_back(ready.pid);
          }
          ::close(ready.sock);
          ready = {};
        }
        for (int k = 0; k < count; ++k) ::close(fds[k]);
        ::send(ctl, &reply, sizeof reply, MSG_NOSIGNAL);
        ready = forkChild(ctl);  // the next one, while the parent talks to this one
        break;
      }
      case kKill:
        for (int k = 0; k < count; ++k) ::close(fds[k]);
        if (std::find(live.begin(), live.end(), r.pid) != live.end()) {
          ::kill(r.pid, SIGKILL);
          if (std::find(discard.begin(), discard.end(), r.pid) == discard.end()) discard.push_back(r.pid);
        }
        break;
      case kStatus: {
        for (int k = 0; k < count; ++k) ::close(fds[k]);
        Reply reply;
        reply.pid = r.pid;
        if (std::find(live.begin(), live.end(), r.pid) != live.end()) {
          ::kill(r.pid, SIGKILL);  // a child whose channel ended but which runs on: ended now
          while (::waitpid(r.pid, &status, 0) < 0 && errno == EINTR) {
          }
          reaped(r.pid, status);
        }
        for (auto it = ended.begin(); it != ended.end(); ++it)
          if (it->first == r.pid) {
            reply.status = it->second;
            reply.known = 1;
            ended.erase(it);
            break;
          }
        ::send(ctl, &reply, sizeof reply, MSG_NOSIGNAL);
        break;
      }
      default:
        for (int k = 0; k < count; ++k) ::close(fds[k]);
        break;
    }
  }
}

// Dirty memory of this process still shared with another (the starter and its
// children), from /proc/self/smaps_rollup; 0 when unreadable.
size_t sharedDirty() {
  const int fd = ::open("/proc/self/smaps_rollup", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[2048];
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return 0;
  buf[n] = 0;
  const char* at = std::strstr(buf, "Shared_Dirty:");
  unsigned long kb = 0;
  if (!at || std::sscanf(at, "Shared_Dirty: %lu", &kb) != 1) return 0;
  return size_t(kb) << 10;
}

// This process's side of the starter.
struct Starter {
  // A starter holding more of this process's old memory than this is replaced by a fork
  // of it as it is now (looked at once a second at most). What it holds: the pages this
  // process shared with it at the fork and has since written or freed, which the
  // starter keeps (this process's dirty memory shared with it, then and now).
  static constexpr size_t kMostPinned = size_t(64) << 20;

  std::mutex lock;
  pid_t pid = -1;
  int ctl = -1;
  bool replace = false;
  int64_t nextPinCheck = 0;
  size_t sharedAtStart = 0;
  std::vector<pid_t> old;  // starters replaced, to reap

  bool start() {
    if (ctl >= 0) ::close(ctl);  // the old starter ends when it sees this
    ctl = -1;
    if (pid > 0) old.push_back(pid);
    pid = -1;
    old.erase(std::remove_if(old.begin(), old.end(), [](pid_t p) { return ::waitpid(p, nullptr, WNOHANG) != 0; }),
              old.end());
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return false;
    const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devnull < 0) {
      ::close(sv[0]);
      ::close(sv[1]);
      return false;
    }
    const pid_t p = ::fork();
    if (p == 0) {
      // Only what is safe after a fork in a process with threads, from here on.
      ::dup2(devnull, 0);
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
      ::dup2(sv[1], 3);
      ::close_range(4, ~0U, 0);
      defaultSignals();
      struct sigaction ign {};
      ign.sa_handler = SIG_IGN;
      ::sigaction(SIGPIPE, &ign, nullptr);
      starterLoop(3);
    }
    ::close(sv[1]);
    ::close(devnull);
    if (p < 0) {
      ::close(sv[0]);
      return false;
    }
    pid = p;
    ctl = sv[0];
    replace = false;
    sharedAtStart = sharedDirty();
    nextPinCheck = nowMs() + 1000;
    return true;
  }

  // A started child's id, or -1.
  pid_t startChild(const Request& r, const int* fds, int count) {
    std::lock_guard<std::mutex> hold(lock);
    if (pid > 0 && nowMs() >= nextPinCheck) {
      nextPinCheck = nowMs() + 1000;
      const size_t now = sharedDirty();
      if (now < sharedAtStart && sharedAtStart - now > kMostPinned) replace = true;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
      if ((ctl < 0 || replace) && !start()) return -1;
      Reply reply;
      if (sendMessage(ctl, &r, offsetof(Request, args) + r.argsSize, fds, count) &&
          ::recv(ctl, &reply, sizeof reply, 0) == ssize_t(sizeof reply))
        return reply.pid;
      replace = true;  // the starter is gone: a new one
    }
    return -1;
  }

  void kill(pid_t child) {
    std::lock_guard<std::mutex> hold(lock);
    Request r;
    r.op = kKill;
    r.pid = child;
    if (ctl >= 0) sendMessage(ctl, &r, offsetof(Request, args), nullptr, 0);
  }

  Reply status(pid_t child) {
    std::lock_guard<std::mutex> hold(lock);
    Request r;
    r.op = kStatus;
    r.pid = child;
    Reply reply;
    if (ctl < 0 || !sendMessage(ctl, &r, offsetof(Request, args), nullptr, 0) ||
        ::recv(ctl, &reply, sizeof reply, 0) != ssize_t(sizeof reply))
      reply = Reply();
    return reply;
  }

  // After a child that stalled until the budget ended it: the next child comes from a
  // new starter, in case what stalled it was a lock held when this one was forked. (A
  // child that crashed or passed a limit says nothing against the starter.)
  void renew() {
    std::lock_guard<std::mutex> hold(lock);
    replace = true;
  }
};

Starter& starter() {
  static Starter* s = new Starter;  // never destroyed: its end closes with the process
  return *s;
}

[[noreturn]] void cannotStart(const std::u16string& file, int e) {
  throw Error(err::DatabaseError, u"The database file '" + file + u"' could not be read: no reader process could "
                                  u"be started (" + u16(std::strerror(e)) + u").");
}

}  // namespace

ChildProcess::ChildProcess(const std::u16string& file, const ChildLimits& limits, ChildMain main, int passed,
                           const std::string& args, ChildPrepare prepare)
    : file_(file), limits_(limits) {
  Request r;
  if (args.size() > sizeof r.args) throw Error(err::InvalidCall, u"A reader process was given too much to start with.");
  r.op = kStart;
  r.memory = limits.memory;
  r.cpuSeconds = limits.cpuSeconds;
  r.main = reinterpret_cast<uintptr_t>(main);
  r.prepare = reinterpret_cast<uintptr_t>(prepare);
  r.argsSize = uint32_t(args.size());
  std::memcpy(r.args, args.data(), args.size());
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) cannotStart(file, errno);
  const int fds[2] = {sv[1], passed};
  pid_ = starter().startChild(r, fds, passed >= 0 ? 2 : 1);
  ::close(sv[1]);
  if (pid_ < 0) {
    ::close(sv[0]);
    cannotStart(file, EAGAIN);
  }
  fd_ = sv[0];
  size_t total = 0, resident = 0;
  if (pagesOf(pid_, total, resident)) baseResident_ = resident * pageSize();
  nextWatch_ = nowMs() + kWatchMs;
}

ChildProcess::~ChildProcess() {
  if (fd_ >= 0) ::close(fd_);
  if (!over_) kill();
}

bool ChildProcess::idle() const {
  if (over_ || killed_ || fd_ < 0) return false;
  struct pollfd p {fd_, POLLIN, 0};
  if (::poll(&p, 1, 0) != 0) return false;  // data nobody asked for, or the end of the channel
  size_t total = 0, resident = 0;
  return !pagesOf(pid_, total, resident) || total != 0;  // not a zombie
}

void ChildProcess::kill() {
  if (killed_ || pid_ <= 0) return;
  killed_ = true;
  starter().kill(pid_);
}

void ChildProcess::watch() {
  const int64_t now = nowMs();
  if (now < nextWatch_) return;
  nextWatch_ = now + kWatchMs;
  size_t total = 0, resident = 0;
  if (!pagesOf(pid_, total, resident)) return;  // no /proc here: the channel's end tells
  if (total == 0) ended();  // a child that has ended, its channel held open elsewhere
  if (limits_.memory && resident * pageSize() > baseResident_ + limits_.memory) {
    overMemory_ = true;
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
      watch();
      return size_t(got);
    }
    if (got == 0) ended();
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) ended();
    watch();
    try {
      budget.checkpoint(held);
    } catch (...) {
      kill();
      starter().renew();  // a child that stalled may be stuck on a lock it was forked with
      throw;
    }
    struct pollfd p {fd_, POLLIN, 0};
    ::poll(&p, 1, kPollMs);
  }
}

void ChildProcess::ended() {
  Reply reply;
  if (!over_ && pid_ > 0) reply = starter().status(pid_);
  over_ = true;
  std::u16string how = u"stopped before it was done";
  if (overMemory_) {
    how = u"needed more memory than a reader may use";
  } else if (reply.known && WIFSIGNALED(reply.status)) {
    const int sig = WTERMSIG(reply.status);
    if (sig == SIGXCPU || (sig == SIGKILL && limits_.cpuSeconds))
      how = u"ran past its CPU time limit (or was killed)";
    else
      how = u"crashed (signal " + u16(std::to_string(sig)) + u")";
  } else if (reply.known && WIFEXITED(reply.status) && WEXITSTATUS(reply.status) != 0) {
    how = u"failed (exit status " + u16(std::to_string(WEXITSTATUS(reply.status))) + u")";
  }
  throw Error(err::DatabaseError, u"The database file '" + file_ + u"' could not be read; it is probably damaged: "
                                  u"its reader " + how + u".");
}

void childAllowCpu(unsigned seconds) {
  struct rusage used {};
  struct rlimit cpu {};
  if (::getrusage(RUSAGE_SELF, &used) != 0 || ::getrlimit(RLIMIT_CPU, &cpu) != 0) return;
  const rlim_t now = rlim_t(used.ru_utime.tv_sec + used.ru_stime.tv_sec) + 1;
  cpu.rlim_cur = cpu.rlim_max == RLIM_INFINITY || now + seconds < cpu.rlim_max ? now + seconds : cpu.rlim_max;
  ::setrlimit(RLIMIT_CPU, &cpu);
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
