#!/usr/bin/env bash
# The Windows build's tests: cross-builds the core, the command line and the test
# programs for 64-bit and 32-bit Windows with MinGW-w64, runs every 64-bit test program
# under Wine and every golden example (examples/*.gp) through gridpick.exe play, whose
# trace must equal the .trace file byte for byte. Prints "N passed, N failed, N skipped";
# a test that cannot run here is counted skipped and says why. Exits 1 when one failed.
#
# Wine runs in a private prefix in a temporary folder, with a Z:-rooted temporary folder
# (Z: is / under Wine); its ODBC bridge reaches unixODBC, whose drivers are registered in
# a private ODBCSYSINI under the names Windows gives them, pointing at Debian's SQLite3
# and MDBTools drivers.
#
#   scripts/test-windows.sh [-jN]     (build folders: build-win64/, build-win32/)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
for a in "$@"; do
  case $a in
    -j*) jobs=${a#-j} ;;
    *) echo "usage: scripts/test-windows.sh [-jN]" >&2; exit 2 ;;
  esac
done
root=$PWD
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
for tool in x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix; do
  command -v "$tool" >/dev/null || { echo "test-windows: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done
[ -x "$wine" ] || { echo "test-windows: $wine is missing (scripts/deps.sh installs wine64)" >&2; exit 1; }

tmp=$(mktemp -d /tmp/gridpick-windows-XXXXXX)
cleanup() {
  WINEPREFIX=$tmp/wine "$wineserver" -k 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

passed=0 failed=0 skipped=0
pass() { passed=$((passed + $1)); }
fail() { failed=$((failed + 1)); echo "FAILED: $*"; }
skip() { skipped=$((skipped + $1)); echo "skipped ($1): $2"; }

# ---- Build. Release: the tests' speed and the links' size, not a debugger, matter here.
tests=(platform_tests data_tests grid_tests formfile_tests control_tests apps_tests)
build() {  # build <folder> <toolchain file> <warnings as errors: ON/OFF>
  cmake -S . -B "$1" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$2" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_COMPILE_WARNING_AS_ERROR="$3" >/dev/null
  local targets=(gridpick)
  for t in "${tests[@]}"; do
    grep -q "^$t:" <(cmake --build "$1" --target help | sed 's/^\.\.\. //; s/ .*//; s/$/:/') && targets+=("$t")
  done
  cmake --build "$1" -j"$jobs" --target "${targets[@]}"
}
echo "== 64-bit build"
build build-win64 toolchain-mingw-w64-x86_64.cmake ON
echo "== 32-bit build"
build build-win32 toolchain-mingw-w64-i686.cmake ON

# ---- Wine: a private prefix, one persistent server for every program (a start then
# takes about a second instead of several), a temporary folder on Z:.
export WINEPREFIX=$tmp/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$tmp/temp" "$tmp/odbc"
ztemp="Z:${tmp//\//\\}\\temp"
# The first start makes the prefix; once its server has gone, a persistent one stays for
# the rest.
"$wine" reg add 'HKCU\Environment' /v TEMP /d "$ztemp" /f >/dev/null 2>&1
"$wine" reg add 'HKCU\Environment' /v TMP /d "$ztemp" /f >/dev/null 2>&1
"$wineserver" -w
"$wineserver" -p
# Wine's own services start with the first program and outlive it, holding whatever
# standard streams it had: they start here on /dev/null, and the programs below write to
# files, never to a pipe that would then stay open.
"$wine" cmd /c exit </dev/null >/dev/null 2>&1

driver_of() {  # the library unixODBC registers for a driver, or nothing
  odbcinst -q -d -n "$1" 2>/dev/null | sed -n 's/^Driver=//p' | head -1
}
{
  for pair in "SQLite3 ODBC Driver=SQLite3" "Microsoft Access Driver (*.mdb, *.accdb)=MDBTools" \
              "PostgreSQL Unicode=PostgreSQL Unicode"; do
    lib=$(driver_of "${pair#*=}")
    [ -n "$lib" ] && printf '[%s]\nDriver=%s\n\n' "${pair%%=*}" "$lib"
  done
} > "$tmp/odbc/odbcinst.ini"
: > "$tmp/odbc/odbc.ini"
export ODBCSYSINI=$tmp/odbc

# ---- The 64-bit test programs, one Wine process each.
# Tests whose subject the Windows build reaches differently, each with its reason; they
# run on Linux.
declare -A differs=(
  [RecordsetValues.FollowDeclaredTypes]="a declared type's rules (a value unreadable as its type keeps its text) are the SQLite library engine's; through ODBC the driver converts"
  [UnicodeNames.AListIsReadFromADatabaseFileSoNamed]="under Wine a connection string's characters past U+00FF reach the Linux driver changed (Ł as A)"
  [RecordsetValues.UndeclaredColumnsTakeTheirTypeFromTheValues]="the SQLite ODBC driver gives a column without a declared type one type for all its values"
  [RecordsetValues.TextsKeepNonAsciiAndSurrogates]="under Wine a statement's characters past U+00FF reach the SQLite ODBC driver changed (Ł as A)"
  [JetList.TypeChooseAndLookUpOverCustomers]="MDBTools' ODBC driver, which reads Jet files under Wine, cannot parse ORDER BY (JetList.ASortedQueryIsReadSortedOrRefusedWithTheDriversReason checks its refusal)"
  [JetList.DatesReadBackWithTheirTimes]="MDBTools' ODBC driver hands the dates 1/1/9999, 1/1/1898 and 1/1/0632 over as 1900-01-00"
  [ColumnWriter.ASqliteFileGivesTheSameValuesThroughOdbc]="it sets the SQLite library engine beside the SQLite ODBC driver; the Windows build reads SQLite files through that driver alone"
  [TypeLibrary.IdlCompilesWithTheIdlCompiler]="the IDL compiler is a program of the build machine; it compiles the library's IDL there, before the Windows build embeds it"
  [BoundText.AValueTheControlReportedFindsItsOwnRowAgain]="the SQLite ODBC driver hands a double over as text of 15 digits, which loses its last bits"
  [ImpostaDataControl.AListReplacedOrGoneWhileItsIndexesBuildIsLeftSafely]="its 200,000 rows take the SQLite ODBC driver under Wine longer than the opening's one-minute limit (the background builds are checked by the recordset's own tests here, and on Linux under the sanitizers)"
  [ImpostaDataControl.AnEndlessSourceStopsWithAnErrorAlsoFromAFormFile]="the SQLite ODBC driver gathers a whole result before it gives the first row, so an endless one never returns"
)
positive=""
for t in "${!differs[@]}"; do positive+=":$t"; done
positive=${positive#:}
filter="-$positive"

while IFS= read -r line; do
  [ -n "$line" ] && echo "left out of the Windows build: $line"
done < build-win64/tests/not-on-windows.txt

count() {  # count <gtest output> <label>: the number gtest's summary gives for a label
  sed -n "s/^\[ *$2 *\] \([0-9][0-9]*\) tests\{0,1\}[,.].*/\1/p" "$1" | head -1
}
for t in "${tests[@]}"; do
  exe=build-win64/tests/$t.exe
  [ -f "$exe" ] || continue
  out=$tmp/$t.out
  set +e
  (cd build-win64 && timeout 900 "$wine" "tests/$t.exe" --gtest_brief=1 "--gtest_filter=$filter") \
    </dev/null >"$out.raw" 2>&1
  rc=$?
  set -e
  tr -d '\r' < "$out.raw" > "$out"
  # The tests left out by name are counted skipped, with their reasons.
  (cd build-win64 && "$wine" "tests/$t.exe" --gtest_list_tests "--gtest_filter=$positive" </dev/null \
     >"$out.list" 2>/dev/null) || true
  left=$(tr -d '\r' < "$out.list" | awk '/^[^ ]/ {suite = $1} /^  / {print suite $1}')
  for name in $left; do
    for pattern in "${!differs[@]}"; do
      # shellcheck disable=SC2053
      if [[ $name == $pattern ]]; then skip 1 "$name: ${differs[$pattern]}"; break; fi
    done
  done
  p=$(count "$out" PASSED); f=$(count "$out" FAILED); s=$(count "$out" SKIPPED)
  pass "${p:-0}"
  [ -n "$s" ] && skip "$s" "$t: tests that skip themselves here (see below)" && { grep -A1 "Skipped$" "$out" | grep -v "^--$" | sed 's/^/  /' || true; }
  if [ "${f:-0}" -gt 0 ] || [ "$rc" -ne 0 ] || [ -z "$p" ]; then
    failed=$((failed + ${f:-1}))
    echo "FAILED: $t (exit $rc)"
    grep -E "Failure|FAILED|Which is|error" "$out" | head -40 | sed 's/^/  /' || true
  fi
done

# ---- The golden examples through gridpick.exe play, byte for byte.
for gp in examples/*.gp; do
  trace=${gp%.gp}.trace
  [ -f "$trace" ] || continue
  out=$tmp/$(basename "$gp").out
  set +e
  "$wine" build-win64/apps/gridpick.exe play "$gp" </dev/null >"$out" 2>"$out.err"
  rc=$?
  set -e
  if [ $rc -eq 0 ] && cmp -s "$out" "$trace"; then
    pass 1
  else
    fail "golden $gp (exit $rc)"
    diff "$trace" "$out" | head -20 | sed 's/^/  /' || true
    head -5 "$out.err" | sed 's/^/  /' || true
  fi
done

# ---- 32-bit: compiled above. A Wine without 32-bit support (Debian's wine64 alone)
# runs no 32-bit program: it prints nothing and exits 0, so the probe checks the output.
n32=0
for t in "${tests[@]}"; do [ -f "build-win32/tests/$t.exe" ] && n32=$((n32 + 1)); done
"$wine" build-win32/apps/gridpick.exe --version </dev/null >"$tmp/version32" 2>/dev/null || true
if grep -q '^gridpick ' "$tmp/version32"; then
  for t in "${tests[@]}"; do
    exe=build-win32/tests/$t.exe
    [ -f "$exe" ] || continue
    out=$tmp/$t-32.out
    set +e
    (cd build-win32 && timeout 900 "$wine" "tests/$t.exe" --gtest_brief=1 "--gtest_filter=$filter") \
      </dev/null >"$out.raw" 2>&1
    rc=$?
    set -e
    tr -d '\r' < "$out.raw" > "$out"
    p=$(count "$out" PASSED); f=$(count "$out" FAILED)
    pass "${p:-0}"
    if [ "${f:-0}" -gt 0 ] || [ "$rc" -ne 0 ] || [ -z "$p" ]; then
      failed=$((failed + ${f:-1}))
      echo "FAILED: 32-bit $t (exit $rc)"
      grep -E "Failure|FAILED" "$out" | head -20 | sed 's/^/  /' || true
    fi
  done
else
  skip "$n32" "the 32-bit test programs: built, but this machine's Wine has no 32-bit support (a 32-bit program prints nothing and exits 0)"
fi

# ---- The control library as an automation component (and in its containers), in the
# same build folders: scripts/test-com.sh, its checks counted with these.
set +e
bash scripts/test-com.sh build-win64 build-win32 2>&1 | tee "$tmp/com.out"
set -e
com=$(tail -1 "$tmp/com.out")
if [[ $com =~ ^test-com:\ ([0-9]+)\ passed,\ ([0-9]+)\ failed ]]; then
  pass "${BASH_REMATCH[1]}"
  failed=$((failed + BASH_REMATCH[2]))
else
  fail "scripts/test-com.sh ended without its count"
fi

echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
