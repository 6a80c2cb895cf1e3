// The Jet reader's child process on its own: what the parent hears when the child
// crashes, loops, grows without end or prints, and the opening's budget stopping it.
#include "data/engines/jet_child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/engines/engine.h"
#include "platform/error.h"
#include "platform/strings.h"
#include "support/fixtures.h"

namespace gp {
namespace {

using Clock = std::chrono::steady_clock;

// Waits for the child's first byte; the error it ends with.
Error firstByte(ChildProcess& child, ReadBudget& budget) {
  char c;
  try {
    child.receive(&c, 1, budget, 0);
  } catch (const Error& e) {
    return e;
  }
  ADD_FAILURE() << "the child sent a byte";
  return Error(0, u"");
}

// Gone, or a zombie the next child's start reaps: nothing of it runs on.
bool gone(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

TEST(JetChild, EndsAsADamagedFileWhateverTheChildDoes) {
  struct Case {
    const char* name;
    ChildLimits limits;
    ChildMain work;
  };
  const Case cases[] = {
      {"crashes", {}, [](int, int, const uint8_t*, size_t) { ::raise(SIGSEGV); }},
      {"aborts", {}, [](int, int, const uint8_t*, size_t) { std::abort(); }},
      {"exits early", {}, [](int, int, const uint8_t*, size_t) { ::_exit(3); }},
      {"loops", {0, 1}, [](int, int, const uint8_t*, size_t) {
         volatile unsigned long i = 0;
         for (;;) i = i + 1;
       }},
      {"grows", {size_t(64) << 20, 0},
       [](int, int, const uint8_t*, size_t) {
         std::vector<std::vector<char>> held;
         for (;;) {
           held.emplace_back(size_t(8) << 20);
           std::memset(held.back().data(), 1, held.back().size());
         }
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UnlimitedBudget budget;
    const auto t0 = Clock::now();
    ChildProcess child(u"/data/some.mdb", c.limits, c.work);
    const Error e = firstByte(child, budget);
    EXPECT_EQ(e.number(), err::DatabaseError);
    EXPECT_NE(e.description().find(u"'/data/some.mdb'"), std::u16string::npos) << utf8(e.description());
    EXPECT_NE(e.description().find(u"damaged"), std::u16string::npos) << utf8(e.description());
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(20));
  }
}

TEST(JetChild, TheBudgetStopsAndKillsAChildThatGivesNothing) {
  struct Case {
    const char* name;
    OpenLimits limits;
  };
  OpenLimits timed;
  timed.timeLimit = std::chrono::milliseconds(200);
  OpenLimits cancelled;
  cancelled.progressInterval = std::chrono::milliseconds(50);
  cancelled.onProgress = [](const OpenProgress&) { return false; };
  for (const OpenLimits* limits : {&timed, &cancelled}) {
    LimitedBudget budget(*limits);
    pid_t pid;
    const auto t0 = Clock::now();
    {
      ChildProcess child(u"x.mdb", {}, [](int, int, const uint8_t*, size_t) {
        for (;;) ::pause();
      });
      pid = child.pid();
      const Error e = firstByte(child, budget);
      EXPECT_EQ(e.number(), err::OpeningStopped) << utf8(e.description());
    }
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(5));
    for (int i = 0; i < 100 && !gone(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(gone(pid));  // killed
  }
}

// This process's children that run (the reader's starter among them).
std::vector<pid_t> runningChildren() {
  std::vector<pid_t> out;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(e.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == ::getpid() && state != 'Z')
      out.push_back(pid_t(std::stoi(name)));
  }
  return out;
}

void echoOnce(int fd, int, const uint8_t*, size_t) {
  char c = 1;
  childWrite(fd, &c, 1);
  childRead(fd, &c, 1);
}

void startAndTalk() {
  UnlimitedBudget budget;
  ChildProcess child(u"x.mdb", {}, echoOnce);
  char c;
  child.receive(&c, 1, budget, 0);
}

// The starter holds this process's memory as it was when it was forked; once this
// process has rewritten more than 64 MB of that, a new starter takes over.
TEST(JetChild, AStarterHoldingTooMuchOfTheOldMemoryIsReplaced) {
  std::vector<char> big(size_t(96) << 20);
  std::memset(big.data(), 1, big.size());
  {
    OpenLimits quick;
    quick.timeLimit = std::chrono::milliseconds(50);
    LimitedBudget budget(quick);
    ChildProcess stalled(u"x.mdb", {}, [](int, int, const uint8_t*, size_t) {
      for (;;) ::pause();
    });
    (void)firstByte(stalled, budget);  // stopped by the budget: the next child comes from a new starter
  }
  startAndTalk();  // that new starter, forked with `big` in it
  const std::vector<pid_t> before = runningChildren();
  ASSERT_FALSE(before.empty());
  std::memset(big.data(), 2, big.size());  // each page copied; the starter keeps the old ones
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  startAndTalk();
  startAndTalk();
  auto stillThere = [&] {
    const std::vector<pid_t> now = runningChildren();
    return std::any_of(before.begin(), before.end(),
                       [&](pid_t p) { return std::find(now.begin(), now.end(), p) != now.end(); });
  };
  for (int i = 0; i < 100 && stillThere(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(stillThere());
  startAndTalk();  // and the new one serves
}

TEST(JetChild, ChannelBothWaysAndTheParentsStreamsUntouched) {
  test::TempDir dir;
  const auto file = dir.path() / "streams";
  std::fflush(stdout);
  std::fflush(stderr);
  const int sink = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int out = ::dup(1), err = ::dup(2);
  ::dup2(sink, 1);
  ::dup2(sink, 2);
  ::close(sink);
  std::string got;
  {
    UnlimitedBudget budget;
    ChildProcess child(u"x.mdb", {size_t(256) << 20, 10}, [](int fd, int, const uint8_t*, size_t) {
      std::printf("noise on standard output\n");
      std::fprintf(stderr, "noise on standard error\n");
      std::fflush(nullptr);
      char buf[5];
      if (!childRead(fd, buf, 5)) return;
      for (char& c : buf) c = char(c + 1);
      childWrite(fd, buf, 5);
    });
    child.send("abcde", 5);
    while (got.size() < 5) {
      char buf[8];
      got.append(buf, child.receive(buf, sizeof buf, budget, 0));
    }
  }
  ::dup2(out, 1);
  ::dup2(err, 2);
  ::close(out);
  ::close(err);
  EXPECT_EQ(got, "bcdef");
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
}

}  // namespace
}  // namespace gp
