// The limits of an opening: a record source that never ends, or gives its one row after
// hours, stops at the memory ceiling, the time limit or the host's cancel, and fails like
// any failed opening (the open list stays); memory running out is error 7.
#include "data/open_limits.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "data/datacontrol.h"
#include "data/engines/engine.h"
#include "platform/strings.h"
#include "support/fixtures.h"

namespace gp {
namespace {

using namespace std::chrono_literals;

const char16_t* kEndlessRows =
    u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x AS ID, 'n' || x AS Name FROM c";
const char16_t* kOneRowAfterHours =
    u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1e12) SELECT count(*) FROM c";

struct Opened {
  test::TempDatabase db{"CREATE TABLE People (ID INTEGER, Name TEXT); INSERT INTO People VALUES (1, 'Ann');"};
  DataControl dc;
  Opened() {
    dc.databaseName = db.path16();
    dc.recordSource = u"People";
    dc.refresh();
  }
  // The error number of a refresh with `source`, its text in *text.
  int32_t refreshWith(const char16_t* source, std::u16string* text) {
    dc.recordSource = source;
    try {
      dc.refresh();
    } catch (const Error& e) {
      *text = e.description();
      return e.number();
    }
    return 0;
  }
};

TEST(OpenLimits, AnOpeningThatWouldNotEndStopsAndKeepsTheOpenList) {
  struct Case {
    const char* what;
    const char16_t* source;
    size_t ceiling;
    std::chrono::milliseconds timeLimit;
    int cancelAtCall;  // 0: the progress callback never cancels
    int32_t error;
    const char16_t* says;
  };
  const Case cases[] = {
      {"rows without end, memory ceiling", kEndlessRows, 8u << 20, 0ms, 0, err::OutOfMemory, u"more than 8 MB"},
      {"rows without end, time limit", kEndlessRows, 0, 300ms, 0, err::OpeningStopped, u"longer than 300 ms"},
      {"no row for hours, time limit", kOneRowAfterHours, 8u << 20, 300ms, 0, err::OpeningStopped, u"300 ms"},
      {"no row for hours, cancelled", kOneRowAfterHours, 0, 0ms, 3, err::OpeningStopped, u"cancelled"},
      {"rows without end, cancelled", kEndlessRows, 0, 0ms, 3, err::OpeningStopped, u"cancelled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Opened o;
    auto before = o.dc.recordset();
    std::vector<OpenProgress> calls;
    int ends = 0;
    o.dc.limits.onProgressEnd = [&] { ++ends; };
    o.dc.limits.memoryCeiling = c.ceiling;
    o.dc.limits.timeLimit = c.timeLimit;
    o.dc.limits.progressInterval = 20ms;
    o.dc.limits.onProgress = [&](const OpenProgress& p) {
      calls.push_back(p);
      return int(calls.size()) != c.cancelAtCall;
    };
    std::u16string text;
    EXPECT_EQ(o.refreshWith(c.source, &text), c.error);
    EXPECT_NE(text.find(c.says), std::u16string::npos) << utf8(text);
    EXPECT_EQ(o.dc.recordset(), before);
    ASSERT_FALSE(calls.empty());
    EXPECT_GE(calls.front().elapsed, 20ms);
    for (size_t i = 1; i < calls.size(); ++i) EXPECT_GE(calls[i].elapsed, calls[i - 1].elapsed);
    EXPECT_EQ(ends, 1);
    if (c.cancelAtCall) {
      EXPECT_EQ(int(calls.size()), c.cancelAtCall);
    }
    // The same data control opens again once the source is sound.
    EXPECT_EQ(o.refreshWith(u"People", &text), 0);
  }
}

TEST(OpenLimits, TheDefaultCeilingIsAShareOfTheMachine) {
  const size_t ceiling = OpenLimits::defaultMemoryCeiling();
  EXPECT_GT(ceiling, size_t(64) << 20);
  EXPECT_EQ(DataControl().limits.memoryCeiling, ceiling);
  EXPECT_GT(DataControl().limits.timeLimit, 0ms);
}

TEST(OpenLimits, TheProgressCallbackCannotRefreshAgain) {
  Opened o;
  int32_t nested = 0;
  o.dc.limits.progressInterval = 1ms;
  o.dc.limits.timeLimit = 200ms;
  o.dc.limits.onProgress = [&](const OpenProgress&) {
    if (!nested) {
      try {
        o.dc.refresh();
        nested = -1;
      } catch (const Error& e) {
        nested = e.number();
      }
    }
    return true;
  };
  std::u16string text;
  EXPECT_EQ(o.refreshWith(kOneRowAfterHours, &text), err::OpeningStopped);
  EXPECT_EQ(nested, err::InvalidCall);
}

// Memory running out inside an engine, as a budget can make it happen at any row.
class FailingBudget final : public ReadBudget {
 public:
  void checkpoint(size_t) override { throw std::bad_alloc(); }
};

TEST(OpenLimits, MemoryRunningOutIsErrorSeven) {
  test::TempDatabase db("CREATE TABLE People (ID INTEGER);");
  FailingBudget failing;
  for (const char16_t* source : {kEndlessRows, kOneRowAfterHours}) {
    SCOPED_TRACE(utf8(source));
    try {
      openRecordset(u"", db.path16(), source, 1, &failing);
      ADD_FAILURE() << "opened";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), err::OutOfMemory);
    }
  }
}

TEST(OpenLimits, MemoryRunningOutForRealIsErrorSeven) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer reserves more address space than the limit this test sets";
#else
  Opened o;
  auto before = o.dc.recordset();
  EXPECT_EXIT(
      {
        // Room for what the process holds now and 256 MB more; the list would need GBs.
        rlimit r{};
        getrlimit(RLIMIT_AS, &r);
        std::FILE* f = std::fopen("/proc/self/statm", "r");
        unsigned long pages = 0;
        if (!f || std::fscanf(f, "%lu", &pages) != 1) std::_Exit(2);
        std::fclose(f);
        r.rlim_cur = rlim_t(pages) * 4096 + (rlim_t(256) << 20);
        if (setrlimit(RLIMIT_AS, &r) != 0) std::_Exit(3);
        o.dc.limits.memoryCeiling = 0;
        o.dc.limits.timeLimit = 0ms;
        std::u16string text;
        const int32_t e = o.refreshWith(
            u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000000) "
            u"SELECT x AS ID, printf('%10000d', x) AS Name FROM c",
            &text);
        std::_Exit(e == err::OutOfMemory && o.dc.recordset() == before ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
}  // namespace gp
