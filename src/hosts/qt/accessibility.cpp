// What assistive technology sees of the control: the widget as a combo box whose value
// is the shown text, its text box as editable text (Qt's own line edit interface, named
// after the widget), the drop button as a button that is expandable, expanded while the
// list is open and collapsed while it is closed, and the list as a table (Qt's own).
// While the user types the focus stays in the text box: the list's current row, its
// whole text, is the text box's description, and no cell claims the focus; a cell does
// (and reads its whole row) only while the list has the keyboard focus.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QTableView>
#include <QToolButton>

#include "hosts/qt/gridpick_widget_p.h"
#include "hosts/qt/listgrid_view_p.h"
#include "hosts/qt/qt_convert.h"

namespace gp::qt {

namespace {

GridPickWidget* ownerOf(QWidget* part) { return part ? qobject_cast<GridPickWidget*>(part->parentWidget()) : nullptr; }

// The name of the control: the widget's accessible name, else its object name.
QString controlName(const GridPickWidget* w) {
  if (!w->accessibleName().isEmpty()) return w->accessibleName();
  return w->objectName();
}

class ControlAccessible : public QAccessibleWidget {
 public:
  explicit ControlAccessible(GridPickWidget* w) : QAccessibleWidget(w, QAccessible::ComboBox) {}
  QString text(QAccessible::Text t) const override {
    auto* w = static_cast<GridPickWidget*>(widget());
    if (t == QAccessible::Name) return controlName(w);
    if (t == QAccessible::Value) return textBoxOf(w)->text();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.expanded = static_cast<GridPickWidget*>(widget())->control().getDropDown() != 0;
    s.collapsed = !s.expanded;
    return s;
  }
  // The text box, the button and, while it is open (or has the focus), the list; the
  // bound text box is never shown.
  int childCount() const override { return int(parts().size()); }
  QAccessibleInterface* child(int index) const override {
    const auto p = parts();
    return index >= 0 && index < int(p.size()) ? QAccessible::queryAccessibleInterface(p[index]) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto p = parts();
    for (qsizetype i = 0; i < p.size(); ++i)
      if (child && child->object() == p[i]) return int(i);
    return -1;
  }

 private:
  QList<QWidget*> parts() const {
    auto* w = static_cast<GridPickWidget*>(widget());
    QList<QWidget*> out{textBoxOf(w), dropButtonOf(w)};
    QWidget* list = listViewOf(w);
    if (w->control().getDropDown() != 0 || list->hasFocus()) out << list;
    return out;
  }
};

class DropButtonAccessible : public QAccessibleWidget {
 public:
  explicit DropButtonAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Button) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return QCoreApplication::translate("GridPick", "Open list");
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    const GridPickWidget* g = ownerOf(widget());
    s.expanded = g && const_cast<GridPickWidget*>(g)->control().getDropDown() != 0;
    s.collapsed = !s.expanded;
    return s;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& action) override {
    if (action == pressAction()) static_cast<QToolButton*>(widget())->click();
  }
};

QAccessibleInterface* factory(const QString& key, QObject* object) {
  if (key == QLatin1String("gp::qt::GridPickWidget"))
    if (auto* w = qobject_cast<GridPickWidget*>(object)) return new ControlAccessible(w);
  if (key == QLatin1String("QToolButton"))
    if (auto* b = dynamic_cast<DropButton*>(object)) return new DropButtonAccessible(b);
  return nullptr;
}

}  // namespace

void GridPickWidgetPrivate::installAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(factory);
    return true;
  }();
  (void)installed;
}

void GridPickWidgetPrivate::announce() {
  Q_Q(GridPickWidget);
  const QString name = controlName(q);
  if (text2_->accessibleName() != name) text2_->setAccessibleName(name);
  if (grid_->accessibleName().isEmpty()) grid_->setAccessibleName(QCoreApplication::translate("GridPick", "List"));
  gp::GridPick& g = *control_;
  const bool open = g.getDropDown() != 0;
  // The list's cell has the focus only while the list has it; in the text box the
  // current row is the box's description (its whole text, columns in order), which a
  // screen reader speaks as it changes without the focus moving off the box.
  grid_->showCurrent(grid_->hasFocus());
  const QString row = open ? grid_->gridModel()->rowText(g.DBGrid1.currentRow()) : QString();
  if (text2_->accessibleDescription() != row) text2_->setAccessibleDescription(row);
  if (open == announcedOpen_ || !QAccessible::isActive()) {
    announcedOpen_ = open;
    return;
  }
  announcedOpen_ = open;
  // Expanded or collapsed: the button and the control say so.
  QAccessible::State changed;
  changed.expanded = true;
  changed.collapsed = true;
  QAccessibleStateChangeEvent onButton(button_, changed);
  QAccessible::updateAccessibility(&onButton);
  QAccessibleStateChangeEvent onControl(q, changed);
  QAccessible::updateAccessibility(&onControl);
}

}  // namespace gp::qt
