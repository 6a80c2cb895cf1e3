// Not part of the API: the list grid view behind GridPickWidget::listView().
// The list grid on the screen: a table model over the list grid model (virtual: only
// the cells the view paints are read, through ListGrid::cellText) and a table view
// that draws the current row or cell as MarqueeStyle says and hands every key and click
// to the control instead of moving a selection of its own. The scroll position is the
// grid model's (topRow, leftCol); the view follows it and writes the user's scrolling
// back.
#pragma once
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <memory>
#include <vector>

#include "grid/listgrid.h"

namespace gp::qt {

class GridPickWidgetPrivate;

class ListGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  ListGridModel(gp::ListGrid& grid, const gp::Locale& locale, QObject* parent);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // The column of the grid's collection shown as view column `viewColumn`, and back
  // (-1 when the grid column is hidden).
  int gridColumn(int viewColumn) const;
  int viewColumn(int gridColumn) const;
  // Compares rows and columns with what the view was last told and resets the model
  // when they differ. True when it reset.
  bool refresh();
  void setLocale(const gp::Locale& loc);
  // The text of a row's shown cells, in order, for assistive technology.
  QString rowText(int row) const;

 private:
  gp::ListGrid& grid_;
  const gp::Locale* locale_;
  std::weak_ptr<gp::Recordset> recordset_;
  int rows_ = 0;
  std::vector<int> shown_;  // grid column indexes of the visible columns
  std::vector<std::pair<const gp::GridColumn*, std::u16string>> signature_;
  std::vector<std::u16string> look_;  // caption, format and alignment of each column
};

class ListGridView : public QTableView {
  Q_OBJECT

 public:
  ListGridView(GridPickWidgetPrivate* host, gp::ListGrid& grid, const gp::Locale& locale, QWidget* parent);

  ListGridModel* gridModel() const { return model_; }
  gp::ListGrid& grid() const { return grid_; }
  // The view column of the current cell (the last one clicked).
  int currentViewColumn() const { return currentColumn_; }
  // Fonts, colours, sizes, scroll bars and the scroll position from the model.
  void showModel(double twipsPerPixel);
  void setLocale(const gp::Locale& loc) { model_->setLocale(loc); viewport()->update(); }
  // The point of the grid (its own top-left corner) as twips.
  QPointF gridTwips(QPoint posInGrid) const;
  // The view's current index: the list's current row while `focused`, else none.
  void showCurrent(bool focused);

 protected:
  bool event(QEvent* e) override;  // every handler below, guarded
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  bool viewportEvent(QEvent* e) override;
  bool focusNextPrevChild(bool next) override;
  void paintEvent(QPaintEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  bool headingsEvent(QObject* watched, QEvent* e);  // eventFilter, unguarded
  void applyScroll();
  void userScrolledRows(int value);
  void userScrolledColumns(int value);
  void pressAt(QMouseEvent* e, QPoint posInGrid, bool raiseDown);

  GridPickWidgetPrivate* host_;
  gp::ListGrid& grid_;
  ListGridModel* model_;
  int currentColumn_ = 0;
  int shownLeftCol_ = -1;
  int shownCurrent_ = -1;
  QStyle* style_ = nullptr;
  bool applying_ = false;
  double tpp_ = 15;
};

// Paints a cell: the list's colours and body font, the column's alignment, and the
// marquee of the current row or cell.
class MarqueeDelegate : public QStyledItemDelegate {
 public:
  explicit MarqueeDelegate(ListGridView* view) : QStyledItemDelegate(view), view_(view) {}
  void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override;

 private:
  ListGridView* view_;
};

}  // namespace gp::qt
