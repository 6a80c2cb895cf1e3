// The Jet SQL translator over long chains: an AND chain, an & chain and a + chain of
// 100,000 terms each (and 300,000 to show the time grows linearly), by the median of
// repeated translations; the target is under 0.2 s for 100,000 terms. Nothing is read
// from a file. Prints the table for docs/benchmarks.md.
//   gridpick_jet_sql_bench [--repeat=N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/engines/jet_sql.h"
#include "platform/strings.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::u16string resolve(const std::u16string& name) { return name; }

}  // namespace

int main(int argc, char** argv) {
  int repeat = 7;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--repeat=", 9) == 0) repeat = std::max(1, std::atoi(argv[i] + 9));
  struct Chain { const char* label; std::u16string_view term; };
  const Chain chains[] = {{"AND", u" AND a = 1"}, {"&", u" & a"}, {"+", u" + a"}};
  std::printf("| Chain | Terms | Statement | Translation (median of %d) |\n|---|---:|---:|---:|\n", repeat);
  for (const auto& c : chains) {
    for (size_t terms : {size_t(100000), size_t(300000)}) {
      std::u16string jet = u"SELECT a FROM t WHERE a = 1";
      for (size_t i = 1; i < terms; ++i) jet += c.term;
      std::vector<double> s;
      size_t out = 0;
      for (int r = 0; r < repeat; ++r) {
        auto t0 = Clock::now();
        out = gp::translateJetSelect(jet, resolve).sql.size();
        s.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
      }
      std::printf("| `%s` | %zu | %zu KB in, %zu KB out | %.3f s |\n", c.label, terms, jet.size() * 2 / 1024,
                  out / 1024, median(s));
    }
  }
  return 0;
}
