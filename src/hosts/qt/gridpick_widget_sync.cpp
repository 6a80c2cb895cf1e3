// Showing what the models hold: the children's contents and geometry from the control's
// placements, the open list in its frame over the window, the surface's paint, and the
// widget's own place in its window (as its layout or parent gives it) turned into the
// core's Resize and Paint.
//
// The site is the widget's rectangle in its window while the list is closed. An opening
// enlarges the site (and may move it up or left) for the moment: the widget keeps its
// place, the text box and the button stay where the open surface puts them (where they
// were), and the list's frame, a child of the window raised over its other widgets,
// shows the part of the list that lies on the open surface.
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOption>

#include "hosts/qt/gridpick_widget_p.h"
#include "hosts/qt/listgrid_view_p.h"
#include "hosts/qt/qt_convert.h"

namespace gp::qt {

void GridPickWidgetPrivate::scheduleSync() {
  if (syncPending_ || dead_) return;
  syncPending_ = true;
  QMetaObject::invokeMethod(q_ptr, [this] {
    if (syncPending_ && !openingHeld_) guarded([&] { syncNow(); });
  }, Qt::QueuedConnection);
}

QWidget* GridPickWidgetPrivate::container() const {
  if (dead_ || q_ptr->isWindow()) return nullptr;
  return q_ptr->window();
}

void GridPickWidgetPrivate::attachPopup() {
  Q_Q(GridPickWidget);
  if (dead_ || !popup_) return;
  QWidget* win = container();
  QWidget* parent = win ? win : q;
  if (filtered_ != win) {
    if (filtered_) filtered_->removeEventFilter(q);
    filtered_ = win;
    if (win) win->installEventFilter(q);
  }
  if (popup_->parentWidget() == parent) return;
  const bool focused = grid_->hasFocus();
  popup_->setParent(parent);
  popup_->hide();
  // The list follows the button in the tab chain wherever its frame stands.
  QWidget::setTabOrder(button_, grid_);
  if (focused) text2_->setFocus(Qt::OtherFocusReason);
}

QPoint GridPickWidgetPrivate::surfaceOrigin() const {
  // The closed surface is the widget; the open one stands where the core moved the site
  // from the closed place, in the same units.
  const gp::GridPick::Rect closed = control_->closedRect();
  const double tpp = twipsPerPixel();
  const bool moved = control_->getDropDown() != 0;
  if (!moved) return {0, 0};
  return {int(std::lround((left_ - closed.left) / tpp)), int(std::lround((top_ - closed.top) / tpp))};
}

void GridPickWidgetPrivate::followWidget() {
  Q_Q(GridPickWidget);
  if (dead_ || !control_ || control_->getDropDown() != 0) return;
  attachPopup();
  const double tpp = twipsPerPixel();
  QWidget* win = container();
  QPoint at = win ? q->mapTo(win, QPoint(0, 0)) : QPoint(0, 0);
  // Right to left, the core lays out a mirror image: its left is the distance from the
  // window's right edge.
  if (win && q->isRightToLeft()) at.setX(win->width() - at.x() - q->width());
  const double left = at.x() * tpp, top = at.y() * tpp;
  const double width = q->width() * tpp, height = q->height() * tpp;
  const QRect mine = pixelRect(left_, top_, width_, height_, tpp);
  if (width_ < 0 || mine.size() != q->size() || mirrored_ != q->isRightToLeft()) {
    mirrored_ = q->isRightToLeft();
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    control_->Resize();
    control_->Paint();
  } else if (mine.topLeft() != at) {
    left_ = left;
    top_ = top;
    control_->Paint();
  } else {
    control_->Paint();  // the window may have changed its size
  }
}

void GridPickWidgetPrivate::syncNow() {
  if (syncing_ || !control_ || dead_) return;
  syncPending_ = false;
  syncing_ = true;
  gp::GridPick& g = *control_;
  text2_->showModel();
  text1_->showModel();
  button_->showModel();
  grid_->showModel(twipsPerPixel());
  placeList();
  placeChild(text1_, g.Text1.placement, false);
  placeChild(text2_, g.Text2.placement, g.Text2.placement.visible);
  placeChild(button_, g.Command1.placement, g.Command1.placement.visible);
  announce();
  syncing_ = false;
}

QRect GridPickWidgetPrivate::mirrored(const QRect& r) const {
  if (!q_ptr->isRightToLeft()) return r;
  return QRect(q_ptr->width() - r.x() - r.width(), r.y(), r.width(), r.height());
}

void GridPickWidgetPrivate::placeChild(QWidget* w, const gp::Placement& p, bool visible) {
  const QRect r = mirrored(pixelRect(p.left, p.top, p.width, p.height, twipsPerPixel()).translated(surfaceOrigin()));
  if (w->geometry() != r) w->setGeometry(r);
  if (w->isVisibleTo(q_ptr) != visible) w->setVisible(visible);
}

void GridPickWidgetPrivate::placeList() {
  Q_Q(GridPickWidget);
  attachPopup();
  const gp::Placement& p = control_->DBGrid1.placement;
  const double tpp = twipsPerPixel();
  QWidget* frameParent = popup_->parentWidget();
  const QPoint widgetAt = frameParent == q ? QPoint(0, 0) : q->mapTo(frameParent, QPoint(0, 0));
  const QPoint origin = surfaceOrigin();
  // The open surface in the frame's parent, and the list on it; the frame is their
  // common part, so a list outside the surface (closed) shows nothing.
  const QRect surface = mirrored(QRect(origin, pixelRect(0, 0, width_, height_, tpp).size())).translated(widgetAt);
  const QRect list = mirrored(pixelRect(p.left, p.top, p.width, p.height, tpp).translated(origin)).translated(widgetAt);
  const QRect common = surface.intersected(list);
  const bool open = control_->getDropDown() != 0 && !common.isEmpty();
  // Closed, the frame is empty where the widget stands: the list still shows (it may
  // take the focus, as on the closed surface) but nothing of it is seen.
  const QRect frame = open ? common : QRect(widgetAt, QSize(0, 0));
  const bool wasOpen = popup_->isVisible() && !popup_->geometry().isEmpty();
  if (popup_->geometry() != frame) popup_->setGeometry(frame);
  const QRect inFrame(list.topLeft() - frame.topLeft(), list.size());
  if (grid_->geometry() != inFrame) grid_->setGeometry(inFrame);
  if (grid_->isVisibleTo(popup_) != p.visible) grid_->setVisible(p.visible);
  const bool shown = q->isVisible();
  if (popup_->isVisible() != shown) popup_->setVisible(shown);
  if (open && shown && !wasOpen) popup_->raise();
}

void GridPickWidgetPrivate::schedulePaintCheck() {
  if (paintCheckPending_ || dead_) return;
  paintCheckPending_ = true;
  QMetaObject::invokeMethod(q_ptr, [this] {
    if (!openingHeld_) guarded([&] { runPaintCheck(); });
  }, Qt::QueuedConnection);
}

void GridPickWidgetPrivate::runPaintCheck() {
  paintCheckPending_ = false;
  if (!control_ || dead_) return;
  const uint64_t layouts = control_->layoutCount();
  followWidget();
  // Only a layout that ran needs the children placed again; an open list follows the
  // widget as its window moves it.
  if (control_->layoutCount() != layouts || control_->getDropDown() != 0) syncNow();
}

void GridPickWidgetPrivate::hostResized() {
  if (!control_ || dead_) return;
  CoreScope scope(this);
  const uint64_t layouts = control_->layoutCount();
  followWidget();
  if (control_->layoutCount() != layouts) syncNow();
}

void GridPickWidgetPrivate::hostMoved() {
  if (!control_ || dead_) return;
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

void GridPickWidget::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  Q_D(GridPickWidget);
  // A list set open before the widget had its place opens now that it has one.
  QMetaObject::invokeMethod(this, [d] {
    d->guarded([d] {
      d->followWidget();
      if (d->pendingOpen_ && d->q_ptr->isVisible()) {
        d->pendingOpen_ = false;
        if (d->control_->getDropDown() == 0) d->control_->letDropDown(gp::True);
      }
      d->syncNow();
    });
  }, Qt::QueuedConnection);
}

void GridPickWidget::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  Q_D(GridPickWidget);
  switch (e->type()) {
    case QEvent::ParentChange: d->attachPopup(); break;
    case QEvent::FontChange: d->guarded([d] { d->followFont(); }); break;
    case QEvent::EnabledChange: d->enabled_ = isEnabled() ? gp::True : gp::False; break;
    case QEvent::LayoutDirectionChange: d->guarded([d] { d->followWidget(); d->syncNow(); }); break;
    case QEvent::PaletteChange: case QEvent::StyleChange: d->scheduleSync(); break;
    default: break;
  }
}

void GridPickWidgetPrivate::followFont() {
  Q_Q(GridPickWidget);
  if (!control_ || dead_) return;
  auto now = fromQFont(q->font());
  if (ambientFont_ && ambientFont_->sameAs(*now)) return;
  const std::shared_ptr<gp::Font> before = ambientFont_;
  ambientFont_ = now;
  // The fonts that were the widget's font follow it; one the control was given stays.
  gp::GridPick& g = *control_;
  auto follows = [&](const std::shared_ptr<gp::Font>& f) { return !f || !before || f->sameAs(*before); };
  if (follows(g.getFont())) g.setFont(now->clone());
  if (follows(g.getListBodyFont())) g.setListBodyFont(now->clone());
  if (follows(g.getListHeadFont())) g.setListHeadFont(now->clone());
  text2_->showModel();
  q->updateGeometry();
  if (g.getDropDown() == 0) g.Resize();
  syncNow();
}

bool GridPickWidget::eventFilter(QObject* watched, QEvent* e) {
  Q_D(GridPickWidget);
  if (watched == d->filtered_ && (e->type() == QEvent::Resize || e->type() == QEvent::Show ||
                                  e->type() == QEvent::LayoutRequest))
    d->schedulePaintCheck();
  return QWidget::eventFilter(watched, e);
}

}  // namespace gp::qt
