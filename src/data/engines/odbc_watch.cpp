// The watch over an ODBC opening (odbc_watch.h): the reader's thread, the opening's
// thread asking the budget, and the cancel.
#include "data/engines/odbc_watch.h"

#include "platform/odbc_api.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace gp {

namespace {

using Clock = std::chrono::steady_clock;

// How often the opening's thread asks the budget while the reader gives no block, and
// how long a stopped reader has to return before it is left to itself.
constexpr auto kTick = std::chrono::milliseconds(20);
constexpr auto kGrace = std::chrono::seconds(2);

std::atomic<int> abandoned{0};

// Thrown on the reader's thread once the opening is stopped; never leaves it.
struct Stopped {};

// Everything both threads touch; the reader's thread holds it too, so that a reader left
// behind never reaches the opening's stack.
struct Shared final : WatchedReader, ReadBudget {
  mutable std::mutex m;
  std::condition_variable cv;
  // Set by the reader, read by the opening's thread.
  size_t held = 0;
  bool asking = false;  // a checkpoint waits for its answer
  bool done = false;
  std::vector<ColumnData> result;
  std::exception_ptr error;
  SQLHSTMT target = SQL_NULL_HSTMT;
  // Set by the opening's thread.
  bool stop = false;
  Clock::time_point end = Clock::time_point::max();

  ReadBudget& budget() override { return *this; }
  bool stopped() const override {
    std::lock_guard<std::mutex> lock(m);
    return stop;
  }
  Clock::time_point deadline() const override { return end; }

  void setCancelTarget(void* statement) override {
    std::lock_guard<std::mutex> lock(m);
    target = static_cast<SQLHSTMT>(statement);
    if (stop && target != SQL_NULL_HSTMT) SQLCancel(target);
  }

  // The reader's checkpoint: hand `bytes` over and wait for the opening's thread.
  void checkpoint(size_t bytes) override {
    std::unique_lock<std::mutex> lock(m);
    held = bytes;
    asking = true;
    cv.notify_all();
    cv.wait(lock, [&] { return !asking || stop; });
    if (stop) throw Stopped{};
  }

  // The opening's side of a stop: no more answers, and the running statement cancelled.
  void stopReading() {
    std::lock_guard<std::mutex> lock(m);
    stop = true;
    if (target != SQL_NULL_HSTMT) SQLCancel(target);
    cv.notify_all();
  }
};

// Where no thread can be made: the reader runs on the opening's thread, asking the
// budget between its calls only.
struct Inline final : WatchedReader {
  ReadBudget& b;
  Clock::time_point end = Clock::time_point::max();
  explicit Inline(ReadBudget& budget) : b(budget) {
    if (auto left = budget.timeLeft()) end = Clock::now() + *left;
  }
  ReadBudget& budget() override { return b; }
  void setCancelTarget(void*) override {}
  bool stopped() const override { return false; }
  Clock::time_point deadline() const override { return end; }
};

}  // namespace

// The reader's thread: the columns or the error, handed over once it ends.
static void runReader(std::shared_ptr<Shared> shared, std::function<std::vector<ColumnData>(WatchedReader&)> read) {
  std::vector<ColumnData> result;
  std::exception_ptr error;
  try {
    result = read(*shared);
  } catch (const Stopped&) {
  } catch (...) {
    error = std::current_exception();
  }
  std::lock_guard<std::mutex> lock(shared->m);
  shared->result = std::move(result);
  shared->error = error;
  shared->done = true;
  shared->target = SQL_NULL_HSTMT;
  shared->cv.notify_all();
}

int abandonedOdbcReaders() { return abandoned.load(); }

std::vector<ColumnData> readWatched(ReadBudget& budget,
                                    std::function<std::vector<ColumnData>(WatchedReader&)> read) {
  auto shared = std::make_shared<Shared>();
  if (auto left = budget.timeLeft()) shared->end = Clock::now() + *left;
  std::thread reader;
  try {
    reader = std::thread(runReader, shared, read);
  } catch (const std::system_error&) {
    Inline here(budget);
    return read(here);
  }

  std::exception_ptr stopError;
  {
    std::unique_lock<std::mutex> lock(shared->m);
    while (!shared->done) {
      shared->cv.wait_for(lock, kTick, [&] { return shared->done || shared->asking; });
      if (shared->done) break;
      const size_t held = shared->held;
      lock.unlock();
      try {
        budget.checkpoint(held);
      } catch (...) {
        stopError = std::current_exception();
      }
      lock.lock();
      if (stopError) break;
      if (shared->asking) {
        shared->asking = false;
        shared->cv.notify_all();
      }
    }
  }
  if (!stopError) {
    reader.join();
    if (shared->error) std::rethrow_exception(shared->error);
    return std::move(shared->result);
  }

  shared->stopReading();
  bool returned;
  {
    std::unique_lock<std::mutex> lock(shared->m);
    returned = shared->cv.wait_for(lock, kGrace, [&] { return shared->done; });
  }
  if (returned) {
    reader.join();
  } else {
    // Blocked where even a cancel does not reach: it ends when the driver returns.
    ++abandoned;
    std::thread([shared, r = std::move(reader)]() mutable {
      r.join();
      --abandoned;
    }).detach();
  }
  std::rethrow_exception(stopError);
}

}  // namespace gp
