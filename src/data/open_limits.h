// What an opening of the list may spend: the host's limits on the data control (the
// budget that holds an engine to them is LimitedBudget, engines/engine.h).
//
// An opening runs on the host's thread inside the call that opens (a refresh of the data
// control, so a setting of the list's source or a form being loaded). It stops, with the
// error of any failed opening (the open list stays), when the rows read so far hold more
// than the memory ceiling (error 7), when it has run longer than the time limit, or when
// the host's progress callback asks to cancel (error 3059). Engines ask the budget as
// they lay rows down and, through their own progress callbacks, while a query runs
// without giving rows.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace gp {

// Where an opening stands, for the host's progress callback.
struct OpenProgress {
  std::chrono::milliseconds elapsed{0};
  size_t bytesHeld = 0;  // what the rows read so far hold
};

struct OpenLimits {
  // Bytes the list's rows may hold; 0: no ceiling. The default protects the machine.
  size_t memoryCeiling = defaultMemoryCeiling();
  // How long an opening may run; 0: no limit.
  std::chrono::milliseconds timeLimit{std::chrono::minutes(1)};
  // Called on the opening's thread every progressInterval while an opening runs (the
  // first time once it has run that long); return false to cancel it. It must not call
  // the control or the data control: the opening is under way inside them.
  std::function<bool(const OpenProgress&)> onProgress;
  std::chrono::milliseconds progressInterval{100};
  // Called once an opening that called onProgress has ended, however it ended (a
  // host closes its progress display here).
  std::function<void()> onProgressEnd;

  // Half of the memory the process may use (memoryForProcess): the other half is left
  // for the find indexes, the host and the rest of the machine.
  static size_t defaultMemoryCeiling();
};

}  // namespace gp
