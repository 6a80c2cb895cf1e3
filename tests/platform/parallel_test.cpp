// parallelFor, on whichever side the build has (oneTBB on Linux, the pool on Windows):
// every index once, nested calls, and the first exception rethrown to the caller.
#include "platform/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <vector>

namespace gp {
namespace {

TEST(ParallelFor, CallsEveryIndexOnceForAnyCount) {
  for (size_t count : {size_t(0), size_t(1), size_t(2), size_t(7), size_t(256), size_t(100'003)}) {
    std::vector<std::atomic<int>> calls(count);
    parallelFor(count, [&](size_t i) { calls[i].fetch_add(1); });
    size_t wrong = 0;
    for (auto& c : calls) wrong += c.load() != 1;
    EXPECT_EQ(wrong, 0u) << count << " indices";
  }
}

TEST(ParallelFor, NestedCallsFinishDeeperThanThePoolJoinsThem) {
  std::atomic<long> leaves{0};
  std::function<void(int)> level = [&](int depth) {
    if (depth == 0) {
      leaves.fetch_add(1);
      return;
    }
    parallelFor(4, [&](size_t) { level(depth - 1); });
  };
  level(6);  // 4^6 leaves, past any depth the pool joins
  EXPECT_EQ(leaves.load(), 4096);
}

TEST(ParallelFor, TheFirstExceptionReachesTheCallerAndTheOthersStillEnd) {
  std::atomic<int> ran{0};
  EXPECT_THROW(parallelFor(10'000,
                           [&](size_t i) {
                             ran.fetch_add(1);
                             if (i % 1000 == 3) throw std::runtime_error("index failed");
                           }),
               std::runtime_error);
  EXPECT_GE(ran.load(), 1);
  // The pool is whole afterwards.
  std::atomic<int> after{0};
  parallelFor(1000, [&](size_t) { after.fetch_add(1); });
  EXPECT_EQ(after.load(), 1000);
}

}  // namespace
}  // namespace gp
