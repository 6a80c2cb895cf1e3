// The Qt tests' window: pickers over a temporary SQLite database, with a line edit
// before them (it takes the focus first, since a focus entering a picker opens its list)
// and optionally one after them, in tab order. Each picker's trace lines, message boxes
// and property notices are recorded. A test says only how its window differs.
#pragma once
#include <QCoreApplication>
#include <QLineEdit>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <optional>
#include <vector>

#include "control/gridpick.h"
#include "hosts/qt/gridpick_widget.h"
#include "support/fixtures.h"

namespace gp::test {

// One picker: where it stands and what its list shows. A null field is left unset.
struct PickerSpec {
  double left = 300, top = 300;  // twips
  const char16_t* boundField = u"id";
  const char16_t* searchField = u"name";
  const char16_t* colsField = nullptr;
  const char16_t* colsCaption = nullptr;
  const char16_t* colsSize = nullptr;
  const char16_t* source = nullptr;  // with no database, nothing of the list is set
  enum class Boxes { Record, InTrace, Show } boxes = Boxes::Record;  // Show: real message boxes
};

struct WindowSpec {
  QSize size{400, 300};
  std::optional<QRect> before = QRect(8, 260, 100, 22);
  std::optional<QRect> after;
};

class PickerWindow {
 public:
  QWidget window;
  QLineEdit* before = nullptr;
  QLineEdit* after = nullptr;
  gp::qt::GridPickWidget* pick = nullptr;  // the first picker
  std::vector<gp::qt::GridPickWidget*> picks;
  QStringList lines, boxes, notices;

  // `db` null: the pickers get no list. Pickers are made in the order given, before the
  // line edit after them.
  PickerWindow(const TempDatabase* db, const WindowSpec& w, const std::vector<PickerSpec>& specs) {
    window.resize(w.size);
    if (w.before) {
      before = new QLineEdit(&window);
      before->setGeometry(*w.before);
    }
    for (const PickerSpec& s : specs) picks.push_back(make(db, s));
    if (!picks.empty()) pick = picks.front();
    if (w.after) {
      after = new QLineEdit(&window);
      after->setGeometry(*w.after);
    }
  }
  PickerWindow(const TempDatabase* db, const PickerSpec& spec, const WindowSpec& w = {})
      : PickerWindow(db, w, std::vector<PickerSpec>{spec}) {}

  enum class Wait { Active, Exposed };
  // Shows the window, gives the line edit before the pickers the focus, brings every
  // picker's widgets up to date and forgets the trace so far. False when the window
  // did not become active (or exposed).
  bool show(Wait wait = Wait::Active) {
    window.show();
    const bool ok = wait == Wait::Active ? QTest::qWaitForWindowActive(&window)
                                         : QTest::qWaitForWindowExposed(&window);
    if (before) before->setFocus();
    QCoreApplication::processEvents();
    for (auto* p : picks) p->sync();
    lines.clear();
    return ok;
  }

  gp::GridPick& g() { return pick->control(); }
  QWindow* win() { return window.windowHandle(); }
  // Keys go through the window, so each release reaches whichever widget has the focus
  // then, as on a real desktop.
  void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(win(), k, m);
    QCoreApplication::processEvents();
  }
  void type(const char* text) {
    for (const char* p = text; *p; ++p)
      QTest::keyClick(win(), *p, *p >= 'A' && *p <= 'Z' ? Qt::ShiftModifier : Qt::NoModifier);
    QCoreApplication::processEvents();
  }
  int count(const QString& prefix) const {
    int n = 0;
    for (const QString& l : lines) n += l.startsWith(prefix);
    return n;
  }
  int indexOf(const QString& prefix) const {
    for (int i = 0; i < lines.size(); ++i)
      if (lines[i].startsWith(prefix)) return i;
    return -1;
  }

 private:
  gp::qt::GridPickWidget* make(const TempDatabase* db, const PickerSpec& s) {
    using gp::qt::GridPickWidget;
    auto* w = new GridPickWidget(&window, gp::Build::V196, gp::Locale::enUS());
    if (s.boxes == PickerSpec::Boxes::Record)
      w->setMessageBoxHandler([this](const QString& t) { boxes << t; });
    else if (s.boxes == PickerSpec::Boxes::InTrace)
      w->setMessageBoxHandler([this](const QString& t) { lines << QStringLiteral("box ") + t; });
    QObject::connect(w, &GridPickWidget::traceLine, [this](const QString& l) { lines << l; });
    QObject::connect(w, &GridPickWidget::propertyNotice, [this](const QString& n) { notices << n; });
    w->placeNew(s.left, s.top);
    if (!db) return w;
    gp::GridPick& g = w->control();
    if (s.boundField) g.letBoundField(gp::Variant(s.boundField));
    if (s.searchField) g.letListSearchField(gp::Variant(s.searchField));
    if (s.colsField) g.letColsField(s.colsField);
    if (s.colsCaption) g.letColsCaption(s.colsCaption);
    if (s.colsSize) g.letColsSize(s.colsSize);
    if (s.source) g.letListRecordSource(s.source);
    g.letListDataBaseName(db->path16());
    return w;
  }
};

}  // namespace gp::test
