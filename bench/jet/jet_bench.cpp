// Opening a Jet table as the list's recordset against mdbtools' own export of the same
// table to /dev/null (mdb-export run as a program, as a user would run it). Each of the
// public test files' tables, by the median of repeated runs; the file is in the page
// cache for both. Also a Jet-dialect query over the largest table (translated, the
// table loaded into the private SQLite database, run, laid down). Two timings of the
// opening: "open", the file opened again (its reader process kept from the opening
// before), and "fresh", a new reader each time (another file opened in between). Run by
// scripts/bench-jet.sh; prints the table for docs/benchmarks.md.
//   gridpick_jet_bench [--repeat=N] [--data=FOLDER]
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/datacontrol.h"
#include "data/recordset.h"
#include "platform/strings.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// mdb-export FILE TABLE > /dev/null, timed to the program's exit; -1 when it fails.
double exportSeconds(const std::string& file, const std::string& table) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::string prog = "mdb-export";
  std::vector<char*> argv = {prog.data(), const_cast<char*>(file.c_str()), const_cast<char*>(table.c_str()), nullptr};
  pid_t pid;
  auto t0 = Clock::now();
  int rc = posix_spawnp(&pid, "mdb-export", &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  double s = secondsSince(t0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

std::filesystem::path dataFolder(const char* given) {
  namespace fs = std::filesystem;
  if (given) return given;
  if (const char* env = std::getenv("GRIDPICK_JET_DATA"); env && *env) return env;
  fs::path dir = fs::path(GRIDPICK_SOURCE_DIR).parent_path();
  for (int up = 0; up < 2 && !dir.empty(); ++up, dir = dir.parent_path())
    if (fs::is_directory(dir / "shared" / "data" / "jet")) return dir / "shared" / "data" / "jet";
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 21;
  const char* data = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--repeat=", 9) == 0) repeat = std::max(1, std::atoi(argv[i] + 9));
    else if (std::strncmp(argv[i], "--data=", 7) == 0) data = argv[i] + 7;
    else { std::fprintf(stderr, "usage: gridpick_jet_bench [--repeat=N] [--data=FOLDER]\n"); return 2; }
  }
  const std::filesystem::path folder = dataFolder(data);
  if (folder.empty() || !std::filesystem::exists(folder / "nwind.mdb")) {
    std::fprintf(stderr, "The Jet test files are not there: put them in shared/data/jet beside the source tree, "
                         "or pass --data=FOLDER.\n");
    return 1;
  }
  struct Case { const char* file; const char* table; const char16_t* query = nullptr; };
  const Case cases[] = {
      {"nwind.mdb", "Order Details"},
      {"nwind.mdb", "Orders"},
      {"nwind.mdb", "Customers"},
      {"nwind.mdb", "Employees"},  // Memo and OLE values
      {"DateTestDatabase.mdb", "DateTest"},
      {"ASampleDatabase.accdb", "Asset Items"},
      {"nwind.mdb", "Order Details",
       u"SELECT OrderID, ProductID, UnitPrice * Quantity AS Amount FROM [Order Details] "
       u"WHERE Quantity >= 10 ORDER BY OrderID DESC"},
  };
  std::printf("Opening a Jet table (the recordset laid down from the file) against mdb-export of the same table to "
              "/dev/null: median of %d runs, milliseconds\n", repeat);
  std::printf("%-22s %-26s %7s %9s %9s %11s %7s\n", "file", "record source", "rows", "open ms", "fresh ms",
              "export ms", "ratio");
  for (const Case& c : cases) {
    const std::string path = (folder / c.file).string();
    const std::u16string source = c.query ? std::u16string(c.query) : gp::u16(c.table);
    // The file opened in between for a fresh reader: another one.
    const std::string other = (folder / (std::strcmp(c.file, "nwind.mdb") == 0 ? "DateTestDatabase.mdb"
                                                                               : "nwind.mdb")).string();
    const std::u16string otherSource = std::strcmp(c.file, "nwind.mdb") == 0 ? u"DateTest" : u"Shippers";
    std::vector<double> open, fresh, exported;
    int32_t rows = 0;
    for (int r = 0; r < repeat; ++r) {
      gp::openRecordset(u"", gp::u16(other), otherSource, 2);
      double e = exportSeconds(path, c.table);  // also lets the reader's starter fork the next one
      if (e < 0) { std::fprintf(stderr, "mdb-export failed on %s %s\n", c.file, c.table); return 1; }
      exported.push_back(e);
      auto t0 = Clock::now();
      gp::openRecordset(u"", gp::u16(path), source, 2);
      fresh.push_back(secondsSince(t0));
      t0 = Clock::now();
      auto rs = gp::openRecordset(u"", gp::u16(path), source, 2);
      open.push_back(secondsSince(t0));
      rows = rs->recordCount();
    }
    const double o = median(open) * 1e3, f = median(fresh) * 1e3, e = median(exported) * 1e3;
    std::printf("%-22s %-26s %7d %9.2f %9.2f %11.2f %7.2f\n", c.file, c.query ? "(query) Order Details" : c.table,
                rows, o, f, e, o / e);
  }
  return 0;
}
