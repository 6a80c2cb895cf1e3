#!/usr/bin/env bash
# Builds the ODBC benchmark in Release and runs it against a private PostgreSQL server
# (scripts/pg-test-server.sh), which it stops and removes at the end whatever the
# result; prints the table for docs/benchmarks.md. Extra arguments go to the benchmark, e.g.
#   scripts/bench-odbc.sh --rows=100000 --repeat=3
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DGRIDPICK_BENCH=ON -DGRIDPICK_QT=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target gridpick_odbc_bench
GRIDPICK_PG_DIR=""
trap 'if [ -n "$GRIDPICK_PG_DIR" ]; then scripts/pg-test-server.sh stop "$GRIDPICK_PG_DIR"; fi' EXIT
trap 'exit 130' INT TERM HUP
pg_env=$(scripts/pg-test-server.sh start)
eval "$pg_env"
build-bench/bench/gridpick_odbc_bench "$@"
