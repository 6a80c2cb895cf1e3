// The budget of an opening: the ceiling on the rows' memory, the time limit and the
// host's progress callback with its cancel.
#include "data/open_limits.h"

#include <algorithm>
#include <string>

#include "data/engines/engine.h"
#include "platform/error.h"
#include "platform/memory.h"
#include "platform/strings.h"

namespace gp {

namespace {

// Rounds up to whole megabytes, so a ceiling of 1 byte reads "1 MB" instead of "0 MB".
std::u16string megabytes(size_t bytes) { return u16(std::to_string((bytes + (1u << 20) - 1) >> 20)) + u" MB"; }

// Seconds only when they come out even: 60000 gives "60 s", 1500 gives "1500 ms".
std::u16string duration(std::chrono::milliseconds d) {
  if (d.count() % 1000 == 0) return u16(std::to_string(d.count() / 1000)) + u" s";
  return u16(std::to_string(d.count())) + u" ms";
}

}  // namespace

size_t OpenLimits::defaultMemoryCeiling() {
  // The minimum is taken in 64 bits before narrowing, so where size_t is 32 bits a large half
  // becomes SIZE_MAX instead of losing its high bits.
  return size_t(std::min<uint64_t>(memoryForProcess() / 2, SIZE_MAX));
}

// The time limit counts from this construction. nextProgress_ is computed from start_, so start_
// must stay declared before it in the class.
LimitedBudget::LimitedBudget(const OpenLimits& limits)
    : limits_(limits), start_(Clock::now()), nextProgress_(start_ + limits.progressInterval) {}

LimitedBudget::~LimitedBudget() {
  if (!progressed_ || !limits_.onProgressEnd) return;
  // An exception leaving a destructor would terminate the process, and this one may run while an
  // error from checkpoint unwinds.
  try {
    limits_.onProgressEnd();
  } catch (...) {
    // The opening's own outcome is what the caller hears about.
  }
}

std::optional<std::chrono::milliseconds> LimitedBudget::timeLeft() const {
  if (limits_.timeLimit.count() <= 0) return std::nullopt;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_);
  // Nullopt means no limit, zero means used up: 61000 ms into a limit of 60000 gives 0, not -1000.
  return std::max(limits_.timeLimit - elapsed, std::chrono::milliseconds(0));
}

void LimitedBudget::checkpoint(size_t bytesHeld) {
  // Holding exactly the ceiling still passes. When memory and time are both exceeded, the memory
  // error is the one thrown.
  if (limits_.memoryCeiling && bytesHeld > limits_.memoryCeiling)
    throw Error(err::OutOfMemory, u"Out of memory: the list's rows would hold more than " +
                                      megabytes(limits_.memoryCeiling) +
                                      u", the most a list may hold here. Narrow the record source (a WHERE "
                                      u"clause, fewer fields) so that it gives fewer rows.");
  const Clock::time_point now = Clock::now();
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start_);
  if (limits_.timeLimit.count() > 0 && elapsed > limits_.timeLimit)
    throw Error(err::OpeningStopped, u"The opening of the list was stopped: it ran longer than " +
                                         duration(limits_.timeLimit) +
                                         u", the longest an opening may take here. Narrow the record source so "
                                         u"that it gives its rows sooner.");
  if (limits_.onProgress && now >= nextProgress_) {
    // Counted from now, not from the missed due time: with an interval of 100 ms, a checkpoint at
    // 350 makes the next call due at 450, without a burst to catch up.
    nextProgress_ = now + limits_.progressInterval;
    // Set before the call, so the destructor calls onProgressEnd even when this first callback
    // cancels or throws.
    progressed_ = true;
    if (!limits_.onProgress(OpenProgress{elapsed, bytesHeld}))
      throw Error(err::OpeningStopped, u"The opening of the list was cancelled.");
  }
}

}  // namespace gp
