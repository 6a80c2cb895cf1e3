// A library that leaves a file behind as soon as it is loaded (its path in
// GRIDPICK_MARKER_FILE): the ODBC tests prove that no record source or Connect loads it.
#include <cstdio>
#include <cstdlib>

__attribute__((constructor)) static void leaveMarker() {
  const char* path = std::getenv("GRIDPICK_MARKER_FILE");
  if (!path) return;
  if (std::FILE* f = std::fopen(path, "w")) {
    std::fputs("loaded\n", f);
    std::fclose(f);
  }
}
