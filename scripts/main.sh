#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: the demo form where there is a
# display, the command-line tour otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/src/hosts/qt/gridpick-demo ]; then
  exec build/src/hosts/qt/gridpick-demo "$@"
fi
echo "No display found: running the command-line tour (run the demo with: xvfb-run build/src/hosts/qt/gridpick-demo)."
exec build/apps/gridpick tour
