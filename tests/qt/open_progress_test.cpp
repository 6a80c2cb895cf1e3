// A long opening in the Qt host: after a moment a progress dialog with Cancel shows; while
// it runs no input reaches the control, Cancel ends the opening like any failed one (the
// open list stays, the error is reported), and the control answers again afterwards.
#include <QApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

#include "hosts/qt/gridpick_widget.h"
#include "hosts/qt/gridpick_widget_p.h"
#include "qt/support/picker_window.h"
#include "support/fixtures.h"

using gp::qt::GridPickWidget;

class OpenProgressTest : public QObject {
  Q_OBJECT

 private slots:
  void cancelEndsALongOpeningAndKeepsTheList() {
    gp::test::TempDatabase db(R"sql(
      CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT);
      INSERT INTO customers VALUES (1, 'Anna'), (2, 'Bruno'), (3, 'Carla');
    )sql");
    gp::test::PickerWindow f(&db, {.source = u"SELECT * FROM customers"}, {.before = std::nullopt, .after = {}});
    auto* pick = f.pick;
    gp::GridPick& g = f.g();
    QStringList& boxes = f.boxes;
    QVERIFY(f.show());
    gp::qt::textBoxOf(pick)->setFocus();
    QCoreApplication::processEvents();
    auto list = g.Data1.recordset();
    QCOMPARE(g.Data1.limits.timeLimit.count(), 0);  // the user cancels instead

    // Runs at the first pump of the opening's dialog.
    bool sawDialog = false;
    QString textDuring;
    QMetaObject::invokeMethod(qApp, [&] {
      auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      sawDialog = dialog->isVisible() && dialog->labelText().contains(QStringLiteral("Reading the list"));
      QTest::keyClicks(gp::qt::textBoxOf(pick), "zz");  // eaten: the control is opening
      textDuring = gp::qt::textBoxOf(pick)->text();
      if (auto* cancel = dialog->findChild<QPushButton*>()) QTest::mouseClick(cancel, Qt::LeftButton);
    }, Qt::QueuedConnection);
    const QString before = gp::qt::textBoxOf(pick)->text();
    boxes.clear();
    g.letListRecordSource(u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1e12) "
                          u"SELECT count(*) AS id, 'x' AS name FROM c");
    QVERIFY(sawDialog);
    QCOMPARE(textDuring, before);
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].startsWith(QStringLiteral("3059")) && boxes[0].contains(QStringLiteral("cancelled")),
             qPrintable(boxes[0]));
    QCOMPARE(g.Data1.recordset(), list);
    QVERIFY(!QApplication::activeModalWidget());

    // The control answers keys again.
    g.letListRecordSource(u"SELECT * FROM customers");
    QCoreApplication::processEvents();
    QTest::keyClicks(gp::qt::textBoxOf(pick), "ca");
    QCoreApplication::processEvents();
    QCOMPARE(g.DBGrid1.currentRow(), 2);
  }
};

QTEST_MAIN(OpenProgressTest)
#include "open_progress_test.moc"
