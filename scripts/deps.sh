#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those not yet installed. This is
# the one list of dependencies: each package with what it is for.
set -euo pipefail
packages=(
  g++ cmake make pkg-config          # building (C++20)
  libsqlite3-dev sqlite3             # the embedded database behind the data control
  libicu-dev                         # case folding (text compares without regard to case in every script); Jet 3 files' code pages
  libmdb3 mdbtools-dev               # mdbtools' library (LGPL), through which Jet .mdb and ACE .accdb files are read
  mdbtools                           # mdb-export, the peer the Jet benchmark is measured against
  libtbb-dev                         # building the find indexes in parallel, with each other and within each
  nlohmann-json3-dev                 # the JSON form files and the --json trace
  qt6-base-dev fonts-dejavu-core     # the Qt host and the demo form (fonts: a bare machine may have none)
  qt6-tools-dev libqt6opengl6-dev    # the Qt Designer plugin and its test (QUiLoader; Qt's UiTools package needs the OpenGL one)
  qt6-base-private-dev               # the accessibility test, which turns Qt's accessibility on without a screen reader
  xvfb xauth                         # running the demo or taking its screenshot without a real display
  libgtest-dev libgmock-dev googletest  # the tests
  libbenchmark-dev                   # the benchmarks
  clang libclang-rt-14-dev           # the libFuzzer targets (clang's fuzzer runtime)
  unixodbc unixodbc-dev              # the ODBC driver manager, through which Connect "ODBC;..." reads from database servers
  odbc-postgresql libsqliteodbc      # the ODBC drivers the tests use (PostgreSQL Unicode, SQLite3)
  postgresql                         # the private PostgreSQL server that the test command and the ODBC benchmark start
  libpq-dev                          # the ODBC benchmark's plain libpq read, the peer it is measured against
  odbc-mdbtools                       # MDBTools' ODBC driver: the ODBC tests' driver without row arrays
  libqt6sql6-sqlite                  # the Qt widget's tests: Qt's own SQLite driver (a QSqlQueryModel as the list's source)
  python3-pyatspi at-spi2-core dbus-x11  # the accessibility test: a screen-reader client over AT-SPI on a private session bus
  # The Windows build (scripts/test-windows.sh): MinGW-w64's compilers with the posix thread
  # model (the win32 one has no std::mutex), its tools (widl), Wine to run the tests, Wine's
  # IDL files for widl, CaseFolding.txt for the case-folding table.
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools wine wine64
  libwine-dev unicode-data
  imagemagick xdotool                # the Windows container tests: the form's pictures read back, real X input for a hosted control
  # The 32-bit Windows tests: Wine's 32-bit half, and the i386 driver manager and drivers
  # its odbc32 reaches (the i386 architecture is added first; about 70 s here, 166 packages).
  wine32:i386 libodbc2:i386 libsqliteodbc:i386 odbc-mdbtools:i386 odbc-postgresql:i386
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The ODBC drivers the tests name; their packages register them, this only repairs a
# registration that is missing.
# A template that is not a file is the section itself.
register_driver() {
  local name=$1 template=$2
  odbcinst -q -d -n "$name" >/dev/null 2>&1 && return 0
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  local section
  if [[ "$template" == "["* ]]; then
    section=$template
  else
    [ -r "$template" ] || { echo "No ODBC driver '$name' and no template to register it from" >&2; return 1; }
    section=$(awk -v want="[$name]" '$0 == want {on = 1; print; next} /^\[/ {on = 0} on' "$template")
  fi
  [ -n "$section" ] || { echo "The template '$template' has no driver '$name'" >&2; return 1; }
  printf '%s\n' "$section" | $SUDO odbcinst -i -d -r >/dev/null
}
register_driver "PostgreSQL Unicode" /usr/share/psqlodbc/odbcinst.ini.template
register_driver "SQLite3" /usr/share/sqliteodbc/unixodbc.ini
# The MDBTools package registers its driver when it is installed; the same section here.
register_driver "MDBTools" $'[MDBTools]\nDescription = MDBTools Driver\nDriver = libmdbodbc.so\nSetup = libmdbodbc.so\nFileUsage = 1'
