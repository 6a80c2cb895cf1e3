// gridpick: the command-line host. It places controls on a form in memory, drives them as
// a host application and a user would, and prints what the control does. Subcommands:
// play (run a script), tour (a guided run over the sample database), idl (the type
// library's text), sample (where the sample database is). The work is in the gridpick_cli
// library; this file reads the command line.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "control/typelib.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "runner.h"
#include "sample.h"
#include "tour.h"

namespace {

using gp::cli::kBadScript;
using gp::cli::kProgramFailure;
using gp::cli::kRanToEnd;

const char* const kMainHelp = R"(usage: gridpick COMMAND [OPTIONS]

Places GridPick controls on a form in memory, drives them as a host application and a
user would, and prints what the control does: its events, property-change notices, edit
requests, message boxes and queued keystrokes, one line each, as they happen.

Commands:
  play [--json] [--check] SCRIPT   run a script (a file, or - for standard input)
  tour [--json] [--script]         a guided run over the sample database
  idl [--build 1.96|1.80]          print the IDL text of the control's type library
  sample                           print the path of the sample database (made if needed)

Options:
  -h, --help     this help; "gridpick COMMAND --help" tells about one command
  --version      the program's version

The script language is described in docs/gridpick-cli.md.
)";

const char* const kPlayHelp = R"(usage: gridpick play [--json] [--check] SCRIPT

Runs SCRIPT (a file, or - for standard input) and prints the trace as it happens. The
whole script is checked before anything runs; a script with errors runs nothing. A
script from standard input or another pipe holds at most 16 MiB.

  --json    every trace line is one JSON object
  --check   check the script and run nothing

Relative paths (load, save, database names, paths inside form files) are taken from the
script's folder, or the current folder for standard input. In strings, $SAMPLE is the
path of the sample database and $TEMP a temporary folder that is removed at the end.

Exit status: 0 the script ran to its end (errors of the control are part of the trace),
2 the script cannot be read or has errors (file:line: messages on standard error),
1 the program itself failed.
)";

const char* const kTourHelp = R"(usage: gridpick tour [--json] [--script]

Runs a guided tour over the sample database: typing into the control, opening and closing
the list, choosing rows, setting the bound value from outside, saving and reloading the
form, with short explanations between the trace lines.

  --json     every line is one JSON object
  --script   print the tour's script instead of running it
)";

const char* const kIdlHelp = R"(usage: gridpick idl [--build 1.96|1.80]

Prints the IDL text of the type library of the given build (1.96 when none is given).
)";

const char* const kSampleHelp = R"(usage: gridpick sample

Prints the path of the sample database, making it in the cache folder when it is not
there yet.
)";

// The message and the help go to standard error, so standard output holds nothing but what was
// asked for. The status is returned so that a caller can leave with "return usage(...)"; a wrong
// command line therefore ends with the same status as a script with errors.
int usage(const std::string& message, const char* help) {
  std::cerr << "gridpick: " << message << "\n\n" << help;
  return kBadScript;
}

// The bare word counts as well as the options, so "gridpick play help" prints the help; a script
// file of that name has to be given as ./help.
bool isHelp(const std::string& a) { return a == "-h" || a == "--help" || a == "help"; }

int play(const std::vector<std::string>& args) {
  bool json = false, check = false;
  std::string script;
  // Arguments are taken from left to right and the first one that decides the outcome ends the
  // loop: "--help --bogus" prints the help, "--bogus --help" complains about the option.
  for (const auto& a : args) {
    if (isHelp(a)) {
      std::cout << kPlayHelp;
      return kRanToEnd;
    }
    // Options may stand before or after the script. A lone "-" fails the length test for options
    // and so becomes the script name, which readScript() takes as standard input.
    if (a == "--json") json = true;
    else if (a == "--check") check = true;
    else if (a.size() > 1 && a[0] == '-') return usage("play: unknown option " + a, kPlayHelp);
    else if (!script.empty()) return usage("play takes one script", kPlayHelp);
    else script = a;
  }
  // An empty string stands for "no script yet", so an empty argument ends here too.
  if (script.empty()) return usage("play: which script? (a file, or - for standard input)", kPlayHelp);
  gp::cli::RunOptions options;
  options.json = json;
  // This is a function and not a path because playText() calls it just for a script that uses the
  // sample; other scripts run without touching the database.
  options.sample = [] { return gp::cli::cachedSampleDatabase(); };
  if (check) return gp::cli::checkFile(script, std::cerr);
  return gp::cli::playFile(script, std::cout, std::cerr, options);
}

int tour(const std::vector<std::string>& args) {
  bool json = false, script = false;
  for (const auto& a : args) {
    if (isHelp(a)) {
      std::cout << kTourHelp;
      return kRanToEnd;
    }
    if (a == "--json") json = true;
    else if (a == "--script") script = true;
    else return usage("tour: unknown option " + a, kTourHelp);
  }
  // Printing the script comes before the run options are filled in, so it needs no sample
  // database, and --json makes no difference to it.
  if (script) {
    std::cout << gp::cli::tourScript();
    return kRanToEnd;
  }
  gp::cli::RunOptions options;
  options.json = json;
  options.sample = [] { return gp::cli::cachedSampleDatabase(); };
  // The name "tour" takes the place of a file name in messages. No folder is set in the options,
  // so relative names mean the folder the program was started in.
  int rc = gp::cli::playText(std::string(gp::cli::tourScript()), "tour", std::cout, std::cerr, options);
  // The tour is ours: a complaint about its script is a fault of the program.
  return rc == kBadScript ? kProgramFailure : rc;
}

int idl(const std::vector<std::string>& args) {
  gp::Build build = gp::Build::V196;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (isHelp(a)) {
      std::cout << kIdlHelp;
      return kRanToEnd;
    }
    std::string value;
    // Stepping i over the value keeps the loop from reading it as an option. When nothing follows
    // --build, the test fails and the word goes to the usage branch. In the joined form the prefix
    // is 8 characters long, so "--build=1.80" leaves "1.80".
    if (a == "--build" && i + 1 < args.size()) value = args[++i];
    else if (a.rfind("--build=", 0) == 0) value = a.substr(8);
    else return usage("idl: unknown option " + a, kIdlHelp);
    // The value is compared as text, so "1.960" or an empty value is refused. When --build is
    // given twice, the last one counts.
    if (value == "1.96") build = gp::Build::V196;
    else if (value == "1.80" || value == "1.8") build = gp::Build::V180;
    else return usage("idl: unknown build " + value + " (use 1.96 or 1.80)", kIdlHelp);
  }
  std::cout << gp::idlText(build);
  return kRanToEnd;
}

int sample(const std::vector<std::string>& args) {
  // Each path through the body returns, so the first argument alone decides; the line after the
  // loop is reached when there are no arguments.
  for (const auto& a : args) {
    if (isHelp(a)) {
      std::cout << kSampleHelp;
      return kRanToEnd;
    }
    return usage("sample takes no arguments", kSampleHelp);
  }
  std::cout << gp::utf8Path(gp::cli::cachedSampleDatabase()) << '\n';
  return kRanToEnd;
}

}  // namespace

int main(int argc, char** argv) {
  // Traces are the same bytes on every system; the arguments are UTF-8 on every system.
  gp::useBinaryStandardOutput();
  std::vector<std::string> args = gp::commandLineArguments(argc, argv);
  // The first element is the program's own name. The test is needed because a process can be
  // started with no arguments at all, and erasing from an empty vector is undefined.
  if (!args.empty()) args.erase(args.begin());
  if (args.empty()) {
    // Without a command the help goes to standard error with a failing status, whereas "gridpick
    // help" prints it on standard output and succeeds.
    std::cerr << kMainHelp;
    return kBadScript;
  }
  // A copy, not a reference: the erase below moves the remaining arguments down into this place.
  const std::string command = args[0];
  args.erase(args.begin());
  // An exception that leaves a subcommand becomes one line and kProgramFailure. Runs of scripts
  // report their own failures in playText(); this catches the rest, such as one from making the
  // database for "sample".
  try {
    // This has to come before the plain help test below, which would otherwise answer "gridpick
    // help play" with the general help.
    if (isHelp(command) && !args.empty()) {
      // "gridpick help play" is "gridpick play --help".
      const std::string topic = args[0];
      // The topic was copied first because this assignment discards the words it came from,
      // together with words after it.
      args = {"--help"};
      if (topic == "play") return play(args);
      if (topic == "tour") return tour(args);
      if (topic == "idl") return idl(args);
      if (topic == "sample") return sample(args);
      return usage("no help on " + topic, kMainHelp);
    }
    if (isHelp(command)) {
      std::cout << kMainHelp;
      return kRanToEnd;
    }
    if (command == "--version" || command == "-V") {
      std::cout << "gridpick " << GRIDPICK_VERSION << '\n';
      return kRanToEnd;
    }
    if (command == "play") return play(args);
    if (command == "tour") return tour(args);
    if (command == "idl") return idl(args);
    if (command == "sample") return sample(args);
    return usage("unknown command " + command, kMainHelp);
  } catch (const std::exception& e) {
    std::cerr << "gridpick: " << e.what() << '\n';
    return kProgramFailure;
  }
}
