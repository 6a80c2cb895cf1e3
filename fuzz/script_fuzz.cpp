// The script language: any text parses to commands or to errors naming their lines; a
// script that parses runs to its end on a form in memory. Scripts that would touch files
// other than the run's own list (load, save, device or absolute paths) are passed over:
// the point is the parser and the runner, not the machine's files.
#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>

#include "list_db.h"
#include "runner.h"

namespace {

bool touchesFiles(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  for (const char* word : {"load", "save", "/", "\\", "recursive", "$temp"})
    if (text.find(word) != std::string::npos) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  gp::cli::Script parsed = gp::cli::parseScript(text, "fuzz.gp");
  for (const auto& e : parsed.errors)
    if (e.line < 1) __builtin_trap();  // every error names its line
  if (!parsed.ok() || touchesFiles(text) || parsed.commands.size() > 200) return 0;
  std::ostringstream out, err;
  gp::cli::RunOptions options;
  options.dir = gp::fuzz::scratchFolder();
  options.sample = [] { return std::filesystem::path(gp::fuzz::listDatabase()); };
  gp::cli::playText(text, "fuzz.gp", out, err, options);
  return 0;
}
