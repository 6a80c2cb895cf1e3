// What assistive technology sees of the control: the widget as a combo box whose value
// is the shown text, its text box as editable text (Qt's own line edit interface, named
// after the widget), the drop button as a button that is expandable, expanded while the
// list is open and collapsed while it is closed, and the list as a table of its own that
// is seen only while the list is open (or has the focus).
// While the user types the focus stays in the text box: the list's current row, its
// whole text, is the text box's description, and no cell claims the focus; a cell does
// (and reads its whole row) only while the list has the keyboard focus.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHash>
#include <QHeaderView>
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

// The list as a table of its own, because it must say when it is not seen (closed, its
// frame is empty): Qt's table always reads as showing. Its children are laid out as Qt's
// table view counts them when it sends the focus event of its current cell (a row of
// headings, then the rows, each after a place for its row heading, which the list
// does not show), so those events name these cells. Cells are made
// on demand, kept while the rows stay, and handed back to Qt's registry when they change.
class ListCellAccessible;

class ListAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit ListAccessible(ListGridView* view) : QAccessibleWidget(view, QAccessible::Table) {
    QObject::connect(view->gridModel(), &QAbstractItemModel::modelAboutToBeReset, view, [this] { clearCells(); });
    QObject::connect(view->gridModel(), &QAbstractItemModel::layoutAboutToBeChanged, view, [this] { clearCells(); });
  }
  ~ListAccessible() override { clearCells(); }

  ListGridView* view() const { return static_cast<ListGridView*>(widget()); }
  // Seen: the list is open, or has the focus (its frame is empty while closed).
  bool seen() const {
    const GridPickWidget* g = controlOf(view());
    return view()->hasFocus() || (g && const_cast<GridPickWidget*>(g)->control().getDropDown() != 0);
  }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (!seen()) s.invisible = s.offscreen = true;
    return s;
  }
  int childCount() const override { return (rowCount() + 1) * (columnCount() + 1); }
  QAccessibleInterface* child(int index) const override {
    const int width = columnCount() + 1;
    if (index < 0 || index >= childCount()) return nullptr;
    const int row = index / width - 1, column = index % width - 1;
    if (column < 0) return nullptr;  // no row headings
    return cell(row, column);
  }
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override {
    const QModelIndex i = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return i.isValid() ? cell(i.row(), i.column()) : nullptr;
  }

  // --- The table.
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return nullptr;
    return cell(row, column);
  }
  int selectedCellCount() const override { return 0; }
  QList<QAccessibleInterface*> selectedCells() const override { return {}; }
  QString columnDescription(int column) const override {
    return view()->model()->headerData(column, Qt::Horizontal).toString();
  }
  QString rowDescription(int) const override { return {}; }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return 0; }
  int columnCount() const override { return view()->model()->columnCount(); }
  int rowCount() const override { return view()->model()->rowCount(); }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override { return {}; }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int) const override { return false; }
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override { clearCells(); }

  // A cell (row -1: a heading), made once and kept until the rows change.
  QAccessibleInterface* cell(int row, int column) const;

 private:
  void clearCells() {
    for (QAccessible::Id id : std::as_const(cells_)) QAccessible::deleteAccessibleInterface(id);
    cells_.clear();
  }
  mutable QHash<quint64, QAccessible::Id> cells_;
};

class ListCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
 public:
  ListCellAccessible(ListGridView* view, int row, int column) : view_(view), row_(row), column_(column) {}

  bool isValid() const override {
    return view_ && column_ < view_->model()->columnCount() && row_ < view_->model()->rowCount();
  }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return view_ ? QAccessible::queryAccessibleInterface(view_) : nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    if (row_ < 0) return t == QAccessible::Name ? view_->model()->headerData(column_, Qt::Horizontal).toString() : QString();
    const QModelIndex i = view_->model()->index(row_, column_);
    if (t == QAccessible::Name) return i.data(Qt::AccessibleTextRole).toString();  // the whole row
    if (t == QAccessible::Value) return i.data(Qt::DisplayRole).toString();       // the cell
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    if (row_ < 0) {
      QHeaderView* h = view_->horizontalHeader();
      const QRect r(h->sectionViewportPosition(column_), 0, h->sectionSize(column_), h->height());
      return QRect(h->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    const QRect r = view_->visualRect(view_->model()->index(row_, column_));
    return QRect(view_->viewport()->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override { return row_ < 0 ? QAccessible::ColumnHeader : QAccessible::Cell; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) return s;
    auto* table = static_cast<ListAccessible*>(QAccessible::queryAccessibleInterface(view_));
    const QRect r = row_ < 0 ? QRect() : view_->visualRect(view_->model()->index(row_, column_));
    if (!table->seen() || (row_ >= 0 && !view_->viewport()->rect().intersects(r))) s.invisible = s.offscreen = true;
    if (row_ >= 0) {
      s.focusable = true;
      const QModelIndex current = view_->selectionModel() ? view_->selectionModel()->currentIndex() : QModelIndex();
      // Only while the list has the keyboard focus, and only its current cell.
      s.focused = view_->hasFocus() && current.row() == row_ && current.column() == column_;
    }
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    return t == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
  }

  // --- The cell.
  bool isSelected() const override { return false; }
  QList<QAccessibleInterface*> columnHeaderCells() const override {
    if (!view_ || row_ < 0 || view_->horizontalHeader()->isHidden()) return {};
    return {static_cast<ListAccessible*>(QAccessible::queryAccessibleInterface(view_))->cell(-1, column_)};
  }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return column_; }
  int rowIndex() const override { return row_; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return parent(); }

 private:
  QPointer<ListGridView> view_;
  int row_, column_;
};

int ListAccessible::indexOfChild(const QAccessibleInterface* child) const {
  const auto* cellChild = child ? const_cast<QAccessibleInterface*>(child)->tableCellInterface() : nullptr;
  if (!cellChild) return -1;
  return (cellChild->rowIndex() + 1) * (columnCount() + 1) + cellChild->columnIndex() + 1;
}

QAccessibleInterface* ListAccessible::cell(int row, int column) const {
  const quint64 key = (quint64(quint32(row + 1)) << 32) | quint32(column);
  if (auto it = cells_.constFind(key); it != cells_.cend())
    if (QAccessibleInterface* known = QAccessible::accessibleInterface(*it)) return known;
  auto* made = new ListCellAccessible(view(), row, column);
  cells_.insert(key, QAccessible::registerAccessibleInterface(made));
  return made;
}

QAccessibleInterface* factory(const QString& key, QObject* object) {
  if (key == QLatin1String("gp::qt::GridPickWidget"))
    if (auto* w = qobject_cast<GridPickWidget*>(object)) return new ControlAccessible(w);
  if (key == QLatin1String("QToolButton"))
    if (auto* b = dynamic_cast<DropButton*>(object)) return new DropButtonAccessible(b);
  if (key == QLatin1String("gp::qt::ListGridView"))
    if (auto* v = qobject_cast<ListGridView*>(object)) return new ListAccessible(v);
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
  // The list is seen from now on, or no longer (a client keeps its showing state).
  QAccessibleEvent shown(grid_, open ? QAccessible::ObjectShow : QAccessible::ObjectHide);
  QAccessible::updateAccessibility(&shown);
}

}  // namespace gp::qt
