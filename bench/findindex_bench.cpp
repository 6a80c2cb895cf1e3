// The indexed find against the sequential scan, in the same run and on the same
// recordset and criteria: Name >= a typed prefix of 1 to 8 characters, hits and misses.
// The recordset's notifications are set aside while this runs, so both sides measure
// the find alone.
#include <benchmark/benchmark.h>

#include "bench_lists.h"

namespace gp::bench {

namespace {

// For each of 16 prefixes (lengths 1 to 8, hit and miss) this takes the median time of both finds,
// requires them to land on the same row, and sums the medians by group for the ratios.
void indexedAgainstScan(benchmark::State& state, int32_t rows) {
  OpenControl& o = openControl(rows);
  auto rs = o.control().Data1.recordset();
  const ListFile& f = listFile(rows);
  auto validate = std::move(rs->onValidate);
  auto reposition = std::move(rs->onReposition);
  // A moved-from handler need not be empty, so both are cleared explicitly; the saved ones go back
  // after the loop.
  rs->onValidate = nullptr;
  rs->onReposition = nullptr;
  struct Group { double indexed = 0, scan = 0; };
  Group hits, misses;
  std::vector<double> allIndexed, allScan;
  const int scanReps = rows >= 10'000'000 ? 1 : 3;
  for (auto _ : state) {
    for (int len = 1; len <= 8; ++len) {
      for (bool hit : {true, false}) {
        // Length 3, for example, takes the name at 21 modulo the sample count and keeps its first
        // 3 characters.
        std::u16string prefix = hit ? f.sampleNames[size_t(len * 7) % f.sampleNames.size()].substr(0, size_t(len))
                                    : std::u16string(size_t(len), u'\u4E00');
        std::u16string c = u"Name >= \"" + prefix + u"\"";
        std::vector<double> ix, sc;
        int32_t found = -1;
        for (int k = 0; k < 200; ++k) {
          auto t0 = Clock::now();
          rs->findFirst(c);
          ix.push_back(seconds(t0, Clock::now()));
          // No match becomes -1, the form in which the scan's result is compared below.
          found = rs->noMatch() ? -1 : rs->position();
        }
        for (int k = 0; k < scanReps; ++k) {
          auto t0 = Clock::now();
          int32_t want = rs->scanFind(c, 0, true);
          sc.push_back(seconds(t0, Clock::now()));
          if (want != found) state.SkipWithError("the indexed find and the scan disagree");
        }
        Group& g = hit ? hits : misses;
        g.indexed += median(ix);
        g.scan += median(sc);
        allIndexed.push_back(median(ix));
        allScan.push_back(median(sc));
      }
    }
    // The reported time is the sum of the medians, not the time the loop took.
    state.SetIterationTime(hits.indexed + misses.indexed + hits.scan + misses.scan);
  }
  rs->onValidate = std::move(validate);
  rs->onReposition = std::move(reposition);
  auto& r = results()[rows];
  r["find indexed"] = median(allIndexed) * 1e6;
  r["find scan"] = median(allScan) * 1e6;
  // A ratio of sums, so slower prefixes weigh more: scans 10 and 10 against 1 and 4 give 20 / 5 =
  // 4, not the mean 6.25.
  r["find ratio"] = (hits.scan + misses.scan) / (hits.indexed + misses.indexed);
  r["find ratio hits"] = hits.scan / hits.indexed;
  r["find ratio misses"] = misses.scan / misses.indexed;
  state.counters["scan_over_indexed"] = r["find ratio"];
}

}  // namespace

// The single iteration matters: the group sums are not reset between passes, so a second would
// count the first again.
void registerFindBenchmarks(int32_t rows) {
  benchmark::RegisterBenchmark(("IndexedFindAgainstScan/" + std::to_string(rows)).c_str(), indexedAgainstScan, rows)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace gp::bench
