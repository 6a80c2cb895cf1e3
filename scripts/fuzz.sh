#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs them.
#   scripts/fuzz.sh                 every target for 60 seconds each
#   scripts/fuzz.sh 600 criteria    one target for ten minutes
#   scripts/fuzz.sh --brief         what the test command runs: the kept corpus of every
#                                   target, then a fixed number of new inputs from a fixed
#                                   seed, so the run is short and repeatable
# New inputs go to a scratch corpus, never into the tree. A failing input is written as
# build-fuzz/crash-*; copy it into fuzz/corpus/<target>/ to keep it as a regression test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
targets=(criteria formfile script values calls boundvalue jetfile jet_sql)
brief=0
seconds=60
chosen=()
for a in "$@"; do
  case "$a" in
    --brief) brief=1 ;;
    ''|*[!0-9]*) chosen+=("$a") ;;
    *) seconds="$a" ;;
  esac
done
((${#chosen[@]})) && targets=("${chosen[@]}")
build="${GRIDPICK_FUZZ_BUILD_DIR:-build-fuzz}"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRIDPICK_FUZZ=ON \
  -DGRIDPICK_QT=OFF -DGRIDPICK_TESTS=OFF -DGRIDPICK_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target $(printf 'fuzz_%s ' "${targets[@]}")
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# libFuzzer ends a run without the targets' exit handlers, so their files go where the
# trap above removes them.
mkdir -p "$scratch/tmp"
export TMPDIR="$scratch/tmp"
status=0
passed=0
failed=0
for t in "${targets[@]}"; do
  mkdir -p "$scratch/$t"
  if ((brief)); then
    runs=3000
    # Each run of the damaged-file target starts a Jet reader process: about 8 ms a run
    # under the sanitizers.
    [ "$t" = jetfile ] && runs=1000
    args=(-runs=$runs -seed=1 -max_len=2048)
  else
    args=(-max_total_time="$seconds" -max_len=4096)
  fi
  echo "== fuzz_$t"
  corpus=("$scratch/$t")
  [ -d "fuzz/corpus/$t" ] && corpus+=("$PWD/fuzz/corpus/$t")
  if ! (cd "$build" && "./fuzz/fuzz_$t" "${args[@]}" -timeout=10 -rss_limit_mb=4096 -print_final_stats=0 \
          "${corpus[@]}" 2>"$scratch/$t.log"); then
    tail -n 60 "$scratch/$t.log"
    echo "fuzz_$t failed: the input is in $build/ (crash-*, timeout-* or leak-*)"
    status=1
    failed=$((failed + 1))
  else
    grep -E '^(#[0-9]+.*DONE|Done)' "$scratch/$t.log" | tail -n 1 || true
    passed=$((passed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
exit $status
