// The program itself, run as a separate process: subcommands, options, exit statuses,
// standard input and output streams.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/fixtures.h"

namespace {

// Drives the built program through the shell and checks what a user would see: exit status,
// standard output and standard error. Each test calls one helper, which puts the input in a
// temporary folder, redirects the three streams to files there, waits for the program and returns
// an Outcome. Runs share no files, so the tests can go in any order.
struct Outcome {
  int status;
  std::string out, err;
};

// Runs the program with `args` (already quoted for the shell) and `input` on stdin.
Outcome gridpick(const std::string& args, const std::string& input = "") {
  gp::test::TempDir dir;
  auto in = dir.path() / "in", out = dir.path() / "out", err = dir.path() / "err";
  // The unnamed stream closes at the end of this statement, so the input is on file before the
  // program starts.
  std::ofstream(in) << input;
  // The paths are quoted but `args` is not, so "play --json -" reaches the program as three
  // arguments.
  std::string cmd = std::string("'") + GRIDPICK_CLI_BINARY + "' " + args + " <'" + in.string() + "' >'" +
                    out.string() + "' 2>'" + err.string() + "'";
  int rc = std::system(cmd.c_str());
  auto slurp = [](const std::filesystem::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  };
  // std::system gives a wait status, not an exit code; -1 stands for a program that did not exit
  // normally. The files are read before `dir` goes out of scope.
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(out), slurp(err)};
}

TEST(Program, VersionAndHelp) {
  Outcome v = gridpick("--version");
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, "gridpick 1.96\n");
  for (const char* args : {"--help", "play --help", "tour --help", "idl --help", "help play"}) {
    Outcome h = gridpick(args);
    EXPECT_EQ(h.status, 0) << args;
    EXPECT_NE(h.out.find("usage: gridpick"), std::string::npos) << args;
  }
  // A call without a command counts as a usage error, with the same status as an unknown command.
  Outcome none = gridpick("");
  EXPECT_EQ(none.status, 2);
  Outcome bad = gridpick("frobnicate");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("unknown command frobnicate"), std::string::npos);
}

TEST(Program, PlayReadsStandardInputAndReportsStatus) {
  Outcome ok = gridpick("play -", "new\nget ListHeight\n");
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.out, "ListHeight = I4(2055)\n");

  Outcome json = gridpick("play --json -", "new\nget ListHeight\n");
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.out, "{\"t\":\"value\",\"name\":\"ListHeight\",\"value\":{\"type\":\"I4\",\"value\":2055},\"line\":2,\"instance\":1}\n");

  // The fault is on the third line, yet the valid `get` before it prints nothing: the script must
  // be accepted whole before any of it produces output.
  Outcome bad = gridpick("play -", "new\nget ListHeight\nset = 5\n");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  // rfind from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(bad.err.rfind("<stdin>:3: ", 0), 0u) << bad.err;

  // The same script that prints a value above stays silent here, as --check must not show results.
  Outcome check = gridpick("play --check -", "new\nget ListHeight\n");
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out, "");

  Outcome missing = gridpick("play /nonexistent.gp");
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("no such script file"), std::string::npos);
}

TEST(Program, IdlOfBothBuilds) {
  Outcome a = gridpick("idl");
  Outcome b = gridpick("idl --build 1.80");
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(b.status, 0);
  EXPECT_NE(a.out.find("KVGridPick"), std::string::npos);
  // Guards against --build being accepted but ignored; a build the program does not know ends with
  // status 2.
  EXPECT_NE(a.out, b.out);
  EXPECT_EQ(gridpick("idl --build 2.0").status, 2);
}

}  // namespace
