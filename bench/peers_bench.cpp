// The peers: what else a user could pick to move a list to the first row matching a
// typed text, on the same generated list and typed texts, in one process, side by side
// with the key release through GridPick's whole control path.
//
//   limit       a binary search over one flat buffer of the pre-folded names (sorted
//               with their rows) plus a suffix minimum of the rows: the least work that
//               gives exactly the control's answer; warm, and cold (caches evicted
//               before each call)
//   SQLite      a prepared query on a COLLATE NOCASE index:
//               SELECT rowid ... WHERE Name >= ?1 COLLATE NOCASE ORDER BY Name COLLATE NOCASE LIMIT 1
//   QCompleter  over a case-insensitively sorted QStringListModel, each prefix seen for
//               the first time (a fresh completer per call; its cache makes repeats moot)
//
// For each peer: the median microseconds of hits and of misses, its ratio to the
// control, and how often its answer differs from the control's, by reason. The bound
// value lookup (BoundText, ID = value) is set against its own limit: lower_bound on the
// sorted keys. The breakdown times the control's own find alone (the recordset's typed
// find, notifications set aside), so that the rest of the path shows as what it is.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <stdexcept>

#include "bench_lists.h"
#include "data/criteria.h"
#include "platform/strings.h"

#ifdef GRIDPICK_BENCH_QT
#include <QApplication>
#include <QCompleter>
#include <QStringListModel>
#include <QAbstractProxyModel>
#endif

namespace gp::bench {

namespace {

// Evicts the caches: reads and writes a buffer well past the last-level cache.
void evictCaches() {
  static std::vector<uint64_t> junk = [] {
    long llc = sysconf(_SC_LEVEL3_CACHE_SIZE);
    size_t bytes = std::max<size_t>(size_t(llc > 0 ? llc : 0) * 2, size_t(64) << 20);
    return std::vector<uint64_t>(bytes / 8, 1);
  }();
  uint64_t sum = 0;
  for (size_t i = 0; i < junk.size(); i += 8) {
    sum += junk[i];
    junk[i] = sum;
  }
  benchmark::DoNotOptimize(sum);
}

// The typed texts: prefixes of 1 to 8 characters of names in the list (hits) and texts
// from the whole range of the names that no name starts with (misses).
std::vector<std::u16string> texts(int32_t rows, bool hit, size_t count) {
  if (!hit) return missTexts(rows, count, 8);
  const ListFile& f = listFile(rows);
  std::mt19937 rng(7);
  std::vector<std::u16string> out;
  for (size_t i = 0; i < count; ++i) {
    const size_t len = 1 + rng() % 8;
    out.push_back(f.sampleNames[rng() % f.sampleNames.size()].substr(0, len));
  }
  return out;
}

// The limit of the lookup: the keys sorted with their rows.
struct KeyLimit {
  std::vector<std::pair<double, int32_t>> keys;
  explicit KeyLimit(const ColumnData& c) {
    for (int32_t r = 0; r < c.size(); ++r)
      if (hasComparableNumber(c, r)) keys.emplace_back(c.numbers[size_t(r)], r);
    std::sort(keys.begin(), keys.end());
  }
  int32_t find(double key) const {
    auto it = std::lower_bound(keys.begin(), keys.end(), std::pair<double, int32_t>(key, INT32_MIN));
    return it != keys.end() && it->first == key ? it->second : -1;
  }
};

struct Sqlite {
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  explicit Sqlite(const std::string& path) {
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    const char* q = "SELECT rowid FROM List WHERE Name >= ?1 COLLATE NOCASE ORDER BY Name COLLATE NOCASE LIMIT 1";
    if (sqlite3_prepare_v2(db, q, -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
  }
  ~Sqlite() {
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  int32_t find(const std::string& typed) {
    sqlite3_bind_text(st, 1, typed.data(), int(typed.size()), SQLITE_STATIC);
    int32_t row = sqlite3_step(st) == SQLITE_ROW ? int32_t(sqlite3_column_int64(st, 0) - 1) : -1;
    sqlite3_reset(st);
    return row;
  }
};

// Why a peer's answer differs from the control's.
struct Differences {
  int total = 0, differ = 0;
  int notAMatch = 0;     // the peer's row is not >= the text as the control folds it
  int notFirstRow = 0;   // a row that matches, but not the first one in the list
  int noneFound = 0;     // nothing, where the control found a row
  int foundNone = 0;     // a row, where the control found none
  void add(const ColumnData& names, const std::u32string& folded, int32_t ours, int32_t theirs) {
    ++total;
    if (ours == theirs) return;
    ++differ;
    if (theirs < 0) ++noneFound;
    else if (ours < 0) ++foundNone;
    else if (names.isNull(theirs) || compareFolded(names.text(theirs), folded) < 0) ++notAMatch;
    else ++notFirstRow;
  }
};

struct PeerRow {
  double hit = 0, miss = 0;
  Differences diff;
  bool measured = false;
};

std::map<int32_t, std::map<std::string, PeerRow>>& peerRows() {
  static std::map<int32_t, std::map<std::string, PeerRow>> rows;
  return rows;
}

void peers(benchmark::State& state, int32_t rows) {
  OpenControl& o = openControl(rows);
  GridPick& g = o.control();
  const ListFile& f = listFile(rows);
  auto rs = g.Data1.recordset();
  const ColumnData& names = rs->column(1);
  const FlatLimit& limit = flatLimit(rows);
  const size_t warmCount = 4096, coldCount = 101;
  auto& out = peerRows()[rows];
  int wrong = 0;

  // Hits and misses together, for the goals' table.
  std::vector<double> allControl, allControlCold, allLimit, allLimitCold;
  for (auto _ : state) {
    for (bool hit : {true, false}) {
      const auto typed = texts(rows, hit, warmCount);
      std::vector<int32_t> ours(typed.size());
      std::vector<double> control, quiet, controlCold, lim, limCold, find, sqlite, completer;
      // The control, warm: the same key release as the search benchmark.
      for (size_t i = 0; i < typed.size(); ++i) {
        g.Text2.setText(typed[i]);
        auto t0 = Clock::now();
        o.form.keyUp(65);
        control.push_back(seconds(t0, Clock::now()));
        ours[i] = rs->noMatch() ? -1 : rs->position();
        o.form.clearTrace();
      }
      // The same with a host that does not listen (the headless host keeps no trace).
      o.form.keepTrace = false;
      for (size_t i = 0; i < typed.size(); ++i) {
        g.Text2.setText(typed[i]);
        auto t0 = Clock::now();
        o.form.keyUp(65);
        quiet.push_back(seconds(t0, Clock::now()));
      }
      o.form.keepTrace = true;
      for (size_t i = 0; i < coldCount; ++i) {
        g.Text2.setText(typed[i]);
        evictCaches();
        auto t0 = Clock::now();
        o.form.keyUp(65);
        controlCold.push_back(seconds(t0, Clock::now()));
        o.form.clearTrace();
      }
      // The control's own find alone: the recordset's typed find, without the
      // notifications and events of a move.
      {
        auto validate = std::move(rs->onValidate);
        auto reposition = std::move(rs->onReposition);
        rs->onValidate = nullptr;
        rs->onReposition = nullptr;
        FindShape shape;
        shape.field = u"Name";
        shape.op = FindShape::Op::AtLeast;
        for (const auto& t : typed) {
          shape.text = t;
          auto t0 = Clock::now();
          rs->findFirst(shape);
          find.push_back(seconds(t0, Clock::now()));
        }
        rs->onValidate = std::move(validate);
        rs->onReposition = std::move(reposition);
      }
      for (size_t i = 0; i < typed.size(); ++i) {
        auto t0 = Clock::now();
        const int32_t row = limit.find(typed[i]);
        lim.push_back(seconds(t0, Clock::now()));
        if (row != ours[i]) ++wrong;
        benchmark::DoNotOptimize(row);
      }
      for (size_t i = 0; i < coldCount; ++i) {
        evictCaches();
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(limit.find(typed[i]));
        limCold.push_back(seconds(t0, Clock::now()));
      }
      Differences sqliteDiff, completerDiff;
      {
        Sqlite peer(f.path);
        for (size_t i = 0; i < typed.size(); ++i) {
          const std::string t8 = utf8(typed[i]);
          auto t0 = Clock::now();
          const int32_t row = peer.find(t8);
          sqlite.push_back(seconds(t0, Clock::now()));
          sqliteDiff.add(names, foldText(typed[i]), ours[i], row);
        }
      }
#ifdef GRIDPICK_BENCH_QT
      {
        static std::vector<int32_t> modelRows;
        static std::unique_ptr<QStringListModel> model;
        static int32_t modelFor = -1;
        if (modelFor != rows) {
          modelRows.clear();
          QStringList list;
          std::vector<QString> all(size_t(names.size()));
          for (int32_t r = 0; r < names.size(); ++r) {
            if (names.isNull(r)) continue;
            auto t = names.text(r);
            all[size_t(r)] = QString::fromUtf8(t.data(), qsizetype(t.size()));
            modelRows.push_back(r);
          }
          std::stable_sort(modelRows.begin(), modelRows.end(), [&](int32_t a, int32_t b) {
            return QString::compare(all[size_t(a)], all[size_t(b)], Qt::CaseInsensitive) < 0;
          });
          list.reserve(qsizetype(modelRows.size()));
          for (int32_t r : modelRows) list.push_back(all[size_t(r)]);
          model = std::make_unique<QStringListModel>(list);
          modelFor = rows;
        }
        const size_t count = std::min<size_t>(typed.size(), 512);
        for (size_t i = 0; i < count; ++i) {
          QCompleter c;
          c.setModelSorting(QCompleter::CaseInsensitivelySortedModel);
          c.setCaseSensitivity(Qt::CaseInsensitive);
          c.setModel(model.get());
          const QString prefix(reinterpret_cast<const QChar*>(typed[i].data()), qsizetype(typed[i].size()));
          auto t0 = Clock::now();
          c.setCompletionPrefix(prefix);
          int32_t row = -1;
          if (c.completionCount() > 0) {
            c.setCurrentRow(0);
            auto* proxy = static_cast<QAbstractProxyModel*>(c.completionModel());
            const QModelIndex source = proxy->mapToSource(c.currentIndex());
            if (source.isValid()) row = modelRows[size_t(source.row())];
          }
          completer.push_back(seconds(t0, Clock::now()));
          completerDiff.add(names, foldText(typed[i]), ours[i], row);
        }
      }
#endif
      auto put = [&](const std::string& peer, const std::vector<double>& v, const Differences* d) {
        if (v.empty()) return;
        PeerRow& p = out[peer];
        p.measured = true;
        (hit ? p.hit : p.miss) = median(v) * 1e6;
        if (d) {
          p.diff.total += d->total;
          p.diff.differ += d->differ;
          p.diff.notAMatch += d->notAMatch;
          p.diff.notFirstRow += d->notFirstRow;
          p.diff.noneFound += d->noneFound;
          p.diff.foundNone += d->foundNone;
        }
      };
      allControl.insert(allControl.end(), control.begin(), control.end());
      allControlCold.insert(allControlCold.end(), controlCold.begin(), controlCold.end());
      allLimit.insert(allLimit.end(), lim.begin(), lim.end());
      allLimitCold.insert(allLimitCold.end(), limCold.begin(), limCold.end());
      Differences none;
      none.total = int(typed.size());
      put("GridPick key release", control, nullptr);
      put("GridPick key release, cold", controlCold, nullptr);
      put("  the host not listening", quiet, nullptr);
      put("  its find alone", find, nullptr);
      put("limit", lim, &none);
      put("limit, cold", limCold, nullptr);
      put("SQLite NOCASE index", sqlite, &sqliteDiff);
      put("QCompleter, first sight", completer, &completerDiff);
    }
  }
  if (wrong) state.SkipWithError("the limit and the control disagree");

  // The bound value lookup against its own limit.
  const KeyLimit keyLimit(rs->column(0));
  std::mt19937 rng(uint32_t(rows) + 1);
  std::vector<double> control, controlCold, lim, limCold;
  for (int i = 0; i < 4096; ++i) {
    const int64_t key = 1 + int64_t(rng() % uint32_t(rows));
    const std::u16string text = u16(std::to_string(key));
    const bool cold = i < int(coldCount);
    if (cold) evictCaches();
    auto t0 = Clock::now();
    g.letBoundText(text);
    (cold ? controlCold : control).push_back(seconds(t0, Clock::now()));
    const int32_t ours = rs->noMatch() ? -1 : rs->position();
    o.form.clearTrace();
    if (cold) evictCaches();
    t0 = Clock::now();
    const int32_t row = keyLimit.find(double(key));
    (cold ? limCold : lim).push_back(seconds(t0, Clock::now()));
    if (row != ours) ++wrong;
  }
  if (wrong) state.SkipWithError("the key limit and the control disagree");
  auto& r = results()[rows];
  r["release warm"] = median(allControl) * 1e6;
  r["release cold"] = median(allControlCold) * 1e6;
  r["limit warm"] = median(allLimit) * 1e6;
  r["limit cold"] = median(allLimitCold) * 1e6;
  r["peer lookup"] = median(control) * 1e6;
  r["peer lookup cold"] = median(controlCold) * 1e6;
  r["peer lookup limit"] = median(lim) * 1e6;
  r["peer lookup limit cold"] = median(limCold) * 1e6;
  state.SetIterationTime(1);
}

}  // namespace

void registerPeerBenchmarks(int32_t rows) {
  benchmark::RegisterBenchmark(("Peers/" + std::to_string(rows)).c_str(), peers, rows)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

void printPeerSummary() {
  auto& all = peerRows();
  if (all.empty()) return;
  std::printf("\nPeers: moving to the first row >= a typed text (1-8 characters; hits are prefixes of names, misses "
              "start no name, from the whole range of the names); median microseconds, ratio to GridPick's key release, answers differing\n");
  std::printf("%-5s %-26s %9s %9s %9s %9s  %s\n", "rows", "peer", "hit us", "miss us", "hit x", "miss x",
              "answers differing (not a match / a match but not the first row / none found / found where none)");
  const char* order[] = {"GridPick key release", "  the host not listening", "  its find alone", "limit", "SQLite NOCASE index",
                         "QCompleter, first sight", "GridPick key release, cold", "limit, cold"};
  for (auto& [rows, m] : all) {
    const PeerRow& base = m["GridPick key release"];
    const PeerRow& baseCold = m["GridPick key release, cold"];
    for (const char* name : order) {
      if (!m.count(name) || !m[name].measured) continue;
      const PeerRow& p = m[name];
      const bool cold = std::string(name).find("cold") != std::string::npos;
      const PeerRow& b = cold ? baseCold : base;
      std::printf("%-5s %-26s %9.2f %9.2f %9.2f %9.2f", (rows >= 1'000'000 ? std::to_string(rows / 1'000'000) + "M"
                                                                          : std::to_string(rows / 1000) + "k").c_str(),
                  name, p.hit, p.miss, p.hit / b.hit, p.miss / b.miss);
      if (p.diff.total)
        std::printf("  %d of %d (%d / %d / %d / %d)", p.diff.differ, p.diff.total, p.diff.notAMatch, p.diff.notFirstRow,
                    p.diff.noneFound, p.diff.foundNone);
      std::printf("\n");
    }
  }
  auto& r = results();
  std::printf("\nBound value lookup (BoundText, ID = value, control path) against its limit (lower_bound on the sorted "
              "keys): median microseconds\n");
  std::printf("%-5s %10s %10s %8s %12s %12s %8s\n", "rows", "GridPick", "limit", "ratio", "GridPick cold",
              "limit cold", "ratio");
  for (auto& [rows, m] : r)
    if (m.count("peer lookup"))
      std::printf("%-5s %10.2f %10.3f %8.1f %12.2f %12.3f %8.1f\n",
                  (rows >= 1'000'000 ? std::to_string(rows / 1'000'000) + "M" : std::to_string(rows / 1000) + "k").c_str(),
                  m["peer lookup"], m["peer lookup limit"], m["peer lookup"] / m["peer lookup limit"],
                  m["peer lookup cold"], m["peer lookup limit cold"], m["peer lookup cold"] / m["peer lookup limit cold"]);
}

}  // namespace gp::bench
