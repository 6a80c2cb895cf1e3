// What a screen reader sees: the control's accessible tree (a combo box holding an
// editable text, an expandable button and a table), and the events it is sent as the
// user types a search (the current row announced while the focus stays in the text
// box) and as the list opens and closes.
#include <QAccessible>
#include <QScopeGuard>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include "hosts/qt/gridpick_widget.h"
#include "hosts/qt/gridpick_widget_p.h"
#include "support/fixtures.h"

using gp::qt::GridPickWidget;

namespace {

const char* kSql = R"sql(
CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT);
INSERT INTO customers VALUES (1, 'Anna'), (2, 'Bruno'), (3, 'Carla'), (4, 'Carlo'), (5, 'Dora');
)sql";

struct Seen {
  QAccessible::Event type;
  QAccessible::Role role;
  QString name;
  bool expanded;
};
QList<Seen>* seen = nullptr;

void record(QAccessibleEvent* e) {
  if (!seen) return;
  QAccessibleInterface* i = e->accessibleInterface();
  if (!i) return;
  bool expanded = false;
  if (e->type() == QAccessible::StateChanged) expanded = i->state().expanded;
  seen->push_back({e->type(), i->role(), i->text(QAccessible::Name), expanded});
}

QAccessibleInterface* childWithRole(QAccessibleInterface* parent, QAccessible::Role role) {
  for (int i = 0; i < parent->childCount(); ++i)
    if (QAccessibleInterface* c = parent->child(i); c && c->role() == role) return c;
  return nullptr;
}

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QAccessible::installUpdateHandler(record);
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    QVERIFY(QAccessible::isActive());
  }

  void theTreeAndTheEventsOfASearch() {
    gp::test::TempDatabase db(kSql);
    QWidget window;
    window.resize(400, 300);
    auto* before = new QLineEdit(&window);
    before->setGeometry(8, 260, 100, 22);
    auto* pick = new GridPickWidget(&window, gp::Build::V196, gp::Locale::enUS());
    pick->setAccessibleName(QStringLiteral("Customer"));
    pick->placeNew(300, 300);
    gp::GridPick& g = pick->control();
    g.letBoundField(gp::Variant(u"id"));
    g.letListSearchField(gp::Variant(u"name"));
    g.letColsField(u"name");
    g.letListRecordSource(u"SELECT id, name FROM customers ORDER BY name");
    g.letListDataBaseName(db.path16());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    QCoreApplication::processEvents();
    pick->sync();

    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(pick);
    QVERIFY(control);
    QCOMPARE(control->role(), QAccessible::ComboBox);
    QCOMPARE(control->text(QAccessible::Name), QStringLiteral("Customer"));
    QAccessibleInterface* text = childWithRole(control, QAccessible::EditableText);
    QAccessibleInterface* button = childWithRole(control, QAccessible::Button);
    QAccessibleInterface* table = childWithRole(control, QAccessible::Table);
    QVERIFY(text && button && table);
    QCOMPARE(text->text(QAccessible::Name), QStringLiteral("Customer"));
    QVERIFY(button->state().expandable);
    QVERIFY(!button->state().expanded);
    QVERIFY(!button->actionInterface()->actionNames().isEmpty());

    QList<Seen> events;
    seen = &events;
    auto stop = qScopeGuard([] { seen = nullptr; });
    QTest::keyClick(&window, Qt::Key_Tab);  // DropDownAuto: the list opens with the focus
    QCoreApplication::processEvents();
    QVERIFY(g.getDropDown() != 0);
    QVERIFY(button->state().expanded);
    auto opened = std::find_if(events.begin(), events.end(), [](const Seen& s) {
      return s.type == QAccessible::StateChanged && s.role == QAccessible::Button && s.expanded;
    });
    QVERIFY(opened != events.end());

    events.clear();
    QTest::keyClicks(gp::qt::textBoxOf(pick), "carlo");
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), gp::qt::textBoxOf(pick));
    QCOMPARE(text->text(QAccessible::Value), QStringLiteral("carlo"));
    QCOMPARE(control->text(QAccessible::Value), QStringLiteral("carlo"));
    QStringList announced;
    for (const Seen& s : events)
      if (s.type == QAccessible::Focus && s.role == QAccessible::Cell) announced << s.name;
    // "c" finds Carla, "carl" still Carla, "carlo" moves on to Carlo: each move once.
    QCOMPARE(announced, QStringList({"Carla", "Carlo"}));
    // The tree names the current row.
    QAccessibleInterface* current = table->tableInterface()->cellAt(3, 0);
    QVERIFY(current->state().focused);
    QCOMPARE(current->text(QAccessible::Name), QStringLiteral("Carlo"));

    events.clear();
    QTest::keyClick(gp::qt::textBoxOf(pick), Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY(g.getDropDown() == 0);
    QVERIFY(!button->state().expanded);
    auto closed = std::find_if(events.begin(), events.end(), [](const Seen& s) {
      return s.type == QAccessible::StateChanged && s.role == QAccessible::Button && !s.expanded;
    });
    QVERIFY(closed != events.end());
    seen = nullptr;
  }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
