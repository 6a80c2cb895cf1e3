#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them: lists of 10 thousand, 1 million and
# 10 million rows are generated into temporary files (removed afterwards); the results
# table is printed at the end. Extra arguments go to the benchmark program, e.g.
#   scripts/bench.sh --gridpick-sizes=10000,1000000
#   scripts/bench.sh --benchmark_filter=KeyRelease
#   scripts/bench.sh --gridpick-sizes=10000,1000000 --benchmark_filter=QtFrames
# The Qt host is built too, for the frame times of the widget in a window (offscreen
# unless QT_QPA_PLATFORM says otherwise); the tests are not.
#
# The build is what a release of the library would be: link-time optimisation across
# the layers, and profile-guided: a first build counts where a short training run (the
# key releases, lookups and openings of the 10k list) spends its time, the second lays
# the code out by those counts. GRIDPICK_PGO=0 skips the training (LTO alone).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# A folder of its own: the other benchmark scripts share build-bench without the
# profile flags.
build=build-bench-pgo
profile="$PWD/$build/pgo"
# Linking across the layers, GCC 12 inlines Qt's QHash far enough to see a size it
# cannot bound and warns of it (-Walloc-size-larger-than, a false alarm in Qt's header).
lto_link="-Wno-alloc-size-larger-than"
configure() {
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON \
    -DGRIDPICK_BENCH=ON -DGRIDPICK_QT=ON -DGRIDPICK_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$1" -DCMAKE_EXE_LINKER_FLAGS="$2 $lto_link" -DCMAKE_SHARED_LINKER_FLAGS="$2 $lto_link" >/dev/null
}
if [ "${GRIDPICK_PGO:-1}" != 0 ]; then
  # The counts are named after the object files, so both builds use the same folder.
  rm -rf "$profile"
  configure "-fprofile-generate=$profile -fprofile-update=atomic" "-fprofile-generate=$profile"
  cmake --build "$build" -j"$(nproc)" --target gridpick_bench
  "$build/bench/gridpick_bench" --gridpick-sizes=10000 \
    --benchmark_filter='^(Peers|KeyRelease|BoundTextLookup|Open)/' >/dev/null
  # Code the training never ran keeps the ordinary optimisation (the Qt host's paint,
  # the larger lists' paths).
  configure "-fprofile-use=$profile -fprofile-partial-training -Wno-missing-profile" "-fprofile-use=$profile"
else
  configure "" ""
fi
cmake --build "$build" -j"$(nproc)" --target gridpick_bench
exec "$build/bench/gridpick_bench" "$@"
