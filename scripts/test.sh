#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal build and once
# under AddressSanitizer and UndefinedBehaviorSanitizer; then a short, repeatable run of
# every fuzz target (scripts/fuzz.sh --brief); then the Windows build's tests under Wine
# (scripts/test-windows.sh, which runs the component's, scripts/test-com.sh). Both Linux
# test runs share one private PostgreSQL server (scripts/pg-test-server.sh), stopped and
# removed at the end whatever the result.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
GRIDPICK_PG_DIR=""
trap 'if [ -n "$GRIDPICK_PG_DIR" ]; then scripts/pg-test-server.sh stop "$GRIDPICK_PG_DIR"; fi' EXIT
trap 'exit 130' INT TERM HUP
pg_env=$(scripts/pg-test-server.sh start)
eval "$pg_env"
# The server's tests fail, not skip, when they find no server.
export GRIDPICK_PG_REQUIRED=1
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRIDPICK_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DGRIDPICK_SANITIZE=ON -DGRIDPICK_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$jobs")
scripts/fuzz.sh --brief
scripts/test-windows.sh -j"$jobs"
