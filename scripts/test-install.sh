#!/usr/bin/env bash
# Installs a built tree into a temporary prefix and uses it from outside, as an
# application would: the headers alone, the CMake package (Core and Widgets), the
# pkg-config file, and examples/qt-app built against the package and run offscreen (it
# types a name and prints the bound value chosen with Enter).
# Usage: scripts/test-install.sh BUILD_DIR
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:?usage: test-install.sh BUILD_DIR}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
export QT_QPA_PLATFORM=offscreen

cmake --install "$build" --prefix "$prefix" >/dev/null

# Only the API: no private header, no engine internals, no demo.
if find "$prefix/include" -name '*_p.h' -o -path '*/engines/*' -o -path '*/demo/*' | grep .; then
  echo "private headers were installed" >&2
  exit 1
fi

cmake -S "$src/tests/install" -B "$work/check" -DCMAKE_PREFIX_PATH="$prefix" \
  -DGRIDPICK_PREFIX="$prefix" >/dev/null
cmake --build "$work/check" -j4 >/dev/null
"$work/check/core_only"

# pkg-config, for the core alone.
pc="$(find "$prefix" -name gridpick.pc)"
export PKG_CONFIG_PATH="$(dirname "$pc")"
[ "$(pkg-config --modversion gridpick)" = "$(sed -n 's/^project(GridPick VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")" ]
# shellcheck disable=SC2046
g++ -o "$work/core_pc" "$src/tests/install/core_only.cpp" $(pkg-config --cflags --libs gridpick)
"$work/core_pc" >/dev/null

cmake -S "$src/examples/qt-app" -B "$work/app" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/app" -j4 >/dev/null
out="$("$work/app/gridpick-qt-app" --type "Marta N" 2>/dev/null)"
echo "$out"
[ "$out" = "chosen: Marta Neri (bound value 4)" ]
echo "install: the package builds and runs from $prefix"
