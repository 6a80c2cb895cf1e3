// parallel.h over a pool of standard threads, made on first use and kept for the
// program's life: one worker fewer than the hardware has threads, as the caller works
// too. A call posts a job (its body, its count and the next index to take); the caller
// and every idle worker take chunks of indices from it until none are left, and the
// caller waits for the chunks others took. A nested call (a body calling parallelFor)
// posts a job of its own, which idle workers join, down to kDeepest levels; deeper calls
// run inline, so no thread's stack grows without bound. A waiting caller runs no other
// job's chunks. The pool is never destroyed: its workers would otherwise be joined while
// the program (or a DLL holding it) is being unloaded, which Windows forbids.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/parallel.h"

namespace gp {

namespace {

constexpr int kDeepest = 4;
thread_local int depth = 0;  // parallelFor calls under way on this thread

struct Job {
  const std::function<void(size_t)>* body;
  size_t count;
  size_t chunk;
  std::atomic<size_t> next{0};
  size_t finished = 0;          // indices run or skipped; under the pool's mutex
  std::exception_ptr failure;   // the first; under the pool's mutex
  int visitors = 0;             // workers inside runChunks of this job; under the mutex
};

class Pool {
 public:
  Pool() {
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 1; i < hardware; ++i) {
      try {
        std::thread(&Pool::work, this).detach();
        ++workers_;
      } catch (const std::system_error&) {
        break;  // the caller and the workers made so far do the work
      }
    }
  }

  unsigned workers() const { return workers_; }

  void run(Job& job) {
    {
      std::lock_guard lock(m_);
      jobs_.push_back(&job);
    }
    more_.notify_all();
    runChunks(job);
    std::unique_lock lock(m_);
    done_.wait(lock, [&] { return job.finished == job.count && job.visitors == 0; });
    // Gone from the queue before the job's memory is: the last chunk's taker removes it,
    // but a job no worker saw is still there.
    jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), &job), jobs_.end());
  }

 private:
  void work() {
    for (;;) {
      Job* job = nullptr;
      {
        std::unique_lock lock(m_);
        more_.wait(lock, [&] { return !jobs_.empty(); });
        job = jobs_.front();
        if (job->next.load(std::memory_order_relaxed) >= job->count) {
          jobs_.pop_front();
          continue;
        }
        ++job->visitors;
      }
      ++depth;
      runChunks(*job);
      --depth;
      std::lock_guard lock(m_);
      if (--job->visitors == 0 && job->finished == job->count) done_.notify_all();
    }
  }

  // Takes chunks of `job` until none are left. The caller's job outlives its visitors:
  // the caller waits for them to leave.
  void runChunks(Job& job) {
    for (;;) {
      const size_t from = job.next.fetch_add(job.chunk);
      if (from >= job.count) return;
      const size_t to = std::min(job.count, from + job.chunk);
      std::exception_ptr failure;
      try {
        for (size_t i = from; i < to; ++i) (*job.body)(i);
      } catch (...) {
        failure = std::current_exception();
      }
      std::lock_guard lock(m_);
      size_t ran = to - from;
      if (failure) {
        if (!job.failure) job.failure = failure;
        // The chunks no one has taken yet are skipped: counted as finished here.
        const size_t taken = std::min(job.count, job.next.exchange(job.count));
        ran += job.count - taken;
      }
      job.finished += ran;
      if (job.finished == job.count) {
        jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), &job), jobs_.end());
        done_.notify_all();
        return;
      }
    }
  }

  std::mutex m_;
  std::condition_variable more_, done_;
  std::deque<Job*> jobs_;  // jobs with chunks left, oldest first
  unsigned workers_ = 0;
};

Pool& pool() {
  static Pool* const p = new Pool;  // never destroyed: see the file's opening
  return *p;
}

}  // namespace

void parallelFor(size_t count, const std::function<void(size_t)>& body) {
  if (count == 0) return;
  Pool& p = pool();
  if (count == 1 || depth >= kDeepest || p.workers() == 0) {
    for (size_t i = 0; i < count; ++i) body(i);
    return;
  }
  Job job;
  job.body = &body;
  job.count = count;
  // A few chunks a thread, so a slow chunk does not leave the others idle.
  job.chunk = std::max<size_t>(1, count / (size_t(p.workers() + 1) * 4));
  ++depth;
  try {
    p.run(job);
  } catch (...) {
    --depth;
    throw;
  }
  --depth;
  if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace gp
