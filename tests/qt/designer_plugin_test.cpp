// The Designer plugin as Designer and QUiLoader use it: the built module loads and
// offers the widget with its icon and its properties, and a saved form with a GridPick
// loads with those properties applied, the list open, and a typed search that works.
// The plugin holds its own copy of the widget's code, so the widget is reached through
// its meta-object (properties) and its children, never by its C++ type.
#include <QBuffer>
#include <QFile>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QProcess>
#include <QTableView>
#include <QTest>
#include <QUiLoader>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include "support/fixtures.h"

namespace {

const char* kSql = R"sql(
CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT, city TEXT);
INSERT INTO customers VALUES (1, 'Anna Rossi', 'Torino'), (2, 'Bruno Bianchi', 'Bari'),
  (3, 'Carla Verdi', 'Napoli'), (4, 'Marta Neri', 'Roma'), (5, 'Marta Gialli', 'Pisa');
)sql";

const char* kClass = "gp::qt::GridPickWidget";

QDesignerCustomWidgetInterface* pluginInterface(QPluginLoader& loader) {
  QObject* instance = loader.instance();
  return instance ? qobject_cast<QDesignerCustomWidgetInterface*>(instance) : nullptr;
}

}  // namespace

class DesignerPluginTest : public QObject {
  Q_OBJECT

 private slots:
  void thePluginOffersTheWidgetWithItsIconAndProperties() {
    QPluginLoader loader(QStringLiteral(GRIDPICK_DESIGNER_PLUGIN));
    QDesignerCustomWidgetInterface* plugin = pluginInterface(loader);
    QVERIFY2(plugin, qPrintable(loader.errorString()));
    QCOMPARE(plugin->name(), QString::fromLatin1(kClass));
    QCOMPARE(plugin->includeFile(), QStringLiteral("gridpick/hosts/qt/gridpick_widget.h"));
    QVERIFY(!plugin->isContainer());
    QVERIFY(plugin->domXml().contains(QStringLiteral("class=\"gp::qt::GridPickWidget\"")));
    // The toolbox picture, as the control draws it.
    const QList<QSize> sizes = plugin->icon().availableSizes();
    QVERIFY(!sizes.isEmpty());
    QCOMPARE(sizes.first(), QSize(16, 15));

    QWidget form;
    QWidget* w = plugin->createWidget(&form);
    QVERIFY(w);
    QCOMPARE(w->metaObject()->className(), kClass);
    // The property editor shows every designable, writable property of the class.
    for (const char* name : {"listDatabaseName", "connect", "listRecordSource", "boundField", "listSearchField",
                             "colsField", "colsCaption", "colsSize", "colsFormat", "colsAlignment",
                             "listHeight", "dropDownAuto", "onListOnly", "fastMode", "searchDisable",
                             "locked", "maxLength", "text", "dropDown"}) {
      const QMetaProperty p = w->metaObject()->property(w->metaObject()->indexOfProperty(name));
      QVERIFY2(p.isValid() && p.isWritable() && p.isDesignable() && p.hasNotifySignal(), name);
    }
    // No text property is translatable: Designer writes them notr="true".
    const QString dom = plugin->domXml();
    int texts = 0;
    for (int i = w->metaObject()->propertyOffset(); i < w->metaObject()->propertyCount(); ++i) {
      const QMetaProperty p = w->metaObject()->property(i);
      if (p.metaType().id() != QMetaType::QString || !p.isWritable()) continue;
      ++texts;
      QVERIFY2(dom.contains(QStringLiteral("<stringpropertyspecification name=\"%1\" notr=\"true\"")
                                .arg(QLatin1String(p.name()))), p.name());
    }
    QCOMPARE(texts, 11);
    QCOMPARE(w->property("build").toString(), QStringLiteral("1.96"));
    // A new instance has the control's defaults.
    QCOMPARE(w->property("dropDownAuto").toBool(), true);
    QCOMPARE(w->property("listDatabaseName").toString(), QString());
  }

  void aSavedFormLoadsWithItsPropertiesAndTheListOpen() {
    gp::test::TempDatabase db(kSql);
    QFile file(QStringLiteral(GRIDPICK_TEST_FORMS "/customer_form.ui"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray ui = file.readAll();
    ui.replace("@DATABASE@", QString::fromStdString(db.path().string()).toHtmlEscaped().toUtf8());
    QBuffer buffer(&ui);
    buffer.open(QIODevice::ReadOnly);

    QUiLoader loader;
    loader.clearPluginPaths();
    loader.addPluginPath(QFileInfo(QStringLiteral(GRIDPICK_DESIGNER_PLUGIN)).absolutePath());
    QVERIFY(loader.availableWidgets().contains(QString::fromLatin1(kClass)));
    std::unique_ptr<QWidget> form(loader.load(&buffer));
    QVERIFY2(form, qPrintable(loader.errorString()));
    QWidget* pick = form->findChild<QWidget*>(QStringLiteral("customer"));
    QVERIFY(pick);
    QCOMPARE(pick->metaObject()->className(), kClass);

    QCOMPARE(pick->property("boundField").toString(), QStringLiteral("id"));
    QCOMPARE(pick->property("colsCaption").toString(), QStringLiteral("Name;City"));
    QCOMPARE(pick->property("listHeight").toInt(), 1800);
    QCOMPARE(pick->property("onListOnly").toBool(), true);
    QCOMPARE(pick->property("maxLength").toInt(), 30);
    QCOMPARE(pick->property("dropDown").toBool(), true);

    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCoreApplication::processEvents();
    // Where the form put it, at its size, with its list open below it over the form.
    QCOMPARE(pick->geometry(), QRect(20, 20, 240, 20));
    QVERIFY(pick->isVisible());
    auto* list = form->findChild<QTableView*>();  // over the form, not inside the widget
    QVERIFY(list);
    QVERIFY(list->isVisible());
    QWidget* frame = list->parentWidget();
    QCOMPARE(frame->parentWidget(), form.get());
    QVERIFY(!frame->geometry().isEmpty());
    QCOMPARE(frame->geometry().left(), 20);
    QVERIFY(frame->geometry().top() >= 40);
    QCOMPARE(list->model()->rowCount(), 5);
    QCOMPARE(list->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("City"));

    // A typed search: "Marta N" and Enter choose Marta Neri, whose id is the bound value.
    auto* box = pick->findChild<QLineEdit*>();
    QVERIFY(box);
    boundChanges_ = 0;
    connect(pick, SIGNAL(boundTextChanged(QVariant)), this, SLOT(countBound()));
    pick->setFocus();
    QCoreApplication::processEvents();
    for (char c : std::string("Marta N"))
      QTest::keyClick(form->windowHandle(), c, c >= 'A' && c <= 'Z' ? Qt::ShiftModifier : Qt::NoModifier);
    QTest::keyClick(form->windowHandle(), Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(pick->property("text").toString(), QStringLiteral("Marta Neri"));
    QCOMPARE(pick->property("boundText").toString(), QStringLiteral("4"));
    QCOMPARE(pick->property("dropDown").toBool(), false);
    QVERIFY(boundChanges_ > 0);
  }

  // uic sets the texts once, in setupUi(): retranslateUi() touches none of them.
  void uicSetsTheTextsOnce() {
    QProcess uic;
    uic.start(QStringLiteral(GRIDPICK_UIC), {QStringLiteral(GRIDPICK_TEST_FORMS "/customer_form.ui")});
    QVERIFY(uic.waitForFinished(30000));
    QCOMPARE(uic.exitCode(), 0);
    const QString code = QString::fromUtf8(uic.readAllStandardOutput());
    const qsizetype retranslate = code.indexOf(QStringLiteral("void retranslateUi"));
    QVERIFY(retranslate > 0);
    QVERIFY(code.left(retranslate).contains(QStringLiteral("customer->setListRecordSource(")));
    QVERIFY(code.left(retranslate).contains(QStringLiteral("customer->setDropDown(true)")));
    QVERIFY(!code.mid(retranslate).contains(QStringLiteral("customer->")));
  }

  void aFormWithTheWidgetAloneLoads() {
    // Designer and QUiLoader may make the widget with no parent (a form that is the
    // widget itself): it stands on no container and still works.
    QPluginLoader loader(QStringLiteral(GRIDPICK_DESIGNER_PLUGIN));
    QDesignerCustomWidgetInterface* plugin = pluginInterface(loader);
    QVERIFY(plugin);
    std::unique_ptr<QWidget> w(plugin->createWidget(nullptr));
    QVERIFY(w);
    w->setProperty("colsCaption", QStringLiteral("Name"));
    QCOMPARE(w->property("colsCaption").toString(), QStringLiteral("Name"));
    w->show();
    QCoreApplication::processEvents();
  }

 public slots:
  void countBound() { ++boundChanges_; }

 private:
  int boundChanges_ = 0;
};

QTEST_MAIN(DesignerPluginTest)
#include "designer_plugin_test.moc"
