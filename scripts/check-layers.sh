#!/usr/bin/env bash
# Fails when a file includes a header of a layer above its own, a sibling layer's header,
# or another folder's private header (*_p.h). Layers, bottom up:
#   platform  data  grid|formfile  control  hosts/headless  hosts/win32  hosts/qt|hosts/com  apps
# where apps are apps/ and the Qt demo (hosts/qt/demo), programs over the hosts. Tests
# and benchmarks may include anything.
set -euo pipefail
cd "$(dirname "$0")/.."

rank() {
  case "$1" in
    platform) echo 0 ;;
    data) echo 1 ;;
    grid | formfile) echo 2 ;;
    control) echo 3 ;;
    hosts/headless) echo 4 ;;
    hosts/win32) echo 5 ;;
    hosts/qt | hosts/com) echo 6 ;;
    apps) echo 7 ;;
    *) echo "" ;;
  esac
}

# The layer of a path below src/ (or apps/).
layer_of() {
  local p="${1#src/}"
  case "$p" in
    apps/* | hosts/qt/demo/*) echo apps ;;
    hosts/headless/*) echo hosts/headless ;;
    hosts/qt/*) echo hosts/qt ;;
    hosts/com/*) echo hosts/com ;;
    hosts/win32/*) echo hosts/win32 ;;
    */*) echo "${p%%/*}" ;;
    *) echo "" ;;
  esac
}

bad=0
while IFS= read -r file; do
  own=$(layer_of "$file")
  own_rank=$(rank "$own")
  [ -n "$own_rank" ] || continue
  while IFS= read -r inc; do
    target=$(layer_of "$inc")
    target_rank=$(rank "$target")
    [ -n "$target_rank" ] || continue  # a header beside the file, or a library's
    if [ "$target" != "$own" ] && [ "$target_rank" -ge "$own_rank" ]; then
      echo "$file includes $inc: layer $target is not below $own" >&2
      bad=1
    fi
    if [[ "$inc" == *_p.h ]] && [ "$(dirname "$inc")" != "$(dirname "${file#src/}")" ]; then
      echo "$file includes the private header $inc of another folder" >&2
      bad=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(if git rev-parse --git-dir >/dev/null 2>&1; then
           git ls-files --cached --others --exclude-standard -- 'src/*.h' 'src/*.cpp' 'apps/*.h' 'apps/*.cpp'
         else
           find src apps -name '*.h' -o -name '*.cpp'
         fi)

if [ "$bad" -ne 0 ]; then
  echo "Layering broken: move the code to the right layer or reach it through a lower one." >&2
  exit 1
fi
echo "layers: every include points down"
