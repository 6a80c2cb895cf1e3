// A reader run in a child process, so that a library that crashes, loops or grows
// without end on a damaged file takes only the child with it. The child is forked from
// this process (whatever it already holds in memory, such as a file read whole, it
// sees as it was), runs one function with its end of a two-way channel, under an
// address-space limit and a CPU-time limit, with its standard input, output and error
// on /dev/null, and ends with _exit. The parent asks the opening's budget while it waits
// on the channel and kills the child when the budget ends the opening.
//
// POSIX only (fork, setrlimit, socketpair): a port that reads these files another way
// leaves this file out.
//
// After a fork only the forking thread exists in the child, and any lock another thread
// held stays held: the child's function must not start threads or use what another
// thread of the host may lock (the allocator is safe; stdio, locale and converter
// caches are not). A child that blocks on such a lock is ended by the parent's time
// limit like any other child that stops giving.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "data/engines/engine.h"

namespace gp {

struct ChildLimits {
  // Bytes the child may map beyond what it shares with the parent at the fork (checked
  // by the kernel's address-space limit, and by the parent from the child's resident
  // size, which is what still holds under a sanitizer's shadow memory); 0: none.
  size_t memory = 0;
  // Seconds of CPU time; 0: none.
  unsigned cpuSeconds = 0;
};

class ChildProcess {
 public:
  // Starts the child, which runs `work(fd)` and then _exits. `file` names the file in
  // the errors. Error 3049 when no child can be started.
  ChildProcess(const std::u16string& file, const ChildLimits& limits, const std::function<void(int fd)>& work);
  // Kills the child if it still runs; reaps it now if it is already gone, else when the
  // next ChildProcess starts (never waiting for the kernel to take it down).
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Parent side. send writes all the bytes; receive waits for at least one byte and
  // gives up to `n`, asking budget.checkpoint(held) while it waits (its error ends the
  // wait and the child). Either throws the damaged-file error (3049, naming the file and
  // how the child ended) once the child is gone or past a limit.
  void send(const void* data, size_t n);
  size_t receive(void* data, size_t n, ReadBudget& budget, size_t held);

  // The damaged-file error for the child's end, after reaping it.
  [[noreturn]] void ended();

  pid_t pid() const { return pid_; }  // -1 once reaped

 private:
  void watchMemory();
  void kill();
  bool reap(int options);  // true once the child is reaped (or was reaped elsewhere)
  static void reapPending();
  static std::mutex pendingLock_;
  static std::vector<pid_t> pending_;

  std::u16string file_;
  ChildLimits limits_;
  pid_t pid_ = -1;
  int fd_ = -1;
  size_t baseResident_ = 0;  // the parent's resident bytes at the fork
  bool overMemory_ = false;
  int status_ = 0;       // as waitpid gave it
  bool known_ = false;   // status_ is the child's
  int64_t nextWatch_ = 0;    // steady-clock milliseconds
};

// Child side: writes all the bytes, or ends the child when the parent is gone.
void childWrite(int fd, const void* data, size_t n);
// Child side: reads exactly n bytes; false when the parent closed the channel.
bool childRead(int fd, void* data, size_t n);

}  // namespace gp
