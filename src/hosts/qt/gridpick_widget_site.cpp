// The container services the control calls: the extender's position and the surface's
// properties, the container's size and colour, property notices and edit requests,
// raised events, the modal message box, the keystroke queue and the focus of the
// children. Each event, notice, request, message box and queued keystroke is also one
// trace line in the headless host's format.
#include <QApplication>
#include <QKeyEvent>

#include "control/events.h"
#include "control/literal.h"
#include "hosts/qt/gridpick_widget_p.h"
#include "hosts/qt/listgrid_view_p.h"
#include "hosts/qt/qt_convert.h"

namespace gp::qt {

namespace {

const QEvent::Type kKeysEvent = QEvent::Type(QEvent::registerEventType());

// A keystroke queued by the control, processed when control returns to the event loop.
class KeysEvent : public QEvent {
 public:
  explicit KeysEvent(QString keys) : QEvent(kKeysEvent), keys(std::move(keys)) {}
  QString keys;
};

QString literal(const gp::Variant& v) { return QString::fromStdString(gp::writeLiteral(v)); }

}  // namespace

// ---------------------------------------------------------------- site

const gp::Locale& SiteImpl::locale() const { return d_.locale_; }

// After a deletion from a slot (dead_) the core may still finish what it was doing:
// every service then does nothing and answers as a container without widgets.
#define GP_ALIVE(...) \
  if (d_.dead_) return __VA_ARGS__

double SiteImpl::left() const { return d_.left_; }
void SiteImpl::setLeft(double v) { d_.siteSetPosition(v, d_.top_); }
double SiteImpl::top() const { return d_.top_; }
void SiteImpl::setTop(double v) { d_.siteSetPosition(d_.left_, v); }
void SiteImpl::zOrder(int position) {
  GP_ALIVE();
  if (position != 0) return;
  d_.q_ptr->raise();
  if (d_.popup_ && d_.popup_->isVisible()) d_.popup_->raise();
}
// The container is the window: its client area, which the open list stays inside.
double SiteImpl::containerWidth() const {
  GP_ALIVE(0.0);
  QWidget* c = d_.container();
  return c ? c->width() * d_.twipsPerPixel() : 0;
}
double SiteImpl::containerHeight() const {
  GP_ALIVE(0.0);
  QWidget* c = d_.container();
  return c ? c->height() * d_.twipsPerPixel() : 0;
}
double SiteImpl::containerScaleHeight() const {
  GP_ALIVE(0.0);
  QWidget* c = d_.container();
  if (!c) throw gp::Error(gp::err::ObjectDoesNotSupport);
  return c->contentsRect().height() * d_.twipsPerPixel();
}
gp::Variant SiteImpl::containerBackColor() const {
  GP_ALIVE(gp::Variant::i4(0));
  // The colour the widget stands on: its parent's (the window's when it has none).
  QWidget* c = d_.q_ptr->parentWidget();
  const QColor col = c ? c->palette().color(c->backgroundRole()) : d_.q_ptr->palette().color(QPalette::Window);
  return gp::Variant::i4(int32_t(toOleColor(col)));
}

double SiteImpl::surfaceWidth() const { return d_.width_; }
double SiteImpl::surfaceHeight() const { return d_.height_; }
void SiteImpl::setSurfaceWidth(float v) {
  if (double(v) == d_.width_) return;
  d_.siteSetSize(v, d_.height_);
}
void SiteImpl::setSurfaceHeight(float v) {
  if (double(v) == d_.height_) return;
  d_.siteSetSize(d_.width_, v);
}
uint32_t SiteImpl::surfaceBackColor() const { return d_.backColor_; }
void SiteImpl::setSurfaceBackColor(uint32_t c) {
  if (d_.backColor_ == c) return;
  d_.backColor_ = c;
  GP_ALIVE();
  d_.q_ptr->update();
}
int16_t SiteImpl::surfaceEnabled() const { return d_.enabled_; }
void SiteImpl::setSurfaceEnabled(int16_t v) {
  d_.enabled_ = v;
  GP_ALIVE();
  d_.q_ptr->setEnabled(v != 0);
}
float SiteImpl::surfaceCurrentX() const { return d_.currentX_; }
void SiteImpl::setSurfaceCurrentX(float v) { d_.currentX_ = v; }
float SiteImpl::surfaceCurrentY() const { return d_.currentY_; }
void SiteImpl::setSurfaceCurrentY(float v) { d_.currentY_ = v; }
int16_t SiteImpl::surfaceAutoRedraw() const { return d_.autoRedraw_; }
void SiteImpl::setSurfaceAutoRedraw(int16_t v) { d_.autoRedraw_ = v; }
std::shared_ptr<gp::Picture> SiteImpl::surfaceMouseIcon() const { return d_.mouseIcon_; }
void SiteImpl::setSurfaceMouseIcon(std::shared_ptr<gp::Picture> p) {
  d_.mouseIcon_ = std::move(p);
  GP_ALIVE();
  d_.applyCursor();
}
int16_t SiteImpl::surfaceMousePointer() const { return d_.mousePointer_; }
void SiteImpl::setSurfaceMousePointer(int16_t v) {
  if ((v < 0 || v > 15) && v != 99) throw gp::Error(gp::err::InvalidPropertyValue);
  d_.mousePointer_ = v;
  GP_ALIVE();
  d_.applyCursor();
}
int32_t SiteImpl::surfaceHwnd() const { return d_.hwnd_; }
void SiteImpl::repaint() {
  GP_ALIVE();
  d_.control_->Paint();
  d_.q_ptr->update();
}

std::shared_ptr<gp::Font> SiteImpl::ambientFont() const { return d_.ambientFont_; }

void SiteImpl::propertyChanged(const std::u16string& name) {
  GP_ALIVE();
  if (d_.quietNotices_) return;
  const QString n = toQ(name);
  d_.emitTrace(QStringLiteral("notice ") + n);
  QPointer<GridPickWidget> self(d_.q_ptr);
  emit d_.q_ptr->propertyNotice(n);
  if (!self) return;
  d_.notifyProperty(name);
  if (self) d_.scheduleSync();
}
bool SiteImpl::canPropertyChange(const std::u16string& name) {
  GP_ALIVE(true);
  const QString n = toQ(name);
  const bool ok = d_.editRequest_ ? d_.editRequest_(n) : true;
  d_.emitTrace(QStringLiteral("request ") + n + (ok ? QStringLiteral(" allowed") : QStringLiteral(" denied")));
  return ok;
}
void SiteImpl::raiseEvent(int32_t dispid, std::span<gp::Variant> args) {
  GP_ALIVE();
  d_.siteRaiseEvent(dispid, args);
}
void SiteImpl::messageBox(const std::u16string& text) {
  GP_ALIVE();
  d_.siteMessageBox(text);
}
void SiteImpl::sendKeys(const std::u16string& keys) {
  GP_ALIVE();
  d_.siteSendKeys(keys);
}
void SiteImpl::setFocus(gp::ChildId child) {
  GP_ALIVE();
  d_.siteSetFocus(child);
}
gp::ChildId SiteImpl::focus() const {
  GP_ALIVE(gp::ChildId::None);
  return d_.siteFocus();
}

#undef GP_ALIVE

// ---------------------------------------------------------------- container services

void GridPickWidgetPrivate::emitTrace(const QString& line) { emit q_ptr->traceLine(line); }

void GridPickWidgetPrivate::siteRaiseEvent(int32_t dispid, std::span<gp::Variant> args) {
  Q_Q(GridPickWidget);
  const gp::EventInfo* info = gp::findEvent(dispid);
  const QString name = info ? toQ(info->name) : QString::number(dispid);
  QStringList params;
  QString line = QStringLiteral("event ") + name;
  for (size_t i = 0; i < args.size(); ++i) {
    const QString p = info && i < info->params.size() ? toQ(info->params[i]) : QStringLiteral("Arg%1").arg(i);
    params.push_back(p);
    line += QStringLiteral(" ") + p + QStringLiteral("=") + literal(args[i]);
  }
  if (dispid == gp::event::BeenChosen) choiceMade_ = true;
  emitTrace(line);
  QPointer<GridPickWidget> self(q);
  if (!self) return;
  QVariantList sent;
  for (const gp::Variant& a : args) sent << toQVariant(a);
  EventArgs ea(dispid, name, params, sent);
  emit q->controlEvent(ea);
  // The slot's answers, kept in the arguments' count whatever it did to the list. An
  // argument it left alone keeps its own type (the QVariant would not give it back).
  for (qsizetype i = 0; i < qsizetype(args.size()) && i < ea.values().size(); ++i) {
    const QVariant& v = ea.values()[i];
    if (v.metaType() != sent[i].metaType() || v != sent[i]) args[size_t(i)] = toVariant(v);
  }
  if (!self) return;
  emitTypedEvent(dispid, args);
  if (self) scheduleSync();
}

void GridPickWidgetPrivate::siteSendKeys(const std::u16string& keys) {
  emitTrace(QStringLiteral("keys ") + literal(gp::Variant::string(keys)));
  postKeys(toQ(keys));
}

void GridPickWidgetPrivate::postKeys(const QString& keys) {
  QCoreApplication::postEvent(q_ptr, new KeysEvent(keys));
}

namespace {
struct QueuedKey {
  int key;
  QString text;
};

// The few keystroke names the control's queue uses, and plain characters.
std::vector<QueuedKey> parseKeys(const QString& keys) {
  std::vector<QueuedKey> out;
  for (qsizetype i = 0; i < keys.size(); ++i) {
    const QChar c = keys.at(i);
    if (c == u'~') {
      out.push_back({Qt::Key_Return, QStringLiteral("\r")});
    } else if (c == u'{') {
      const qsizetype end = keys.indexOf(u'}', i + 2);
      if (end < 0) break;
      const QString name = keys.mid(i + 1, end - i - 1).toUpper();
      i = end;
      static const std::pair<const char*, int> names[] = {
          {"ENTER", Qt::Key_Return}, {"TAB", Qt::Key_Tab}, {"ESC", Qt::Key_Escape},
          {"ESCAPE", Qt::Key_Escape}, {"UP", Qt::Key_Up}, {"DOWN", Qt::Key_Down},
          {"LEFT", Qt::Key_Left}, {"RIGHT", Qt::Key_Right}, {"HOME", Qt::Key_Home},
          {"END", Qt::Key_End}, {"PGUP", Qt::Key_PageUp}, {"PGDN", Qt::Key_PageDown},
          {"BS", Qt::Key_Backspace}, {"BACKSPACE", Qt::Key_Backspace}, {"DEL", Qt::Key_Delete},
          {"DELETE", Qt::Key_Delete}};
      for (const auto& [n, k] : names) {
        if (name == QLatin1String(n)) {
          QString text;
          if (k == Qt::Key_Return) text = QStringLiteral("\r");
          else if (k == Qt::Key_Escape) text = QString(QChar(27));
          else if (k == Qt::Key_Backspace) text = QString(QChar(8));
          else if (k == Qt::Key_Tab) text = QStringLiteral("\t");
          out.push_back({k, text});
        }
      }
    } else {
      const int k = c.isLetter() && c.unicode() < 128 ? c.toUpper().unicode() : c.unicode();
      out.push_back({k, QString(c)});
    }
  }
  return out;
}
}  // namespace

void GridPickWidgetPrivate::deliverKeys(const QString& keys) {
  // Whichever widget has the keyboard focus now receives the keystrokes, as a key the
  // user typed: the list, the text box, or a control outside this one.
  for (const QueuedKey& k : parseKeys(keys)) {
    QPointer<QWidget> target = QApplication::focusWidget();
    if (!target) return;
    QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier, k.text);
    QCoreApplication::sendEvent(target, &press);
    target = QApplication::focusWidget();
    if (!target) return;
    QKeyEvent release(QEvent::KeyRelease, k.key, Qt::NoModifier, k.text);
    QCoreApplication::sendEvent(target, &release);
  }
}

void GridPickWidgetPrivate::siteSetFocus(gp::ChildId child) {
  QWidget* w = nullptr;
  switch (child) {
    case gp::ChildId::Text2: case gp::ChildId::Surface: w = text2_; break;
    case gp::ChildId::Command1: w = button_; break;
    case gp::ChildId::DBGrid1: w = grid_; break;
    default: break;  // Text1 is never shown and takes no focus
  }
  if (w) w->setFocus(Qt::OtherFocusReason);
}

gp::ChildId GridPickWidgetPrivate::siteFocus() const {
  if (!inside_) return gp::ChildId::None;
  const QWidget* f = q_ptr->window()->focusWidget();
  if (f == text2_) return gp::ChildId::Text2;
  if (f == button_) return gp::ChildId::Command1;
  if (f && (f == grid_ || grid_->isAncestorOf(f))) return gp::ChildId::DBGrid1;
  if (f == q_ptr) return gp::ChildId::Surface;
  return gp::ChildId::None;
}

// The core enlarges and moves the site to open the list and puts it back to close it:
// the widget keeps its place (syncNow shows the children where the surface puts them).
void GridPickWidgetPrivate::siteSetSize(double width, double height) {
  width_ = width;
  height_ = height;
  // The container delivers Resize and Paint inside the call, as the platform does.
  control_->Resize();
  control_->Paint();
  scheduleSync();
}

void GridPickWidgetPrivate::siteSetPosition(double left, double top) {
  left_ = left;
  top_ = top;
  scheduleSync();
}

void GridPickWidgetPrivate::applyCursor() {
  Q_Q(GridPickWidget);
  if (mousePointer_ == 99 && mouseIcon_) {
    const QImage img = toQImage(*mouseIcon_);
    if (!img.isNull()) {
      q->setCursor(QCursor(QPixmap::fromImage(img)));
      return;
    }
  }
  if (mousePointer_ == 0) q->unsetCursor();
  else q->setCursor(cursorShape(mousePointer_));
}

// The keystrokes the control queued arrive as a posted event of the widget's own.
bool GridPickWidget::event(QEvent* e) {
  bool handled = true;
  // A slot may delete the widget inside: only `d` (kept alive then) is used after.
  GridPickWidgetPrivate* d = d_func();
  d->guarded([&] {
    if (e->type() == kKeysEvent && d->openingHeld_) d->heldKeys_ += static_cast<KeysEvent*>(e)->keys;
    else if (e->type() == kKeysEvent) d->deliverKeys(static_cast<KeysEvent*>(e)->keys);
    else handled = QWidget::event(e);
  });
  return handled;
}

}  // namespace gp::qt
