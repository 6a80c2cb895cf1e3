// Showing what the models hold: the children's contents and geometry from the control's
// placements, the widget's own geometry from its twips, the surface's paint, and the
// container's resizes and moves turned back into the core's Resize and Paint.
#include <QPainter>
#include <QResizeEvent>

#include "hosts/qt/gridpick_widget_p.h"
#include "hosts/qt/listgrid_view_p.h"
#include "hosts/qt/qt_convert.h"

namespace gp::qt {

void GridPickWidgetPrivate::scheduleSync() {
  if (syncPending_) return;
  syncPending_ = true;
  QMetaObject::invokeMethod(q_ptr, [this] {
    if (syncPending_ && !openingHeld_) guarded([&] { syncNow(); });
  }, Qt::QueuedConnection);
}

void GridPickWidgetPrivate::syncNow() {
  if (syncing_ || !control_) return;
  syncPending_ = false;
  syncing_ = true;
  gp::GridPick& g = *control_;
  text2_->showModel();
  text1_->showModel();
  button_->showModel();
  placeChild(grid_, g.DBGrid1.placement, g.DBGrid1.placement.visible);
  grid_->showModel(twipsPerPixel());
  placeChild(text1_, g.Text1.placement, false);
  placeChild(text2_, g.Text2.placement, g.Text2.placement.visible);
  placeChild(button_, g.Command1.placement, g.Command1.placement.visible);
  announce();
  syncing_ = false;
}

void GridPickWidgetPrivate::placeChild(QWidget* w, const gp::Placement& p, bool visible) {
  const QRect r = pixelRect(p.left, p.top, p.width, p.height, twipsPerPixel());
  if (w->geometry() != r) w->setGeometry(r);
  if (w->isVisibleTo(q_ptr) != visible) w->setVisible(visible);
}

void GridPickWidgetPrivate::applyGeometry() {
  Q_Q(GridPickWidget);
  const QRect r = pixelRect(left_, top_, width_, height_, twipsPerPixel());
  if (q->geometry() == r) return;
  ownGeometry_ = true;
  q->setGeometry(r);
  ownGeometry_ = false;
}

void GridPickWidgetPrivate::schedulePaintCheck() {
  if (paintCheckPending_) return;
  paintCheckPending_ = true;
  QMetaObject::invokeMethod(q_ptr, [this] {
    if (!openingHeld_) guarded([&] { runPaintCheck(); });
  }, Qt::QueuedConnection);
}

void GridPickWidgetPrivate::runPaintCheck() {
  Q_Q(GridPickWidget);
  paintCheckPending_ = false;
  if (!control_) return;
  const QRect before = q->geometry();
  const uint64_t layouts = control_->layoutCount();
  control_->Paint();
  // Only a layout that ran needs the children placed again.
  if (q->geometry() != before || control_->layoutCount() != layouts)
    syncNow();
}

void GridPickWidgetPrivate::hostResized() {
  Q_Q(GridPickWidget);
  if (ownGeometry_ || !control_) return;
  const QRect mine = pixelRect(left_, top_, width_, height_, twipsPerPixel());
  if (mine.size() == q->size()) return;  // ours, delivered late (the widget was hidden)
  // The host sized the control: the container's Resize.
  const double tpp = twipsPerPixel();
  width_ = q->width() * tpp;
  height_ = q->height() * tpp;
  control_->Resize();
  control_->Paint();
  syncNow();
}

void GridPickWidgetPrivate::hostMoved() {
  Q_Q(GridPickWidget);
  if (ownGeometry_ || !control_) return;
  const QRect mine = pixelRect(left_, top_, width_, height_, twipsPerPixel());
  if (mine.topLeft() == q->pos()) return;
  const double tpp = twipsPerPixel();
  left_ = q->x() * tpp;
  top_ = q->y() * tpp;
  schedulePaintCheck();
}

void GridPickWidget::paintEvent(QPaintEvent*) {
  Q_D(GridPickWidget);
  QPainter p(this);
  p.fillRect(rect(), toQColor(d->backColor_));
  d->schedulePaintCheck();
}

void GridPickWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  d_func()->hostResized();
}

void GridPickWidget::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  d_func()->hostMoved();
}

bool GridPickWidget::eventFilter(QObject* watched, QEvent* e) {
  Q_D(GridPickWidget);
  if (watched == d->container_ && (e->type() == QEvent::Resize || e->type() == QEvent::Show))
    d->schedulePaintCheck();
  return QWidget::eventFilter(watched, e);
}

}  // namespace gp::qt
