// Generated lists, the opened control, the memory child process and the closing table.
#include "bench_lists.h"
#include "memory_probe.h"

#include <sched.h>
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
#include "data/folding.h"
#include "platform/locale.h"
#include "platform/strings.h"
#include "platform/tempfolder.h"

namespace gp::bench {

namespace {

// Each entry is two characters long, but "mø", "lé" and "rä" take three bytes in UTF-8, so byte
// counts and character counts of a name can differ. All start with an ASCII letter, which the
// capitalising step in word() needs.
const char* kSyllables[] = {"ka", "lo", "mi", "ra", "ne", "ti", "so", "va", "de", "lu", "an", "el", "or", "is",
                            "ba", "fe", "gi", "ho", "ju", "ze", "mø", "lé", "rä", "st", "br", "qu"};
constexpr int kSyllableCount = int(sizeof kSyllables / sizeof kSyllables[0]);

// Joins random syllables and then shifts the first byte to upper case for about 97 words in 100,
// as in 'k' (107) - 32 = 'K' (75).
std::string word(std::mt19937_64& rng, int syllables) {
  std::string w;
  for (int i = 0; i < syllables; ++i) w += kSyllables[rng() % kSyllableCount];
  // Most names start with a capital; a few were typed in lower case.
  if (w[0] >= 'a' && w[0] <= 'z' && rng() % 100 >= 3) w[0] = char(w[0] - 32);
  return w;
}

// Gives two or three syllables, an initial and three or four syllables, so 14 to 18 characters. A
// typed prefix of up to 8 characters can therefore be cut from any generated name.
std::string name(std::mt19937_64& rng) {
  std::string n = word(rng, 2 + int(rng() % 2));
  n += ' ';
  n += char('A' + rng() % 26);
  n += ". ";
  n += word(rng, 3 + int(rng() % 2));
  return n;
}

// Made on the first call and kept until static destruction, so the paths held in ListFile stay
// usable for the whole run.
TempFolder& folder() {
  static TempFolder f("gridpick-bench-");
  return f;
}

// SQLITE_ROW and SQLITE_DONE count as success because sqlite3_step returns them. The message comes
// from the connection's last error, so call this before anything else uses `db`.
void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

ListFile generate(int32_t rows) {
  auto t0 = Clock::now();
  ListFile f;
  f.rows = rows;
  f.path = (folder().path() / ("list-" + std::to_string(rows) + ".sqlite")).string();
  // The seed depends on nothing but the row count, so each size has its own repeatable sequence.
  // Adding or removing one draw shifts every value drawn after it.
  std::mt19937_64 rng(0x6772696470696b ^ uint64_t(rows));
  std::vector<std::string> names;
  names.reserve(size_t(rows));
  // Integer division: 10,000 rows give 200 Null names and 9,800 generated ones.
  const int32_t nulls = rows / 50;
  for (int32_t r = nulls; r < rows; ++r) names.push_back(name(rng));
  // This is plain byte order, not the NOCASE order of the index made later: a name typed in lower
  // case sorts after every capitalised one.
  std::sort(names.begin(), names.end());

  sqlite3* db = nullptr;
  check(sqlite3_open(f.path.c_str(), &db), db, "create");
  // Without a journal or syncing, a failed run can't be rolled back, which is acceptable for a
  // file that can be generated again. The single transaction keeps SQLite from committing after
  // every insert.
  check(sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;"
                         "CREATE TABLE List (ID INTEGER NOT NULL, Name VARCHAR(60), Born DATE, Amount DOUBLE);",
                     nullptr, nullptr, nullptr),
        db, "schema");
  sqlite3_stmt* st = nullptr;
  check(sqlite3_prepare_v2(db, "INSERT INTO List VALUES (?1, ?2, ?3, ?4)", -1, &st, nullptr), db, "prepare");
  // The rows are stored in name order; their keys are a shuffled range, so the bound
  // field's order is not the list's.
  std::vector<int32_t> ids(static_cast<size_t>(rows));
  // The keys are exactly 1 to rows, each used once. warmUp relies on this when it looks up "1".
  for (int32_t r = 0; r < rows; ++r) ids[size_t(r)] = r + 1;
  std::shuffle(ids.begin(), ids.end(), rng);
  char date[16];
  for (int32_t r = 0; r < rows; ++r) {
    sqlite3_bind_int64(st, 1, ids[size_t(r)]);
    // Null names fill the first rows, and the sorted names follow with their index shifted: with
    // 200 Nulls, row 200 takes names[0].
    if (r < nulls) {
      sqlite3_bind_null(st, 2);
    } else {
      const std::string& n = names[size_t(r - nulls)];
      // SQLITE_STATIC makes SQLite read the string in place, so `names` must not change or go away
      // before the statement is done with it.
      sqlite3_bind_text(st, 2, n.data(), int(n.size()), SQLITE_STATIC);
      f.rawBytes += n.size();
    }
    if (rng() % 100 == 0) {
      sqlite3_bind_null(st, 3);
    } else {
      // Days stop at 28 so that every year and month drawn gives a real date.
      std::snprintf(date, sizeof date, "%04d-%02d-%02d", 1950 + int(rng() % 70), 1 + int(rng() % 12),
                    1 + int(rng() % 28));
      // The buffer is overwritten for the next row, so SQLite has to take its own copy. The text
      // is always 10 bytes, yet it counts as 8 raw bytes, the size of a plain date value.
      sqlite3_bind_text(st, 3, date, 10, SQLITE_TRANSIENT);
      f.rawBytes += 8;
    }
    sqlite3_bind_double(st, 4, double(rng() % 1000000) / 100.0);
    f.rawBytes += 16;  // ID and Amount
    check(sqlite3_step(st), db, "insert");
    // A reset keeps the old bindings. Nothing leaks into the next row, because each pass binds all
    // four parameters again, with an explicit Null where there is no value.
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  // Building the index once over the finished table costs less than updating it on each insert.
  check(sqlite3_exec(db, "COMMIT; CREATE INDEX ListNameNocase ON List (Name COLLATE NOCASE);", nullptr, nullptr,
                     nullptr),
        db, "commit");
  sqlite3_close(db);
  // Measured after the close, when the database is fully written; the figure includes the NOCASE
  // index.
  f.fileBytes = std::filesystem::file_size(f.path);
  // Drawn with replacement from the non-Null names, so a name can appear more than once among the
  // 512.
  for (int i = 0; i < 512; ++i) f.sampleNames.push_back(u16(names[rng() % names.size()]));
  f.generateSeconds = seconds(t0, Clock::now());
  return f;
}

}  // namespace

// Returned references stay valid when another size is added, since std::map doesn't move its
// elements. If generate() throws, no entry is stored and the next call tries again.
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
  // The old control goes before the next list is generated or opened, so two opened lists never
  // share memory. References returned for the earlier size end here.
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
  // The clock starts after the file exists and the field and table names are set, so the time
  // covers the step that opens the database and not the preparation.
  auto t0 = Clock::now();
  g.letListDataBaseName(u16(file.path));
  o.openSeconds = seconds(t0, Clock::now());
  // A missing recordset or a wrong row count stops the run, so no figure can come from an empty or
  // partly read list.
  if (!g.Data1.recordset() || g.Data1.recordset()->recordCount() != rows)
    throw std::runtime_error("the list did not open");
  o.form.focusIn(*o.inst);
  warmUp(o);
  return o;
}

// Each action can be timed as a "first" just once per opening, so nothing may search or look up on
// the control before this. The text is set outside the clock, which leaves only the key release in
// the first figure.
void warmUp(OpenControl& o) {
  GridPick& g = o.control();
  g.Text2.setText(u"M");
  auto t0 = Clock::now();
  o.form.keyUp(77);
  o.firstFindSeconds = seconds(t0, Clock::now());
  t0 = Clock::now();
  g.letBoundText(u"1");
  o.firstLookupSeconds = seconds(t0, Clock::now());
  // Drops what the warm-up left in the trace, so later measurements start with an empty one.
  o.form.clearTrace();
}

// ---- CPUs.

namespace {
// Reads the calling thread's CPU set on the first call and keeps that answer. The first call must
// come before the thread is narrowed, or "all CPUs" would mean just one.
cpu_set_t& processCpus() {
  static cpu_set_t all = [] {
    cpu_set_t s;
    CPU_ZERO(&s);
    sched_getaffinity(0, sizeof s, &s);
    return s;
  }();
  return all;
}
// Filled by keepToOneCpu and used by both guard classes below. Until then it is an empty set,
// which the kernel refuses, so keepToOneCpu has to run first.
cpu_set_t oneCpu;
}  // namespace

void keepToOneCpu(int cpu) {
  // Called for its side effect: it records the full CPU set before the lines below narrow this
  // thread.
  processCpus();
  CPU_ZERO(&oneCpu);
  CPU_SET(cpu >= 0 ? cpu : sched_getcpu(), &oneCpu);
  // The 0 means the calling thread alone. Threads it starts afterwards inherit the single CPU.
  if (sched_setaffinity(0, sizeof oneCpu, &oneCpu) != 0) throw std::runtime_error("no such CPU");
}

namespace {
// Each thread of the process to `cpus`: the pool's threads were made from the measuring
// thread while it kept to one CPU, and would keep to it otherwise.
void everyThreadTo(const cpu_set_t& cpus) {
  // Each entry in this folder is named by a thread id. The result is ignored, so a thread that
  // ends during the walk does no harm.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    sched_setaffinity(std::atoi(task.path().filename().c_str()), sizeof cpus, &cpus);
}
}  // namespace

AllCpus::AllCpus() { everyThreadTo(processCpus()); }
// Narrows every thread to the measuring CPU, whatever set it had before the guard was made.
// ProcessOnOneCpu differs here: it gives each thread its own earlier set back.
AllCpus::~AllCpus() { everyThreadTo(oneCpu); }

ProcessOnOneCpu::ProcessOnOneCpu() {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    const int tid = std::atoi(task.path().filename().c_str());
    cpu_set_t mine;
    // A thread that ended after the folder was listed is left out, so there is nothing to restore
    // for it.
    if (sched_getaffinity(tid, sizeof mine, &mine) != 0) continue;
    const auto* b = reinterpret_cast<const unsigned char*>(&mine);
    // Saved before the thread is moved. Raw bytes let the header declare saved_ without including
    // sched.h.
    saved_.emplace_back(tid, std::vector<unsigned char>(b, b + sizeof mine));
    sched_setaffinity(tid, sizeof oneCpu, &oneCpu);
  }
}

ProcessOnOneCpu::~ProcessOnOneCpu() {
  // Restores the threads the constructor saw; one started in between isn't in the list and keeps
  // the set it inherited.
  for (auto& [tid, set] : saved_) sched_setaffinity(tid, set.size(), reinterpret_cast<const cpu_set_t*>(set.data()));
}

// ---- The flat-key limit.

namespace {

// Appends the folded code points of `t` as UTF-8 bytes to `out` (at most `cap` bytes
// when out is a fixed buffer: returns the length).
template <class Text, class Put>
void foldBytes(const Text& t, Put put) {
  const auto* p = t.data();
  const auto* e = p + t.size();
  while (p < e) {
    // nextCodePoint advances `p` by reference, which is what moves the loop on. A surrogate pair
    // is read as one code point.
    const char32_t c = foldCodePoint(nextCodePoint(p, e));
    if (c < 0x80) {
      put(char(c));
    } else if (c < 0x800) {
      // For example, U+00E9 becomes the bytes C3 A9.
      put(char(0xC0 | (c >> 6))), put(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      // A lone surrogate lands here too: U+D800 becomes ED A0 80, which strict UTF-8 forbids but
      // which keeps the byte order equal to code point order.
      put(char(0xE0 | (c >> 12))), put(char(0x80 | ((c >> 6) & 0x3F))), put(char(0x80 | (c & 0x3F)));
    } else {
      put(char(0xF0 | (c >> 18))), put(char(0x80 | ((c >> 12) & 0x3F))), put(char(0x80 | ((c >> 6) & 0x3F))),
          put(char(0x80 | (c & 0x3F)));
    }
  }
}

}  // namespace

// Folds the names in row order into a scratch buffer, sorts indexes instead of strings, then
// copies the keys out in sorted order so that a search reads one contiguous buffer. Offsets are 32
// bits wide, so the folded names together must stay below 4 GiB.
FlatLimit::FlatLimit(const ColumnData& names) {
  std::string flat;
  std::vector<uint32_t> at;
  std::vector<int32_t> rows;
  for (int32_t r = 0; r < names.size(); ++r) {
    // Skipping Nulls makes key numbers differ from row numbers, and `rows` maps them back: if rows
    // 0 and 1 are Null, row 2 is key 0.
    if (names.isNull(r)) continue;
    at.push_back(uint32_t(flat.size()));
    rows.push_back(r);
    foldBytes(names.text(r), [&](char c) { flat.push_back(c); });
  }
  // The extra end offset lets the last key find its length in the same way as the others; `starts`
  // gets one for the same reason.
  at.push_back(uint32_t(flat.size()));
  std::vector<uint32_t> order(rows.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  // string_view compares chars as unsigned bytes, so bytes from 0x80 up sort after ASCII, as the
  // code point order needs.
  auto view = [&](uint32_t i) { return std::string_view(flat.data() + at[i], at[i + 1] - at[i]); };
  // Rows ascend already, so a stable sort leaves equal keys in row order.
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return view(a) < view(b); });
  chars.reserve(flat.size());
  starts.reserve(order.size() + 1);
  for (uint32_t i : order) {
    starts.push_back(uint32_t(chars.size()));
    chars.append(view(i));
  }
  starts.push_back(uint32_t(chars.size()));
  suffixMin.assign(order.size() + 1, -1);
  // Runs backwards, carrying the least row seen so far. If the sorted keys belong to rows 5, 2 and
  // 7, suffixMin becomes 2, 2, 7, -1, so find() gets the earliest row whose name is at or after
  // the typed text with one read.
  for (size_t i = order.size(); i-- > 0;) {
    const int32_t row = rows[order[i]];
    suffixMin[i] = suffixMin[i + 1] < 0 ? row : std::min(row, suffixMin[i + 1]);
  }
}

size_t FlatLimit::lowerBound(std::u16string_view typed) const {
  char buf[256];
  size_t n = 0;
  std::string long_;
  // Each UTF-16 unit yields at most one code point of up to four bytes, so 60 units need at most
  // 240 of the 256 bytes. Raising this limit means enlarging `buf`; longer text goes to the heap.
  if (typed.size() <= 60) {
    foldBytes(typed, [&](char c) { buf[n++] = c; });
  } else {
    foldBytes(typed, [&](char c) { long_.push_back(c); });
  }
  const std::string_view t = long_.empty() ? std::string_view(buf, n) : std::string_view(long_);
  size_t lo = 0, hi = keyCount();
  // Keys before `lo` are less than the text and keys from `hi` on are not. Empty text gives 0, and
  // text beyond the last key gives keyCount(), where suffixMin holds -1.
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (key(mid) < t) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

bool FlatLimit::anyStartsWith(std::u16string_view typed) const {
  std::string t;
  foldBytes(typed, [&](char c) { t.push_back(c); });
  // Keys sharing a prefix lie side by side, and the first of them is the lower bound, so checking
  // one key is enough. With keys "ana" and "bela", "b" finds key 1 and matches, while "c" finds 2,
  // past the end.
  const size_t i = lowerBound(typed);
  return i < keyCount() && key(i).substr(0, t.size()) == t;
}

const FlatLimit& flatLimit(int32_t rows) {
  static std::unique_ptr<FlatLimit> limit;
  static int32_t limitFor = -1;
  if (!limit || limitFor != rows) {
    limit.reset();
    // This may open the list and so drop a control opened for another size. The limit copies the
    // names it needs and doesn't depend on the control afterwards.
    auto rs = openControl(rows).control().Data1.recordset();
    // Column 1 is Name; column 0 is ID.
    limit = std::make_unique<FlatLimit>(rs->column(1));
    limitFor = rows;
  }
  return *limit;
}

std::vector<std::u16string> missTexts(int32_t rows, size_t count, uint32_t seed, int length) {
  const ListFile& f = listFile(rows);
  const FlatLimit& limit = flatLimit(rows);
  // Letters a name may hold and some it never does, in both cases, and a blank.
  static const std::u16string pool = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ .\u00E9\u00F8\u00E4\u00C9";
  std::mt19937 rng(seed);
  std::vector<std::u16string> out;
  while (out.size() < count) {
    const std::u16string& name = f.sampleNames[rng() % f.sampleNames.size()];
    const size_t len = size_t(length > 0 ? length : 1 + int(rng() % 8));
    // Also keeps t.back() below from running on a text shorter than asked for.
    if (name.size() < len) continue;
    std::u16string t = name.substr(0, len);
    // Gives up after 64 tries and draws another name, as some prefixes may have few or no free
    // endings. The last character alone changes, so the text stays close to real names. The same
    // seed repeats the same texts.
    for (int tries = 0; tries < 64; ++tries) {
      t.back() = pool[rng() % pool.size()];
      if (!limit.anyStartsWith(t)) {
        out.push_back(t);
        break;
      }
    }
  }
  return out;
}

double median(std::vector<double> v) { return percentile(std::move(v), 0.5); }

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  // Rounds to the nearest rank, without interpolation. Four values at 0.5 give int(2.0) = 2, the
  // third smallest; ten values at 0.99 give int(9.41) = 9, the largest. `p` must lie between 0 and
  // 1.
  size_t k = size_t(p * double(v.size() - 1) + 0.5);
  std::nth_element(v.begin(), v.begin() + ptrdiff_t(k), v.end());
  return v[k];
}

// Reading with [] adds a missing key as 0, so the printing code tests count() before it treats a
// figure as measured.
std::map<int32_t, std::map<std::string, double>>& results() {
  static std::map<int32_t, std::map<std::string, double>> r;
  return r;
}

// ---- Memory, in a child process so each list's peak is its own.

int memoryChild(const std::string& path) {
  // The high-water mark doesn't fall when memory is freed, so this must run in a fresh process,
  // before the list is opened. Both differences printed below use this one baseline.
  const double start = statusKb("VmHWM");
  auto rs = openFileRecordset(u16(path), u"List", 1);
  const int fields[] = {1, 0};  // Name and ID, in the background and side by side, as the opening builds them
  rs->startIndexBuilds(fields);
  // The builds run in the background; reading the figures earlier would miss part of their memory.
  rs->waitForIndexBuilds();
  std::printf("%.0f %.0f %.0f\n", (statusKb("VmHWM") - start) * 1024.0, (statusKb("VmRSS") - start) * 1024.0,
              double(rs->indexMemory()));
  return 0;
}

MemoryUse measureMemory(const ListFile& file) {
  const std::string out = runSelf({"--gridpick-memory=" + file.path});
  MemoryUse m;
  // The order must match memoryChild's printf. Output that doesn't begin with a number leaves all
  // three figures at 0.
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

// Integer division drops the remainder: 10,000 gives "10k" and 1,500,000 would give "1M".
std::string rowsText(int32_t rows) {
  if (rows >= 1'000'000) return std::to_string(rows / 1'000'000) + "M";
  return std::to_string(rows / 1000) + "k";
}

}  // namespace

void printGoals();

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
      // Length 1 stands for the whole mode: without its figure the line is left out.
      if (!m.count(std::string(mode) + " 1")) continue;
      std::printf("%-5s %-12s", rowsText(rows).c_str(), mode);
      double worst = 0;
      for (int len = 1; len <= 8; ++len) {
        std::string k = std::string(mode) + " " + std::to_string(len);
        std::printf(" %7.2f", m[k]);
        // The last column is the largest p99 over the eight lengths, not a p99 of all samples
        // together.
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
  std::printf("\nOpening (ImpostaDataControl over the file until the list is shown; the Name and ID indexes "
              "build in the background until \"indexed\") against the engine stepping through the same query; the "
              "two index builds alone (one CPU)\n");
  std::printf("%-5s %10s %10s %12s %8s %12s %8s %14s %12s\n", "rows", "open ms", "indexed ms", "read all ms", "ratio",
              "step only ms", "ratio", "Name index ms", "ID index ms");
  for (auto& [rows, m] : r)
    if (m.count("open"))
      std::printf("%-5s %10.1f %10.1f %12.1f %8.2f %12.1f %8.2f %14.1f %12.1f\n", rowsText(rows).c_str(), m["open"],
                  m["open indexed"], m["bare read"], m["open"] / m["bare read"], m["bare step"],
                  m["open"] / m["bare step"], m["name index"], m["id index"]);
  std::printf("\nRight after the list is shown against later (control path, median microseconds; the first "
              "ones wait for their index builds): key release (\"M\", Name >= \"M\") with every CPU and with one, "
              "bound value lookup (ID = value)\n");
  std::printf("%-5s %16s %16s %16s %16s %16s\n", "rows", "1st key release", "on one CPU", "later releases",
              "1st lookup", "later lookups");
  for (auto& [rows, m] : r)
    if (m.count("first find"))
      std::printf("%-5s %16.1f %16.1f %16.1f %16.1f %16.1f\n", rowsText(rows).c_str(), m["first find"],
                  m["first find 1 cpu"], m["steady find"], m["first lookup"], m["steady lookup"]);
  std::printf("\nMemory (a fresh process opens the list and builds the Name and ID indexes)\n");
  std::printf("%-5s %10s %10s %10s %12s %10s %12s %16s\n", "rows", "raw MB", "file MB", "peak MB", "peak/raw",
              "after MB", "after/raw", "index B/row/field");
  // The index figure is divided by the rows and by the two indexed fields: 160,000 bytes over
  // 10,000 rows print as 8.00. Megabytes here are decimal.
  for (auto& [rows, m] : r)
    if (m.count("peak"))
      std::printf("%-5s %10.1f %10.1f %10.1f %12.2f %10.1f %12.2f %16.2f\n", rowsText(rows).c_str(), m["raw"] / 1e6,
                  m["file"] / 1e6, m["peak"] / 1e6, m["peak"] / m["raw"], m["resident"] / 1e6,
                  m["resident"] / m["raw"], m["index"] / double(rows) / 2);
  std::printf("\nOpening on one CPU (until the list is shown, and until both index builds, which share the CPU, "
              "are done) and the engine's read into vectors (reserved for the whole list, a vector a column), milliseconds\n");
  std::printf("%-5s %14s %14s %14s\n", "rows", "open, 1 CPU", "indexed, 1 CPU", "read into vectors");
  for (auto& [rows, m] : r)
    if (m.count("open 1 cpu"))
      std::printf("%-5s %14.1f %14.1f %14.1f\n", rowsText(rows).c_str(), m["open 1 cpu"], m["open 1 cpu indexed"],
                  m["bare vectors"]);
  printGoals();
}

// Prints a Markdown table with a line per goal and a column per list size. `ours` and `limit` are
// keys into results(), so they must match the names the benchmarks store.
void printGoals() {
  auto& r = results();
  struct Goal {
    const char* cost;
    const char* goal;
    const char* ours;
    const char* limit;
    const char* unit;
    double scale;  // a figure in `unit` from the result's
  };
  const Goal goals[] = {
      {"key release warm / flat-key limit", "≤ 1.2×", "release warm", "limit warm", "µs", 1},
      {"key release cold / flat-key limit cold", "≤ 1.5×", "release cold", "limit cold", "µs", 1},
      {"bound-value lookup warm / binary search on the key", "≤ 2×", "peer lookup", "peer lookup limit", "µs", 1},
      {"bound-value lookup cold / binary search cold", "", "peer lookup cold", "peer lookup limit cold", "µs", 1},
      {"opening on one CPU / bare read into vectors", "≤ 1.15×", "open 1 cpu", "bare vectors", "ms", 1},
      {"opening on one CPU until both indexes are ready / bare read", "", "open 1 cpu indexed", "bare vectors", "ms",
       1},
      {"opening on all CPUs / bare read into vectors", "≤ 1.15×", "open", "bare vectors", "ms", 1},
      {"peak memory / raw data", "≤ 1.5×", "peak", "raw", "MB", 1e-6},
  };
  bool any = false;
  // One of these three figures at any size is enough to print the table.
  for (auto& [rows, m] : r) any = any || m.count("release warm") || m.count("open") || m.count("peak");
  if (!any) return;
  std::printf("\nGoals (ratio, then ours / the limit)\n\n| cost | goal |");
  for (auto& [rows, m] : r) std::printf(" %s |", rowsText(rows).c_str());
  std::printf("\n|---|---|");
  for (size_t i = 0; i < r.size(); ++i) std::printf("---:|");
  std::printf("\n");
  for (const Goal& g : goals) {
    std::printf("| %s | %s |", g.cost, g.goal);
    for (auto& [rows, m] : r) {
      // The limit is tested for zero as well as for presence, because an earlier table may have
      // added the key with [] and because it is the divisor below.
      if (!m.count(g.ours) || !m.count(g.limit) || m[g.limit] <= 0) {
        std::printf(" — |");
        continue;
      }
      // The scale cancels in the ratio and changes just the figures in brackets: a peak of 60e6
      // bytes over 40e6 raw prints as 1.50× (60 / 40 MB). Limits below 10 keep two decimals.
      const double a = m[g.ours] * g.scale, b = m[g.limit] * g.scale;
      std::printf(b < 10 ? " %.2f× (%.2f / %.2f %s) |" : " %.2f× (%.0f / %.0f %s) |", a / b, a, b, g.unit);
    }
    std::printf("\n");
  }
}

}  // namespace gp::bench
