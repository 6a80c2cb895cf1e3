// The demo form: a dropped-down list renders (the PNG is kept in the build folder), the
// form goes to a form file and comes back, a damaged file changes nothing, the About
// page draws its model, the generated list opens, and without a display the program
// says how to run it.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

#include "hosts/qt/gridpick_widget_p.h"
#include <fstream>
#include <set>

#include "hosts/qt/demo/about_dialog.h"
#include "hosts/qt/demo/demo_window.h"
#include "hosts/qt/demo/source_dialog.h"
#include "hosts/qt/qt_convert.h"
#include "support/fixtures.h"
#include "support/jet_files.h"
#include "support/pg_server.h"

using gp::demo::DemoOptions;
using gp::demo::DemoWindow;

namespace {

struct Demo {
  gp::test::TempDir dir;
  std::unique_ptr<DemoWindow> window;

  explicit Demo(int rows = 1000000) {
    DemoOptions o;
    o.folder = dir.path();
    o.locale = "en-US";
    o.millionRows = rows;
    window = std::make_unique<DemoWindow>(o);
    window->show();
    if (!QTest::qWaitForWindowActive(window.get())) qWarning("window not active");
  }
  gp::GridPick& g(const char* name) { return window->picker(QString::fromLatin1(name))->control(); }
};

// Distinct colours in a part of an image.
int colours(const QImage& img, QRect r) {
  std::set<QRgb> seen;
  r = r.intersected(img.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) seen.insert(img.pixel(x, y));
  return int(seen.size());
}

}  // namespace

class DemoWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // The source dialog's choice over the PostgreSQL test server: a picker named Source,
  // the password given apart and never in the log.
  void listSourceFromAServer() {
    auto pg = gp::test::pgServer();
    if (!pg) {
      if (gp::test::pgServerRequired()) QFAIL("GRIDPICK_PG_REQUIRED is set but GRIDPICK_PG_* are not");
      QSKIP("no PostgreSQL test server: run `eval \"$(scripts/pg-test-server.sh start)\"` first");
    }
    Demo d(1000);
    gp::demo::ListSource s;
    s.connect = QString::fromStdString("ODBC;DRIVER={PostgreSQL Unicode};SERVER=" + pg->host + ";PORT=" + pg->port +
                                       ";DATABASE=" + pg->database + ";UID=" + pg->user +
                                       ";CommLog=0;Debug=0");
    s.password = QString::fromStdString(pg->password);
    s.recordSource = QStringLiteral("SELECT id, name, city FROM customers ORDER BY name");
    s.boundField = QStringLiteral("id");
    s.searchField = QStringLiteral("name");
    d.window->setListSource(s);
    QVERIFY(d.window->pickerNames().contains(QStringLiteral("Source")));
    QCOMPARE(d.g("Source").DBGrid1.rowCount(), 8);
    d.g("Source").letBoundText(u"4");
    QCoreApplication::processEvents();
    QCOMPARE(gp::qt::textBoxOf(d.window->picker(QStringLiteral("Source")))->text(), QStringLiteral("Ernst Handel"));
    QVERIFY(!d.window->log()->toPlainText().contains(s.password));
  }

  // The same dialog's choice over a Jet file of the user's: a table whose name has a
  // blank, bound on its numeric key.
  void listSourceFromAJetFile() {
    auto dir = gp::test::jetDataDir();
    if (!dir || !std::filesystem::exists(*dir / "nwind.mdb"))
      QSKIP("Jet test file nwind.mdb not found: put the public Jet test files in shared/data/jet beside the "
            "source tree, or set GRIDPICK_JET_DATA");
    Demo d(1000);
    gp::demo::ListSource s;
    s.databaseName = QString::fromStdString((*dir / "nwind.mdb").string());
    s.recordSource = QStringLiteral("SELECT OrderID, ProductID, UnitPrice FROM [Order Details] ORDER BY OrderID");
    s.boundField = QStringLiteral("ProductID");
    s.searchField = QStringLiteral("OrderID");
    d.window->setListSource(s);
    QCOMPARE(d.g("Source").DBGrid1.rowCount(), 2155);
    d.g("Source").letBoundText(u"42");
    QCoreApplication::processEvents();
    QCOMPARE(gp::qt::textBoxOf(d.window->picker(QStringLiteral("Source")))->text(), QStringLiteral("10248"));
  }

  // Regression: a mistake in the source dialog emptied a working list and left its old
  // text and bound value over it. The source is tried on a control of its own first.
  void aSourceThatDoesNotOpenLeavesTheWorkingListAlone() {
    Demo d(1000);
    gp::demo::ListSource good;
    good.databaseName = QString::fromStdString(d.window->sampleDatabasePath().string());
    good.recordSource = QStringLiteral("SELECT CustomerID, Name FROM Customers ORDER BY Name");
    good.boundField = QStringLiteral("CustomerID");
    good.searchField = QStringLiteral("Name");
    QString error;
    QVERIFY2(d.window->setListSource(good, &error), qPrintable(error));
    gp::GridPick& g = d.g("Source");
    const int rows = g.DBGrid1.rowCount();
    QVERIFY(rows > 0);
    g.letBoundText(u"42");
    const std::u16string text = g.getText();
    QVERIFY(!text.empty());

    struct Case {
      const char* what;
      gp::demo::ListSource source;
      QString says;
    };
    gp::demo::ListSource noTable = good, noFile = good, noField = good, noSource = good;
    noTable.recordSource = QStringLiteral("SELECT CustomerID, Name FROM NoSuchTable");
    noFile.databaseName = QString::fromStdString((d.dir.path() / "gone.sqlite").string());
    noField.searchField = QStringLiteral("Nmae");
    noSource.recordSource.clear();
    const Case cases[] = {
        {"no such table", noTable, QStringLiteral("/M_007")},
        {"no such file", noFile, QStringLiteral("does not exist")},
        {"no such field", noField, QStringLiteral("no field named Nmae")},
        {"no record source", noSource, QStringLiteral("record source")},
    };
    for (const Case& c : cases) {
      error.clear();
      QVERIFY2(!d.window->setListSource(c.source, &error), c.what);
      QVERIFY2(error.contains(c.says), qPrintable(QString::fromLatin1(c.what) + QStringLiteral(": ") + error));
      QCOMPARE(g.DBGrid1.rowCount(), rows);
      QCOMPARE(g.getBoundText(), std::u16string(u"42"));
      QCOMPARE(g.getText(), text);
    }

    // In the dialog: OK over a missing file keeps the dialog open and says why.
    gp::demo::SourceDialog dialog(noFile, d.window.get());
    dialog.show();
    dialog.accept();
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.result() != QDialog::Accepted);
    auto* problem = dialog.findChild<QLabel*>(QStringLiteral("problem"));
    QVERIFY(problem && problem->isVisible());
    QVERIFY(problem->text().contains(QStringLiteral("does not exist")));
    gp::demo::SourceDialog fine(good, d.window.get());
    fine.show();
    fine.accept();
    QCOMPARE(fine.result(), int(QDialog::Accepted));

    // A new source that opens replaces the list; the old text and value go with it.
    gp::demo::ListSource other = good;
    other.recordSource = QStringLiteral("SELECT ProductID, Name FROM Products ORDER BY Name");
    other.boundField = QStringLiteral("ProductID");
    QVERIFY(d.window->setListSource(other, &error));
    QCOMPARE(g.DBGrid1.rowCount(), 500);
    QCOMPARE(g.getBoundText(), std::u16string());
    QCOMPARE(g.getText(), std::u16string());
    QCOMPARE(d.window->boundLabel(QStringLiteral("Source"))->text(), QStringLiteral("(empty)"));
  }

  void droppedDownListRenders() {
    Demo d;
    QVERIFY2(d.window->problem().isEmpty(), qPrintable(d.window->problem()));
    QCOMPARE(d.window->pickerNames(), QStringList({"Customer", "Country", "Product"}));
    d.window->typeInto(QStringLiteral("Customer"), QStringLiteral("Ma"));
    auto* pick = d.window->picker(QStringLiteral("Customer"));
    QVERIFY(pick->control().getDropDown() == gp::True);
    QCOMPARE(gp::qt::textBoxOf(pick)->text(), QStringLiteral("Ma"));
    QVERIFY(pick->control().DBGrid1.rowCount() >= 3000);

    const QImage shot = d.window->grab().toImage();
    QVERIFY(!shot.isNull());
    const QString file = QStringLiteral(GRIDPICK_TEST_ARTIFACTS "/demo_dropdown.png");
    QVERIFY(shot.save(file, "PNG"));
    // The list's area holds text, lines and the highlighted row, not a blank field.
    const QRect list(gp::qt::listViewOf(pick)->mapTo(d.window.get(), QPoint(0, 0)), gp::qt::listViewOf(pick)->size());
    const qreal dpr = shot.devicePixelRatio();
    const QRect inShot(QPoint(int(list.left() * dpr), int(list.top() * dpr)), list.size() * dpr);
    QVERIFY2(colours(shot, inShot) > 20, "the list is drawn");
    const QColor highlight = gp::qt::listViewOf(pick)->palette().color(QPalette::Active, QPalette::Highlight);
    bool sawHighlight = false;
    for (int y = inShot.top(); y <= inShot.bottom() && !sawHighlight; ++y)
      for (int x = inShot.left(); x <= inShot.right(); ++x)
        if (shot.pixelColor(x, y) == highlight) sawHighlight = true;
    QVERIFY2(sawHighlight, "the current row is highlighted");
    // Below the open list the form is plain again.
    const QRect below(inShot.left(), inShot.bottom() + int(40 * dpr), inShot.width(), int(10 * dpr));
    QVERIFY(colours(shot, below) <= 3);
  }

  void formFileRoundTrip() {
    Demo d;
    d.g("Customer").letBoundText(u"17");
    d.g("Country").letBoundText(u"Coralia");
    d.g("Product").letColsCaption(u"Article;Cost;Since");
    QCoreApplication::processEvents();
    const QString customerShown = gp::qt::textBoxOf(d.window->picker(QStringLiteral("Customer")))->text();
    QVERIFY(!customerShown.isEmpty());
    const auto file = d.dir.path() / "form.json";
    QString error;
    QVERIFY2(d.window->saveForm(file, &error), qPrintable(error));

    d.g("Customer").letBoundText(u"18");
    d.g("Country").letBoundText(u"Dunmere");
    QVERIFY2(d.window->loadForm(file, &error), qPrintable(error));
    QCoreApplication::processEvents();
    QCOMPARE(d.g("Customer").getBoundText(), std::u16string(u"17"));
    QCOMPARE(gp::qt::textBoxOf(d.window->picker(QStringLiteral("Customer")))->text(), customerShown);
    QCOMPARE(d.g("Country").getBoundText(), std::u16string(u"Coralia"));
    QCOMPARE(d.window->boundLabel(QStringLiteral("Country"))->text(), QStringLiteral("Coralia"));
    QCOMPARE(d.g("Product").getColsCaption(), std::u16string(u"Article;Cost;Since"));
    QCOMPARE(gp::qt::listViewOf(d.window->picker(QStringLiteral("Product")))->model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("Article"));

    // A damaged file is refused whole: the pickers on the form stay as they are.
    const auto bad = d.dir.path() / "bad.json";
    std::ofstream(bad) << "{\"format\": \"gridpick-form\", \"version\": 1, \"controls\": [ {\"name\": ";
    auto* before = d.window->picker(QStringLiteral("Customer"));
    QVERIFY(!d.window->loadForm(bad, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(d.window->picker(QStringLiteral("Customer")), before);
    QVERIFY(!d.window->loadForm(d.dir.path() / "missing.json", &error));
    QCOMPARE(d.window->pickerNames().size(), 3);
  }

  void aboutPageDrawsItsModel() {
    gp::demo::AboutDialog dialog(gp::Build::V196);
    auto* page = dialog.pageWidget();
    const double tpp = gp::qt::twipsPerPixel(page);
    QCOMPARE(page->size(), gp::qt::pixelRect(0, 0, 5925, 3495, tpp).size());
    const QImage img = page->grab().toImage();
    // Light green page, red labels.
    QCOMPARE(img.pixelColor(2, 2), QColor(0xC0, 0xFF, 0xC0));
    int red = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++red;
      }
    QVERIFY(red > 50);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("About"));
  }

  void generatedListOpensAndSearches() {
    Demo d(20000);
    QString error;
    QVERIFY2(d.window->addMillionList(&error), qPrintable(error));
    auto* items = d.window->picker(QStringLiteral("Items"));
    QVERIFY(items);
    QCOMPARE(items->control().DBGrid1.rowCount(), 20000);
    d.window->typeInto(QStringLiteral("Items"), QStringLiteral("K0015"));
    QCOMPARE(items->control().DBGrid1.currentRow(), 14999);
    QCOMPARE(gp::qt::listViewOf(items)->model()->rowCount(), 20000);
  }

  // Faults a user met: a shrunk window let the pickers' panel cover the side panel; the
  // log stopped following once the generated list took a row of the side panel; the
  // button stayed enabled with nothing left to do and the status bar lost the path; the
  // customers' empty names came first.
  void theWindowAsAUserMeetsIt() {
    Demo d(20000);
    d.window->resize(200, 150);
    QCoreApplication::processEvents();
    auto inWindow = [&](QWidget* w) { return QRect(w->mapTo(d.window.get(), QPoint(0, 0)), w->size()); };
    QVERIFY(inWindow(d.window->form()).right() < inWindow(d.window->log()).left());
    QVERIFY(d.window->rect().contains(inWindow(d.window->form())));
    QPushButton* million = nullptr;
    for (auto* b : d.window->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("A million rows")) million = b;
    QVERIFY(million && million->isEnabled());
    QVERIFY(d.window->rect().contains(inWindow(million)));

    for (int i = 0; i < 200; ++i) d.window->typeInto(QStringLiteral("Country"), QStringLiteral("x"));
    QScrollBar* bar = d.window->log()->verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
    million->click();
    QVERIFY(d.window->picker(QStringLiteral("Items")));
    QVERIFY(!million->isEnabled());
    d.window->typeInto(QStringLiteral("Customer"), QStringLiteral("M"));
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(d.window->log()->toPlainText().section(QLatin1Char('\n'), -1).contains(QStringLiteral("KeyUp KeyCode=77")));
    bool pathShown = false;
    for (auto* l : d.window->statusBar()->findChildren<QLabel*>())
      pathShown = pathShown || l->text().startsWith(QStringLiteral("Sample database: "));
    QVERIFY(pathShown);

    gp::ListGrid& customers = d.g("Customer").DBGrid1;
    const int rows = customers.rowCount();
    QCOMPARE(rows, 3000);
    QVERIFY(!customers.cellText(0, 0, gp::Locale::enUS()).empty());
    QVERIFY(customers.cellText(rows - 1, 0, gp::Locale::enUS()).empty());
  }

  void withoutADisplayTheProgramSaysHowToRunIt() {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(GRIDPICK_DEMO_BINARY), {});
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 2);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY(err.contains(QStringLiteral("no display")));
    QVERIFY(err.contains(QStringLiteral("xvfb-run")));
  }
};

QTEST_MAIN(DemoWindowTest)
#include "demo_window_test.moc"
