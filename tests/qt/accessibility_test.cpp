// What a screen reader sees: the control's accessible tree (a combo box holding an
// editable text, an expandable button and a table), and the events it is sent as the
// user types a search (the current row, its whole text, as the text box's description
// while the focus stays there; no cell claims the focus), moves into the list (the
// current cell, reading its whole row, has the focus) and as the list opens and closes
// (expanded, collapsed).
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
#include "qt/support/picker_window.h"
#include "support/fixtures.h"

using gp::qt::GridPickWidget;

namespace {

const char* kSql = R"sql(
CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT, city TEXT);
INSERT INTO customers VALUES (1, 'Anna', 'Bari'), (2, 'Bruno', 'Como'), (3, 'Carla', 'Roma'),
  (4, 'Carlo', 'Pisa'), (5, 'Dora', 'Asti'), (6, 'Dora', 'Lodi');
)sql";

struct Seen {
  QAccessible::Event type;
  QAccessible::Role role;
  QString name;
  bool expanded;
  bool collapsed;
  QString description;
};
QList<Seen>* seen = nullptr;

void record(QAccessibleEvent* e) {
  if (!seen) return;
  QAccessibleInterface* i = e->accessibleInterface();
  if (!i) return;
  bool expanded = false, collapsed = false;
  if (e->type() == QAccessible::StateChanged) {
    expanded = i->state().expanded;
    collapsed = i->state().collapsed;
  }
  seen->push_back({e->type(), i->role(), i->text(QAccessible::Name), expanded, collapsed,
                   i->text(QAccessible::Description)});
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
    gp::test::PickerWindow f(&db, {.colsField = u"name;city",
                                   .source = u"SELECT id, name, city FROM customers ORDER BY name, id"});
    QWidget& window = f.window;
    auto* pick = f.pick;
    gp::GridPick& g = f.g();
    pick->setAccessibleName(QStringLiteral("Customer"));
    QVERIFY(f.show());

    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(pick);
    QVERIFY(control);
    QCOMPARE(control->role(), QAccessible::ComboBox);
    QCOMPARE(control->text(QAccessible::Name), QStringLiteral("Customer"));
    QAccessibleInterface* text = childWithRole(control, QAccessible::EditableText);
    QAccessibleInterface* button = childWithRole(control, QAccessible::Button);
    // Closed, the picker holds no list; the list's own table stands over the window.
    QCOMPARE(control->childCount(), 2);
    QVERIFY(!childWithRole(control, QAccessible::Table));
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(gp::qt::listViewOf(pick));
    QVERIFY(text && button && table);
    QCOMPARE(text->text(QAccessible::Name), QStringLiteral("Customer"));
    QVERIFY(button->state().expandable);
    QVERIFY(!button->state().expanded);
    QVERIFY(button->state().collapsed);
    QVERIFY(!button->actionInterface()->actionNames().isEmpty());
    // Closed, no cell claims the focus.
    for (int r = 0; r < table->tableInterface()->rowCount(); ++r)
      QVERIFY(!table->tableInterface()->cellAt(r, 0)->state().focused);

    QList<Seen> events;
    seen = &events;
    auto stop = qScopeGuard([] { seen = nullptr; });
    QTest::keyClick(&window, Qt::Key_Tab);  // DropDownAuto: the list opens with the focus
    QCoreApplication::processEvents();
    QVERIFY(g.getDropDown() != 0);
    QVERIFY(button->state().expanded);
    QVERIFY(!button->state().collapsed);
    QCOMPARE(childWithRole(control, QAccessible::Table), table);  // open, it holds its list
    // Tabbing in announces no cell of the list.
    for (const Seen& s : events) QVERIFY(!(s.type == QAccessible::Focus && s.role == QAccessible::Cell));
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
    QStringList described;
    for (const Seen& s : events) {
      QVERIFY2(!(s.type == QAccessible::Focus && s.role == QAccessible::Cell), qPrintable(s.name));
      if (s.type == QAccessible::DescriptionChanged && s.role == QAccessible::EditableText) described << s.description;
    }
    // "c" finds Carla, "carl" still Carla, "carlo" moves on to Carlo: each move once,
    // each the whole row.
    QCOMPARE(described, QStringList({"Carla, Roma", "Carlo, Pisa"}));
    QCOMPARE(text->text(QAccessible::Description), QStringLiteral("Carlo, Pisa"));
    QVERIFY(!table->tableInterface()->cellAt(3, 0)->state().focused);

    // Down moves the focus into the list: its current cell has it and reads its row.
    events.clear();
    QTest::keyClick(gp::qt::textBoxOf(pick), Qt::Key_Down);
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(gp::qt::listViewOf(pick)));
    QStringList focused;
    for (const Seen& s : events)
      if (s.type == QAccessible::Focus && s.role == QAccessible::Cell) focused << s.name;
    QCOMPARE(focused, QStringList({"Carlo, Pisa"}));
    // Two rows of one name sound apart.
    events.clear();
    QTest::keyClick(gp::qt::listViewOf(pick), Qt::Key_Down);
    QTest::keyClick(gp::qt::listViewOf(pick), Qt::Key_Down);
    QCoreApplication::processEvents();
    focused.clear();
    for (const Seen& s : events)
      if (s.type == QAccessible::Focus && s.role == QAccessible::Cell) focused << s.name;
    QCOMPARE(focused, QStringList({"Dora, Asti", "Dora, Lodi"}));
    int focusedCells = 0;
    for (int r = 0; r < table->tableInterface()->rowCount(); ++r)
      for (int c = 0; c < table->tableInterface()->columnCount(); ++c)
        focusedCells += table->tableInterface()->cellAt(r, c)->state().focused ? 1 : 0;
    QCOMPARE(focusedCells, 1);
    QTest::keyClick(gp::qt::listViewOf(pick), Qt::Key_Up);
    QTest::keyClick(gp::qt::listViewOf(pick), Qt::Key_Up);
    QTest::keyClick(gp::qt::listViewOf(pick), Qt::Key_Up);
    gp::qt::textBoxOf(pick)->setFocus();
    QCoreApplication::processEvents();

    events.clear();
    QTest::keyClick(gp::qt::textBoxOf(pick), Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY(g.getDropDown() == 0);
    QVERIFY(!button->state().expanded);
    auto closed = std::find_if(events.begin(), events.end(), [](const Seen& s) {
      return s.type == QAccessible::StateChanged && s.role == QAccessible::Button && !s.expanded && s.collapsed;
    });
    QVERIFY(closed != events.end());
    seen = nullptr;
  }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
