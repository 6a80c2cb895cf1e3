// A key release in the text box, through the whole control path: the host delivers key
// up to Text2, the control builds the criterion, finds (and moves to the last row when
// nothing matches) and raises KeyUp. Typed texts of 1 to 8 characters: prefixes of
// names in the list (hits), texts from the whole range of the names that no name starts
// with (misses: the list still moves, to the first name after the text), and the same with "*"
// (a Like search) for a prefix that starts names and one that starts none.
#include <benchmark/benchmark.h>

#include "bench_lists.h"

namespace gp::bench {

namespace {

std::vector<std::u16string> typedTexts(int32_t rows, const std::string& mode, int len) {
  const ListFile& f = listFile(rows);
  if (mode == "prefix miss") return missTexts(rows, 64, uint32_t(100 + len), len);
  std::vector<std::u16string> out;
  for (size_t i = 0; i < 64; ++i) {
    std::u16string t;
    if (mode == "prefix hit" || mode == "like hit") {
      t = f.sampleNames[i % f.sampleNames.size()].substr(0, size_t(len));
    } else {
      t = std::u16string(u"Xqzjwvkp").substr(0, size_t(len));  // no name starts with X
    }
    if (mode.rfind("like", 0) == 0) t += u'*';
    out.push_back(t);
  }
  return out;
}

void keyRelease(benchmark::State& state, int32_t rows, std::string mode, int len) {
  OpenControl& o = openControl(rows);
  GridPick& g = o.control();
  const auto texts = typedTexts(rows, mode, len);
  const bool wantMatch = mode.find("hit") != std::string::npos;
  std::vector<double> samples;
  samples.reserve(size_t(state.max_iterations));
  size_t i = 0;
  int wrong = 0;
  for (auto _ : state) {
    g.Text2.setText(texts[i++ % texts.size()]);
    auto t0 = Clock::now();
    o.form.keyUp(65);
    auto t1 = Clock::now();
    state.SetIterationTime(seconds(t0, t1));
    samples.push_back(seconds(t0, t1));
    if (g.textMatchesNoRow() == wantMatch) ++wrong;
    o.form.clearTrace();
  }
  if (wrong) state.SkipWithError("a typed text did not hit or miss as intended");
  auto& r = results()[rows];
  const std::string key = mode + " " + std::to_string(len);
  r[key] = median(samples) * 1e6;
  r[key + " p99"] = percentile(samples, 0.99) * 1e6;
  state.counters["median_us"] = r[key];
}

}  // namespace

void registerSearchBenchmarks(int32_t rows) {
  for (const char* mode : {"prefix hit", "prefix miss", "like hit", "like miss"})
    for (int len = 1; len <= 8; ++len)
      benchmark::RegisterBenchmark(("KeyRelease/" + std::to_string(rows) + "/" + mode + "/" + std::to_string(len)).c_str(),
                                   keyRelease, rows, std::string(mode), len)
          ->Iterations(2000)
          ->UseManualTime()
          ->Unit(benchmark::kMicrosecond);
}

}  // namespace gp::bench
