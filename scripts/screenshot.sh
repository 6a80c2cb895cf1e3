#!/usr/bin/env bash
# Builds the demo and renders its form, with the customer list dropped down after typing
# "Ma", into docs/screenshot.png (or the file given). Runs offscreen; with --xvfb it runs
# on a virtual X display instead. GRIDPICK_BUILD_DIR names the build folder (build).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
xvfb=0
out=docs/screenshot.png
for a in "$@"; do
  case "$a" in
    --xvfb) xvfb=1 ;;
    *) out="$a" ;;
  esac
done
build="${GRIDPICK_BUILD_DIR:-build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target gridpick-demo
mkdir -p "$(dirname "$out")"
if [ "$xvfb" = 1 ]; then
  xvfb-run -a "$build"/src/hosts/qt/gridpick-demo --locale en-US --screenshot "$out"
else
  QT_QPA_PLATFORM=offscreen "$build"/src/hosts/qt/gridpick-demo --locale en-US --screenshot "$out"
fi
echo "Wrote $out"
