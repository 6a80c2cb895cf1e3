#!/usr/bin/env bash
# Builds the Jet benchmark in Release and runs it over the public Jet test files
# (shared/data/jet beside the source tree, or GRIDPICK_JET_DATA); prints the table for
# docs/benchmarks.md. Extra arguments go to the benchmark, e.g.
#   scripts/bench-jet.sh --repeat=51
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DGRIDPICK_BENCH=ON -DGRIDPICK_QT=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target gridpick_jet_bench
exec build-bench/bench/gridpick_jet_bench "$@"
