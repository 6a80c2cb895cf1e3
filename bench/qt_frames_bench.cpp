// Frame times of the Qt host: the widget in a window over a generated list, driven by
// real key and mouse events, timed from the event to the end of the paint that shows
// its result (the events are processed until the list's viewport has painted).
//   Typing: each character of a few hundred typed prefixes (1-3 characters of names of
//     random rows), the text box emptied untimed before each prefix.
//   Dropping down: a click on the drop button to the list's first paint.
//   Holding Down: auto-repeated Down presses in the list at 30 a second for one second,
//     the longest frame.
// Runs on whatever platform plugin Qt picks (main.cpp sets offscreen when none is set).
// Without the Qt host in the build (GRIDPICK_QT off) nothing is registered.
#include "bench_lists.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#ifdef GRIDPICK_BENCH_QT_HOST
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include "hosts/qt/gridpick_widget.h"
#include "hosts/qt/gridpick_widget_p.h"
#include "platform/strings.h"
#endif

namespace gp::bench {

namespace {
struct FrameRow {
  int frames = 0;
  double typeP50 = 0, typeP99 = 0, typeMax = 0;  // milliseconds
  double dropFirst = 0, dropMedian = 0;
  int holdFrames = 0;
  double holdMax = 0, holdMedian = 0;
  double typeCpuP99 = 0, dropCpuFirst = 0, holdCpuMax = 0;  // the same frames in CPU time
  double paintMedian = 0;  // the open list's viewport repainted alone, no event
  int unpainted = 0;  // events after which the list did not paint (a fault of the bench)
  int typedMoves = 0, holdMoves = 0;  // frames whose event moved the list's current row
};
std::map<int32_t, FrameRow>& frameRows() {
  static std::map<int32_t, FrameRow> rows;
  return rows;
}
}  // namespace

#ifdef GRIDPICK_BENCH_QT_HOST
namespace {

// This thread's CPU time in milliseconds: beside the wall time of a frame it tells the
// work done from the time the machine gave to others.
double cpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Counts the paints of the list's viewport.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

struct QtList {
  QWidget window;
  gp::qt::GridPickWidget* pick = nullptr;
  PaintCounter counter;

  explicit QtList(const ListFile& file) {
    window.resize(640, 480);
    pick = new gp::qt::GridPickWidget(&window, Build::V196, Locale::enUS());
    pick->placeNew(120, 120, 3600);
    GridPick& g = pick->control();
    g.letDropDownAuto(False);
    g.letBoundField(Variant(u"ID"));
    g.letListSearchField(Variant(u"Name"));
    g.letColsField(u"Name;ID;Born;Amount");
    g.letColsSize(u"1800;900;1100;1100");
    g.letListRecordSource(u"List");
    g.letListDataBaseName(u16(file.path));
    if (!g.Data1.recordset() || g.Data1.recordset()->recordCount() != file.rows)
      throw std::runtime_error("the list did not open in the Qt host");
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) throw std::runtime_error("the window was not shown");
    window.activateWindow();
    gp::qt::textBoxOf(pick)->setFocus();
    settle();
    gp::qt::listViewOf(pick)->viewport()->installEventFilter(&counter);
  }

  void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // Processes events until the list has painted since `before` (or nothing is left);
  // milliseconds since `timer` started. False when no paint came.
  bool waitPaint(int before) {
    for (int i = 0; i < 20 && counter.paints == before; ++i) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();  // anything the paint scheduled
    return counter.paints != before;
  }
  bool open() { return pick->control().getDropDown() == True; }
};

void frames(benchmark::State& state, int32_t rows) {
  const ListFile& file = listFile(rows);
  FrameRow& row = frameRows()[rows];
  std::vector<double> typed, drops, hold, paints, typedCpu, dropsCpu, holdCpu;
  for (auto _ : state) {
    auto t0 = Clock::now();
    QtList q(file);
    GridPick& g = q.pick->control();
    QLineEdit* box = gp::qt::textBoxOf(q.pick);

    // Dropping down: the button, a few times (the first counts on its own).
    for (int i = 0; i < 5; ++i) {
      if (q.open()) {
        QTest::mouseClick(gp::qt::dropButtonOf(q.pick), Qt::LeftButton);
        q.settle();
      }
      const int before = q.counter.paints;
      QElapsedTimer t;
      t.start();
      const double c0 = cpuMs();
      QTest::mouseClick(gp::qt::dropButtonOf(q.pick), Qt::LeftButton);
      if (!q.waitPaint(before)) ++row.unpainted;
      drops.push_back(t.nsecsElapsed() / 1e6);
      dropsCpu.push_back(cpuMs() - c0);
    }
    if (!q.open()) throw std::runtime_error("the list did not drop down");
    box->setFocus();
    q.settle();

    // Typing prefixes into the open list.
    for (size_t n = 0; n < 300; ++n) {
      const std::u16string& name = file.sampleNames[n % file.sampleNames.size()];
      g.Text2.setText(u"");
      q.pick->sync();
      q.settle();
      const QString prefix = QString::fromStdU16String(name).left(1 + int(n % 3));
      for (QChar c : prefix) {
        const int before = q.counter.paints;
        const int rowBefore = g.DBGrid1.currentRow();
        const QChar up = c.toUpper();
        const int key = up.unicode() < 0x80 ? up.unicode() : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QElapsedTimer t;
        t.start();
        const double c0 = cpuMs();
        QCoreApplication::sendEvent(box, &press);
        QCoreApplication::sendEvent(box, &release);
        if (!q.waitPaint(before)) ++row.unpainted;
        typed.push_back(t.nsecsElapsed() / 1e6);
        typedCpu.push_back(cpuMs() - c0);
        if (g.DBGrid1.currentRow() != rowBefore) ++row.typedMoves;
      }
    }

    // Holding Down: the first press takes the focus into the list, the repeats move it.
    QTest::keyClick(box, Qt::Key_Down);
    q.settle();
    QWidget* list = QApplication::focusWidget();
    if (!list) list = gp::qt::listViewOf(q.pick);
    const auto start = Clock::now();
    for (int i = 0; i < 30; ++i) {
      const auto due = start + std::chrono::microseconds(i * 1'000'000 / 30);
      while (Clock::now() < due) QThread::usleep(200);
      const int before = q.counter.paints;
      const int rowBefore = g.DBGrid1.currentRow();
      QElapsedTimer t;
      t.start();
      const double c0 = cpuMs();
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), i > 0);
      QCoreApplication::sendEvent(list, &press);
      if (!q.waitPaint(before)) ++row.unpainted;
      hold.push_back(t.nsecsElapsed() / 1e6);
      holdCpu.push_back(cpuMs() - c0);
      if (g.DBGrid1.currentRow() != rowBefore) ++row.holdMoves;
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &release);
    q.settle();

    // Where a frame's time goes: the list's paint alone.
    for (int i = 0; i < 100; ++i) {
      QElapsedTimer t;
      t.start();
      gp::qt::listViewOf(q.pick)->viewport()->repaint();
      paints.push_back(t.nsecsElapsed() / 1e6);
    }
    state.SetIterationTime(seconds(t0, Clock::now()));
  }
  row.frames = int(typed.size());
  row.typeP50 = median(typed);
  row.typeP99 = percentile(typed, 0.99);
  row.typeMax = percentile(typed, 1.0);
  row.dropFirst = drops.empty() ? 0 : drops.front();
  row.dropMedian = median(drops);
  row.holdFrames = int(hold.size());
  row.holdMax = percentile(hold, 1.0);
  row.holdMedian = median(hold);
  row.paintMedian = median(paints);
  row.typeCpuP99 = percentile(typedCpu, 0.99);
  row.dropCpuFirst = dropsCpu.empty() ? 0 : dropsCpu.front();
  row.holdCpuMax = percentile(holdCpu, 1.0);
}

}  // namespace

void registerQtFrameBenchmarks(int32_t rows) {
  benchmark::RegisterBenchmark(("QtFrames/" + std::to_string(rows)).c_str(), frames, rows)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}
#else
void registerQtFrameBenchmarks(int32_t) {}
#endif

void printQtFrameSummary() {
  auto& all = frameRows();
  if (all.empty()) return;
  std::printf("\nQt host frames (event to the end of the list's paint), milliseconds; target 16 ms each\n");
  std::printf("%-9s %12s %8s %8s %8s %11s %11s %10s %9s %9s %9s %10s\n", "rows", "typed/moved", "type p50", "type p99",
              "type max", "drop first", "drop median", "held/moved", "hold max", "hold p50", "paint p50", "unpainted");
  for (auto& [rows, r] : all)
    std::printf("%-9d %5d / %4d %8.2f %8.2f %8.2f %11.2f %11.2f %4d / %3d %9.2f %9.2f %9.2f %10d\n", rows, r.frames,
                r.typedMoves, r.typeP50, r.typeP99, r.typeMax, r.dropFirst, r.dropMedian, r.holdFrames, r.holdMoves,
                r.holdMax, r.holdMedian, r.paintMedian, r.unpainted);
  std::printf("The same frames in this thread's CPU time (the rest is time the machine gave to other work)\n");
  std::printf("%-9s %8s %11s %9s\n", "rows", "type p99", "drop first", "hold max");
  for (auto& [rows, r] : all)
    std::printf("%-9d %8.2f %11.2f %9.2f\n", rows, r.typeCpuP99, r.dropCpuFirst, r.holdCpuMax);
}

}  // namespace gp::bench
