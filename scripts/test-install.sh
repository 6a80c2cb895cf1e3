#!/usr/bin/env bash
# Installs a built tree into a temporary prefix and uses it from outside, as an
# application would: the headers alone (as <gridpick/...>), the CMake package (Core,
# Odbc, Widgets), the pkg-config modules, and examples/qt-app built against the package
# with CMake and with qmake and run offscreen (it types a name and prints the bound value
# chosen with Enter). A shared build's core-only program must not load the engines'
# libraries.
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
"$work/check/core_odbc"
if [ -n "$(find "$prefix" -name 'libgridpick_data.so*' -print -quit)" ]; then
  needed="$(readelf -d "$work/check/core_only" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')"
  if echo "$needed" | grep -E 'odbc|mdb|gridpick_jet'; then
    echo "a core-only program links an engine it does not use" >&2
    exit 1
  fi
  echo "$needed" | grep -q '^libgridpick_data\.so\.1$' || { echo "no versioned soname: $needed" >&2; exit 1; }
fi

# pkg-config: the core alone, the core with an engine, the widget.
pc="$(find "$prefix" -name gridpick.pc)"
export PKG_CONFIG_PATH="$(dirname "$pc")"
# Programs built through pkg-config find a shared build's libraries here (the package's
# CMake targets give theirs a run path).
export LD_LIBRARY_PATH="$(cd "$(dirname "$pc")/.." && pwd)${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
[ "$(pkg-config --modversion gridpick)" = "$(sed -n 's/^project(GridPick VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")" ]
# A static build has the engines inside the core.
core_def=""
[ -n "$(find "$prefix" -name 'libgridpick_data.so*' -print -quit)" ] || core_def="-DWITH_ODBC"
# shellcheck disable=SC2046
g++ $core_def -o "$work/core_pc" "$src/tests/install/core_only.cpp" $(pkg-config --cflags --libs gridpick)
"$work/core_pc" >/dev/null
# shellcheck disable=SC2046
g++ -DWITH_ODBC -o "$work/odbc_pc" "$src/tests/install/core_only.cpp" $(pkg-config --cflags --libs gridpick-odbc)
"$work/odbc_pc" >/dev/null

cmake -S "$src/examples/qt-app" -B "$work/app" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/app" -j4 >/dev/null
out="$("$work/app/gridpick-qt-app" --type "Marta N" 2>/dev/null)"
echo "$out"
[ "$out" = "chosen: Marta Neri (bound value 4)" ]

# An application of the widget alone at C++17, through the gridpick-qt module: the
# module adds no standard flag, and the widget's header needs none beyond C++17.
if pkg-config --cflags gridpick-qt | grep -q -- '-std='; then
  echo "gridpick-qt forces a language standard: $(pkg-config --cflags gridpick-qt)" >&2
  exit 1
fi
# shellcheck disable=SC2046
g++ -std=c++17 -fPIC -o "$work/qt_cxx17" "$src/tests/install/qt_cxx17.cpp" $(pkg-config --cflags --libs gridpick-qt)
out="$("$work/qt_cxx17" 2>/dev/null)"
[ "$out" = "chosen: Bruno (bound value 2)" ] || { echo "C++17 widget application: $out" >&2; exit 1; }
echo "install: a C++17 application of the widget runs"

# The same application with qmake, through the gridpick-qt module.
qmake=$(command -v qmake6 || true)
if [ -n "$qmake" ]; then
  mkdir -p "$work/qmake"
  (cd "$work/qmake" && "$qmake" "$src/tests/install/qmake/qt-app.pro" >/dev/null && make -s -j4 >/dev/null)
  out="$("$work/qmake/gridpick-qt-app" --type "Marta N" 2>/dev/null)"
  [ "$out" = "chosen: Marta Neri (bound value 4)" ] || { echo "qmake build: $out" >&2; exit 1; }
  echo "install: the qmake build runs too"
fi
echo "install: the package builds and runs from $prefix"
