// Errors that reach the Qt host from inside an event handler are shown to the user and
// the program goes on; none may leave the handler, where Qt would end the program.
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <sqlite3.h>

#include "hosts/qt/gridpick_widget.h"
#include "hosts/qt/gridpick_widget_p.h"
#include "qt/support/picker_window.h"
#include "support/fixtures.h"

using gp::qt::GridPickWidget;

namespace {

const char* kSql = R"sql(
CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT);
INSERT INTO customers VALUES (1, 'Anna'), (2, 'Bruno'), (3, 'Carla');
)sql";

void exec(const gp::test::TempDatabase& db, const char* sql) {
  sqlite3* c = nullptr;
  QCOMPARE(sqlite3_open(db.path().c_str(), &c), SQLITE_OK);
  QCOMPARE(sqlite3_exec(c, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(c);
}

}  // namespace

class HostErrorsTest : public QObject {
  Q_OBJECT

 private slots:
  // The list's column renamed by another program, ListRefresh, then Enter.
  void anErrorOfAKeystrokeIsShownAndTheProgramGoesOn() {
    gp::test::TempDatabase db(kSql);
    gp::test::PickerWindow f(&db, {.colsField = u"name", .source = u"SELECT * FROM customers"});
    auto* before = f.before;
    auto* pick = f.pick;
    gp::GridPick& g = f.g();
    QStringList &boxes = f.boxes, &lines = f.lines;
    QVERIFY(f.show());
    gp::qt::textBoxOf(pick)->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClicks(gp::qt::textBoxOf(pick), "br");
    QCOMPARE(g.DBGrid1.currentRow(), 1);

    exec(db, "ALTER TABLE customers RENAME COLUMN name TO title");
    try {
      g.ListRefresh();
    } catch (const gp::Error& e) {
      boxes << QString::fromStdString(e.what());  // an error of a call of ours is ours to see
    }
    boxes.clear();
    lines.clear();
    QTest::keyClick(gp::qt::textBoxOf(pick), Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY2(!boxes.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    // The host's box for the error of Enter; the release's search reports its own after it.
    QVERIFY2(boxes.first().contains(QStringLiteral("\"name\"")) && boxes.first().contains(QStringLiteral("3265")),
             qPrintable(boxes.join(QLatin1Char('\n'))));
    bool traced = false;
    for (const QString& l : lines) traced = traced || l.startsWith(QStringLiteral("error "));
    QVERIFY2(traced, qPrintable(lines.join(QLatin1Char('\n'))));

    // The control still answers: the focus leaves and comes back, keys still work.
    before->setFocus();
    QCoreApplication::processEvents();
    gp::qt::textBoxOf(pick)->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClicks(gp::qt::textBoxOf(pick), "x");
    QVERIFY(gp::qt::textBoxOf(pick)->text().endsWith(QLatin1Char('x')));
  }
};

QTEST_MAIN(HostErrorsTest)
#include "host_errors_test.moc"
