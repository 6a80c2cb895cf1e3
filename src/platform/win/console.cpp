// The Windows side of console.h: _setmode to _O_BINARY, and CommandLineToArgvW.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/console.h"
#include "platform/strings.h"
#include "platform/win/windows_p.h"

#include <shellapi.h>

namespace gp {

// Keeps what the program writes and the arguments it receives free of translation. The flushes
// come first so that text already buffered leaves under the old mode; after the switch a "\n"
// stays one byte.
void useBinaryStandardOutput() {
  std::fflush(stdout);
  std::fflush(stderr);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  // If the system cannot split the command line, argv is passed on as it came, without conversion
  // to UTF-8.
  if (!wide) return {argv, argv + argc};
  std::vector<std::string> args;
  for (int i = 0; i < n; ++i) args.push_back(utf8(reinterpret_cast<const char16_t*>(wide[i])));
  LocalFree(wide);
  return args;
}

}  // namespace gp
