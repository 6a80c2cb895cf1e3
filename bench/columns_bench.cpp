// The column layout rebuilt from a long field list: AssettaGrid empties the grid's
// collection one first column at a time and adds one column per item, at every layout.
#include <benchmark/benchmark.h>

#include <string>

#include "hosts/headless/headless_host.h"
#include "platform/strings.h"

namespace gp::bench {

namespace {

void columnRebuild(benchmark::State& state) {
  headless::Form form;
  GridPick& g = form.add(Build::V196).control();
  std::u16string fields;
  for (int64_t i = 0; i < state.range(0); ++i) fields += u"F" + u16(std::to_string(i)) + u";";
  g.letColsField(fields);
  for (auto _ : state) g.AssettaGrid();
  if (g.DBGrid1.columns->count() != state.range(0)) state.SkipWithError("the columns were not all made");
}

BENCHMARK(columnRebuild)->Arg(1000)->Arg(32767)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace gp::bench
