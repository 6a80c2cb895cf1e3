// Opening a list: ImpostaDataControl over the file (open, run the query, lay the rows
// down, first record, Reposition, start the index builds of the search and bound fields
// in the background) until the list is shown, and until both indexes are ready, against
// what the engine alone needs for the same query: stepping through it reading every
// value, and stepping alone; the index builds alone; the first key release and lookup
// right after opening (which wait for their indexes) against the later ones. Then the
// memory a fresh process needs for the list and its two indexes.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <optional>
#include <stdexcept>

#include "bench_lists.h"
#include "data/datacontrol.h"
#include "platform/strings.h"

namespace gp::bench {

namespace {


// Each repetition opens the list (which starts the Name and ID index builds), then
// times the first key release and the first bound-value lookup right after it, each
// waiting for its index, and then the same steps repeated (the steady state). The
// opening has every CPU (the index builds run in parallel within), or with `oneCpu`
// only the measuring thread's, and is then timed until the list is shown and until
// both indexes are ready.
void openList(benchmark::State& state, int32_t rows, bool oneCpu) {
  OpenControl& o = openControl(rows);
  if (oneCpu) {
    GridPick& g = o.control();
    std::vector<double> open, ready, firstKey;
    for (auto _ : state) {
      // The pool's threads and the builds' thread share the measuring thread's CPU.
      ProcessOnOneCpu alone;
      auto t0 = Clock::now();
      g.ImpostaDataControl();
      auto t1 = Clock::now();
      g.Data1.recordset()->waitForIndexBuilds();
      auto t2 = Clock::now();
      state.SetIterationTime(seconds(t0, t1));
      open.push_back(seconds(t0, t1));
      ready.push_back(seconds(t0, t2));
      // Again, for a key release right after the list is shown: it waits for the Name
      // index.
      g.ImpostaDataControl();
      g.Text2.setText(u"M");
      t0 = Clock::now();
      o.form.keyUp(77);
      firstKey.push_back(seconds(t0, Clock::now()));
      g.Data1.recordset()->waitForIndexBuilds();  // not left to the next opening
      o.form.clearTrace();
    }
    auto& r = results()[rows];
    r["open 1 cpu"] = median(open) * 1e3;
    r["open 1 cpu indexed"] = median(ready) * 1e3;
    r["first find 1 cpu"] = median(firstKey) * 1e6;
    return;
  }
  GridPick& g = o.control();
  std::vector<double> open{o.openSeconds}, firstKey{o.firstFindSeconds}, firstLookup{o.firstLookupSeconds};
  std::vector<double> steadyKey, steadyLookup, ready;
  int32_t value = 2;
  for (auto _ : state) {
    std::optional<AllCpus> all(std::in_place);
    auto t0 = Clock::now();
    g.ImpostaDataControl();
    auto t1 = Clock::now();
    g.Data1.recordset()->waitForIndexBuilds();
    auto t2 = Clock::now();
    state.SetIterationTime(seconds(t0, t1));
    open.push_back(seconds(t0, t1));
    ready.push_back(seconds(t0, t2));
    // Again, for the key release and the lookup right after the list is shown: each
    // waits for its index.
    g.ImpostaDataControl();
    g.Text2.setText(u"M");
    t0 = Clock::now();
    o.form.keyUp(77);
    firstKey.push_back(seconds(t0, Clock::now()));
    t0 = Clock::now();
    g.letBoundText(u16(std::to_string(value++)));
    firstLookup.push_back(seconds(t0, Clock::now()));
    all.reset();
    for (int k = 0; k < 25; ++k) {
      g.Text2.setText(u"M");  // the lookup showed its row's name there
      t0 = Clock::now();
      o.form.keyUp(77);
      steadyKey.push_back(seconds(t0, Clock::now()));
      t0 = Clock::now();
      g.letBoundText(u16(std::to_string(value++)));
      steadyLookup.push_back(seconds(t0, Clock::now()));
    }
    o.form.clearTrace();
  }
  auto& r = results()[rows];
  r["open"] = median(open) * 1e3;
  r["open indexed"] = median(ready) * 1e3;
  r["first find"] = median(firstKey) * 1e6;
  r["first lookup"] = median(firstLookup) * 1e6;
  r["steady find"] = median(steadyKey) * 1e6;
  r["steady lookup"] = median(steadyLookup) * 1e6;
}

// The two index builds that opening includes, alone, on a recordset opened apart.
void indexBuilds(benchmark::State& state, int32_t rows) {
  const ListFile& f = listFile(rows);
  std::vector<double> name, id;
  for (auto _ : state) {
    auto rs = openFileRecordset(u16(f.path), u"List", 1);
    auto t0 = Clock::now();
    rs->prepareIndex(1);
    auto t1 = Clock::now();
    rs->prepareIndex(0);
    auto t2 = Clock::now();
    state.SetIterationTime(seconds(t0, t2));
    name.push_back(seconds(t0, t1));
    id.push_back(seconds(t1, t2));
  }
  auto& r = results()[rows];
  r["name index"] = median(name) * 1e3;
  r["id index"] = median(id) * 1e3;
}

// What a read of the rows into columns costs at the least: each value into a growing
// vector of its column (numbers as doubles, texts' UTF-8 bytes one after another with
// their offsets, a Null flag a row), as the engine hands them over.
struct BareColumn {
  std::vector<double> numbers;
  std::string text;
  std::vector<uint32_t> starts;
  std::vector<bool> nulls;
};

void bareVectors(benchmark::State& state, int32_t rows) {
  const ListFile& f = listFile(rows);
  std::vector<double> samples;
  size_t sink = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    sqlite3* db = nullptr;
    sqlite3_open_v2(f.path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT * FROM \"List\"", -1, &st, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db));
    const int cols = sqlite3_column_count(st);
    std::vector<BareColumn> columns(static_cast<size_t>(cols));
    // Room for the whole list ahead (the texts' more than they take: pages never touched
    // cost nothing), so that the limit grows nothing: a growing vector's copies cost
    // more or less by what the C library's heap thresholds became after the lists
    // freed before it (198 against 374 ms at 1M in two runs of the same code).
    for (BareColumn& c : columns) {
      c.numbers.reserve(size_t(f.rows));
      c.starts.reserve(size_t(f.rows));
      c.nulls.reserve(size_t(f.rows));
      c.text.reserve(size_t(f.rows) * 32);
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < cols; ++c) {
        BareColumn& col = columns[size_t(c)];
        const int type = sqlite3_column_type(st, c);
        col.nulls.push_back(type == SQLITE_NULL);
        if (type == SQLITE_TEXT) {
          col.starts.push_back(uint32_t(col.text.size()));
          col.text.append(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), size_t(sqlite3_column_bytes(st, c)));
        } else {
          col.numbers.push_back(type == SQLITE_NULL ? 0 : sqlite3_column_double(st, c));
        }
      }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    auto t1 = Clock::now();
    for (auto& c : columns) sink += c.text.size() + c.numbers.size();
    state.SetIterationTime(seconds(t0, t1));
    samples.push_back(seconds(t0, t1));
  }
  benchmark::DoNotOptimize(sink);
  results()[rows]["bare vectors"] = median(samples) * 1e3;
}

void bareRead(benchmark::State& state, int32_t rows, bool readValues) {
  const ListFile& f = listFile(rows);
  std::vector<double> samples;
  int64_t sink = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    sqlite3* db = nullptr;
    sqlite3_open_v2(f.path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT * FROM \"List\"", -1, &st, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db));
    const int cols = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
      if (!readValues) continue;
      for (int c = 0; c < cols; ++c) {
        switch (sqlite3_column_type(st, c)) {
          case SQLITE_INTEGER: sink += sqlite3_column_int64(st, c); break;
          case SQLITE_FLOAT: sink += int64_t(sqlite3_column_double(st, c)); break;
          case SQLITE_TEXT: sink += *sqlite3_column_text(st, c) + sqlite3_column_bytes(st, c); break;
          default: break;
        }
      }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    auto t1 = Clock::now();
    state.SetIterationTime(seconds(t0, t1));
    samples.push_back(seconds(t0, t1));
  }
  benchmark::DoNotOptimize(sink);
  results()[rows][readValues ? "bare read" : "bare step"] = median(samples) * 1e3;
}

void memory(benchmark::State& state, int32_t rows) {
  const ListFile& f = listFile(rows);
  MemoryUse m;
  for (auto _ : state) {
    auto t0 = Clock::now();
    m = measureMemory(f);
    state.SetIterationTime(seconds(t0, Clock::now()));
  }
  auto& r = results()[rows];
  r["peak"] = m.peakBytes;
  r["resident"] = m.residentBytes;
  r["index"] = m.indexBytes;
  r["raw"] = double(f.rawBytes);
  r["file"] = double(f.fileBytes);
  state.counters["peak_over_raw"] = m.peakBytes / double(f.rawBytes);
}

}  // namespace

void registerOpenBenchmarks(int32_t rows) {
  const int reps = rows >= 10'000'000 ? 2 : rows >= 1'000'000 ? 4 : 20;
  const std::string n = std::to_string(rows);
  benchmark::RegisterBenchmark(("Open/" + n + "/ImpostaDataControl").c_str(), openList, rows, false)
      ->Iterations(reps)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("Open/" + n + "/ImpostaDataControlOneCpu").c_str(), openList, rows, true)
      ->Iterations(reps)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("Open/" + n + "/EngineReadIntoVectors").c_str(), bareVectors, rows)
      ->Iterations(reps + 1)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("Open/" + n + "/IndexBuilds").c_str(), indexBuilds, rows)
      ->Iterations(reps)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("Open/" + n + "/EngineReadAll").c_str(), bareRead, rows, true)
      ->Iterations(reps + 1)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("Open/" + n + "/EngineStepOnly").c_str(), bareRead, rows, false)
      ->Iterations(reps + 1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

void registerMemoryBenchmark(int32_t rows) {
  benchmark::RegisterBenchmark(("Memory/" + std::to_string(rows)).c_str(), memory, rows)
      ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace gp::bench
