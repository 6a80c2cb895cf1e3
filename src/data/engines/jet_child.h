// A reader run in a child process, so that a library that crashes, loops or grows
// without end on a damaged file takes only the child with it. The child runs one
// function with its end of a two-way channel (and a file descriptor passed to it),
// under an address-space limit and a CPU-time limit, with its standard input, output
// and error on /dev/null, and ends with _exit. The parent asks the opening's budget
// while it waits on the channel and has the child killed when the budget ends the
// opening.
//
// The children come from a small starter process forked from this one at the first
// use: it keeps one child forked ahead, so an opening never waits for a fork, and this
// process never forks again (each fork of a large process costs it a fault for every
// page it writes afterwards). The starter was single-threaded when it forked the
// child, so the child holds no lock some other thread of the host held; a lock already
// held when the starter itself was forked would stall every child, so the starter is
// replaced after a child the budget had to stop. The starter also holds on to this
// process's memory as it was at its fork (each page this process writes or frees
// afterwards is left to the starter), so it is replaced once it holds 64 MB that way.
//
// POSIX only (fork, setrlimit, descriptor passing): a port that reads these files
// another way leaves this file out.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "data/engines/engine.h"

namespace gp {

struct ChildLimits {
  // Bytes the child may map beyond what it has when it starts (the kernel's
  // address-space limit; and the parent's watch on the child's resident size, which is
  // what still holds under a sanitizer's shadow memory); 0: none.
  size_t memory = 0;
  // Seconds of CPU time (renewed by childAllowCpu); 0: none.
  unsigned cpuSeconds = 0;
};

// What a child runs: its channel, the descriptor passed to it (-1 for none) and the
// bytes given with it. A plain function: the child is a fork of this program.
using ChildMain = void (*)(int channel, int passed, const uint8_t* args, size_t argsSize);
// Run once in the starter before it forks the children that run a ChildMain: what every
// such child would otherwise load again (converter modules and the like).
using ChildPrepare = void (*)();

class ChildProcess {
 public:
  // Starts `main` in a child. `file` names the file in the errors; `passed` (if not -1)
  // is duplicated into the child; `args` at most 1 KB. Error 3049 when no child can be
  // started.
  ChildProcess(const std::u16string& file, const ChildLimits& limits, ChildMain main, int passed = -1,
               const std::string& args = {}, ChildPrepare prepare = nullptr);
  // Has the child killed if it still runs.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // send writes all the bytes; receive waits for at least one byte and gives up to `n`,
  // asking budget.checkpoint(held) while it waits (its error ends the wait and the
  // child). Either throws the damaged-file error (3049, naming the file and how the
  // child ended) once the child is gone or past a limit.
  void send(const void* data, size_t n);
  size_t receive(void* data, size_t n, ReadBudget& budget, size_t held);

  // The damaged-file error for the child's end.
  [[noreturn]] void ended();

  pid_t pid() const { return pid_; }
  // Whether the child still runs and has sent nothing unread: a child kept between
  // openings, before it is asked again.
  bool idle() const;

 private:
  void watch();
  void kill();

  std::u16string file_;
  ChildLimits limits_;
  pid_t pid_ = -1;
  int fd_ = -1;
  size_t baseResident_ = 0;  // the child's resident bytes when it started
  bool overMemory_ = false, killed_ = false, over_ = false;
  int64_t nextWatch_ = 0;    // steady-clock milliseconds
};

// Child side: allows `seconds` more of CPU time from now (a child that serves several
// requests renews its limit for each).
void childAllowCpu(unsigned seconds);
// Child side: writes all the bytes, or ends the child when the parent is gone.
void childWrite(int fd, const void* data, size_t n);
// Child side: reads exactly n bytes; false when the parent closed the channel.
bool childRead(int fd, void* data, size_t n);

}  // namespace gp
