#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them: lists of 10 thousand, 1 million and
# 10 million rows are generated into temporary files (removed afterwards); the results
# table is printed at the end. Extra arguments go to the benchmark program, e.g.
#   scripts/bench.sh --gridpick-sizes=10000,1000000
#   scripts/bench.sh --benchmark_filter=KeyRelease
#   scripts/bench.sh --gridpick-sizes=10000,1000000 --benchmark_filter=QtFrames
# The Qt host is built too, for the frame times of the widget in a window (offscreen
# unless QT_QPA_PLATFORM says otherwise); the tests are not.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DGRIDPICK_BENCH=ON -DGRIDPICK_QT=ON -DGRIDPICK_TESTS=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target gridpick_bench
exec build-bench/bench/gridpick_bench "$@"
