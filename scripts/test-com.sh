#!/usr/bin/env bash
# The control library as an automation component under Wine. Builds KVGridPick.dll, the
# script-playing client (gridpick-com.exe) and the script host (gridpick-script-host.exe)
# for 64-bit and 32-bit Windows, then, in a private Wine prefix of its own:
#   - registers the library for the machine (regsvr32) and plays every example through the
#     component, late-bound and through the vtable: the trace (with `draw`'s lines, the
#     control drawn as text by the component) must equal the example's golden trace
#     without the headless form's `state` lines, byte for byte;
#   - runs tests/com/values.vbs under Wine's cscript (values, a list over an ODBC SQLite
#     file, error numbers and texts) and tests/com/events.vbs under our script host (event
#     subs changing by-reference arguments), each against its .expected output;
#   - the component's own interfaces (gridpick-com check: class information, property
#     pages, persistence through a stream and a property bag), and the About page drawn
#     in a window on a virtual display (gridpick-com page);
#   - the control in place on a form under Xvfb (gridpick-container): every example's
#     trace with real window input equal to its golden trace without the `state` lines
#     (mouse coordinates aside: a click lands on a pixel, a click on a list row on
#     that row), and pictures of the form (the closed control, the open list after
#     typing, the list shifted at the container's right edge) checked for their size, the
#     current row's highlight and the list's place at 96 and 192 dots per inch, the view's
#     drawing against the window's, design mode (no list, no input), two examples again
#     through IQuickActivate with input method compositions at the caret; and the
#     control in the system's ATL container and the demo form (gridpick-demo), keys
#     typed at the screen with xdotool;
#   - the registration round trips: for the machine and for the current user, create,
#     unregister, creation fails with REGDB_E_CLASSNOTREG and no key of ours is left.
# This image's Wine runs no 32-bit code: the 32-bit build is checked for its undecorated
# exports and its programs are run only when a 32-bit Wine answers.
#
#   scripts/test-com.sh [BUILD64 [BUILD32]]   (default build-win64, build-win32)
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
b64=${1:-build-win64}
b32=${2:-build-win32}
jobs=${GRIDPICK_JOBS:-4}
wine=/usr/lib/wine/wine64
targets=(gridpick_com gridpick_com_client gridpick_script_host gridpick_container gridpick_atl_host
         gridpick_demo_win)
passed=0
failed=0
pass() { passed=$((passed + 1)); echo "ok   $*"; }
fail() { failed=$((failed + 1)); echo "FAIL $*"; }

for spec in "x86_64:$b64" "i686:$b32"; do
  arch=${spec%%:*} dir=${spec#*:}
  # A build folder configured before (by the Windows tests, say) keeps its settings; a
  # new one builds only what this script needs.
  configure=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64-$arch.cmake")
  mkdir -p "$dir"
  [ -f "$dir/CMakeCache.txt" ] || configure+=(-DCMAKE_BUILD_TYPE=Release -DGRIDPICK_TESTS=OFF)
  if ! cmake -S . -B "$dir" "${configure[@]}" >"$dir/com-configure.log" 2>&1 ||
     ! cmake --build "$dir" -j"$jobs" --target "${targets[@]}" >"$dir/com-build.log" 2>&1; then
    fail "build for $arch (see $dir/com-build.log)"
    continue
  fi
  if grep -q 'warning:' "$dir/com-build.log"; then fail "build for $arch has warnings (see $dir/com-build.log)"
  else pass "build for $arch"; fi
done

com64="$root/$b64/src/hosts/com"
objdump32=i686-w64-mingw32-objdump
if [ -f "$root/$b32/src/hosts/com/KVGridPick.dll" ]; then
  exports=$($objdump32 -p "$root/$b32/src/hosts/com/KVGridPick.dll" | sed -n '/Ordinal\/Name Pointer/,/^$/p' |
            awk '/^[[:space:]]*\[ *[0-9]+\]/ {print $NF}' | sort | tr '\n' ' ')
  if [ "$exports" = "DllCanUnloadNow DllGetClassObject DllInstall DllRegisterServer DllUnregisterServer " ]; then
    pass "32-bit exports undecorated"
  else
    fail "32-bit exports: $exports"
  fi
fi
if [ ! -f "$com64/KVGridPick.dll" ]; then
  echo "test-com: the 64-bit build failed; $passed passed, $failed failed"
  exit 1
fi

tmp=$(mktemp -d /tmp/gridpick-com-XXXXXX)
trap 'WINEPREFIX="$tmp/prefix" /usr/lib/wine/wineserver -k >/dev/null 2>&1; [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$tmp"' EXIT
# No debugger on a crash: a crashed program's output is then short, and the check fails.
export WINEPREFIX="$tmp/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
# The SQLite driver under the name Windows gives it, for Wine's ODBC bridge.
mkdir -p "$tmp/odbc"
printf '[SQLite3 ODBC Driver]\nDescription=SQLite3\nDriver=libsqlite3odbc.so\nSetup=libsqlite3odbc.so\n' \
  >"$tmp/odbc/odbcinst.ini"
export ODBCSYSINI="$tmp/odbc" XDG_CACHE_HOME="$tmp/cache"
# A program's output through a file: Wine's own processes may outlive the program holding
# its standard output, which a pipe would wait for.
win() {
  timeout 300 "$wine" "$@" >"$tmp/out" 2>/dev/null </dev/null
  tr -d '\r' <"$tmp/out"
}
dll="Z:$com64/KVGridPick.dll"
client="Z:$com64/gridpick-com.exe"

# --- machine registration and the examples through the component.
"$wine" regsvr32 /s "$dll" >/dev/null 2>&1
[ "$(win "$client" create KVGridPick.GridPick)" = created ] && pass "register for the machine, create by ProgID" ||
  fail "create after regsvr32"
# `show` prints the headless form's own bookkeeping (each control's stacking place among
# the form's controls, where the component gives each control a form of its own).
strip_host_lines() { grep -v -E '^(\[[0-9]+\] )?state '; }
for gp in examples/*.gp; do
  name=$(basename "$gp" .gp)
  golden="examples/$name.trace"
  [ -f "$golden" ] || continue
  for mode in "" --vtable; do
    got=$(win "$client" play $mode "Z:$root/$gp")
    if [ "$got" = "$(strip_host_lines <"$golden")" ]; then pass "example $name ${mode:-late-bound}"
    else
      fail "example $name ${mode:-late-bound}"
      diff <(strip_host_lines <"$golden") <(printf '%s\n' "$got") | head -10
    fi
  done
done

# --- the control in place on a form: our container, real window input, under Xvfb.
xvfb_pid=""
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  for n in $(seq 90 120); do [ -e "/tmp/.X$n-lock" ] || { disp=":$n"; break; }; done
  Xvfb "$disp" -screen 0 1600x1200x24 >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=$disp
  sleep 1
fi
container="Z:$com64/gridpick-container.exe"
# The prefix's server started with no display: it starts again on this one.
/usr/lib/wine/wineserver -k >/dev/null 2>&1
# Mouse coordinates are the pixel the click landed on, in twips: left out of the comparison.
unmouse() { sed -E 's/^(event Mouse(Down|Up) .*) X=R4\([^)]*\) Y=R4\([^)]*\)$/\1 X=* Y=*/'; }
if [ -z "${DISPLAY:-}" ]; then
  echo "skip the container: no X display and no Xvfb"
else
  for gp in examples/*.gp; do
    name=$(basename "$gp" .gp)
    golden="examples/$name.trace"
    [ -f "$golden" ] || continue
    got=$(win "$container" play "Z:$root/$gp" | unmouse)
    if [ "$got" = "$(strip_host_lines <"$golden" | unmouse)" ]; then pass "example $name in place on a form"
    else
      fail "example $name in place on a form"
      diff <(strip_host_lines <"$golden" | unmouse) <(printf '%s\n' "$got") | head -10
    fi
  done
  # The same with each control sited through IQuickActivate, and an input method's
  # composition started before each typing: it must sit at the caret (else a line).
  for name in typing choice; do
    got=$(win "$container" play --quick --ime "Z:$root/examples/$name.gp" | unmouse)
    if [ "$got" = "$(strip_host_lines <"examples/$name.trace" | unmouse)" ]; then
      pass "example $name quickly activated, composing at the caret"
    else
      fail "example $name quickly activated, composing at the caret"
      diff <(strip_host_lines <"examples/$name.trace" | unmouse) <(printf '%s\n' "$got") | head -10
    fi
  done
  # Pictures: the colour of a pixel, and the first and last x of a colour along a row.
  pixel() { convert "$1" -format "%[hex:p{$2,$3}]" info: 2>/dev/null | cut -c1-6; }
  column_count() {  # column_count FILE X COLOUR -> how many pixels of column X have the colour
    convert "$1" -crop "1x+$2+0" +repage txt:- 2>/dev/null | grep -c "#$3"
  }
  for dpi in 96 192; do
    s=$((dpi / 96))
    "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $dpi /f >/dev/null 2>&1
    pics="$tmp/pictures-$dpi"
    mkdir -p "$pics/drawing" "$pics/edge"
    win "$container" play --pictures "Z:$pics/drawing" "Z:$root/examples/drawing.gp" >/dev/null
    win "$container" play --pictures "Z:$pics/edge" "Z:$root/tests/com/edge.gp" >/dev/null
    closed="$pics/drawing/1.png" open="$pics/drawing/3.png" edge="$pics/edge/2.png"
    size=$(identify -format '%wx%h' "$closed" 2>/dev/null)
    [ "$size" = "$((600 * s))x$((400 * s))" ] && pass "form picture at $dpi dpi: ${size}" ||
      fail "form picture at $dpi dpi: size '$size'"
    # Closed: the text box is the window's colour, the place of the list the form's.
    text=$(pixel "$closed" $((60 * s)) $((41 * s))) below=$(pixel "$closed" $((100 * s)) $((120 * s)))
    [ "$text" = FFFFFF ] && [ "$below" = "$(pixel "$closed" $((500 * s)) $((300 * s)))" ] &&
      pass "closed control at $dpi dpi: text box drawn, no list" || fail "closed control at $dpi dpi ($text $below)"
    # Open after typing: one row in the highlight's colour, about a row high.
    hl=$(pixel "$open" $((42 * s)) $((80 * s)))
    rows=$(column_count "$open" $((42 * s)) "$hl")
    [ -n "$hl" ] && [ "$hl" != FFFFFF ] && [ "$rows" -ge $((12 * s)) ] && [ "$rows" -le $((22 * s)) ] &&
      pass "open list at $dpi dpi: the current row highlighted ($rows pixels high)" ||
      fail "open list at $dpi dpi: highlight '$hl' over $rows pixels"
    # The closed control drawn through its view (IViewObject2::Draw into a bitmap) is the
    # window's picture, pixel for pixel.
    differ=$(compare -metric AE "$closed" "$pics/drawing/1-view.png" null: 2>&1)
    [ "$differ" = 0 ] && pass "view drawing equals the window at $dpi dpi" ||
      fail "view drawing at $dpi dpi: $differ pixels differ"
    # Design mode: after the focus and the typing the control looks as it did closed.
    mkdir -p "$pics/design"
    win "$container" play --design --pictures "Z:$pics/design" "Z:$root/examples/drawing.gp" >/dev/null
    differ=$(compare -metric AE "$closed" "$pics/design/3.png" null: 2>&1)
    [ "$differ" = 0 ] && pass "design mode at $dpi dpi: drawn, no list, no input" ||
      fail "design mode at $dpi dpi: $differ pixels differ from the closed control"
    # At the right edge: the open list ends where the closed control ends (8700 twips), its
    # frame a black line down that column and nothing past it, and reaches left of the
    # closed control's left edge (5400 twips) with its current row.
    end=$((8700 * s / 15 - 1))
    frame=$(column_count "$edge" "$end" 000000) past=$(column_count "$edge" $((end + 2 * s)) 000000)
    left=$(pixel "$edge" $((300 * s)) $((80 * s)))
    if [ "$frame" -ge $((100 * s)) ] && [ "$past" -lt 5 ] && [ "$left" = "$hl" ]; then
      pass "list shifted at the edge at $dpi dpi"
    else fail "list shifted at the edge at $dpi dpi: frame $frame pixels, past it $past, left '$left'"; fi
  done
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1

  # The system's ATL container (AtlAxWin) as a second container: it opens the control,
  # the control paints, and keys typed at the screen (xdotool, through the X server) reach it.
  if command -v xdotool >/dev/null; then
    sqlite3 "$tmp/atl.sqlite" "CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT, city TEXT);
      INSERT INTO customers VALUES (1, 'Ärzte Müller', 'Bern'), (2, 'Baker', 'Leeds'), (3, 'Carter', 'Cork');"
    "$wine" "Z:$com64/gridpick-atl-host.exe" 20 "$tmp/atl.sqlite" >"$tmp/atl.out" 2>/dev/null &
    atl_pid=$!
    for _ in $(seq 60); do grep -q ready "$tmp/atl.out" 2>/dev/null && break; sleep 0.5; done
    # The X focus follows the pointer: over the control, then the keys.
    xdotool mousemove 100 30
    sleep 0.3
    xdotool type --delay 100 "bak"
    sleep 0.5
    import -window root "$tmp/atl.png" 2>/dev/null
    wait "$atl_pid"
    got=$(tr -d '\r' <"$tmp/atl.out" | sed -n 's/^Text = //p')
    box=$(pixel "$tmp/atl.png" 120 60) arrow=$(pixel "$tmp/atl.png" 254 120)
    if grep -q "^ready" "$tmp/atl.out" && [ "$got" = '"bak"' ] && [ "$box" = FFFFFF ] && [ "$arrow" = 000000 ]; then
      pass "ATL container: opens, paints, takes typed keys"
    else fail "ATL container: $(tr -d '\r' <"$tmp/atl.out" | tr '\n' ' ') box $box arrow $arrow"; fi
    # The demo form: Enter in the first picker chooses the row the typing found, Tab moves
    # to the second, whose typed text is its bound value (it takes values off its list).
    "$wine" "Z:$com64/gridpick-demo.exe" --seconds 15 >"$tmp/demo.out" 2>/dev/null &
    demo_pid=$!
    for _ in $(seq 60); do grep -q ready "$tmp/demo.out" 2>/dev/null && break; sleep 0.5; done
    xdotool mousemove 200 60
    sleep 0.3
    xdotool type --delay 100 "marta b"
    xdotool key Return
    sleep 0.5
    xdotool key Tab
    sleep 0.3
    xdotool type --delay 100 "nor"
    wait "$demo_pid"
    got=$(tr -d '\r' <"$tmp/demo.out" | grep ' = ' | tr '\n' ';')
    [ "$got" = "Customer = 52;Country = nor;Product = ;" ] && pass "demo form: choosing, Tab, a typed bound value" ||
      fail "demo form: $got"
  else
    echo "skip the ATL container and the demo: no xdotool"
  fi
fi
# The programs below run without a screen, as before: a message box of the control's there
# fails at once instead of waiting for a click.
[ -n "$xvfb_pid" ] && unset DISPLAY
/usr/lib/wine/wineserver -k >/dev/null 2>&1

# --- script hosts.
sqlite3 "$tmp/shop.sqlite" "CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT, city TEXT);
  INSERT INTO customers VALUES (1, 'Ärzte Müller', 'Bern'), (2, 'Baker', 'Leeds'), (3, 'Carter', 'Cork');"
got=$(win cscript //nologo "Z:$root/tests/com/values.vbs" "$tmp/shop.sqlite")
if [ "$got" = "$(cat tests/com/values.expected)" ]; then pass "VBScript under cscript"
else fail "VBScript under cscript"; diff tests/com/values.expected <(printf '%s\n' "$got"); fi
got=$(win "Z:$com64/gridpick-script-host.exe" "Z:$root/tests/com/events.vbs")
if [ "$got" = "$(cat tests/com/events.expected)" ]; then pass "VBScript event subs (by-reference arguments)"
else fail "VBScript event subs"; diff tests/com/events.expected <(printf '%s\n' "$got"); fi

# --- the component's own interfaces.
got=$(win "$client" check)
if [ "$got" = "$(cat tests/com/check.expected)" ]; then pass "interfaces (class information, pages, persistence)"
else fail "interfaces"; diff tests/com/check.expected <(printf '%s\n' "$got"); fi

# --- the About page drawn in a window, on a virtual display.
if command -v xvfb-run >/dev/null; then
  # The prefix's server started with no display; the page's run starts it on one.
  /usr/lib/wine/wineserver -k >/dev/null 2>&1
  timeout 300 xvfb-run -a "$wine" "$client" page >"$tmp/out" 2>/dev/null </dev/null
  got=$(tr -d '\r' <"$tmp/out")
  want=$'page About\nlabels drawn in red\npicture drawn as the model\'s'
  [ "$got" = "$want" ] && pass "About page drawn" || { fail "About page drawn"; printf '%s\n' "$got"; }
  /usr/lib/wine/wineserver -k >/dev/null 2>&1  # and the next start is on none again
else
  echo "skip About page: no xvfb-run"
fi

# --- registration round trips; no key naming one of our identifiers may be left.
# Our own identifiers: the library's and each build's classes and interfaces.
ids=$(sed -n '/Fixed identifiers/,/makeLibrary/p' src/control/typelib.cpp |
      grep -o '"[0-9A-F]\{8\}-[0-9A-F-]\{27\}"' | tr -d '"' | sort -u)
leftover() {  # $1: the root to search
  local dump
  dump=$(win reg query "$1" /s)
  for id in $ids; do grep -qi "$id" <<<"$dump" && { echo "$id"; return; }; done
  grep -q 'KVGridPick' <<<"$dump" && echo KVGridPick
}
clsid="{07A81CD5-FBCC-4D74-93F9-E19B5C782805}"
"$wine" regsvr32 /s /u "$dll" >/dev/null 2>&1
got=$(win "$client" create "$clsid")
left=$(leftover 'HKLM\Software\Classes')
[ "$got" = 0x80040154 ] && [ -z "$left" ] && pass "unregister for the machine: REGDB_E_CLASSNOTREG, nothing left" ||
  fail "unregister for the machine: $got ${left:+(left: $left)}"
"$wine" regsvr32 /s /n /i:user "$dll" >/dev/null 2>&1
machine=$(leftover 'HKLM\Software\Classes')
[ "$(win "$client" create --user KVGridPick.GridPick)" = created ] && [ -z "$machine" ] &&
  pass "register for the user only, create" || fail "register for the user ${machine:+(machine keys: $machine)}"
"$wine" regsvr32 /s /u /n /i:user "$dll" >/dev/null 2>&1
got=$(win "$client" create --user "$clsid")
left=$(leftover 'HKCU\Software\Classes')
[ "$got" = 0x80040154 ] && [ -z "$left" ] && pass "unregister for the user: REGDB_E_CLASSNOTREG, nothing left" ||
  fail "unregister for the user: $got ${left:+(left: $left)}"

# --- 32-bit, where Wine can run it (it prints nothing and exits 0 when it cannot).
com32="$root/$b32/src/hosts/com"
if [ -f "$com32/gridpick-com.exe" ]; then
  probe=$(win "Z:$com32/gridpick-com.exe" create "$clsid")
  if [ -z "$probe" ]; then echo "skip 32-bit runs: this Wine runs no 32-bit programs"
  elif ! ls /usr/lib/i386-linux-gnu/libodbc.so.* >/dev/null 2>&1; then
    # Wine's 32-bit ODBC bridge needs the 32-bit driver manager and drivers.
    echo "skip 32-bit runs: this machine has no 32-bit ODBC driver manager for Wine's 32-bit ODBC bridge"
  else
    "$wine" regsvr32 /s "Z:$com32/KVGridPick.dll" >/dev/null 2>&1
    got=$(win "Z:$com32/gridpick-com.exe" play "Z:$root/examples/events.gp")
    if [ "$got" = "$(strip_host_lines <examples/events.trace)" ]; then pass "32-bit example events"
    else
      fail "32-bit example events"
      diff <(strip_host_lines <examples/events.trace) <(printf '%s\n' "$got") | head -10
    fi
  fi
fi

echo "test-com: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
