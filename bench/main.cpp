// The benchmark program: generates the lists, runs every benchmark size by size and
// prints the results table. Options besides Google Benchmark's own:
//   --gridpick-sizes=10000,1000000   only these list sizes
//   --gridpick-cpu=N                 the CPU the measuring thread is kept on (default:
//                                    the one it starts on); only the opening on all
//                                    CPUs leaves it, and the thread pool keeps them all
//   --gridpick-memory=FILE           (internal) the memory-measuring child process
#include <benchmark/benchmark.h>
#include <sched.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "bench_lists.h"
#include "platform/parallel.h"

#ifdef GRIDPICK_BENCH_QT
#include <QApplication>
#endif

int main(int argc, char** argv) {
  std::vector<int32_t> sizes = gp::bench::kSizes;
  std::vector<char*> rest;
  int cpu = -1;
  for (int i = 0; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strncmp(a, "--gridpick-cpu=", 15) == 0) {
      cpu = std::atoi(a + 15);
      continue;
    }
    if (std::strncmp(a, "--gridpick-memory=", 18) == 0) return gp::bench::memoryChild(a + 18);
    if (std::strncmp(a, "--gridpick-sizes=", 17) == 0) {
      sizes.clear();
      std::stringstream in(a + 17);
      for (std::string n; std::getline(in, n, ',');) sizes.push_back(int32_t(std::atol(n.c_str())));
      continue;
    }
    rest.push_back(argv[i]);
  }
#ifdef GRIDPICK_BENCH_QT
  // The QCompleter peer lives in a widget application; nothing is shown.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
#endif
  // The pool's threads start now, with every CPU; then this thread keeps to one.
  gp::parallelFor(4096, [](size_t) {});
  gp::bench::keepToOneCpu(cpu);
  int n = int(rest.size());
  benchmark::Initialize(&n, rest.data());
  for (int32_t rows : sizes) {
    gp::bench::registerOpenBenchmarks(rows);
    gp::bench::registerSearchBenchmarks(rows);
    gp::bench::registerFindBenchmarks(rows);
    gp::bench::registerLookupBenchmarks(rows);
    gp::bench::registerPeerBenchmarks(rows);
    gp::bench::registerQtFrameBenchmarks(rows);
    gp::bench::registerMemoryBenchmark(rows);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gp::bench::printSummary();
  return 0;
}
