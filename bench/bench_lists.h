// Shared pieces of the benchmarks: the generated lists (temporary SQLite files of 10
// thousand, 1 million and 10 million rows, made once per run and removed at exit), the
// control opened over one, timing helpers, and the results table printed at the end.
#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/recordset.h"
#include "hosts/headless/headless_host.h"

namespace gp::bench {

inline const std::vector<int32_t> kSizes = {10'000, 1'000'000, 10'000'000};

// A generated list: table List (ID INTEGER NOT NULL, a key of shuffled values; Name
// VARCHAR(60), with a COLLATE NOCASE index for the SQLite peer; Born DATE; Amount
// DOUBLE), stored in name order (Nulls first, as ORDER BY
// gives them), so that the list shows in name order as a drop-down list does; about 2%
// Null names, 1% Null dates.
struct ListFile {
  int32_t rows = 0;
  std::string path;
  uint64_t rawBytes = 0;    // the values' own sizes: 8 a number or date, UTF-8 bytes of texts
  uint64_t fileBytes = 0;
  double generateSeconds = 0;
  std::vector<std::u16string> sampleNames;  // names of random rows, for typed prefixes
};
const ListFile& listFile(int32_t rows);

// A form with one control opened over a list (search field Name, bound field ID), with
// the focus in its text box. One at a time: asking for another size drops the last.
struct OpenControl {
  headless::Form form;
  headless::Instance* inst = nullptr;
  GridPick& control() { return inst->control(); }
  double openSeconds = 0;         // ImpostaDataControl (builds the Name and ID indexes)
  double firstFindSeconds = 0;    // the first key release after it
  double firstLookupSeconds = 0;  // the first bound-value lookup after it
};
OpenControl& openControl(int32_t rows);
// Runs the first key release and the first lookup of a freshly opened list and records
// their times.
void warmUp(OpenControl& o);

// The measuring thread keeps to one CPU (`cpu`, or the one it runs on when negative);
// AllCpus gives every thread (the pool's too) every CPU the process had while it lives.
void keepToOneCpu(int cpu);
class AllCpus {
 public:
  AllCpus();
  ~AllCpus();
  AllCpus(const AllCpus&) = delete;
  AllCpus& operator=(const AllCpus&) = delete;
};
// Every thread of the process (the pool's too) on the measuring thread's CPU while it
// lives; then each gets back its own CPUs.
class ProcessOnOneCpu {
 public:
  ProcessOnOneCpu();
  ~ProcessOnOneCpu();
  ProcessOnOneCpu(const ProcessOnOneCpu&) = delete;
  ProcessOnOneCpu& operator=(const ProcessOnOneCpu&) = delete;

 private:
  std::vector<std::pair<int, std::vector<unsigned char>>> saved_;  // thread id, its CPU set
};

using Clock = std::chrono::steady_clock;
inline double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }
double median(std::vector<double> v);
double percentile(std::vector<double> v, double p);

// The limit of the search: every non-Null name folded once into one flat buffer, the
// keys in (folded, row) order, and the least row from each key on; a find folds the
// typed text into a fixed buffer and binary-searches the keys. The least work that
// gives exactly the control's answer.
// The keys are the folded code points as UTF-8 bytes, whose byte order is their code
// point order (a lone surrogate stands for itself, as the control folds it).
struct FlatLimit {
  std::string chars;               // the folded keys, one after another
  std::vector<uint32_t> starts;    // key i is chars[starts[i], starts[i + 1])
  std::vector<int32_t> suffixMin;  // least row of keys i.. (-1 past the end)
  explicit FlatLimit(const ColumnData& names);
  size_t keyCount() const { return starts.size() - 1; }
  std::string_view key(size_t i) const { return {chars.data() + starts[i], starts[i + 1] - starts[i]}; }
  // The first key at or after the folded text.
  size_t lowerBound(std::u16string_view typed) const;
  int32_t find(std::u16string_view typed) const { return suffixMin[lowerBound(typed)]; }
  bool anyStartsWith(std::u16string_view typed) const;
};
// The limit of the list of a size (built once).
const FlatLimit& flatLimit(int32_t rows);
// Typed texts that no name starts with, drawn from the whole range of the names: a
// prefix of a random name's, its last character changed until nothing starts with it;
// lengths 1 to 8 (or exactly `length` when given).
std::vector<std::u16string> missTexts(int32_t rows, size_t count, uint32_t seed, int length = 0);

// Results for the closing table, by size and key.
std::map<int32_t, std::map<std::string, double>>& results();
void printSummary();

// Peak resident memory of a fresh process that opens `file` and builds the indexes of
// Name and ID as the control's opening does (in the background, side by side): {peak
// bytes above the process's own start, resident after, index bytes}.
struct MemoryUse { double peakBytes = 0, residentBytes = 0, indexBytes = 0; };
MemoryUse measureMemory(const ListFile& file);
int memoryChild(const std::string& path);  // the child's side (prints the figures)

}  // namespace gp::bench

namespace gp::bench {
// Each benchmark file registers its benchmarks for one list size.
void registerOpenBenchmarks(int32_t rows);    // datacontrol_bench.cpp
void registerSearchBenchmarks(int32_t rows);  // search_bench.cpp
void registerFindBenchmarks(int32_t rows);    // findindex_bench.cpp
void registerLookupBenchmarks(int32_t rows);  // boundsync_bench.cpp
void registerPeerBenchmarks(int32_t rows);    // peers_bench.cpp
void printPeerSummary();                      // peers_bench.cpp: the peer table
void registerQtFrameBenchmarks(int32_t rows);  // qt_frames_bench.cpp
void printQtFrameSummary();                    // qt_frames_bench.cpp: the frame table
}  // namespace gp::bench

namespace gp::bench {
void registerMemoryBenchmark(int32_t rows);   // datacontrol_bench.cpp
}  // namespace gp::bench
