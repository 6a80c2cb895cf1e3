// The widget's Qt properties: each setter is the interface call, each NOTIFY signal
// fires exactly when the control sends the notice of that name, and the getter reads the
// value back; the QVariant conversions; the typed event signals write their answers back.
#include <QLineEdit>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>

#include "hosts/qt/gridpick_widget.h"
#include "hosts/qt/gridpick_widget_p.h"
#include "hosts/qt/qt_convert.h"
#include "qt/support/picker_window.h"
#include "support/fixtures.h"

using gp::qt::GridPickWidget;

namespace {

const char* kSql = R"sql(
CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT, city TEXT);
INSERT INTO customers VALUES (1, 'Anna', 'Torino'), (2, 'Bruno', 'Bari'), (3, 'Carla', 'Napoli');
CREATE TABLE cities(code TEXT, city TEXT);
INSERT INTO cities VALUES ('TO', 'Torino'), ('BA', 'Bari');
)sql";

// No list yet: each test sets the properties itself. The line edit takes the focus first.
struct Form : gp::test::PickerWindow {
  QLineEdit* other = before;

  Form()
      : PickerWindow(nullptr, gp::test::PickerSpec{}, {.size = {600, 400}, .before = QRect(8, 360, 100, 22), .after = {}}) {
    if (!show()) qWarning("window not active");
  }
  // Keys through the window, so each reaches whichever widget has the focus then.
  void type(const char* text) {
    for (const char* p = text; *p; ++p) QTest::keyClick(window.windowHandle(), *p);
    QCoreApplication::processEvents();
  }
};

}  // namespace

class GridPickWidgetPropertiesTest : public QObject {
  Q_OBJECT

 private slots:
  void eachPropertyIsItsInterfaceCallAndItsNotice() {
    gp::test::TempDatabase db(kSql);
    Form f;
    const QString path = QString::fromStdString(db.path().string());
    struct Row {
      const char* property;
      QVariant value;
      QVariant readBack;  // invalid: the value itself
      const char* notice;
      int notices = 1;  // the notices of that name the setter sends
      int signalCount = -1;  // the NOTIFY signals: one a notice, or (values) one a change
    };
    // In the order a form applies them, so the list is there when it opens.
    const Row rows[] = {
        {"listDatabaseName", path, {}, "ListDataBaseName"},
        {"connect", QString(), {}, "Connect"},
        {"listRecordSource", QStringLiteral("SELECT id, name, city FROM customers ORDER BY name"), {}, "ListRecordSource"},
        {"boundField", QStringLiteral("id"), {}, "BoundField"},
        {"listSearchField", QStringLiteral("name"), {}, "ListSearchField"},
        {"colsField", QStringLiteral("name;city"), {}, "ColsField"},
        {"colsCaption", QStringLiteral("Name;City"), {}, "ColsCaption"},
        {"colsSize", QStringLiteral("1800;1200"), {}, "ColsSize"},
        {"colsFormat", QStringLiteral(";"), {}, "ColsFormat"},
        {"colsAlignment", QStringLiteral("0;1"), {}, "ColsAlignment"},
        {"listHeight", 1500, {}, "ListHeight"},
        {"dropDownAuto", true, {}, "DropDownAuto"},
        {"onListOnly", true, {}, "OnListOnly"},
        {"fastMode", true, {}, "FastMode"},
        {"fastMode", false, {}, "FastMode"},
        {"searchDisable", true, {}, "SearchDisable"},
        {"searchDisable", false, {}, "SearchDisable"},
        {"maxLength", 20, {}, "MaxLength"},
        {"text", QStringLiteral("Bruno"), {}, "Text"},
        // The setter's own notice, then the lookup's of the row it moved to and of the
        // text it wrote back; one change of the value.
        {"boundText", 3, QStringLiteral("3"), "BoundText", 3, 1},
        {"dropDown", true, {}, "DropDown", 2, 1},  // the opening's notice and the setter's
        {"dropDown", false, {}, "DropDown", 2, 1},  // the closing's notice and the setter's
        {"locked", true, {}, "Locked"},
    };
    for (const Row& r : rows) {
      const QByteArray what = QByteArray(r.property) + " = " + r.value.toString().toUtf8();
      const QMetaProperty mp = f.pick->metaObject()->property(f.pick->metaObject()->indexOfProperty(r.property));
      QVERIFY2(mp.isValid() && mp.hasNotifySignal(), what);
      QSignalSpy spy(f.pick, mp.notifySignal());
      f.notices.clear();
      QVERIFY2(f.pick->setProperty(r.property, r.value), what);
      const int notices = int(f.notices.count(QString::fromLatin1(r.notice)));
      QVERIFY2(notices == r.notices && spy.count() == (r.signalCount < 0 ? notices : r.signalCount),
               what + ": " + QByteArray::number(notices) + " notices, " + QByteArray::number(spy.count()) + " signals");
      const QVariant expected = r.readBack.isValid() ? r.readBack : r.value;
      QVERIFY2(f.pick->property(r.property) == expected, what + " read " + f.pick->property(r.property).toString().toUtf8());
    }
    QVERIFY2(f.boxes.isEmpty(), qPrintable(f.boxes.join('\n')));
    // The setters did what the interface calls do: the list is set up, Text found Bruno,
    // BoundText 3 looked up Carla.
    QCoreApplication::processEvents();
    QCOMPARE(f.pick->text(), QStringLiteral("Carla"));
    QCOMPARE(gp::qt::textBoxOf(f.pick)->text(), QStringLiteral("Carla"));
    QCOMPARE(f.pick->control().getLocked(), gp::True);
    QCOMPARE(f.pick->property("build").toString(), QStringLiteral("1.96"));
  }

  void signalsFollowTheControlsOwnNotices() {
    // Changes the control makes by itself (the user opening the list and choosing)
    // fire the same signals as its notices, one for one.
    gp::test::TempDatabase db(kSql);
    Form f;
    f.pick->setBoundField(QStringLiteral("id"));
    f.pick->setListSearchField(QStringLiteral("name"));
    f.pick->setColsField(QStringLiteral("name"));
    f.pick->setListRecordSource(QStringLiteral("SELECT id, name FROM customers ORDER BY name"));
    f.pick->setListDatabaseName(QString::fromStdString(db.path().string()));
    QSignalSpy drop(f.pick, &GridPickWidget::dropDownChanged), bound(f.pick, &GridPickWidget::boundTextChanged);
    QSignalSpy chosen(f.pick, &GridPickWidget::chosen);
    f.notices.clear();
    gp::qt::textBoxOf(f.pick)->setFocus();
    f.type("br");
    QTest::keyClick(f.window.windowHandle(), Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY(drop.count() > 0);
    QCOMPARE(drop.count(), int(f.notices.count(QStringLiteral("DropDown"))));
    QCOMPARE(bound.count(), int(f.notices.count(QStringLiteral("BoundText"))));
    QCOMPARE(f.pick->boundText(), QVariant(QStringLiteral("2")));
    QVERIFY(!f.pick->dropDown());
    QCOMPARE(chosen.count(), 1);
  }

  void aRefusedValueKeepsThePropertyAndSaysWhy() {
    Form f;
    QSignalSpy error(f.pick, &GridPickWidget::propertyError);
    QSignalSpy changed(f.pick, &GridPickWidget::boundTextChanged);
    f.pick->setBoundText(QVariant::fromValue(nullptr));  // Null: invalid use of Null
    QCOMPARE(error.count(), 1);
    QCOMPARE(error.at(0).at(0).toString(), QStringLiteral("boundText"));
    QCOMPARE(error.at(0).at(1).toInt(), 94);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(f.pick->boundText(), QVariant(QString()));
  }

  void keySignalsWriteTheirAnswerBack() {
    // A slot that swallows every "x" typed: the text box never shows it.
    gp::test::TempDatabase db(kSql);
    Form f;
    QObject::connect(f.pick, &GridPickWidget::keyPress, [](gp::qt::KeyPressArgs k) {
      if (k.keyAscii() == 'x') k.setKeyAscii(0);
    });
    int downs = 0;
    QObject::connect(f.pick, &GridPickWidget::keyDown, [&](gp::qt::KeyArgs k) {
      if (k.keyCode() == 'A') ++downs;
    });
    gp::qt::textBoxOf(f.pick)->setFocus();
    f.type("axa");
    QCoreApplication::processEvents();
    QCOMPARE(f.pick->text(), QStringLiteral("aa"));
    QCOMPARE(downs, 2);
  }

  void variantConversions_data() {
    QTest::addColumn<QVariant>("qt");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("back");
    const QDateTime noon(QDate(2024, 2, 29), QTime(12, 0));
    QTest::newRow("invalid") << QVariant() << int(gp::VarType::Empty) << QVariant();
    QTest::newRow("null") << QVariant::fromValue(nullptr) << int(gp::VarType::Null) << QVariant::fromValue(nullptr);
    QTest::newRow("bool") << QVariant(true) << int(gp::VarType::Boolean) << QVariant(true);
    QTest::newRow("int") << QVariant(42) << int(gp::VarType::Long) << QVariant(42);
    QTest::newRow("big") << QVariant(qlonglong(1) << 40) << int(gp::VarType::Double) << QVariant(double(qlonglong(1) << 40));
    QTest::newRow("double") << QVariant(2.5) << int(gp::VarType::Double) << QVariant(2.5);
    QTest::newRow("string") << QVariant(QStringLiteral("è")) << int(gp::VarType::String) << QVariant(QStringLiteral("è"));
    QTest::newRow("datetime") << QVariant(noon) << int(gp::VarType::Date) << QVariant(noon);
    QTest::newRow("before 1899") << QVariant(QDateTime(QDate(1899, 12, 29), QTime(6, 0))) << int(gp::VarType::Date)
                                 << QVariant(QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
  }
  void variantConversions() {
    QFETCH(QVariant, qt);
    QFETCH(int, type);
    QFETCH(QVariant, back);
    const gp::Variant v = gp::qt::toVariant(qt);
    QCOMPARE(int(v.type()), type);
    QCOMPARE(gp::qt::toQVariant(v), back);
  }

  void oleDatesReadAsTheirDayAndTime() {
    QCOMPARE(gp::qt::toQVariant(gp::Variant::date(-1.25)).toDateTime(), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    QCOMPARE(gp::qt::toQVariant(gp::Variant::date(45351.5)).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(12, 0)));
    QCOMPARE(gp::qt::toQVariant(gp::Variant::currency(12345)).toDouble(), 1.2345);
  }
};

QTEST_MAIN(GridPickWidgetPropertiesTest)
#include "gridpick_widget_properties_test.moc"
