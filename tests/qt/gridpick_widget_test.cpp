// The control as a desktop widget: real key and mouse events reach the core in the
// platform's order, the widgets show what the models hold, the list opens and closes
// with the focus, and a scripted session gives the same trace as in the headless host.
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "control/gridpick_p.h"
#include "hosts/headless/headless_host.h"
#include "hosts/qt/gridpick_widget.h"
#include "hosts/qt/gridpick_widget_p.h"
#include "hosts/qt/qt_convert.h"
#include "platform/strings.h"
#include "qt/support/picker_window.h"
#include "support/fixtures.h"

using gp::qt::GridPickWidget;

namespace {

// Rows in list order: Anna, Bruno, Carla, Name 001 .. Name 300, Zoe (304 rows), so a
// search for "Name 2" lands far below the first page.
const char* kCustomersSql = R"sql(
CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT, city TEXT);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)
INSERT INTO customers SELECT i, printf('Name %03d', i),
  CASE i % 3 WHEN 0 THEN 'Roma' WHEN 1 THEN 'Milano' ELSE NULL END FROM n;
INSERT INTO customers VALUES (1001, 'Anna', 'Torino'), (1002, 'Bruno', 'Bari'),
  (1003, 'Carla', 'Napoli'), (1004, 'Zoe', 'Genova');
)sql";

// The headless form's list, as QtForm below sets it.
void configure(gp::GridPick& g, const gp::test::TempDatabase& db) {
  g.letBoundField(gp::Variant(u"id"));
  g.letListSearchField(gp::Variant(u"name"));
  g.letColsField(u"name;city");
  g.letColsCaption(u"Name;City");
  g.letColsSize(u"1800;1200");
  g.letListRecordSource(u"SELECT id, name, city FROM customers ORDER BY name");
  g.letListDataBaseName(db.path16());
}

// The container is 600 x 373 pixels, as the headless form below is in twips.
constexpr int kFormWidth = 600, kFormHeight = 373;

// A window with a line edit, the control, and another line edit, in tab order.
struct QtForm : gp::test::PickerWindow {
  explicit QtForm(const gp::test::TempDatabase& db, double left = 600, double top = 600)
      : PickerWindow(&db,
                     gp::test::PickerSpec{.left = left, .top = top, .colsField = u"name;city",
                                          .colsCaption = u"Name;City", .colsSize = u"1800;1200",
                                          .source = u"SELECT id, name, city FROM customers ORDER BY name"},
                     {.size = {kFormWidth, kFormHeight}, .before = QRect(8, 330, 100, 22),
                      .after = QRect(400, 330, 100, 22)}) {
    if (!show()) qWarning("window not active");
  }

  QTableView* view() { return gp::qt::listViewOf(pick); }
  // Centre of a row's first cell in the list's viewport.
  QPoint rowPoint(int row) { return view()->visualRect(view()->model()->index(row, 0)).center(); }
  void clickRow(int row) {
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(row));
    QCoreApplication::processEvents();  // the queued Enter
  }
  // The list's frame over the window: shown, not empty, inside the window.
  QWidget* listFrame() { return view()->parentWidget(); }
  bool listShown() {
    QWidget* frame = listFrame();
    return view()->isVisible() && frame->parentWidget() == &window && !frame->geometry().isEmpty() &&
           window.rect().contains(frame->geometry());
  }
};

}  // namespace

class GridPickWidgetTest : public QObject {
  Q_OBJECT

 private slots:
  // A find that jumps shows its row first, with the rows after it; the list's own moves
  // scroll as little as they must; the list draws its focus on the current row.
  void findsScrollToTheTopAndTheListShowsItsFocus() {
    gp::test::TempDatabase db(kCustomersSql);
    QtForm f(db);
    f.key(Qt::Key_Tab);
    f.type("name 2");  // Anna, Bruno, Carla, then Name 001...: "Name 200" is row 202
    QCOMPARE(f.g().DBGrid1.currentRow(), 202);
    QCOMPARE(f.view()->rowAt(0), 202);
    const QImage unfocused = f.view()->viewport()->grab().toImage();
    f.key(Qt::Key_Down);  // the focus into the list
    QCOMPARE(QApplication::focusWidget(), f.view());
    const QImage focused = f.view()->viewport()->grab().toImage();
    const QRect row = f.view()->visualRect(f.view()->model()->index(202, 0));
    QVERIFY(focused.copy(row) != unfocused.copy(row));
    const int shown = f.g().DBGrid1.visibleRows();
    for (int i = 0; i < shown; ++i) f.key(Qt::Key_Down);
    QCOMPARE(f.g().DBGrid1.currentRow(), 202 + shown);
    QCOMPARE(f.view()->rowAt(0), 203);  // one row on, the current one at the bottom
    f.key(Qt::Key_Up);
    QCOMPARE(f.view()->rowAt(0), 203);
  }

  void typingMovesTheListAndEnterChooses() {
    gp::test::TempDatabase db(kCustomersSql);
    QtForm f(db);
    f.key(Qt::Key_Tab);
    QVERIFY(f.g().getDropDown() == gp::True);
    QVERIFY(f.listShown());
    f.type("Name 2");
    // The line edit shows the model's text, and the list moved to the first match.
    QCOMPARE(gp::qt::textBoxOf(f.pick)->text(), QStringLiteral("Name 2"));
    QCOMPARE(gp::qt::textBoxOf(f.pick)->cursorPosition(), 6);
    QCOMPARE(f.g().DBGrid1.currentRow(), 202);
    const QRect shown = f.view()->visualRect(f.view()->model()->index(202, 0));
    QVERIFY2(f.view()->viewport()->rect().contains(shown), "the found row is scrolled into view");
    QCOMPARE(f.g().getBoundText(), std::u16string());  // typing alone binds nothing

    f.lines.clear();
    f.key(Qt::Key_Return);
    QCOMPARE(f.g().getBoundText(), std::u16string(u"200"));
    QCOMPARE(gp::qt::textBoxOf(f.pick)->text(), QStringLiteral("Name 200"));
    QCOMPARE(gp::qt::boundTextBoxOf(f.pick)->text(), QStringLiteral("200"));
    QVERIFY(gp::qt::boundTextBoxOf(f.pick)->isHidden());
    QVERIFY(f.indexOf("event BeenChosen") >= 0);
    QVERIFY(f.indexOf("event KeyDown") < 0);  // Enter never reaches the host as KeyDown
    QVERIFY(f.g().getDropDown() == gp::False);
    QVERIFY(!f.listShown());
    QCOMPARE(f.pick->height(), gp::qt::textBoxOf(f.pick)->height());
    QCOMPARE(QApplication::focusWidget(), gp::qt::textBoxOf(f.pick));
    QVERIFY(f.boxes.isEmpty());
  }

  void keysAreTheModelsNotTheLineEdits() {
    gp::test::TempDatabase db(kCustomersSql);
    QtForm f(db);
    f.g().letLocked(gp::True);
    f.key(Qt::Key_Tab);
    f.type("Zo");
    // A locked box takes no characters, though the key events still reach the host.
    QCOMPARE(gp::qt::textBoxOf(f.pick)->text(), QString());
    QVERIFY(f.lines.contains(QStringLiteral("event KeyPress KeyAscii=90")));
    f.g().letLocked(gp::False);

    // A host handler that zeroes KeyAscii swallows the character.
    QObject::connect(f.pick, &GridPickWidget::controlEvent, [](gp::qt::EventArgs a) {
      if (a.dispid() == gp::event::KeyPress && a.values()[0].toInt() == 'x') a.values()[0] = 0;
    });
    f.type("Zxo");
    QCOMPARE(gp::qt::textBoxOf(f.pick)->text(), QStringLiteral("Zo"));
    QCOMPARE(f.g().DBGrid1.currentRow(), 303);
    f.key(Qt::Key_Backspace);
    QCOMPARE(gp::qt::textBoxOf(f.pick)->text(), QStringLiteral("Z"));
  }

  void clickInTheListChoosesThroughTheQueuedEnter() {
    gp::test::TempDatabase db(kCustomersSql);
    QtForm f(db);
    f.key(Qt::Key_Tab);
    QVERIFY(f.listShown());
    f.lines.clear();
    f.clickRow(1);
    QCOMPARE(f.g().getBoundText(), std::u16string(u"1002"));
    QCOMPARE(gp::qt::textBoxOf(f.pick)->text(), QStringLiteral("Bruno"));
    QVERIFY(f.g().getDropDown() == gp::False);
    QCOMPARE(QApplication::focusWidget(), gp::qt::textBoxOf(f.pick));
    // The release queues the Enter, which the list processes once the handler returned.
    const int up = f.indexOf("event MouseUp Button=1");
    const int keys = f.indexOf("keys \"{ENTER}\"");
    const int chosen = f.indexOf("event BeenChosen");
    QVERIFY(up >= 0 && keys > up && chosen > keys);

    // A right-button release chooses as well.
    f.key(Qt::Key_Return);  // Enter in the text box reopens the list
    QVERIFY(f.g().getDropDown() == gp::True);
    QTest::mouseClick(f.view()->viewport(), Qt::RightButton, Qt::NoModifier, f.rowPoint(2));
    QCoreApplication::processEvents();
    QCOMPARE(gp::qt::textBoxOf(f.pick)->text(), QStringLiteral("Carla"));
    QVERIFY(f.g().getDropDown() == gp::False);
  }

  void tabbingInAndOutOpensAndClosesTheList() {
    gp::test::TempDatabase db(kCustomersSql);
    QtForm f(db);
    const QRect closed = f.pick->geometry();
    f.key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), gp::qt::textBoxOf(f.pick));
    QVERIFY(f.pick->focusInside());
    QVERIFY(f.g().getDropDown() == gp::True);
    QVERIFY(f.listShown());
    QCOMPARE(f.pick->geometry(), closed);  // the list opens over the window, the widget stays
    QCOMPARE(f.lines.count(QStringLiteral("event Drop")), 1);
    // Moving between the control's own children is no focus change of the control.
    f.key(Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.view()));
    QVERIFY(f.g().getDropDown() == gp::True);
    f.key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.after));
    QVERIFY(!f.pick->focusInside());
    QVERIFY(f.g().getDropDown() == gp::False);
    QCOMPARE(f.pick->geometry(), closed);
    QCOMPARE(f.lines.count(QStringLiteral("event Drop")), 2);

    // Backtab from the list leaves the control as well, backwards.
    f.key(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), gp::qt::textBoxOf(f.pick));
    f.key(Qt::Key_Down);
    f.key(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.before));
    QVERIFY(f.g().getDropDown() == gp::False);
    f.key(Qt::Key_Tab);
    f.key(Qt::Key_Tab);

    // With DropDownAuto off, the focus alone opens nothing.
    f.g().letDropDownAuto(gp::False);
    f.key(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), gp::qt::textBoxOf(f.pick));
    QVERIFY(f.g().getDropDown() == gp::False);
    // The drop button toggles it and leaves the focus in the text box.
    QTest::mouseClick(gp::qt::dropButtonOf(f.pick), Qt::LeftButton);
    QVERIFY(f.g().getDropDown() == gp::True);
    QCOMPARE(QApplication::focusWidget(), gp::qt::textBoxOf(f.pick));
  }

  void openingFollowsTheLayoutNearTheEdges() {
    gp::test::TempDatabase db(kCustomersSql);
    // Near the bottom right corner: the list opens upward and moves left.
    QtForm f(db, 6000, 4800);
    const QPoint textOnScreen = gp::qt::textBoxOf(f.pick)->mapToGlobal(QPoint(0, 0));
    const QRect closed = f.pick->geometry();
    f.g().ListaApri();
    f.pick->sync();
    const auto& st = gp::GridPickTestAccess::state(f.g());
    const double tpp = f.pick->twipsPerPixel();
    // The widget keeps its place; the list's frame is the list on the open surface.
    QCOMPARE(f.pick->geometry(), closed);
    const QRect open = gp::qt::pixelRect(st.mOpen.left, st.mOpen.top, st.mOpen.width, st.mOpen.height, tpp);
    QVERIFY(open.contains(f.listFrame()->geometry()));
    QCOMPARE(f.listFrame()->geometry().left(), open.left());
    QVERIFY(st.mOpen.top < st.mClosed.top);
    QVERIFY(st.mOpen.left < st.mClosed.left);
    QVERIFY(f.listShown());
    // The text box stays where it was on the screen, the list lies above it.
    QCOMPARE(gp::qt::textBoxOf(f.pick)->mapToGlobal(QPoint(0, 0)), textOnScreen);
    QVERIFY(f.view()->mapTo(&f.window, QPoint(0, f.view()->height())).y() <
            gp::qt::textBoxOf(f.pick)->mapTo(&f.window, QPoint(0, 0)).y());
    f.g().ListaChiudi();
    f.pick->sync();
    QCOMPARE(f.pick->geometry(), closed);
    QVERIFY(!f.listShown());
  }

  void anotherWindowTakingTheFocusIsNoExit() {
    gp::test::TempDatabase db(kCustomersSql);
    QtForm f(db);
    f.key(Qt::Key_Tab);
    QVERIFY(f.g().getDropDown() == gp::True);
    // A second window (as a message box would be) takes the focus and gives it back.
    QWidget other;
    auto* edit = new QLineEdit(&other);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    edit->setFocus();
    QCoreApplication::processEvents();
    QVERIFY(f.pick->focusInside());
    QVERIFY(f.g().getDropDown() == gp::True);
    other.hide();
    f.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    QCOMPARE(QApplication::focusWidget(), gp::qt::textBoxOf(f.pick));
    QCOMPARE(f.lines.count(QStringLiteral("event Drop")), 1);
    // A click on another control of the form is.
    QTest::mouseClick(f.after, Qt::LeftButton);
    QVERIFY(!f.pick->focusInside());
    QVERIFY(f.g().getDropDown() == gp::False);
  }

  void closingLeavesNothingBehind() {
    gp::test::TempDatabase db(kCustomersSql);
    QtForm f(db);
    const QImage before = f.window.grab().toImage();
    f.key(Qt::Key_Tab);
    QCOMPARE(f.window.children().last(), static_cast<QObject*>(f.listFrame()));  // over the others
    const QRect list(f.view()->mapTo(&f.window, QPoint(0, 0)), f.view()->size());
    const QImage open = f.window.grab().toImage();
    QVERIFY(open.copy(list) != before.copy(list));
    f.key(Qt::Key_Escape);
    f.key(Qt::Key_Tab);  // out: the list closes
    QVERIFY(f.g().getDropDown() == gp::False);
    f.window.repaint();
    const QImage after = f.window.grab().toImage();
    QCOMPARE(after.copy(list), before.copy(list));
  }

  void marqueeAndScrollBarsShowAsTheGridSays() {
    gp::test::TempDatabase db(kCustomersSql);
    QtForm f(db);
    f.key(Qt::Key_Tab);
    f.type("Carla");
    const int row = f.g().DBGrid1.currentRow();
    QCOMPARE(row, 2);
    const QColor hi = f.view()->palette().color(QPalette::Active, QPalette::Highlight);
    auto highlighted = [&](int column) {
      const QRect cell = f.view()->visualRect(f.view()->model()->index(row, column));
      const QImage img = f.view()->viewport()->grab(cell).toImage();
      return img.pixelColor(img.width() - 2, img.height() / 2) == hi;
    };
    struct Case { int32_t style; bool first, second; };
    const Case cases[] = {{2, true, false}, {3, true, true}, {4, true, true}, {5, false, false}, {0, false, false}};
    for (const Case& c : cases) {
      f.g().letMarqueeStyle(c.style);
      f.pick->sync();
      QVERIFY2(highlighted(0) == c.first, qPrintable(QStringLiteral("style %1").arg(c.style)));
      QVERIFY2(highlighted(1) == c.second, qPrintable(QStringLiteral("style %1").arg(c.style)));
    }
    struct Bars { int32_t code; Qt::ScrollBarPolicy h, v; };
    const Bars bars[] = {{0, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOff},
                         {1, Qt::ScrollBarAlwaysOn, Qt::ScrollBarAlwaysOff},
                         {2, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOn},
                         {3, Qt::ScrollBarAlwaysOn, Qt::ScrollBarAlwaysOn},
                         {4, Qt::ScrollBarAsNeeded, Qt::ScrollBarAsNeeded}};
    for (const Bars& b : bars) {
      f.g().letScrollBars(b.code);
      f.pick->sync();
      QCOMPARE(f.view()->horizontalScrollBarPolicy(), b.h);
      QCOMPARE(f.view()->verticalScrollBarPolicy(), b.v);
    }
  }

  void propertiesShowOnTheWidgets() {
    gp::test::TempDatabase db(kCustomersSql);
    QtForm f(db);
    f.g().letBackColor(0x0000FFFF);    // yellow
    f.g().letListForeColor(0x000000FF);  // red
    f.g().letListHeight(1200);
    // The next layout applies it: the host resizes the control.
    f.pick->resize(f.pick->width() + 10, f.pick->height());
    f.g().letColsAlignment(u"1;2");
    f.g().letText(u"Carla");
    QCoreApplication::processEvents();  // notices show the models once control returns
    QCOMPARE(gp::qt::textBoxOf(f.pick)->text(), QStringLiteral("Carla"));
    QCOMPARE(gp::qt::textBoxOf(f.pick)->palette().color(QPalette::Base), QColor(255, 255, 0));
    QCOMPARE(f.view()->palette().color(QPalette::Text), QColor(255, 0, 0));
    QCOMPARE(f.view()->model()->data(f.view()->model()->index(0, 0), Qt::TextAlignmentRole).toInt() &
                 int(Qt::AlignHorizontal_Mask),
             int(Qt::AlignRight));
    QCOMPARE(f.view()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("City"));
    QCOMPARE(f.view()->horizontalHeader()->sectionSize(0), 120);  // 1800 twips
    f.key(Qt::Key_Tab);
    QCOMPARE(f.view()->height(), int(std::lround(1200 / f.pick->twipsPerPixel())));
  }

  // One script of user actions, played in the Qt host and then in the headless host,
  // gives the same trace line for line.
  void oneScriptGivesTheSameTraceInBothHosts() {
    gp::test::TempDatabase db(kCustomersSql);
    enum class Act { Tab, Type, Key, ClickRow };
    struct Step {
      Step(Act a, const char* t = "", Qt::Key k = Qt::Key_unknown, int16_t c = 0, int r = -1)
          : act(a), text(t), qtKey(k), code(c), row(r) {}
      Act act;
      const char* text;
      Qt::Key qtKey;
      int16_t code;
      int row;
      QPointF at;  // twips in the grid, filled by the Qt run
    };
    std::vector<Step> script = {
        {Act::Tab},
        {Act::Type, "ca"},
        {Act::Key, "", Qt::Key_Down, gp::key::Down},
        {Act::Key, "", Qt::Key_Down, gp::key::Down},
        {Act::Key, "", Qt::Key_Return, gp::key::Enter},
        {Act::Key, "", Qt::Key_Backspace, gp::key::Back},
        {Act::Key, "", Qt::Key_Left, gp::key::Left},
        {Act::Key, "", Qt::Key_Escape, gp::key::Escape},
        {Act::Key, "", Qt::Key_Return, gp::key::Enter},
        {Act::ClickRow},
        {Act::Type, "zo"},
        {Act::Tab},
    };

    QStringList qtLines;
    {
      QtForm f(db);
      for (Step& s : script) {
        switch (s.act) {
          case Act::Tab: f.key(Qt::Key_Tab); break;
          case Act::Type: f.type(s.text); break;
          case Act::Key: f.key(s.qtKey); break;
          case Act::ClickRow: {
            // The row after the first one in view; the headless run clicks the same row.
            s.row = f.view()->rowAt(0) + 1;
            const QPoint vp = f.rowPoint(s.row);
            const QPoint inGrid = f.view()->viewport()->mapTo(f.view(), vp);
            s.at = QPointF(inGrid) * f.pick->twipsPerPixel();
            f.clickRow(s.row);
            break;
          }
        }
      }
      qtLines = f.lines;
    }

    gp::headless::Form form;
    form.width = kFormWidth * 15;
    form.height = kFormHeight * 15;
    form.scaleHeight = kFormHeight * 15;
    form.locale = gp::Locale::enUS();
    auto& inst = form.add(gp::Build::V196, 600, 600);
    configure(inst.control(), db);
    form.clearTrace();
    for (const Step& s : script) {
      switch (s.act) {
        case Act::Tab: form.pressKey(gp::key::Tab); break;
        case Act::Type: form.type(gp::u16(s.text)); break;
        case Act::Key: form.pressKey(s.code); break;
        case Act::ClickRow:
          form.click(inst, gp::ChildId::DBGrid1, s.row, gp::button::Left, float(s.at.x()), float(s.at.y()));
          break;
      }
    }
    QStringList headlessLines;
    for (const auto& l : form.traceLines()) headlessLines << QString::fromStdString(l);

    QVERIFY(qtLines.size() > 20);
    if (qtLines != headlessLines) {
      for (int i = 0; i < std::max(qtLines.size(), headlessLines.size()); ++i) {
        const QString a = i < qtLines.size() ? qtLines[i] : QStringLiteral("(none)");
        const QString b = i < headlessLines.size() ? headlessLines[i] : QStringLiteral("(none)");
        if (a != b) qWarning("line %d: qt '%s' headless '%s'", i, qPrintable(a), qPrintable(b));
      }
    }
    QCOMPARE(qtLines, headlessLines);
  }

  void theHostAnswersEditRequests() {
    gp::test::TempDatabase db(kCustomersSql);
    QtForm f(db);
    bool allow = false;
    f.pick->setEditRequestHandler([&](const QString& p) { return p == QLatin1String("BoundText") && allow; });
    f.g().letBoundText(u"1003");
    QVERIFY(f.lines.contains(QStringLiteral("request BoundText denied")));
    QCOMPARE(f.g().getBoundText(), std::u16string());
    allow = true;
    QStringList notices;
    QObject::connect(f.pick, &GridPickWidget::propertyNotice, [&](const QString& n) { notices << n; });
    f.g().letBoundText(u"1003");
    QCoreApplication::processEvents();
    QCOMPARE(f.g().getBoundText(), std::u16string(u"1003"));
    QCOMPARE(gp::qt::textBoxOf(f.pick)->text(), QStringLiteral("Carla"));  // looked up and shown
    QVERIFY(notices.contains(QStringLiteral("BoundText")));
  }

  void mouseOnTheSurfaceReachesTheHostInTwips() {
    gp::test::TempDatabase db(kCustomersSql);
    QtForm f(db);
    const double tpp = gp::qt::twipsPerPixel(f.pick);
    auto at = [&](int x, int y) {
      auto twips = [&](int v) { return gp::headless::Form::formatValue(gp::Variant::r4(float(v * tpp))); };
      return QString::fromStdString(" X=" + twips(x) + " Y=" + twips(y));
    };
    f.lines.clear();
    QTest::mousePress(f.pick, Qt::LeftButton, Qt::ShiftModifier, QPoint(3, 4));
    // A move reports the buttons held, not the one that changed.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 6), f.pick->mapToGlobal(QPointF(5, 6)), Qt::NoButton,
                     Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(f.pick, &move);
    QTest::mouseRelease(f.pick, Qt::RightButton, Qt::ControlModifier, QPoint(7, 8));
    QStringList mouse;
    for (const QString& l : f.lines)
      if (l.startsWith(QLatin1String("event Mouse"))) mouse << l;
    QCOMPARE(mouse, (QStringList{QStringLiteral("event MouseDown Button=1 Shift=1") + at(3, 4),
                                 QStringLiteral("event MouseMove Button=3 Shift=0") + at(5, 6),
                                 QStringLiteral("event MouseUp Button=2 Shift=2") + at(7, 8)}));
  }

  void errorReportGoesToTheMessageBox() {
    gp::test::TempDatabase db(kCustomersSql);
    QtForm f(db);
    // A record source the engine rejects: the report shows in the (recorded) box, and
    // the control goes on.
    f.g().letListRecordSource(u"SELECT nosuchcolumn FROM customers");
    QCOMPARE(f.boxes.size(), 1);
    QVERIFY(f.boxes[0].contains(QStringLiteral("/M_007")));
    QVERIFY(f.lines.contains(QStringLiteral("msgbox ") + QString::fromStdString(
                                 gp::headless::Form::formatValue(gp::Variant(gp::qt::fromQ(f.boxes[0]))))));
  }
};

QTEST_MAIN(GridPickWidgetTest)
#include "gridpick_widget_test.moc"
