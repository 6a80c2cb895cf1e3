// Qt's input turned into the core's notifications, in the platform's order: key down,
// key press, the edit, key up to whichever child has the focus at release (when its
// press reached the control: not the release of a key that dismissed a message box); mouse events
// of the children and of the surface; the focus entering and leaving the control.
// Every handler may destroy the widget (an event handler of the application can), so
// each checks a guard before touching it again.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScopedValueRollback>

#include "platform/keys.h"
#include "hosts/qt/gridpick_widget_p.h"
#include "hosts/qt/listgrid_view_p.h"
#include "hosts/qt/qt_convert.h"

namespace gp::qt {

// ---------------------------------------------------------------- focus

FocusTracker* FocusTracker::instance(bool make) {
  static QPointer<FocusTracker> tracker;
  if (!tracker && make && qApp) {
    tracker = new FocusTracker(qApp);
    connect(qApp, &QApplication::focusChanged, tracker.data(), &FocusTracker::changed);
  }
  return tracker.data();
}

GridPickWidget* controlOf(QWidget* w) {
  for (; w; w = w->parentWidget()) {
    if (auto* g = qobject_cast<GridPickWidget*>(w)) return g;
    if (auto* p = dynamic_cast<ListPopup*>(w)) return p->owner();
  }
  return nullptr;
}

void FocusTracker::changed(QWidget* /*old*/, QWidget* now) {
  if (!now) return;
  QWidget* win = now->window();
  // The old owner leaves first, as the platform delivers them.
  QList<QPointer<GridPickWidget>> copy;
  for (auto* w : widgets_) copy.push_back(w);
  for (const auto& w : copy) {
    if (!w) continue;
    auto* d = GridPickWidgetPrivate::get(w);
    if (d->inside_ && w->window() == win && controlOf(now) != w) {
      d->inside_ = false;
      d->guarded([d] { d->focusLeft(); });
    }
  }
  // The handlers above may have moved the focus again; only the focus as it is now
  // enters.
  QWidget* current = QApplication::focusWidget();
  if (current != now) return;
  GridPickWidget* g = controlOf(now);
  if (g && widgets_.contains(g)) {
    auto* d = GridPickWidgetPrivate::get(g);
    if (!d->inside_) {
      d->inside_ = true;
      d->guarded([d] { d->focusEntered(); });
    }
  }
}

bool GridPickWidgetPrivate::focusPastControl(bool next) {
  Q_Q(GridPickWidget);
  // The next (or previous) widget of the window's tab chain outside this control.
  QWidget* from = next ? static_cast<QWidget*>(grid_) : static_cast<QWidget*>(text2_);
  for (QWidget* c = next ? from->nextInFocusChain() : from->previousInFocusChain(); c && c != from;
       c = next ? c->nextInFocusChain() : c->previousInFocusChain()) {
    if (controlOf(c) == q || c->window() != q->window()) continue;
    if ((c->focusPolicy() & Qt::TabFocus) && c->isVisible() && c->isEnabled() && !c->focusProxy()) {
      c->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  return false;
}

void GridPickWidgetPrivate::focusEntered() {
  QPointer<GridPickWidget> self(q_ptr);
  followWidget();  // the list opens where the widget stands now
  const bool tabbed = focusReason_ == Qt::TabFocusReason || focusReason_ == Qt::BacktabFocusReason;
  focusReason_ = Qt::OtherFocusReason;  // the next entry tells its own
  if (platformKeys_ && tabbed && control_->getDropDownAuto() != 0) {
    // Tab into the widget leaves the list closed: the focus entry runs without the
    // automatic opening, and nobody is told of the setting's short absence. The
    // setting comes back however the entry ends (an error, a deletion from a slot).
    {
      QScopedValueRollback quiet(quietNotices_, true);
      control_->letDropDownAuto(gp::False);
    }
    auto restore = qScopeGuard([this] {
      if (!control_) return;
      QScopedValueRollback quiet(quietNotices_, true);
      control_->letDropDownAuto(gp::True);
    });
    control_->EnterFocus();
  } else {
    control_->EnterFocus();
  }
  if (self) syncNow();
}

void GridPickWidgetPrivate::focusLeft() {
  QPointer<GridPickWidget> self(q_ptr);
  keysDown_.clear();  // what is released elsewhere from now on is not ours
  control_->ExitFocus();
  if (self) syncNow();
}

// ---------------------------------------------------------------- keys

namespace {
// A key as its press and release both name it: by the key on the keyboard where the
// platform says (the character may differ once a modifier is let go first), else by Qt's
// key code.
quint64 keyIdentity(const QKeyEvent* e) {
  return e->nativeScanCode() != 0 ? (quint64(1) << 32) | e->nativeScanCode() : quint64(uint32_t(e->key()));
}
}  // namespace

void GridPickWidgetPrivate::keyWentDown(const QKeyEvent* e) { keysDown_.insert(keyIdentity(e)); }

bool GridPickWidgetPrivate::keyCameUp(const QKeyEvent* e) { return keysDown_.remove(keyIdentity(e)); }

void GridPickWidgetPrivate::textKeyDown(gp::TextBox& box, QKeyEvent* e) {
  QPointer<GridPickWidget> self(q_ptr);
  followWidget();
  if (platformKey(e, false)) return;
  userEdit_ = true;
  const int16_t code = platformKeyCode(*e);
  const int16_t shift = shiftState(e->modifiers());
  if (code != 0) box.userKeyDown(code, shift);
  if (!self) return;
  // The characters go to the box the key went down in, wherever the focus is now.
  for (char16_t c : platformCharacters(*e)) {
    box.userKeyPress(int16_t(c));
    if (!self) return;
  }
  syncNow();
}

void GridPickWidgetPrivate::textKeyUp(gp::TextBox& box, QKeyEvent* e) {
  QPointer<GridPickWidget> self(q_ptr);
  if (platformKeys_ && e->key() == Qt::Key_Control) return;  // its down was only a modifier
  const int16_t code = platformKeyCode(*e);
  if (code != 0) box.userKeyUp(code, shiftState(e->modifiers()));
  if (self) syncNow();
}

void GridPickWidgetPrivate::textCharacters(gp::TextBox& box, const QString& text) {
  QPointer<GridPickWidget> self(q_ptr);
  userEdit_ = true;
  for (QChar ch : text) {
    const auto k = gp::keyForCharacter(char16_t(ch.unicode()));
    box.userKeyDown(k.keyCode, k.shift);
    if (!self) return;
    box.userKeyPress(int16_t(k.ch));
    if (!self) return;
    box.userKeyUp(k.keyCode, k.shift);
    if (!self) return;
  }
  syncNow();
}

void GridPickWidgetPrivate::gridKeyDown(QKeyEvent* e) {
  QPointer<GridPickWidget> self(q_ptr);
  if (platformKey(e, true)) return;
  const int16_t code = platformKeyCode(*e);
  if (code != 0) control_->DBGrid1.keyDown(code, shiftState(e->modifiers()));
  if (self) syncNow();
}

// ---------------------------------------------------------------- mouse

void GridPickWidgetPrivate::childMouse(gp::MouseHandlers& h, Mouse kind, QMouseEvent* e, QPoint pos) {
  QPointer<GridPickWidget> self(q_ptr);
  int16_t b = kind == Mouse::Move ? mouseButtons(e->buttons()) : mouseButton(e->button());
  int16_t s = shiftState(e->modifiers());
  const double tpp = twipsPerPixel();
  float x = float(pos.x() * tpp), y = float(pos.y() * tpp);
  auto& f = kind == Mouse::Down ? h.mouseDown : kind == Mouse::Move ? h.mouseMove : h.mouseUp;
  if (f) f(b, s, x, y);
  if (self) syncNow();
}

void GridPickWidgetPrivate::surfaceMouse(Mouse kind, QMouseEvent* e) {
  QPointer<GridPickWidget> self(q_ptr);
  int16_t b = kind == Mouse::Move ? mouseButtons(e->buttons()) : mouseButton(e->button());
  int16_t s = shiftState(e->modifiers());
  const double tpp = twipsPerPixel();
  float x = float(e->position().x() * tpp), y = float(e->position().y() * tpp);
  if (kind == Mouse::Down) control_->SurfaceMouseDown(b, s, x, y);
  else if (kind == Mouse::Move) control_->SurfaceMouseMove(b, s, x, y);
  else control_->SurfaceMouseUp(b, s, x, y);
  if (self) syncNow();
}

void GridPickWidgetPrivate::buttonClicked() {
  QPointer<GridPickWidget> self(q_ptr);
  followWidget();
  control_->Command1.click();
  if (self) syncNow();
}

// ---------------------------------------------------------------- desktop keys

bool GridPickWidgetPrivate::platformKey(QKeyEvent* e, bool inList) {
  if (!platformKeys_) return false;
  const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const bool open = control_->getDropDown() != 0;
  QPointer<GridPickWidget> self(q_ptr);
  auto toggle = [&] {
    control_->letDropDown(open ? gp::False : gp::True);
    if (!self) return;
    if (inList && open) text2_->setFocus(Qt::OtherFocusReason);
    syncNow();
  };
  if ((e->key() == Qt::Key_F4 && mods == Qt::NoModifier) ||
      ((e->key() == Qt::Key_Down || e->key() == Qt::Key_Up) && mods == Qt::AltModifier)) {
    toggle();
    return true;
  }
  if (e->key() == Qt::Key_Escape && mods == Qt::NoModifier && open) {
    toggle();
    return true;
  }
  // Ctrl alone chooses a row in the control's own keyboard; held for a shortcut it is
  // only a modifier. The shortcut's letter goes on to the text box.
  if (e->key() == Qt::Key_Control) return true;
  return false;
}

void GridPickWidget::mousePressEvent(QMouseEvent* e) { d_func()->surfaceMouse(GridPickWidgetPrivate::Mouse::Down, e); }
void GridPickWidget::mouseMoveEvent(QMouseEvent* e) { d_func()->surfaceMouse(GridPickWidgetPrivate::Mouse::Move, e); }
void GridPickWidget::mouseReleaseEvent(QMouseEvent* e) { d_func()->surfaceMouse(GridPickWidgetPrivate::Mouse::Up, e); }

}  // namespace gp::qt
