// The watch over an ODBC opening: the driver's calls run on a thread of their own while
// the opening's thread holds them to the opening's budget.
//
// A driver can block inside one call for as long as the server takes (the PostgreSQL
// driver reads a whole result inside SQLExecute; a stopped server never answers), so the
// budget cannot be asked between calls only. The opening's thread asks it every few
// milliseconds and at every block of rows the reader lays down (the reader waits for the
// answer, so the memory ceiling holds block by block), and the host's progress callback
// runs on the opening's thread as before, so a progress dialog's Cancel works. When the
// budget ends the opening, the watch calls SQLCancel on the statement that runs, waits a
// short grace for the reader to return, and then gives the budget's error; a reader
// still blocked after the grace (a server that does not answer even a cancel) is left to
// end on its own: it owns everything it uses, and what it reads is dropped.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "data/engines/engine.h"

namespace gp {

// What the reader's thread sees: a budget that hands each checkpoint to the opening's
// thread and waits for its answer, and the statement a stop is to cancel.
class WatchedReader {
 public:
  virtual ~WatchedReader() = default;
  virtual ReadBudget& budget() = 0;
  // The statement handle (SQLHSTMT) that SQLCancel is to reach while it runs; nullptr
  // before it is freed. Setting it after a stop cancels it at once.
  virtual void setCancelTarget(void* statement) = 0;
  // Whether the opening was stopped (the reader then ends as soon as it can).
  virtual bool stopped() const = 0;
  // When the opening's time runs out; max() when it has no limit.
  virtual std::chrono::steady_clock::time_point deadline() const = 0;
};

// Runs `read` on its own thread under `budget` and returns its columns, or throws the
// error that ended it (the budget's or the reader's). `read` must own what it uses.
std::vector<ColumnData> readWatched(ReadBudget& budget,
                                    std::function<std::vector<ColumnData>(WatchedReader&)> read);

// Readers left blocked after a stop that have not ended yet (for tests).
int abandonedOdbcReaders();

}  // namespace gp
