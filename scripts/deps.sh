#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those not yet installed.
set -euo pipefail
packages=(g++ cmake make pkg-config libsqlite3-dev sqlite3 libgtest-dev libgmock-dev googletest
          nlohmann-json3-dev libicu-dev libtbb-dev libbenchmark-dev qt6-base-dev qt6-base-private-dev
          qt6-tools-dev libqt6opengl6-dev fonts-dejavu-core xvfb xauth
          # imagemagick: the Windows container tests read the pictures of the form; xdotool:
          # real X input for a hosted control
          imagemagick xdotool
          libmdb3 mdbtools-dev mdbtools
          clang libclang-rt-14-dev
          unixodbc unixodbc-dev odbc-postgresql libsqliteodbc postgresql libpq-dev
          # The Windows build (scripts/test-windows.sh): MinGW-w64's compilers with the posix
          # thread model (the win32 one has no std::mutex), its tools (widl), Wine to run the
          # tests, Wine's IDL files for widl, CaseFolding.txt for the case-folding table, and
          # MDBTools' ODBC driver, which Wine's ODBC bridge reaches for Jet files.
          g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools wine wine64
          libwine-dev unicode-data odbc-mdbtools)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The ODBC drivers the tests name; their packages register them, this only repairs a
# registration that is missing.
register_driver() {
  local name=$1 template=$2
  odbcinst -q -d -n "$name" >/dev/null 2>&1 && return 0
  [ -r "$template" ] || { echo "No ODBC driver '$name' and no template to register it from" >&2; return 1; }
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  local section
  section=$(awk -v want="[$name]" '$0 == want {on = 1; print; next} /^\[/ {on = 0} on' "$template")
  [ -n "$section" ] || { echo "The template '$template' has no driver '$name'" >&2; return 1; }
  printf '%s\n' "$section" | $SUDO odbcinst -i -d -r >/dev/null
}
register_driver "PostgreSQL Unicode" /usr/share/psqlodbc/odbcinst.ini.template
register_driver "SQLite3" /usr/share/sqliteodbc/unixodbc.ini
