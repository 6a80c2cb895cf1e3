// Opening a list from the local PostgreSQL server through ODBC, against the server's own
// clients reading the same rows: psql copying the query to /dev/null, and a plain libpq
// read of every value; then the key releases after opening and the peak memory a row,
// against the same list in a SQLite file. Run by scripts/bench-odbc.sh, which starts the
// test server; the connection comes from GRIDPICK_PG_* as the tests take it.
//
// Beside each wall time, the CPU time this process spent on it (all its threads: the
// driver, libpq and our read), which the shared machine's load moves far less.
//
//   gridpick_odbc_bench [--rows=N] [--repeat=N] [--plain | --odbc-only]
//
// --plain: the plain connection only, none of the driver's options. --odbc-only: only
// the plain ODBC openings, over the rows an earlier run left on the server (for a
// profiler or an instruction count of the opening alone).
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "memory_probe.h"
#include "platform/strings.h"
#include "platform/tempfolder.h"

namespace {

using gp::bench::runSelf;
using gp::bench::statusKb;

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }
// CPU seconds of this process so far, user and system, every thread.
double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return s(u.ru_utime) + s(u.ru_stime);
}
struct Timed {
  double wall = 0, cpu = 0;
};
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) throw std::runtime_error(std::string("no ") + name + ": run through scripts/bench-odbc.sh");
  return v;
}

std::string pgConnect() {
  return "ODBC;DRIVER={PostgreSQL Unicode};SERVER=" + env("GRIDPICK_PG_HOST") + ";PORT=" + env("GRIDPICK_PG_PORT") +
         ";DATABASE=" + env("GRIDPICK_PG_DATABASE") + ";UID=" + env("GRIDPICK_PG_USER") +
         ";CommLog=0;Debug=0;PWD=" + env("GRIDPICK_PG_PASSWORD");
}

std::string libpqConninfo() {
  return "host=" + env("GRIDPICK_PG_HOST") + " port=" + env("GRIDPICK_PG_PORT") + " dbname=" +
         env("GRIDPICK_PG_DATABASE") + " user=" + env("GRIDPICK_PG_USER") + " password=" + env("GRIDPICK_PG_PASSWORD");
}

// The list: ID (a shuffled key), Name (random words, in name order), Born (a date, some
// Null), Amount; the same rows in the server and in a SQLite file.
struct Row {
  int32_t id;
  std::string name, born;
  double amount;
};

std::vector<Row> makeRows(int32_t n) {
  std::mt19937_64 rng(13);
  static const char* const syllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo", "ber", "dan",
                                          "el", "fi", "gor", "ha", "is", "jo", "ül", "ña", "ze", "qua"};
  std::vector<int32_t> ids(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) ids[size_t(i)] = i + 1;
  std::shuffle(ids.begin(), ids.end(), rng);
  std::vector<Row> rows(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    Row& r = rows[size_t(i)];
    r.id = ids[size_t(i)];
    int words = 2 + int(rng() % 2);
    for (int w = 0; w < words; ++w) {
      if (w) r.name += ' ';
      const size_t start = r.name.size();
      int parts = 2 + int(rng() % 3);
      for (int p = 0; p < parts; ++p) r.name += syllables[rng() % std::size(syllables)];
      if (r.name[start] >= 'a' && r.name[start] <= 'z') r.name[start] = char(r.name[start] - 32);
    }
    if (rng() % 100) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", 1940 + int(rng() % 80), 1 + int(rng() % 12),
                    1 + int(rng() % 28));
      r.born = buf;
    }
    r.amount = double(rng() % 10000000) / 100.0;
  }
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.name < b.name; });
  return rows;
}

void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
}

void writeSqlite(const std::vector<Row>& rows, const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  check(sqlite3_open(file.c_str(), &db), db);
  check(sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;"
                         "CREATE TABLE list (id INTEGER NOT NULL, name VARCHAR(60), born DATE, amount DOUBLE);",
                     nullptr, nullptr, nullptr),
        db);
  sqlite3_stmt* st = nullptr;
  check(sqlite3_prepare_v2(db, "INSERT INTO list VALUES (?, ?, ?, ?)", -1, &st, nullptr), db);
  for (const Row& r : rows) {
    sqlite3_bind_int(st, 1, r.id);
    sqlite3_bind_text(st, 2, r.name.c_str(), int(r.name.size()), SQLITE_STATIC);
    if (r.born.empty()) sqlite3_bind_null(st, 3);
    else sqlite3_bind_text(st, 3, r.born.c_str(), int(r.born.size()), SQLITE_STATIC);
    sqlite3_bind_double(st, 4, r.amount);
    check(sqlite3_step(st), db);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  sqlite3_close(db);
}

void writeServer(const std::vector<Row>& rows) {
  PGconn* c = PQconnectdb(libpqConninfo().c_str());
  if (PQstatus(c) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(c));
  auto exec = [&](const char* sql) {
    PGresult* r = PQexec(c, sql);
    auto s = PQresultStatus(r);
    PQclear(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_COPY_IN) throw std::runtime_error(PQerrorMessage(c));
  };
  exec("DROP TABLE IF EXISTS list");
  exec("CREATE TABLE list (id integer NOT NULL, name varchar(60), born date, amount double precision)");
  exec("COPY list FROM STDIN");
  std::string chunk;
  for (const Row& r : rows) {
    chunk += std::to_string(r.id) + '\t' + r.name + '\t' + (r.born.empty() ? "\\N" : r.born) + '\t';
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f\n", r.amount);
    chunk += buf;
    if (chunk.size() > (1 << 20)) {
      PQputCopyData(c, chunk.data(), int(chunk.size()));
      chunk.clear();
    }
  }
  PQputCopyData(c, chunk.data(), int(chunk.size()));
  PQputCopyEnd(c, nullptr);
  PGresult* r = PQgetResult(c);
  if (PQresultStatus(r) != PGRES_COMMAND_OK) throw std::runtime_error(PQerrorMessage(c));
  PQclear(r);
  exec("VACUUM ANALYZE list");
  PQfinish(c);
}

const char* const kQuery = "SELECT id, name, born, amount FROM list ORDER BY name, id";

// psql copying the query's rows to /dev/null (the time of the whole client run).
double psqlCopy() {
  std::string cmd = "PGPASSWORD='" + env("GRIDPICK_PG_PASSWORD") + "' psql -X -q -h " + env("GRIDPICK_PG_HOST") +
                    " -p " + env("GRIDPICK_PG_PORT") + " -U " + env("GRIDPICK_PG_USER") + " -d " +
                    env("GRIDPICK_PG_DATABASE") + " -c \"\\copy (" + kQuery + ") to '/dev/null'\" >/dev/null";
  auto t0 = Clock::now();
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("psql failed");
  return seconds(t0, Clock::now());
}

// A plain libpq read: connect, run the query, touch every value.
Timed libpqRead() {
  auto t0 = Clock::now();
  const double c0 = cpuSeconds();
  PGconn* c = PQconnectdb(libpqConninfo().c_str());
  if (PQstatus(c) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(c));
  PGresult* r = PQexec(c, kQuery);
  if (PQresultStatus(r) != PGRES_TUPLES_OK) throw std::runtime_error(PQerrorMessage(c));
  size_t bytes = 0;
  const int rows = PQntuples(r), cols = PQnfields(r);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) bytes += size_t(PQgetlength(r, i, j)) + (PQgetisnull(r, i, j) ? 0 : 1);
  PQclear(r);
  PQfinish(c);
  Timed t{seconds(t0, Clock::now()), cpuSeconds() - c0};
  if (bytes == 0) throw std::runtime_error("no rows");
  return t;
}

struct Opened {
  gp::headless::Form form;
  gp::headless::Instance* inst = nullptr;
};

// A control over the list (bound field id, search field name), opened; returns the time
// of the opening (ImpostaDataControl: the rows, the first record, the two indexes).
Timed openControl(Opened& o, const std::string& connect, const std::string& file) {
  o.form.autoPump = true;
  o.inst = &o.form.add(gp::Build::V196, 120, 120, 3000, 315);
  gp::GridPick& g = o.inst->control();
  g.letBoundField(gp::Variant(u"id"));
  g.letListSearchField(gp::Variant(u"name"));
  g.letConnect(gp::u16(connect));
  g.letListDataBaseName(gp::u16(file));
  g.Data1.limits.timeLimit = std::chrono::milliseconds(0);  // none: under a profiler it runs for minutes
  auto t0 = Clock::now();
  const double c0 = cpuSeconds();
  g.letListRecordSource(gp::u16(kQuery));
  Timed s{seconds(t0, Clock::now()), cpuSeconds() - c0};
  if (!g.Data1.recordset() || g.Data1.recordset()->recordCount() <= 0) throw std::runtime_error("the list did not open");
  o.form.focusIn(*o.inst);
  return s;
}

// The median key release over typed prefixes of the names of random rows.
double keyReleases(Opened& o, const std::vector<Row>& rows) {
  gp::GridPick& g = o.inst->control();
  std::mt19937 rng(7);
  std::vector<double> t;
  for (int k = 0; k < 300; ++k) {
    const std::string& name = rows[rng() % rows.size()].name;
    g.Text2.setText(gp::u16(name.substr(0, 1 + rng() % 4)));
    auto t0 = Clock::now();
    o.form.keyUp(77);
    t.push_back(seconds(t0, Clock::now()));
    o.form.clearTrace();
  }
  return median(t);
}

// The child's side of the memory figure: opens once, prints the peak above its start.
int memoryChild(const std::string& connect, const std::string& file) {
  const double before = statusKb("VmHWM");
  Opened o;
  openControl(o, connect, file);
  std::printf("%.0f\n", statusKb("VmHWM") - before);
  return 0;
}

double peakBytesPerRow(const std::string& connect, const std::string& file, int32_t rows) {
  const std::string out = runSelf({"--memory-child", connect.empty() ? "-" : connect, file});
  return std::stod(out) * 1024.0 / rows;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 4 && std::string(argv[1]) == "--memory-child")
      return memoryChild(std::string(argv[2]) == "-" ? "" : argv[2], argv[3]);
    int32_t n = 1'000'000;
    int repeat = 5;
    bool plain = false, odbcOnly = false;
    for (int i = 1; i < argc; ++i) {
      std::string a = argv[i];
      if (a.rfind("--rows=", 0) == 0) n = std::stoi(a.substr(7));
      else if (a.rfind("--repeat=", 0) == 0) repeat = std::max(1, std::stoi(a.substr(9)));
      else if (a == "--plain") plain = true;
      else if (a == "--odbc-only") odbcOnly = true;
      else throw std::runtime_error("unknown argument " + a);
    }
    if (odbcOnly) {
      std::vector<double> wall, cpu;
      for (int k = 0; k < repeat; ++k) {
        Opened o;
        const Timed t = openControl(o, pgConnect(), "");
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
      }
      std::printf("ODBC opening, median of %d: %.0f ms, client CPU %.0f ms\n", repeat, median(wall) * 1e3,
                  median(cpu) * 1e3);
      return 0;
    }
    std::fprintf(stderr, "making %d rows...\n", n);
    const std::vector<Row> rows = makeRows(n);
    const gp::TempFolder temp("gridpick-odbc-bench.");
    const std::filesystem::path& dir = temp.path();
    const std::string file = (dir / "list.sqlite").string();
    writeSqlite(rows, file);
    writeServer(rows);
    const std::string odbc = pgConnect();
    // The PostgreSQL driver's options that bear on reading a large result: its cursor
    // mode (rows from the server in chunks of Fetch, not all at once), server-side
    // prepared statements, and how it reports byte arrays (none here: kept as a check
    // that the option costs nothing).
    struct OptionSet {
      const char* options;
      bool memory;
      std::vector<double> open = {}, cpu = {};
      double peak = 0;
    };
    std::vector<OptionSet> variants = {{"", true},
                                       {";UseDeclareFetch=1;Fetch=10000", true},
                                       {";UseDeclareFetch=1;Fetch=100000", false},
                                       {";UseServerSidePrepare=0", false},
                                       {";UseServerSidePrepare=1", false},
                                       {";ByteaAsLongVarBinary=1", false}};
    if (plain) variants.resize(1);

    std::vector<double> openFile, openFileCpu, copy, libpq, libpqCpu;
    double keyOdbc = 0, keyFile = 0;
    for (int k = 0; k < repeat; ++k) {
      std::fprintf(stderr, "round %d of %d\n", k + 1, repeat);
      copy.push_back(psqlCopy());
      const Timed pq = libpqRead();
      libpq.push_back(pq.wall);
      libpqCpu.push_back(pq.cpu);
      for (size_t v = 0; v < variants.size(); ++v) {
        Opened o;
        const Timed t = openControl(o, odbc + variants[v].options, "");
        variants[v].open.push_back(t.wall);
        variants[v].cpu.push_back(t.cpu);
        if (k == 0 && v == 0) keyOdbc = keyReleases(o, rows);
      }
      {
        Opened o;
        const Timed t = openControl(o, "", file);
        openFile.push_back(t.wall);
        openFileCpu.push_back(t.cpu);
        if (k == 0) keyFile = keyReleases(o, rows);
      }
    }
    for (OptionSet& v : variants)
      if (v.memory) v.peak = peakBytesPerRow(odbc + v.options, "", n);
    const double memFile = peakBytesPerRow("", file, n);

    const double peer = std::min(median(copy), median(libpq));
    std::printf("\n%d rows, median of %d rounds (%s)\n\n", n, repeat, kQuery);
    std::printf("| | open | against the faster peer | client CPU | key release (median) | peak memory a row |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (size_t i = 0; i < variants.size(); ++i) {
      const OptionSet& v = variants[i];
      const std::string name = i == 0 ? std::string("ODBC, local PostgreSQL server")
                                      : "ODBC, the same with `" + std::string(v.options + 1) + "`";
      std::printf("| %s | %.0f ms | %.2f× | %.0f ms |", name.c_str(), median(v.open) * 1e3, median(v.open) / peer,
                  median(v.cpu) * 1e3);
      if (i == 0) std::printf(" %.1f µs |", keyOdbc * 1e6);
      else std::printf(" |");
      if (v.memory) std::printf(" %.0f B |\n", v.peak);
      else std::printf(" |\n");
    }
    std::printf("| psql `\\copy (…) to '/dev/null'` | %.0f ms | | | | |\n", median(copy) * 1e3);
    std::printf("| libpq, every value read | %.0f ms | | %.0f ms | | |\n", median(libpq) * 1e3, median(libpqCpu) * 1e3);
    std::printf("| SQLite file, the same rows | %.0f ms | | %.0f ms | %.1f µs | %.0f B |\n", median(openFile) * 1e3,
                median(openFileCpu) * 1e3, keyFile * 1e6, memFile);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gridpick_odbc_bench: %s\n", e.what());
    return 1;
  }
}
