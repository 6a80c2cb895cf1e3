// The bound value set from outside: BoundText through the control, which looks the
// value up in the bound field (ID = value), moves the list and shows the row's name.
#include <benchmark/benchmark.h>

#include <random>

#include "bench_lists.h"
#include "platform/strings.h"

namespace gp::bench {

namespace {

void boundLookup(benchmark::State& state, int32_t rows, bool hit) {
  OpenControl& o = openControl(rows);
  GridPick& g = o.control();
  std::mt19937 rng{static_cast<uint32_t>(rows)};
  std::vector<std::u16string> values;
  for (int i = 0; i < 256; ++i)
    values.push_back(u16(std::to_string(hit ? 1 + int64_t(rng() % uint32_t(rows)) : int64_t(rows) + 1 + i)));
  std::vector<double> samples;
  size_t i = 0;
  int wrong = 0;
  for (auto _ : state) {
    const auto& v = values[i++ % values.size()];
    auto t0 = Clock::now();
    g.letBoundText(v);
    auto t1 = Clock::now();
    state.SetIterationTime(seconds(t0, t1));
    samples.push_back(seconds(t0, t1));
    if ((g.Data1.recordset()->noMatch() == 0) != hit) ++wrong;
    o.form.clearTrace();
  }
  if (wrong) state.SkipWithError("a bound value did not hit or miss as intended");
  auto& r = results()[rows];
  if (hit) {
    r["lookup"] = median(samples) * 1e6;
    r["lookup p99"] = percentile(samples, 0.99) * 1e6;
  } else {
    r["lookup miss"] = median(samples) * 1e6;
  }
  state.counters["median_us"] = median(samples) * 1e6;
}

}  // namespace

void registerLookupBenchmarks(int32_t rows) {
  for (bool hit : {true, false})
    benchmark::RegisterBenchmark(("BoundTextLookup/" + std::to_string(rows) + (hit ? "/hit" : "/miss")).c_str(),
                                 boundLookup, rows, hit)
        ->Iterations(3000)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace gp::bench
