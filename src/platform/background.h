// Work handed to a thread of its own while the caller goes on: the find indexes of a
// list that has just opened. One implementation over standard threads serves every
// system (background.cpp); work spread over all cores is parallel.h's.
#pragma once
#include <functional>
#include <thread>

namespace gp {

// One piece of work on a thread of its own. The owner must join it (the destructor
// does) before anything the work reads goes away; the work itself decides how soon it
// stops when asked, through whatever flag the owner gave it.
class BackgroundWork {
 public:
  BackgroundWork() = default;
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;
  ~BackgroundWork() { join(); }

  // Starts `work` (one at a time: a work already started is joined first). Returns
  // false, having run nothing, when the system makes no thread; the caller then does
  // the work itself or leaves it.
  bool start(std::function<void()> work);
  // Waits for the work to end; returns at once when none was started.
  void join();

 private:
  std::thread thread_;
};

}  // namespace gp
