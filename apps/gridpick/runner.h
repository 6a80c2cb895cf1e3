// Running scripts: a form in memory (the headless host) driven command by command, the
// host's event handlers that scripts install, form files, and the `play` entry point
// that reads, checks and runs one script. The sample database is made on demand by a
// function the caller gives (sample.h holds the usual one).
#pragma once
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>

#include "script.h"

namespace gp::cli {

struct RunOptions {
  bool json = false;
  // The folder relative paths are taken from while the script runs (load, save, database
  // names, paths inside form files); empty: the current folder.
  std::filesystem::path dir;
  // Gives the path of the sample database, making it when needed; called only when the
  // script names $SAMPLE. Throws std::runtime_error when it cannot be made.
  std::function<std::filesystem::path()> sample;
};

// A failure of the program itself while a script runs (not an error of the control):
// the trace printed so far stands, and the run stops.
struct RunFailure : std::runtime_error {
  RunFailure(const std::string& file, int line, const std::string& what)
      : std::runtime_error(file + ":" + std::to_string(line) + ": " + what) {}
};

// Runs a script that parsed without errors; `masks` are the texts the script's $SAMPLE and
// $TEMP stood for, written back as those names in the trace. Throws RunFailure, and
// std::runtime_error when the folder cannot be entered.
void runScript(const Script& script, std::ostream& out, const RunOptions& options,
               const Substitutions& masks = {});

// Exit statuses of `play`.
inline constexpr int kRanToEnd = 0, kProgramFailure = 1, kBadScript = 2;

// Parses `text` (the whole script first), makes what it names ($SAMPLE, $TEMP), and runs
// it. `file` names the script in messages. Messages go to `err`; returns the exit status.
int playText(const std::string& text, const std::string& file, std::ostream& out, std::ostream& err,
             RunOptions options);
// The same for a script file, or standard input for "-"; relative paths are taken from
// the script's folder (the current folder for standard input).
int playFile(const std::string& path, std::ostream& out, std::ostream& err, RunOptions options);

// The most a script read from a stream (standard input, a pipe) may hold.
inline constexpr size_t kLargestScript = size_t(16) << 20;
// The script a stream holds, or nullopt with a message naming `name` on `err` when it is
// longer than kLargestScript (reading stops there) or cannot be read.
std::optional<std::string> readScriptStream(std::istream& in, const std::string& name, std::ostream& err);

// Reads and checks a script and runs nothing: kRanToEnd when it is sound, kBadScript with
// the messages on `err` otherwise.
int checkFile(const std::string& path, std::ostream& err);

}  // namespace gp::cli
