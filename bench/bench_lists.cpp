// Generated lists, the opened control, the memory child process and the closing table.
#include "bench_lists.h"
#include "memory_probe.h"

#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "data/datacontrol.h"
#include "platform/locale.h"
#include "platform/strings.h"
#include "platform/tempfolder.h"

namespace gp::bench {

namespace {

const char* kSyllables[] = {"ka", "lo", "mi", "ra", "ne", "ti", "so", "va", "de", "lu", "an", "el", "or", "is",
                            "ba", "fe", "gi", "ho", "ju", "ze", "mø", "lé", "rä", "st", "br", "qu"};
constexpr int kSyllableCount = int(sizeof kSyllables / sizeof kSyllables[0]);

std::string word(std::mt19937_64& rng, int syllables) {
  std::string w;
  for (int i = 0; i < syllables; ++i) w += kSyllables[rng() % kSyllableCount];
  // Most names start with a capital; a few were typed in lower case.
  if (w[0] >= 'a' && w[0] <= 'z' && rng() % 100 >= 3) w[0] = char(w[0] - 32);
  return w;
}

std::string name(std::mt19937_64& rng) {
  std::string n = word(rng, 2 + int(rng() % 2));
  n += ' ';
  n += char('A' + rng() % 26);
  n += ". ";
  n += word(rng, 3 + int(rng() % 2));
  return n;
}

TempFolder& folder() {
  static TempFolder f("gridpick-bench-");
  return f;
}

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

ListFile generate(int32_t rows) {
  auto t0 = Clock::now();
  ListFile f;
  f.rows = rows;
  f.path = (folder().path() / ("list-" + std::to_string(rows) + ".sqlite")).string();
  std::mt19937_64 rng(0x6772696470696b ^ uint64_t(rows));
  std::vector<std::string> names;
  names.reserve(size_t(rows));
  const int32_t nulls = rows / 50;
  for (int32_t r = nulls; r < rows; ++r) names.push_back(name(rng));
  std::sort(names.begin(), names.end());

  sqlite3* db = nullptr;
  check(sqlite3_open(f.path.c_str(), &db), db, "create");
  check(sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;"
                         "CREATE TABLE List (ID INTEGER NOT NULL, Name VARCHAR(60), Born DATE, Amount DOUBLE);",
                     nullptr, nullptr, nullptr),
        db, "schema");
  sqlite3_stmt* st = nullptr;
  check(sqlite3_prepare_v2(db, "INSERT INTO List VALUES (?1, ?2, ?3, ?4)", -1, &st, nullptr), db, "prepare");
  // The rows are stored in name order; their keys are a shuffled range, so the bound
  // field's order is not the list's.
  std::vector<int32_t> ids(static_cast<size_t>(rows));
  for (int32_t r = 0; r < rows; ++r) ids[size_t(r)] = r + 1;
  std::shuffle(ids.begin(), ids.end(), rng);
  char date[16];
  for (int32_t r = 0; r < rows; ++r) {
    sqlite3_bind_int64(st, 1, ids[size_t(r)]);
    if (r < nulls) {
      sqlite3_bind_null(st, 2);
    } else {
      const std::string& n = names[size_t(r - nulls)];
      sqlite3_bind_text(st, 2, n.data(), int(n.size()), SQLITE_STATIC);
      f.rawBytes += n.size();
    }
    if (rng() % 100 == 0) {
      sqlite3_bind_null(st, 3);
    } else {
      std::snprintf(date, sizeof date, "%04d-%02d-%02d", 1950 + int(rng() % 70), 1 + int(rng() % 12),
                    1 + int(rng() % 28));
      sqlite3_bind_text(st, 3, date, 10, SQLITE_TRANSIENT);
      f.rawBytes += 8;
    }
    sqlite3_bind_double(st, 4, double(rng() % 1000000) / 100.0);
    f.rawBytes += 16;  // ID and Amount
    check(sqlite3_step(st), db, "insert");
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  check(sqlite3_exec(db, "COMMIT; CREATE INDEX ListNameNocase ON List (Name COLLATE NOCASE);", nullptr, nullptr,
                     nullptr),
        db, "commit");
  sqlite3_close(db);
  f.fileBytes = std::filesystem::file_size(f.path);
  for (int i = 0; i < 512; ++i) f.sampleNames.push_back(u16(names[rng() % names.size()]));
  f.generateSeconds = seconds(t0, Clock::now());
  return f;
}

}  // namespace

const ListFile& listFile(int32_t rows) {
  static std::map<int32_t, ListFile> files;
  auto it = files.find(rows);
  if (it == files.end()) it = files.emplace(rows, generate(rows)).first;
  return it->second;
}

OpenControl& openControl(int32_t rows) {
  static std::unique_ptr<OpenControl> open;
  static int32_t openRows = -1;
  if (open && openRows == rows) return *open;
  open.reset();
  const ListFile& file = listFile(rows);
  open = std::make_unique<OpenControl>();
  openRows = rows;
  OpenControl& o = *open;
  o.form.autoPump = true;
  o.inst = &o.form.add(Build::V196, 120, 120, 3000, 315);
  GridPick& g = o.control();
  // Names first: without a database each of these only marks the list unavailable.
  g.letBoundField(Variant(u"ID"));
  g.letListSearchField(Variant(u"Name"));
  g.letListRecordSource(u"List");
  auto t0 = Clock::now();
  g.letListDataBaseName(u16(file.path));
  o.openSeconds = seconds(t0, Clock::now());
  if (!g.Data1.recordset() || g.Data1.recordset()->recordCount() != rows)
    throw std::runtime_error("the list did not open");
  o.form.focusIn(*o.inst);
  warmUp(o);
  return o;
}

void warmUp(OpenControl& o) {
  GridPick& g = o.control();
  g.Text2.setText(u"M");
  auto t0 = Clock::now();
  o.form.keyUp(77);
  o.firstFindSeconds = seconds(t0, Clock::now());
  t0 = Clock::now();
  g.letBoundText(u"1");
  o.firstLookupSeconds = seconds(t0, Clock::now());
  o.form.clearTrace();
}

double median(std::vector<double> v) { return percentile(std::move(v), 0.5); }

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  size_t k = size_t(p * double(v.size() - 1) + 0.5);
  std::nth_element(v.begin(), v.begin() + ptrdiff_t(k), v.end());
  return v[k];
}

std::map<int32_t, std::map<std::string, double>>& results() {
  static std::map<int32_t, std::map<std::string, double>> r;
  return r;
}

// ---- Memory, in a child process so each list's peak is its own.

int memoryChild(const std::string& path) {
  const double start = statusKb("VmHWM");
  auto rs = openFileRecordset(u16(path), u"List", 1);
  rs->prepareIndex(1);  // Name
  rs->prepareIndex(0);  // ID
  std::printf("%.0f %.0f %.0f\n", (statusKb("VmHWM") - start) * 1024.0, (statusKb("VmRSS") - start) * 1024.0,
              double(rs->indexMemory()));
  return 0;
}

MemoryUse measureMemory(const ListFile& file) {
  const std::string out = runSelf({"--gridpick-memory=" + file.path});
  MemoryUse m;
  std::istringstream(out) >> m.peakBytes >> m.residentBytes >> m.indexBytes;
  return m;
}

// ---- The closing table.

namespace {

std::string cpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown";
}

std::string rowsText(int32_t rows) {
  if (rows >= 1'000'000) return std::to_string(rows / 1'000'000) + "M";
  return std::to_string(rows / 1000) + "k";
}

}  // namespace

void printSummary() {
  auto& r = results();
  printQtFrameSummary();
  if (r.empty()) return;
  printPeerSummary();
  std::printf("\nGridPick list benchmarks on %s, %ld CPUs (one used)\n", cpuModel().c_str(), sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("\nKey release in Text2 (control path, key up to KeyUp raised): median microseconds by typed length\n");
  std::printf("%-5s %-12s", "rows", "typed");
  for (int len = 1; len <= 8; ++len) std::printf(" %7d", len);
  std::printf(" %8s\n", "p99 max");
  const char* modes[] = {"prefix hit", "prefix miss", "like hit", "like miss"};
  for (auto& [rows, m] : r) {
    for (const char* mode : modes) {
      if (!m.count(std::string(mode) + " 1")) continue;
      std::printf("%-5s %-12s", rowsText(rows).c_str(), mode);
      double worst = 0;
      for (int len = 1; len <= 8; ++len) {
        std::string k = std::string(mode) + " " + std::to_string(len);
        std::printf(" %7.2f", m[k]);
        worst = std::max(worst, m[k + " p99"]);
      }
      std::printf(" %8.2f\n", worst);
    }
  }
  std::printf("\nIndexed find against the sequential scan (Name >= typed prefix, lengths 1-8, hits and misses)\n");
  std::printf("%-5s %14s %14s %14s %12s %12s\n", "rows", "indexed med us", "scan med us", "scan/indexed", "hits ratio",
              "misses ratio");
  for (auto& [rows, m] : r)
    if (m.count("find indexed"))
      std::printf("%-5s %14.2f %14.1f %14.0f %12.0f %12.0f\n", rowsText(rows).c_str(), m["find indexed"], m["find scan"],
                  m["find ratio"], m["find ratio hits"], m["find ratio misses"]);
  std::printf("\nBound value set from outside (BoundText, ID = value, control path): microseconds\n");
  std::printf("%-5s %10s %10s %10s\n", "rows", "median", "p99", "miss med");
  for (auto& [rows, m] : r)
    if (m.count("lookup"))
      std::printf("%-5s %10.2f %10.2f %10.2f\n", rowsText(rows).c_str(), m["lookup"], m["lookup p99"], m["lookup miss"]);
  std::printf("\nOpening (ImpostaDataControl over the file, building the Name and ID indexes) against the engine "
              "stepping through the same query; the two index builds alone\n");
  std::printf("%-5s %10s %12s %8s %12s %8s %14s %12s\n", "rows", "open ms", "read all ms", "ratio", "step only ms",
              "ratio", "Name index ms", "ID index ms");
  for (auto& [rows, m] : r)
    if (m.count("open"))
      std::printf("%-5s %10.1f %12.1f %8.2f %12.1f %8.2f %14.1f %12.1f\n", rowsText(rows).c_str(), m["open"],
                  m["bare read"], m["open"] / m["bare read"], m["bare step"], m["open"] / m["bare step"],
                  m["name index"], m["id index"]);
  std::printf("\nRight after opening against later (control path, median microseconds): key release (\"M\", "
              "Name >= \"M\"), bound value lookup (ID = value)\n");
  std::printf("%-5s %16s %16s %16s %16s\n", "rows", "1st key release", "later releases", "1st lookup",
              "later lookups");
  for (auto& [rows, m] : r)
    if (m.count("first find"))
      std::printf("%-5s %16.1f %16.1f %16.1f %16.1f\n", rowsText(rows).c_str(), m["first find"], m["steady find"],
                  m["first lookup"], m["steady lookup"]);
  std::printf("\nMemory (a fresh process opens the list and builds the Name and ID indexes)\n");
  std::printf("%-5s %10s %10s %10s %12s %10s %12s %16s\n", "rows", "raw MB", "file MB", "peak MB", "peak/raw",
              "after MB", "after/raw", "index B/row/field");
  for (auto& [rows, m] : r)
    if (m.count("peak"))
      std::printf("%-5s %10.1f %10.1f %10.1f %12.2f %10.1f %12.2f %16.2f\n", rowsText(rows).c_str(), m["raw"] / 1e6,
                  m["file"] / 1e6, m["peak"] / 1e6, m["peak"] / m["raw"], m["resident"] / 1e6,
                  m["resident"] / m["raw"], m["index"] / double(rows) / 2);
}

}  // namespace gp::bench
