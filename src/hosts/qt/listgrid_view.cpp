// The list grid's table model, view and cell painter. Nothing here moves the list on its
// own: keys and clicks go to the control (which moves the recordset), and the view is
// told afterwards what to show. Only visible cells are read, so a list of a million
// rows opens and scrolls as fast as a short one.
#include "hosts/qt/listgrid_view_p.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <qdrawutil.h>

#include "hosts/qt/gridpick_widget_p.h"
#include "hosts/qt/qt_convert.h"

namespace gp::qt {

// ---------------------------------------------------------------- model

ListGridModel::ListGridModel(gp::ListGrid& grid, const gp::Locale& locale, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid), locale_(&locale) {}

int ListGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int ListGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(shown_.size());
}

int ListGridModel::gridColumn(int viewColumn) const {
  return viewColumn >= 0 && size_t(viewColumn) < shown_.size() ? shown_[size_t(viewColumn)] : -1;
}

int ListGridModel::viewColumn(int gridColumn) const {
  for (size_t i = 0; i < shown_.size(); ++i)
    if (shown_[i] == gridColumn) return int(i);
  return -1;
}

QVariant ListGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_) return {};
  const int col = gridColumn(index.column());
  if (col < 0) return {};
  switch (role) {
    case Qt::DisplayRole:
      return toQ(grid_.cellText(index.row(), col, *locale_));
    case Qt::AccessibleTextRole:
      // A screen reader on a cell reads its whole row, so rows of one name differ.
      return rowText(index.row());
    case Qt::TextAlignmentRole:
      switch (grid_.cellAlignment(col)) {
        case 1: return int(Qt::AlignRight | Qt::AlignVCenter);
        case 2: return int(Qt::AlignHCenter | Qt::AlignVCenter);
        default: return int(Qt::AlignLeft | Qt::AlignVCenter);
      }
    default:
      return {};
  }
}

QString ListGridModel::rowText(int row) const {
  if (row < 0 || row >= rows_) return {};
  QStringList cells;
  for (int c = 0; c < columnCount(); ++c) {
    const int col = gridColumn(c);
    if (col >= 0) cells << toQ(grid_.cellText(row, col, *locale_));
  }
  return cells.join(QStringLiteral(", "));
}

QVariant ListGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  const int col = gridColumn(section);
  if (col < 0 || col >= grid_.columns->count()) return {};
  if (role == Qt::DisplayRole) {
    // A column without a caption is headed by its field's name.
    const auto& c = *grid_.columns->items[size_t(col)];
    return toQ(c.caption.empty() ? c.dataField : c.caption);
  }
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

bool ListGridModel::refresh() {
  auto rs = grid_.data().recordset();
  const int rows = grid_.rowCount();
  std::vector<int> shown;
  std::vector<std::pair<const gp::GridColumn*, std::u16string>> sig;
  std::vector<std::u16string> look;
  const auto& items = grid_.columns->items;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i]->visible == 0) continue;
    shown.push_back(int(i));
    sig.emplace_back(items[i].get(), items[i]->dataField);
    look.push_back(items[i]->caption + u'\n' + items[i]->numberFormat + u'\n' +
                   char16_t(u'0' + items[i]->alignment));
  }
  const bool sameRecordset = !recordset_.owner_before(rs) && !rs.owner_before(recordset_) &&
                             (rs != nullptr) == !recordset_.expired();
  if (sameRecordset && rows == rows_ && sig == signature_) {
    if (look != look_) {
      // Captions, formats or alignments changed: the same cells, drawn anew.
      look_ = std::move(look);
      if (!shown_.empty()) {
        emit headerDataChanged(Qt::Horizontal, 0, int(shown_.size()) - 1);
        if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, int(shown_.size()) - 1));
      }
    }
    return false;
  }
  beginResetModel();
  recordset_ = rs;
  rows_ = rows;
  shown_ = std::move(shown);
  signature_ = std::move(sig);
  look_ = std::move(look);
  endResetModel();
  return true;
}

void ListGridModel::setLocale(const gp::Locale& loc) {
  locale_ = &loc;
  if (rows_ > 0 && !shown_.empty()) emit dataChanged(index(0, 0), index(rows_ - 1, int(shown_.size()) - 1));
}

// ---------------------------------------------------------------- view

namespace {
// Scroll bars as thick as the list model counts them (255 twips), so the rows the view
// shows are the rows the model pages by.
class ListStyle : public QProxyStyle {
 public:
  int extent = 17;
  int pixelMetric(PixelMetric m, const QStyleOption* opt, const QWidget* w) const override {
    if (m == PM_ScrollBarExtent) return extent;
    return QProxyStyle::pixelMetric(m, opt, w);
  }
};
}  // namespace

ListGridView::ListGridView(GridPickWidgetPrivate* host, gp::ListGrid& grid, const gp::Locale& locale,
                           QWidget* parent)
    : QTableView(parent), host_(host), grid_(grid), model_(new ListGridModel(grid, locale, this)) {
  setModel(model_);
  setItemDelegate(new MarqueeDelegate(this));
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTabKeyNavigation(false);
  setAutoScroll(false);
  setDragEnabled(false);
  setCornerButtonEnabled(false);
  setWordWrap(false);
  setFocusPolicy(Qt::ClickFocus);
  // No frame: the control's layout gives the list exactly its columns and a scroll bar.
  setFrameShape(QFrame::NoFrame);
  auto* style = new ListStyle;
  style->setParent(this);
  style_ = style;
  setStyle(style);
  verticalScrollBar()->setStyle(style);
  horizontalScrollBar()->setStyle(style);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  viewport()->setMouseTracking(true);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setMinimumSectionSize(1);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setMinimumSectionSize(0);
  horizontalHeader()->setStretchLastSection(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->viewport()->installEventFilter(this);
  horizontalHeader()->viewport()->setMouseTracking(true);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ListGridView::userScrolledRows);
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &ListGridView::userScrolledColumns);
}

QPointF ListGridView::gridTwips(QPoint posInGrid) const {
  return QPointF(posInGrid.x() * tpp_, posInGrid.y() * tpp_);
}

void ListGridView::showModel(double tpp) {
  tpp_ = tpp;
  auto* style = static_cast<ListStyle*>(style_);
  const int extent = std::max(1, int(std::lround(255 / tpp)));
  if (style->extent != extent) {
    style->extent = extent;
    verticalScrollBar()->updateGeometry();
    horizontalScrollBar()->updateGeometry();
  }
  model_->refresh();
  const QFont body = toQFont(*grid_.font);
  if (font() != body) setFont(body);
  const int rowPx = std::max(1, int(std::lround(grid_.rowHeight() / tpp)));
  if (verticalHeader()->defaultSectionSize() != rowPx) verticalHeader()->setDefaultSectionSize(rowPx);
  QHeaderView* head = horizontalHeader();
  if (grid_.columnHeaders) {
    const QFont hf = toQFont(*grid_.headFont);
    if (head->font() != hf) head->setFont(hf);
    const int headPx = std::max(1, int(std::lround(grid_.headerHeight() / tpp)));
    if (head->height() != headPx || head->minimumHeight() != headPx) head->setFixedHeight(headPx);
    if (head->isHidden()) head->show();
  } else if (!head->isHidden()) {
    head->hide();
  }
  // Column edges are rounded, not widths, so the columns add up to the pixels the
  // layout gave the list.
  double edge = 0;
  for (int c = 0; c < model_->columnCount(); ++c) {
    const int gc = model_->gridColumn(c);
    const float w = gc >= 0 && gc < grid_.columns->count() ? grid_.columns->items[size_t(gc)]->width : 0;
    const int from = int(std::lround(edge / tpp));
    edge += std::max(0.0, double(w));
    const int px = int(std::lround(edge / tpp)) - from;
    if (head->sectionSize(c) != px) head->resizeSection(c, px);
  }
  Qt::ScrollBarPolicy h = Qt::ScrollBarAsNeeded, v = Qt::ScrollBarAsNeeded;
  switch (grid_.scrollBars) {
    case 0: h = v = Qt::ScrollBarAlwaysOff; break;
    case 1: h = Qt::ScrollBarAlwaysOn; v = Qt::ScrollBarAlwaysOff; break;
    case 2: h = Qt::ScrollBarAlwaysOff; v = Qt::ScrollBarAlwaysOn; break;
    case 3: h = v = Qt::ScrollBarAlwaysOn; break;
    default: break;
  }
  if (horizontalScrollBarPolicy() != h) setHorizontalScrollBarPolicy(h);
  if (verticalScrollBarPolicy() != v) setVerticalScrollBarPolicy(v);
  followColors(this, grid_.backColor, grid_.foreColor, QPalette::Base, QPalette::Text);
  applyScroll();
  viewport()->update();
  head->viewport()->update();
}

void ListGridView::applyScroll() {
  if (applying_) return;
  applying_ = true;
  executeDelayedItemsLayout();
  updateGeometries();
  const int top = grid_.shownTopRow();
  if (verticalScrollBar()->value() != top) verticalScrollBar()->setValue(top);
  // Where fonts or the screen make the view hold other rows than the model counts, the
  // current row is still kept in view, once per move.
  const int cur = grid_.currentRow();
  if (cur != shownCurrent_) {
    shownCurrent_ = cur;
    if (cur >= 0 && cur < model_->rowCount() && model_->columnCount() > 0) {
      const QRect r = visualRect(model_->index(cur, 0));
      if (r.top() < 0 || r.bottom() >= viewport()->height()) {
        scrollTo(model_->index(cur, 0), QAbstractItemView::EnsureVisible);
        grid_.topRow = verticalScrollBar()->value();
      }
    }
  }
  const int left = grid_.shownLeftCol();
  if (left != shownLeftCol_) {
    shownLeftCol_ = left;
    int vc = -1;
    for (int c = 0; c < model_->columnCount() && vc < 0; ++c)
      if (model_->gridColumn(c) >= left) vc = c;
    horizontalScrollBar()->setValue(vc >= 0 ? horizontalHeader()->sectionPosition(vc) : 0);
  }
  applying_ = false;
}

void ListGridView::userScrolledRows(int value) {
  if (applying_) return;
  grid_.topRow = value;
  viewport()->update();
}

void ListGridView::userScrolledColumns(int value) {
  if (applying_) return;
  const int vc = horizontalHeader()->logicalIndexAt(0);
  (void)value;
  const int gc = model_->gridColumn(vc);
  if (gc >= 0) {
    grid_.leftCol = int16_t(gc);
    shownLeftCol_ = gc;
  }
}

void ListGridView::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
    e->ignore();
    return;
  }
  e->accept();
  host_->keyWentDown(e);
  host_->gridKeyDown(e);
}

void ListGridView::keyReleaseEvent(QKeyEvent* e) {
  // The list raises no key release of its own.
  e->accept();
  if (!e->isAutoRepeat()) host_->keyCameUp(e);
}

void ListGridView::pressAt(QMouseEvent* e, QPoint posInGrid, bool raiseDown) {
  const QPoint vp = viewport()->mapFrom(this, posInGrid);
  if (viewport()->rect().contains(vp)) {
    const int c = columnAt(vp.x());
    if (c >= 0) currentColumn_ = c;
    const int r = rowAt(vp.y());
    // The platform's own effect of a click: the row under the pointer becomes current.
    if (r >= 0) grid_.moveToRow(r);
  }
  if (raiseDown) host_->childMouse(grid_.mouse, GridPickWidgetPrivate::Mouse::Down, e, posInGrid);
  else host_->syncNow();
}

void ListGridView::mousePressEvent(QMouseEvent* e) {
  pressAt(e, viewport()->mapTo(this, e->position().toPoint()), true);
}

void ListGridView::mouseDoubleClickEvent(QMouseEvent* e) {
  // The second press of a double click is the double click itself, not a MouseDown.
  pressAt(e, viewport()->mapTo(this, e->position().toPoint()), false);
}

void ListGridView::mouseMoveEvent(QMouseEvent* e) {
  host_->childMouse(grid_.mouse, GridPickWidgetPrivate::Mouse::Move, e,
                    viewport()->mapTo(this, e->position().toPoint()));
}

void ListGridView::mouseReleaseEvent(QMouseEvent* e) {
  host_->childMouse(grid_.mouse, GridPickWidgetPrivate::Mouse::Up, e,
                    viewport()->mapTo(this, e->position().toPoint()));
}

void ListGridView::resizeEvent(QResizeEvent* e) {
  QTableView::resizeEvent(e);
  applyScroll();
}

bool ListGridView::viewportEvent(QEvent* e) {
  bool handled = true;
  host_->guarded([&] { handled = QTableView::viewportEvent(e); });
  return handled;
}

bool ListGridView::focusNextPrevChild(bool next) {
  // Tab and Backtab in the list leave the control, as from its text box.
  return host_->focusPastControl(next);
}

// While the list has the focus its current row carries a dotted frame over the marquee,
// so the user sees where the arrow keys act.
void ListGridView::paintEvent(QPaintEvent* e) {
  QTableView::paintEvent(e);
  const int cur = grid_.currentRow();
  const int cols = model_->columnCount();
  if (!hasFocus() || cur < 0 || cur >= model_->rowCount() || cols == 0) return;
  const QRect row = visualRect(model_->index(cur, 0)).united(visualRect(model_->index(cur, cols - 1)));
  if (!row.isValid() || !row.intersects(viewport()->rect())) return;
  QPainter p(viewport());
  const bool highlighted = grid_.marqueeStyle == 3 || grid_.marqueeStyle == 4;
  QPen pen(highlighted ? palette().color(QPalette::Active, QPalette::HighlightedText) : toQColor(grid_.foreColor),
           1, Qt::DotLine);
  pen.setCosmetic(true);
  p.setPen(pen);
  p.drawRect(row.adjusted(0, 0, -1, -1));
}

// The view's current index is the list's current row only while the list has the
// keyboard focus: its cell is then the one a screen reader is told has the focus, and
// none is while the user types in the text box.
void ListGridView::focusInEvent(QFocusEvent* e) {
  showCurrent(true);
  QTableView::focusInEvent(e);
  viewport()->update();
}

void ListGridView::focusOutEvent(QFocusEvent* e) {
  QTableView::focusOutEvent(e);
  showCurrent(false);
  viewport()->update();
}

void ListGridView::showCurrent(bool focused) {
  if (!selectionModel()) return;
  const int row = grid_.currentRow();
  const int column = std::clamp(currentColumn_, 0, std::max(0, model_->columnCount() - 1));
  const QModelIndex index = focused && row >= 0 && row < model_->rowCount() && model_->columnCount() > 0
                                ? model_->index(row, column) : QModelIndex();
  if (selectionModel()->currentIndex() != index)
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

bool ListGridView::eventFilter(QObject* watched, QEvent* e) {
  bool handled = true;
  host_->guarded([&] { handled = headingsEvent(watched, e); });
  return handled;
}

bool ListGridView::headingsEvent(QObject* watched, QEvent* e) {
  if (watched == horizontalHeader()->viewport()) {
    // The headings are part of the list: their clicks are the list's mouse events, and
    // they neither sort nor resize.
    auto* me = dynamic_cast<QMouseEvent*>(e);
    if (me) {
      const QPoint p = horizontalHeader()->viewport()->mapTo(this, me->position().toPoint());
      switch (e->type()) {
        case QEvent::MouseButtonPress:
          host_->childMouse(grid_.mouse, GridPickWidgetPrivate::Mouse::Down, me, p);
          return true;
        case QEvent::MouseMove:
          host_->childMouse(grid_.mouse, GridPickWidgetPrivate::Mouse::Move, me, p);
          return true;
        case QEvent::MouseButtonRelease:
          host_->childMouse(grid_.mouse, GridPickWidgetPrivate::Mouse::Up, me, p);
          return true;
        case QEvent::MouseButtonDblClick:
          return true;
        default:
          break;
      }
    }
  }
  return QTableView::eventFilter(watched, e);
}

// ---------------------------------------------------------------- cells

void MarqueeDelegate::paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const {
  const gp::ListGrid& g = view_->grid();
  const bool curRow = index.row() == g.currentRow();
  const bool curCell = curRow && index.column() == view_->currentViewColumn();
  // The system's colours are the view's palette's (a theme, a style sheet): the
  // viewport has painted the background already.
  const bool ownBack = !paletteRole(g.backColor);
  QColor back = toQColor(g.backColor, opt.palette), fore = toQColor(g.foreColor, opt.palette);
  if (!(opt.state & QStyle::State_Enabled)) fore = opt.palette.color(QPalette::Disabled, QPalette::Text);
  bool highlight = false;
  enum class Frame { None, Dotted, Solid, Raised } frame = Frame::None;
  switch (g.marqueeStyle) {
    case 0: if (curCell) frame = Frame::Dotted; break;   // dotted border round the cell
    case 1: if (curCell) frame = Frame::Solid; break;    // solid border round the cell
    case 2: highlight = curCell; break;                  // the cell highlighted
    case 3: highlight = curRow; break;                   // the row highlighted
    case 4: highlight = curRow; if (curCell) frame = Frame::Raised; break;  // row, cell raised
    case 5: break;                                       // no marquee
    case 6: if (curCell) frame = Frame::Solid; break;    // the cell as in an editor
    default: highlight = curRow; break;
  }
  if (highlight) {
    back = opt.palette.color(QPalette::Active, QPalette::Highlight);
    fore = opt.palette.color(QPalette::Active, QPalette::HighlightedText);
  }
  p->save();
  p->setClipRect(opt.rect);
  if (ownBack || highlight) p->fillRect(opt.rect, back);
  const QVariant a = index.data(Qt::TextAlignmentRole);
  const int align = a.isValid() ? a.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter);
  p->setFont(view_->font());
  p->setPen(fore);
  p->drawText(opt.rect.adjusted(3, 0, -3, 0), align | Qt::TextSingleLine, index.data().toString());
  switch (frame) {
    case Frame::Dotted: {
      QPen pen(fore, 1, Qt::DotLine);
      p->setPen(pen);
      p->drawRect(opt.rect.adjusted(0, 0, -1, -1));
      break;
    }
    case Frame::Solid: {
      QPen pen(fore, 2);
      p->setPen(pen);
      p->drawRect(opt.rect.adjusted(1, 1, -1, -1));
      break;
    }
    case Frame::Raised:
      qDrawShadePanel(p, opt.rect, opt.palette, false, 1);
      break;
    case Frame::None:
      break;
  }
  p->restore();
}

}  // namespace gp::qt
