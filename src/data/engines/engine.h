// The database engines behind the data control. Each engine is one table of functions in
// a file of its own (sqlite.cpp, ...); the data control picks one by the Connect setting
// and, for database files, by what the file's first bytes say it is, then asks it for the
// rows of the record source as a columnar snapshot. Engines never write: every one opens
// its source read-only.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/open_limits.h"
#include "data/recordset.h"

namespace gp {

// What an opening may spend. Engines call checkpoint() as they lay rows down, with the
// bytes the snapshot holds so far; it throws the error that ends the opening.
class ReadBudget {
 public:
  virtual ~ReadBudget() = default;
  virtual void checkpoint(size_t bytesHeld) = 0;
  // How long the opening may still run; nullopt when it has no time limit. For engines
  // that hand a timeout to a server.
  virtual std::optional<std::chrono::milliseconds> timeLeft() const { return std::nullopt; }
  // The bytes checkpoint() lets the snapshot hold; 0 when it sets no ceiling. For
  // engines that reserve room for the rows they expect.
  virtual size_t memoryCeiling() const { return 0; }
};

// Holds one opening to the host's limits, from its construction on (open_limits.cpp).
class LimitedBudget final : public ReadBudget {
 public:
  explicit LimitedBudget(const OpenLimits& limits);
  ~LimitedBudget() override;
  LimitedBudget(const LimitedBudget&) = delete;
  LimitedBudget& operator=(const LimitedBudget&) = delete;
  void checkpoint(size_t bytesHeld) override;
  std::optional<std::chrono::milliseconds> timeLeft() const override;
  size_t memoryCeiling() const override { return limits_.memoryCeiling; }

 private:
  using Clock = std::chrono::steady_clock;
  const OpenLimits& limits_;
  Clock::time_point start_, nextProgress_;
  bool progressed_ = false;  // onProgress was called: onProgressEnd is due
};

// A budget that never ends an opening.
class UnlimitedBudget final : public ReadBudget {
 public:
  void checkpoint(size_t) override {}
};

struct OpenRequest {
  std::u16string connect;       // as set, blanks trimmed
  std::u16string databaseName;  // a file engine's path
  std::u16string recordSource;  // blanks trimmed, never empty
  ReadBudget* budget = nullptr; // never null when an engine is called
};

struct Engine {
  const char* name;
  // Connect engines: whether this Connect selects the engine (e.g. its "ODBC;" prefix).
  // nullptr for file engines.
  bool (*selectsConnect)(std::u16string_view connect);
  // File engines: whether the file's first bytes (up to 100 of them) are this engine's
  // format. nullptr for connect engines.
  bool (*recognizesHeader)(std::span<const uint8_t> header);
  // The rows of the record source; throws gp::Error.
  std::vector<ColumnData> (*read)(const OpenRequest& request);
};

// Every engine the data control knows, in the order they are asked.
std::span<const Engine* const> engines();

// SQLite is the core's own. In a shared build the Jet and ODBC engines are libraries of
// their own (GridPick::Jet, GridPick::Odbc) that the core's table (engines.cpp, built
// with GRIDPICK_ENGINE_LIBRARIES) refers to weakly: an engine is in the table when the
// program links its library.
#ifdef GRIDPICK_ENGINE_LIBRARIES
#define GRIDPICK_OPTIONAL_ENGINE __attribute__((weak))
#else
#define GRIDPICK_OPTIONAL_ENGINE
#endif
extern const Engine sqliteEngine;
extern const Engine odbcEngine GRIDPICK_OPTIONAL_ENGINE;
extern const Engine jetEngine GRIDPICK_OPTIONAL_ENGINE;

// Error 3170 unless Connect selects an engine ("" and "Access": the file engines).
void checkConnect(const std::u16string& connect);

// The rows of `recordSource` through the engine the settings select. Errors: 3170, 3024
// for a missing file or a folder, and the engine's own.
std::vector<ColumnData> readRecordSource(const std::u16string& connect, const std::u16string& databaseName,
                                         const std::u16string& recordSource, ReadBudget& budget);

}  // namespace gp
