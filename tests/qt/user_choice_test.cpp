// The Qt host keeps what the user chose in view: the first click on a drop button
// leaves the list open, a key released after its press went to a message box is no key
// of the control, a typed text that matches no row shows so, and the row that the
// arrow keys act on is scrolled into view after the wheel scrolled it away.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include "control/gridpick_p.h"
#include "hosts/qt/gridpick_widget.h"
#include "hosts/qt/gridpick_widget_p.h"
#include "qt/support/picker_window.h"
#include "support/fixtures.h"

using gp::qt::GridPickWidget;

namespace {

// Rows in list order: Anna, Bruno, Carla, Name 001 .. Name 060, Zoe.
const char* kSql = R"sql(
CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
INSERT INTO customers SELECT i, printf('Name %03d', i) FROM n;
INSERT INTO customers VALUES (1001, 'Anna'), (1002, 'Bruno'), (1003, 'Carla'), (1004, 'Zoe');
)sql";

// A window with a line edit before two pickers, in tab order.
struct Form : gp::test::PickerWindow {
  GridPickWidget* first = picks[0];
  GridPickWidget* second = picks[1];

  // `firstSource`: the first picker's record source; `recordBoxes` false shows real
  // message boxes.
  explicit Form(const gp::test::TempDatabase& db, bool recordBoxes = true,
                const char16_t* firstSource = u"SELECT id, name FROM customers ORDER BY name")
      : PickerWindow(&db, {.size = {600, 373}, .before = QRect(8, 330, 100, 22), .after = {}},
                     {spec(600, recordBoxes, firstSource),
                      spec(1500, recordBoxes, u"SELECT id, name FROM customers ORDER BY name")}) {
    if (!show()) qWarning("window not active");
  }

  static gp::test::PickerSpec spec(double top, bool recordBoxes, const char16_t* source) {
    return {.left = 600, .top = top, .colsField = u"name;id", .source = source,
            .boxes = recordBoxes ? gp::test::PickerSpec::Boxes::InTrace : gp::test::PickerSpec::Boxes::Show};
  }
};

// Whether a row of the list is inside the list's viewport.
bool rowInView(GridPickWidget* w, int row) {
  QTableView* v = gp::qt::listViewOf(w);
  const QRect r = v->visualRect(v->model()->index(row, 0));
  return r.isValid() && v->viewport()->rect().contains(r);
}

}  // namespace

class UserChoiceTest : public QObject {
  Q_OBJECT

 private slots:
  // Regression: the press gave the focus, which opened the list (DropDownAuto), and
  // the same click closed it again.
  void theFirstClickOnADropButtonLeavesTheListOpen() {
    gp::test::TempDatabase db(kSql);
    Form f(db);
    gp::qt::textBoxOf(f.first)->setFocus();
    QCoreApplication::processEvents();
    QVERIFY(f.first->control().getDropDown() == gp::True);
    QTest::mouseClick(gp::qt::dropButtonOf(f.second), Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(f.first->control().getDropDown() == gp::False);
    QVERIFY(f.second->control().getDropDown() == gp::True);
    QCOMPARE(QApplication::focusWidget(), gp::qt::textBoxOf(f.second));
    QTest::mouseClick(gp::qt::dropButtonOf(f.second), Qt::LeftButton);  // now it toggles
    QVERIFY(f.second->control().getDropDown() == gp::False);

    // From a widget outside any picker too.
    f.before->setFocus();
    QCoreApplication::processEvents();
    QTest::mouseClick(gp::qt::dropButtonOf(f.first), Qt::LeftButton);
    QVERIFY(f.first->control().getDropDown() == gp::True);
  }

  // Regression: the Enter that dismissed the search's error box was released over the
  // picker, whose search raised the box again, and so on at every Enter.
  void aKeyWhosePressWentToAMessageBoxIsNoKeyOfTheControl() {
    gp::test::TempDatabase db(kSql);
    int boxes = 0;
    QTimer dismiss;
    QObject::connect(&dismiss, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      ++boxes;
      // The press closes the box; its release follows once the box is gone.
      QTest::keyPress(box, Qt::Key_Return);
    });
    dismiss.start(20);
    // A table that does not exist: the opening says so, and the list has no recordset.
    Form f(db, false, u"SELECT id, name FROM nowhere");
    QCOMPARE(boxes, 1);
    f.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    gp::qt::textBoxOf(f.first)->setFocus();
    QCoreApplication::processEvents();
    f.lines.clear();
    QTest::keyPress(f.win(), Qt::Key_A);
    QTest::keyRelease(f.win(), Qt::Key_A);  // the search: no recordset, one box
    QCOMPARE(boxes, 2);
    f.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    QCOMPARE(QApplication::focusWidget(), gp::qt::textBoxOf(f.first));
    QTest::keyRelease(f.win(), Qt::Key_Return);  // the release of the box's Enter
    QCoreApplication::processEvents();
    QCOMPARE(boxes, 2);
    QCOMPARE(f.count(QStringLiteral("event KeyUp KeyCode=13")), 0);
    // A key of the control's own still searches, and says no more about it.
    f.type("b");
    QCOMPARE(boxes, 2);
    QCOMPARE(f.count(QStringLiteral("event KeyUp KeyCode=66")), 1);

    // A box raised while a key is down: that key comes up in the box, not in the picker.
    QObject::connect(f.second, &GridPickWidget::controlEvent, [&](gp::qt::EventArgs a) {
      if (a.dispid() == gp::event::KeyDown) f.second->control().letListRecordSource(u"SELECT id FROM nowhere");
    });
    f.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    gp::qt::textBoxOf(f.second)->setFocus();
    QCoreApplication::processEvents();
    f.lines.clear();
    QTest::keyPress(f.win(), Qt::Key_X);
    QCOMPARE(boxes, 3);
    f.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    QTest::keyRelease(f.win(), Qt::Key_X);
    QCoreApplication::processEvents();
    QCOMPARE(f.count(QStringLiteral("event KeyDown KeyCode=88")), 1);
    QCOMPARE(f.count(QStringLiteral("event KeyUp KeyCode=88")), 0);
  }

  // The Enter that chooses a row in the list comes up in the text box: a key of the
  // control's own, so its release still arrives (and makes no search).
  void aPressInTheListReleasedInTheTextBoxStillArrives() {
    gp::test::TempDatabase db(kSql);
    Form f(db);
    gp::qt::textBoxOf(f.first)->setFocus();
    QCoreApplication::processEvents();
    f.key(Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(gp::qt::listViewOf(f.first)));
    f.lines.clear();
    f.key(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), gp::qt::textBoxOf(f.first));
    QCOMPARE(f.count(QStringLiteral("event KeyUp KeyCode=13")), 1);
    QCOMPARE(f.count(QStringLiteral("event ListValidate")), 0);
  }

  void aTypedTextThatMatchesNoRowShowsInThePlaceholderColour() {
    gp::test::TempDatabase db(kSql);
    Form f(db);
    QLineEdit* box = gp::qt::textBoxOf(f.first);
    box->setFocus();
    QCoreApplication::processEvents();
    const QColor normal = box->palette().color(QPalette::Text);
    const QColor placeholder = box->palette().color(QPalette::PlaceholderText);
    QVERIFY(normal != placeholder);
    f.type("Ax");  // the find lands on Bruno, which does not begin with it
    QVERIFY(f.first->control().textMatchesNoRow());
    QCOMPARE(box->palette().color(QPalette::Text), placeholder);
    f.key(Qt::Key_Backspace);  // "A": Anna
    QCOMPARE(box->palette().color(QPalette::Text), normal);

    // The colour is the theme's: the picker's palette gives it.
    QPalette themed = f.first->palette();
    themed.setColor(QPalette::PlaceholderText, QColor(200, 0, 0));
    f.first->setPalette(themed);
    f.type("q");
    QCOMPARE(box->palette().color(QPalette::Text), QColor(200, 0, 0));
    f.key(Qt::Key_Backspace);
    QCOMPARE(box->palette().color(QPalette::Text), normal);
  }

  // Regression: after the wheel scrolled the open list, the arrow key that moved the
  // focus into it (and the next ones) acted on a row out of view.
  void theRowTheArrowKeysActOnIsScrolledIntoView() {
    gp::test::TempDatabase db(kSql);
    Form f(db);
    gp::qt::textBoxOf(f.first)->setFocus();
    QCoreApplication::processEvents();
    QTableView* v = gp::qt::listViewOf(f.first);
    QCOMPARE(f.first->control().DBGrid1.currentRow(), 0);
    QVERIFY(rowInView(f.first, 0));
    const QPoint at = v->viewport()->rect().center();
    for (int i = 0; i < 3; ++i) {
      QWheelEvent wheel(at, v->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(v->viewport(), &wheel);
    }
    QCoreApplication::processEvents();
    QVERIFY(v->verticalScrollBar()->value() > 0);
    QVERIFY(!rowInView(f.first, 0));
    f.key(Qt::Key_Down);  // the focus into the list: its current row comes into view
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(v));
    QVERIFY(rowInView(f.first, 0));

    // Scrolled away again, the next Down moves to a row that is shown.
    for (int i = 0; i < 3; ++i) {
      QWheelEvent wheel(at, v->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(v->viewport(), &wheel);
    }
    QCoreApplication::processEvents();
    QVERIFY(!rowInView(f.first, 0));
    f.key(Qt::Key_Down);
    QCOMPARE(f.first->control().DBGrid1.currentRow(), 1);
    QVERIFY(rowInView(f.first, 1));
  }
};

QTEST_MAIN(UserChoiceTest)
#include "user_choice_test.moc"
