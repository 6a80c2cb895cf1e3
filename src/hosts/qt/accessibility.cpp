// What assistive technology sees of the control: the widget as a combo box whose value
// is the shown text, its text box as editable text (Qt's own line edit interface, named
// after the widget), the drop button as a button that is expandable and expanded while
// the list is open, and the list as a table (Qt's own) whose current row is announced
// as it moves. The focus stays in the text box while the user types and the list
// follows, so the view's current index follows the list's current row: Qt's table view
// then sends a focus event for that cell whether it has the focus or not, the way a
// combo box announces its current item, and the cell reads as focused in the tree.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QTableView>
#include <QToolButton>
#include <array>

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
    return s;
  }
  // The text box, the button and the list; the bound text box is never shown.
  int childCount() const override { return int(parts().size()); }
  QAccessibleInterface* child(int index) const override {
    const auto p = parts();
    return index >= 0 && index < int(p.size()) ? QAccessible::queryAccessibleInterface(p[size_t(index)]) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto p = parts();
    for (size_t i = 0; i < p.size(); ++i)
      if (child && child->object() == p[i]) return int(i);
    return -1;
  }

 private:
  std::array<QWidget*, 3> parts() const {
    auto* w = static_cast<GridPickWidget*>(widget());
    return {textBoxOf(w), dropButtonOf(w),
            listViewOf(w)};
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
  const int row = g.DBGrid1.currentRow();
  auto* model = grid_->gridModel();
  // The view's current index is the list's current row, so the cell reads as focused
  // in the tree; it neither scrolls nor selects (the view scrolls as the model says).
  const int column = std::clamp(grid_->currentViewColumn(), 0, std::max(0, model->columnCount() - 1));
  const QModelIndex index = row >= 0 && row < model->rowCount() && model->columnCount() > 0
                                ? model->index(row, column) : QModelIndex();
  // Qt's table view announces a new current cell itself, focused or not.
  const bool moved = grid_->selectionModel() && grid_->selectionModel()->currentIndex() != index;
  if (moved) grid_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  const bool opened = open && !announcedOpen_;
  if (open == announcedOpen_ || !QAccessible::isActive()) {
    announcedOpen_ = open;
    return;
  }
  announcedOpen_ = open;
  QAccessible::State changed;
  changed.expanded = true;
  QAccessibleStateChangeEvent onButton(button_, changed);
  QAccessible::updateAccessibility(&onButton);
  QAccessibleStateChangeEvent onControl(q, changed);
  QAccessible::updateAccessibility(&onControl);
  // A list that opens on the row it already had names that row too.
  if (!opened || moved || !index.isValid() || grid_->hasFocus()) return;
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid_);
  QAccessibleTableInterface* cells = table ? table->tableInterface() : nullptr;
  QAccessibleInterface* cell = cells ? cells->cellAt(row, column) : nullptr;
  if (!cell) return;
  QAccessibleEvent focus(cell, QAccessible::Focus);
  QAccessible::updateAccessibility(&focus);
}

}  // namespace gp::qt
