// The control surface over real widgets: the container services, the children that
// show the models, the routing of Qt's input to the core, and the focus tracking that
// turns Qt's focus changes into EnterFocus and ExitFocus.
#include "hosts/qt/gridpick_widget.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <limits>

#include "control/events.h"
#include "hosts/headless/headless_host.h"
#include "hosts/qt/listgrid_view.h"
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

double defaultWidth(gp::Build b) { return b == gp::Build::V180 ? 2745 : 2580; }
double defaultHeight(gp::Build b) { return b == gp::Build::V180 ? 525 : 300; }

QString literal(const gp::Variant& v) { return QString::fromStdString(gp::headless::Form::formatValue(v)); }

int32_t nextHwnd() {
  static int32_t n = 0x20000;
  n += 16;
  return n;
}

}  // namespace

// ---------------------------------------------------------------- focus

// Watches the application's focus for every control: the focus entering a control's
// children from outside is its EnterFocus, leaving them all its ExitFocus. A focus
// change into another window (a message box, a menu) or to no widget (the window was
// deactivated) is neither: the control keeps the focus it had in its own window.
class FocusTracker : public QObject {
 public:
  // The tracker of the running application, made on first use; none without one.
  static FocusTracker* instance(bool make = true) {
    static QPointer<FocusTracker> tracker;
    if (!tracker && make && qApp) {
      tracker = new FocusTracker(qApp);
      connect(qApp, &QApplication::focusChanged, tracker.data(), &FocusTracker::changed);
    }
    return tracker.data();
  }
  void add(GridPickWidget* w) { widgets_.push_back(w); }
  void remove(GridPickWidget* w) { widgets_.removeAll(w); }

 private:
  explicit FocusTracker(QObject* parent) : QObject(parent) {}

  static GridPickWidget* ownerOf(QWidget* w) {
    for (; w; w = w->parentWidget())
      if (auto* g = qobject_cast<GridPickWidget*>(w)) return g;
    return nullptr;
  }

  void changed(QWidget* /*old*/, QWidget* now) {
    if (!now) return;
    QWidget* win = now->window();
    // The old owner leaves first, as the platform delivers them.
    QList<QPointer<GridPickWidget>> copy;
    for (auto* w : widgets_) copy.push_back(w);
    for (const auto& w : copy) {
      if (w && w->inside_ && w->window() == win && !w->isAncestorOf(now)) {
        w->inside_ = false;
        w->focusLeft();
      }
    }
    // The handlers above may have moved the focus again; only the focus as it is now
    // enters.
    QWidget* current = QApplication::focusWidget();
    if (current != now) return;
    GridPickWidget* g = ownerOf(now);
    if (g && !g->inside_ && widgets_.contains(g)) {
      g->inside_ = true;
      g->focusEntered();
    }
  }

  QList<GridPickWidget*> widgets_;
};

// ---------------------------------------------------------------- text box

// A line edit that shows a text-box model. Keys and characters go to the model; the
// mouse places the caret and selects as the platform's own effect, copied into the
// model; the display is always copied back from the model.
class TextBoxEdit : public QLineEdit {
 public:
  TextBoxEdit(GridPickWidget* host, gp::TextBox& model, QWidget* parent)
      : QLineEdit(parent), host_(host), model_(model) {
    setMaxLength(std::numeric_limits<int>::max());
    setContextMenuPolicy(Qt::PreventContextMenu);
    setAcceptDrops(false);  // a drop would edit the text behind the model's back
    setMouseTracking(true);
    setAttribute(Qt::WA_InputMethodEnabled, true);
  }

  void showModel() {
    const QString t = toQ(model_.text());
    if (text() != t) setText(t);
    const int len = int(t.size());
    const int start = std::clamp<int>(model_.selStart(), 0, len);
    const int n = std::clamp<int>(model_.selLength(), 0, len - start);
    if (n > 0) {
      if (selectionStart() != start || int(selectedText().size()) != n) setSelection(start, n);
    } else {
      if (hasSelectedText()) deselect();
      if (cursorPosition() != start) setCursorPosition(start);
    }
    QPalette pal = palette();
    const QColor back = toQColor(model_.backColor), fore = toQColor(model_.foreColor);
    if (pal.color(QPalette::Base) != back || pal.color(QPalette::Text) != fore) {
      pal.setColor(QPalette::Base, back);
      pal.setColor(QPalette::Text, fore);
      setPalette(pal);
    }
    if (model_.font && (!shownFont_ || !shownFont_->sameAs(*model_.font))) {
      shownFont_ = model_.font->clone();
      setFont(toQFont(*model_.font));
    }
    const Qt::Alignment a = model_.alignment == 1   ? Qt::AlignRight
                            : model_.alignment == 2 ? Qt::AlignHCenter
                                                    : Qt::AlignLeft;
    if (alignment() != (a | Qt::AlignVCenter)) setAlignment(a | Qt::AlignVCenter);
    const bool framed = model_.borderStyle != 0;
    if (hasFrame() != framed) setFrame(framed);
  }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    e->accept();
    host_->textKeyDown(model_, e);
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    e->accept();
    // Tab and Backtab moved the focus when they went down; their release is no key of
    // the box that the focus moved to.
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) return;
    if (!e->isAutoRepeat()) host_->textKeyUp(model_, e);
  }
  void inputMethodEvent(QInputMethodEvent* e) override {
    // Composed text arrives as characters without keys of their own.
    if (!e->commitString().isEmpty()) host_->textCharacters(model_, e->commitString());
    e->accept();
  }
  void focusInEvent(QFocusEvent* e) override {
    QLineEdit::focusInEvent(e);
    showModel();  // the platform's box keeps its selection: no select-all on Tab
  }

  void mousePressEvent(QMouseEvent* e) override {
    QPointer<TextBoxEdit> self(this);
    if (e->button() == Qt::LeftButton) {
      QLineEdit::mousePressEvent(e);
      takeSelection();
    }
    if (self) host_->childMouse(model_.mouse, GridPickWidget::Mouse::Down, e, e->position().toPoint());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    QPointer<TextBoxEdit> self(this);
    if (e->buttons() & Qt::LeftButton) {
      QLineEdit::mouseMoveEvent(e);
      takeSelection();
    }
    if (self) host_->childMouse(model_.mouse, GridPickWidget::Mouse::Move, e, e->position().toPoint());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    QPointer<TextBoxEdit> self(this);
    QPointer<GridPickWidget> host(host_);
    if (e->button() == Qt::LeftButton) {
      QLineEdit::mouseReleaseEvent(e);
      takeSelection();
    }
    host_->childMouse(model_.mouse, GridPickWidget::Mouse::Up, e, e->position().toPoint());
    if (!self || !host) return;
    const bool endsDouble = host_->textDblClick_;
    host_->textDblClick_ = false;
    if (e->button() == Qt::LeftButton && !endsDouble && model_.onClick) {
      model_.onClick();
      if (host) host_->syncNow();
    } else if (e->button() == Qt::RightButton && self && host) {
      contextMenu(e->globalPosition().toPoint());
    }
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    QPointer<GridPickWidget> host(host_);
    if (e->button() != Qt::LeftButton) return;
    QLineEdit::mouseDoubleClickEvent(e);
    takeSelection();
    host_->textDblClick_ = true;
    if (model_.onDblClick) model_.onDblClick();
    if (host) host_->syncNow();
  }

 private:
  void takeSelection() {
    if (hasSelectedText()) {
      model_.setSelStart(selectionStart());
      model_.setSelLength(int32_t(selectedText().size()));
    } else {
      model_.setSelStart(cursorPosition());
    }
  }

  // The box's own menu works on the model, as the platform's edit commands do.
  void contextMenu(QPoint at) {
    QPointer<GridPickWidget> host(host_);
    QMenu menu(this);
    const bool sel = model_.selLength() > 0;
    const bool editable = model_.locked() == 0;
    QAction* cut = menu.addAction(QObject::tr("Cu&t"));
    cut->setEnabled(sel && editable);
    QAction* copy = menu.addAction(QObject::tr("&Copy"));
    copy->setEnabled(sel);
    QAction* paste = menu.addAction(QObject::tr("&Paste"));
    paste->setEnabled(editable && !QGuiApplication::clipboard()->text().isEmpty());
    QAction* del = menu.addAction(QObject::tr("&Delete"));
    del->setEnabled(sel && editable);
    menu.addSeparator();
    QAction* all = menu.addAction(QObject::tr("Select &All"));
    QAction* chosen = menu.exec(at);
    if (!host || !chosen) return;
    if (chosen == copy || chosen == cut)
      QGuiApplication::clipboard()->setText(toQ(model_.selText()));
    if (chosen == cut || chosen == del) {
      model_.setSelText(u"");
    } else if (chosen == paste) {
      QString t = QGuiApplication::clipboard()->text();
      const qsizetype nl = t.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
      if (nl >= 0) t.truncate(nl);
      if (model_.maxLength() > 0) {
        const int32_t room = model_.maxLength() - (int32_t(model_.text().size()) - model_.selLength());
        t.truncate(std::max<int32_t>(0, room));
      }
      model_.setSelText(fromQ(t));
    } else if (chosen == all) {
      model_.selectAll();
    }
    if (host) host_->syncNow();
  }

  GridPickWidget* host_;
  gp::TextBox& model_;
  std::shared_ptr<gp::Font> shownFont_;
};

// ---------------------------------------------------------------- drop button

// A tool button drawing the button model's picture centred (and clipped, as the
// platform draws a graphical button's picture).
class DropButton : public QToolButton {
 public:
  DropButton(GridPickWidget* host, gp::CommandButton& model, QWidget* parent)
      : QToolButton(parent), host_(host), model_(model) {
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    setAutoRaise(false);
  }

  void showModel() {
    if (model_.picture != shownPicture_) {
      shownPicture_ = model_.picture;
      image_ = shownPicture_ ? toQImage(*shownPicture_) : QImage();
      update();
    }
    QPalette pal = palette();
    const QColor face = toQColor(model_.backColor);
    if (pal.color(QPalette::Button) != face) {
      pal.setColor(QPalette::Button, face);
      setPalette(pal);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter p(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    opt.icon = QIcon();
    opt.text.clear();
    opt.features &= ~QStyleOptionToolButton::HasMenu;
    p.drawComplexControl(QStyle::CC_ToolButton, opt);
    if (!image_.isNull()) {
      QPoint at((width() - image_.width()) / 2, (height() - image_.height()) / 2);
      if (isDown()) at += QPoint(1, 1);
      p.setClipRect(rect().adjusted(1, 1, -1, -1));
      p.drawImage(at, image_);
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    QPointer<DropButton> self(this);
    QToolButton::mousePressEvent(e);
    if (self) host_->childMouse(model_.mouse, GridPickWidget::Mouse::Down, e, e->position().toPoint());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    QPointer<DropButton> self(this);
    QToolButton::mouseMoveEvent(e);
    if (self) host_->childMouse(model_.mouse, GridPickWidget::Mouse::Move, e, e->position().toPoint());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // MouseUp first, then the button's Click (which the base class emits on release).
    QPointer<DropButton> self(this);
    host_->childMouse(model_.mouse, GridPickWidget::Mouse::Up, e, e->position().toPoint());
    if (self) QToolButton::mouseReleaseEvent(e);
  }

 private:
  GridPickWidget* host_;
  gp::CommandButton& model_;
  std::shared_ptr<gp::Picture> shownPicture_;
  QImage image_;
};

// ---------------------------------------------------------------- site

class GridPickWidget::SiteImpl : public gp::Site {
 public:
  explicit SiteImpl(GridPickWidget& w) : w_(w) {}

  const gp::Locale& locale() const override { return w_.locale_; }

  double left() const override { return w_.left_; }
  void setLeft(double v) override { w_.siteSetPosition(v, w_.top_); }
  double top() const override { return w_.top_; }
  void setTop(double v) override { w_.siteSetPosition(w_.left_, v); }
  void zOrder(int position) override {
    if (position == 0) w_.raise();
  }
  double containerWidth() const override {
    QWidget* c = w_.container_;
    if (!c) return 0;
    return (c->isWindow() ? c->frameGeometry().width() : c->width()) * w_.twipsPerPixel();
  }
  double containerHeight() const override {
    QWidget* c = w_.container_;
    if (!c) return 0;
    return (c->isWindow() ? c->frameGeometry().height() : c->height()) * w_.twipsPerPixel();
  }
  double containerScaleHeight() const override {
    QWidget* c = w_.container_;
    if (!c) throw gp::Error(gp::err::ObjectDoesNotSupport);
    return c->contentsRect().height() * w_.twipsPerPixel();
  }
  gp::Variant containerBackColor() const override {
    QWidget* c = w_.container_;
    const QColor col = c ? c->palette().color(c->backgroundRole()) : QColor(Qt::lightGray);
    return gp::Variant::i4(int32_t(toOleColor(col)));
  }

  double surfaceWidth() const override { return w_.width_; }
  double surfaceHeight() const override { return w_.height_; }
  void setSurfaceWidth(float v) override {
    if (double(v) == w_.width_) return;
    w_.siteSetSize(v, w_.height_);
  }
  void setSurfaceHeight(float v) override {
    if (double(v) == w_.height_) return;
    w_.siteSetSize(w_.width_, v);
  }
  uint32_t surfaceBackColor() const override { return w_.backColor_; }
  void setSurfaceBackColor(uint32_t c) override {
    if (w_.backColor_ == c) return;
    w_.backColor_ = c;
    w_.update();
  }
  int16_t surfaceEnabled() const override { return w_.enabled_; }
  void setSurfaceEnabled(int16_t v) override {
    w_.enabled_ = v;
    w_.setEnabled(v != 0);
  }
  float surfaceCurrentX() const override { return w_.currentX_; }
  void setSurfaceCurrentX(float v) override { w_.currentX_ = v; }
  float surfaceCurrentY() const override { return w_.currentY_; }
  void setSurfaceCurrentY(float v) override { w_.currentY_ = v; }
  int16_t surfaceAutoRedraw() const override { return w_.autoRedraw_; }
  void setSurfaceAutoRedraw(int16_t v) override { w_.autoRedraw_ = v; }
  std::shared_ptr<gp::Picture> surfaceMouseIcon() const override { return w_.mouseIcon_; }
  void setSurfaceMouseIcon(std::shared_ptr<gp::Picture> p) override {
    w_.mouseIcon_ = std::move(p);
    w_.applyCursor();
  }
  int16_t surfaceMousePointer() const override { return w_.mousePointer_; }
  void setSurfaceMousePointer(int16_t v) override {
    if ((v < 0 || v > 15) && v != 99) throw gp::Error(gp::err::InvalidPropertyValue);
    w_.mousePointer_ = v;
    w_.applyCursor();
  }
  int32_t surfaceHwnd() const override { return w_.hwnd_; }
  void repaint() override {
    w_.control_->Paint();
    w_.update();
  }

  std::shared_ptr<gp::Font> ambientFont() const override { return w_.ambientFont_; }

  void propertyChanged(const std::u16string& name) override {
    const QString n = toQ(name);
    w_.emitTrace(QStringLiteral("notice ") + n);
    emit w_.propertyNotice(n);
    w_.scheduleSync();
  }
  bool canPropertyChange(const std::u16string& name) override {
    const QString n = toQ(name);
    const bool ok = w_.editRequest_ ? w_.editRequest_(n) : true;
    w_.emitTrace(QStringLiteral("request ") + n + (ok ? QStringLiteral(" allowed") : QStringLiteral(" denied")));
    return ok;
  }
  void raiseEvent(int32_t dispid, std::span<gp::Variant> args) override { w_.siteRaiseEvent(dispid, args); }
  void messageBox(const std::u16string& text) override { w_.siteMessageBox(text); }
  void sendKeys(const std::u16string& keys) override { w_.siteSendKeys(keys); }
  void setFocus(gp::ChildId child) override { w_.siteSetFocus(child); }
  gp::ChildId focus() const override { return w_.siteFocus(); }

 private:
  GridPickWidget& w_;
};

// ---------------------------------------------------------------- widget

GridPickWidget::GridPickWidget(QWidget* container, gp::Build build, const gp::Locale& locale)
    : QWidget(container), locale_(locale), site_(std::make_unique<SiteImpl>(*this)),
      container_(container), hwnd_(nextHwnd()) {
  ambientFont_ = fromQFont(container ? container->font() : QApplication::font());
  control_ = std::make_unique<gp::GridPick>(*site_, build);
  gp::GridPick& g = *control_;
  setMouseTracking(true);
  setAutoFillBackground(false);
  // Created in focus-chain order, so Tab from the list leaves the control; the list
  // then goes to the bottom of the stacking order.
  text1_ = new TextBoxEdit(this, g.Text1, this);
  text1_->setFocusPolicy(Qt::NoFocus);
  text1_->hide();
  text2_ = new TextBoxEdit(this, g.Text2, this);
  text2_->setFocusPolicy(Qt::StrongFocus);
  button_ = new DropButton(this, g.Command1, this);
  grid_ = new ListGridView(this, g.DBGrid1, locale_, this);
  grid_->lower();
  connect(button_, &QToolButton::clicked, this, &GridPickWidget::buttonClicked);
  setFocusProxy(text2_);
  wrapNotifications();
  if (container) container->installEventFilter(this);
  if (auto* t = FocusTracker::instance()) t->add(this);
}

GridPickWidget::~GridPickWidget() {
  if (auto* t = FocusTracker::instance(false)) t->remove(this);
  if (container_) container_->removeEventFilter(this);
  // The children show the models: they go before the control that owns them.
  setFocusProxy(nullptr);
  delete button_;
  delete text2_;
  delete text1_;
  delete grid_;
  button_ = nullptr;
  text2_ = text1_ = nullptr;
  grid_ = nullptr;
  control_.reset();
}

gp::Site& GridPickWidget::site() { return *site_; }

QLineEdit* GridPickWidget::textBox() const { return text2_; }
QLineEdit* GridPickWidget::boundTextBox() const { return text1_; }
QToolButton* GridPickWidget::dropButton() const { return button_; }
QTableView* GridPickWidget::listView() const { return grid_; }

double GridPickWidget::twipsPerPixel() const { return gp::qt::twipsPerPixel(this); }

void GridPickWidget::wrapNotifications() {
  gp::GridPick& g = *control_;
  // Every change the core makes shows once control returns to the event loop; input
  // handlers below show it at once.
  auto later = [this] { scheduleSync(); };
  g.Text1.onLayoutChanged = later;
  g.Text2.onLayoutChanged = later;
  g.Command1.onLayoutChanged = later;
  g.DBGrid1.onLayoutChanged = later;
  auto wrap = [this](std::function<void()>& f) {
    f = [this, inner = f] {
      if (inner) inner();
      scheduleSync();
    };
  };
  wrap(g.Text1.onChange);
  wrap(g.Text2.onChange);
  wrap(g.Data1.onReposition);
}

void GridPickWidget::placeNew(double left, double top, double width, double height) {
  control_->InitProperties();
  placeAt(left, top, width, height);
}

void GridPickWidget::placeStored(gp::PropertyStore& store, double left, double top, double width,
                                 double height) {
  control_->ReadProperties(store);
  placeAt(left, top, width, height);
}

// The container sizes the control it has just initialised or restored: Resize, then Paint.
void GridPickWidget::placeAt(double left, double top, double width, double height) {
  left_ = left;
  top_ = top;
  width_ = width < 0 ? defaultWidth(control_->build()) : width;
  height_ = height < 0 ? defaultHeight(control_->build()) : height;
  applyGeometry();
  control_->Resize();
  control_->Paint();
  syncNow();
  show();
}

void GridPickWidget::setControlLocale(const gp::Locale& loc) {
  locale_ = loc;
  grid_->setLocale(locale_);
  syncNow();
}

void GridPickWidget::sync() { syncNow(); }

// ---------------------------------------------------------------- showing

void GridPickWidget::scheduleSync() {
  if (syncPending_) return;
  syncPending_ = true;
  QMetaObject::invokeMethod(this, [this] {
    if (syncPending_) syncNow();
  }, Qt::QueuedConnection);
}

void GridPickWidget::syncNow() {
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
  syncing_ = false;
}

void GridPickWidget::placeChild(QWidget* w, const gp::Placement& p, bool visible) {
  const QRect r = pixelRect(p.left, p.top, p.width, p.height, twipsPerPixel());
  if (w->geometry() != r) w->setGeometry(r);
  if (w->isVisibleTo(this) != visible) w->setVisible(visible);
}

void GridPickWidget::applyGeometry() {
  const QRect r = pixelRect(left_, top_, width_, height_, twipsPerPixel());
  if (geometry() == r) return;
  ownGeometry_ = true;
  setGeometry(r);
  ownGeometry_ = false;
}

void GridPickWidget::siteSetSize(double width, double height) {
  width_ = width;
  height_ = height;
  applyGeometry();
  // The container delivers Resize and Paint inside the call, as the platform does.
  control_->Resize();
  control_->Paint();
}

void GridPickWidget::siteSetPosition(double left, double top) {
  left_ = left;
  top_ = top;
  applyGeometry();
}

void GridPickWidget::applyCursor() {
  if (mousePointer_ == 99 && mouseIcon_) {
    const QImage img = toQImage(*mouseIcon_);
    if (!img.isNull()) {
      setCursor(QCursor(QPixmap::fromImage(img)));
      return;
    }
  }
  if (mousePointer_ == 0) unsetCursor();
  else setCursor(cursorShape(mousePointer_));
}

void GridPickWidget::schedulePaintCheck() {
  if (paintCheckPending_) return;
  paintCheckPending_ = true;
  QMetaObject::invokeMethod(this, [this] { runPaintCheck(); }, Qt::QueuedConnection);
}

void GridPickWidget::runPaintCheck() {
  paintCheckPending_ = false;
  if (!control_) return;
  const QRect before = geometry();
  const uint64_t layouts = control_->layoutCount();
  control_->Paint();
  // Only a layout that ran needs the children placed again.
  if (geometry() != before || control_->layoutCount() != layouts)
    syncNow();
}

// ---------------------------------------------------------------- Qt events

bool GridPickWidget::event(QEvent* e) {
  if (e->type() == kKeysEvent) {
    deliverKeys(static_cast<KeysEvent*>(e)->keys);
    return true;
  }
  return QWidget::event(e);
}

void GridPickWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), toQColor(backColor_));
  schedulePaintCheck();
}

void GridPickWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (ownGeometry_ || !control_) return;
  const QRect mine = pixelRect(left_, top_, width_, height_, twipsPerPixel());
  if (mine.size() == size()) return;  // ours, delivered late (the widget was hidden)
  // The host sized the control: the container's Resize.
  const double tpp = twipsPerPixel();
  width_ = width() * tpp;
  height_ = height() * tpp;
  control_->Resize();
  control_->Paint();
  syncNow();
}

void GridPickWidget::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  if (ownGeometry_ || !control_) return;
  const QRect mine = pixelRect(left_, top_, width_, height_, twipsPerPixel());
  if (mine.topLeft() == pos()) return;
  const double tpp = twipsPerPixel();
  left_ = x() * tpp;
  top_ = y() * tpp;
  schedulePaintCheck();
}

bool GridPickWidget::eventFilter(QObject* watched, QEvent* e) {
  if (watched == container_ && (e->type() == QEvent::Resize || e->type() == QEvent::Show))
    schedulePaintCheck();
  return QWidget::eventFilter(watched, e);
}

void GridPickWidget::mousePressEvent(QMouseEvent* e) { surfaceMouse(Mouse::Down, e); }
void GridPickWidget::mouseMoveEvent(QMouseEvent* e) { surfaceMouse(Mouse::Move, e); }
void GridPickWidget::mouseReleaseEvent(QMouseEvent* e) { surfaceMouse(Mouse::Up, e); }

// ---------------------------------------------------------------- input

void GridPickWidget::textKeyDown(gp::TextBox& box, QKeyEvent* e) {
  QPointer<GridPickWidget> self(this);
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

void GridPickWidget::textKeyUp(gp::TextBox& box, QKeyEvent* e) {
  QPointer<GridPickWidget> self(this);
  const int16_t code = platformKeyCode(*e);
  if (code != 0) box.userKeyUp(code, shiftState(e->modifiers()));
  if (self) syncNow();
}

void GridPickWidget::textCharacters(gp::TextBox& box, const QString& text) {
  QPointer<GridPickWidget> self(this);
  for (QChar ch : text) {
    const auto k = gp::headless::keyForCharacter(char16_t(ch.unicode()));
    box.userKeyDown(k.keyCode, k.shift);
    if (!self) return;
    box.userKeyPress(int16_t(k.ch));
    if (!self) return;
    box.userKeyUp(k.keyCode, k.shift);
    if (!self) return;
  }
  syncNow();
}

void GridPickWidget::childMouse(gp::MouseHandlers& h, Mouse kind, QMouseEvent* e, QPoint pos) {
  QPointer<GridPickWidget> self(this);
  int16_t b = kind == Mouse::Move ? mouseButtons(e->buttons()) : mouseButton(e->button());
  int16_t s = shiftState(e->modifiers());
  const double tpp = twipsPerPixel();
  float x = float(pos.x() * tpp), y = float(pos.y() * tpp);
  auto& f = kind == Mouse::Down ? h.mouseDown : kind == Mouse::Move ? h.mouseMove : h.mouseUp;
  if (f) f(b, s, x, y);
  if (self) syncNow();
}

void GridPickWidget::surfaceMouse(Mouse kind, QMouseEvent* e) {
  QPointer<GridPickWidget> self(this);
  int16_t b = kind == Mouse::Move ? mouseButtons(e->buttons()) : mouseButton(e->button());
  int16_t s = shiftState(e->modifiers());
  const double tpp = twipsPerPixel();
  float x = float(e->position().x() * tpp), y = float(e->position().y() * tpp);
  if (kind == Mouse::Down) control_->SurfaceMouseDown(b, s, x, y);
  else if (kind == Mouse::Move) control_->SurfaceMouseMove(b, s, x, y);
  else control_->SurfaceMouseUp(b, s, x, y);
  if (self) syncNow();
}

void GridPickWidget::buttonClicked() {
  QPointer<GridPickWidget> self(this);
  control_->Command1.click();
  if (self) syncNow();
}

void GridPickWidget::gridKeyDown(QKeyEvent* e) {
  QPointer<GridPickWidget> self(this);
  const int16_t code = platformKeyCode(*e);
  if (code != 0) control_->DBGrid1.keyDown(code, shiftState(e->modifiers()));
  if (self) syncNow();
}

bool GridPickWidget::focusPastControl(bool next) {
  // The next (or previous) widget of the window's tab chain outside this control.
  QWidget* from = next ? static_cast<QWidget*>(grid_) : static_cast<QWidget*>(text2_);
  for (QWidget* c = next ? from->nextInFocusChain() : from->previousInFocusChain(); c && c != from;
       c = next ? c->nextInFocusChain() : c->previousInFocusChain()) {
    if (c == this || isAncestorOf(c) || c->window() != window()) continue;
    if ((c->focusPolicy() & Qt::TabFocus) && c->isVisible() && c->isEnabled() && !c->focusProxy()) {
      c->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  return false;
}

void GridPickWidget::focusEntered() {
  QPointer<GridPickWidget> self(this);
  control_->EnterFocus();
  if (self) syncNow();
}

void GridPickWidget::focusLeft() {
  QPointer<GridPickWidget> self(this);
  control_->ExitFocus();
  if (self) syncNow();
}

// ---------------------------------------------------------------- container services

void GridPickWidget::emitTrace(const QString& line) { emit traceLine(line); }

void GridPickWidget::siteRaiseEvent(int32_t dispid, std::span<gp::Variant> args) {
  const gp::EventInfo* info = gp::findEvent(dispid);
  EventArgs ea;
  ea.dispid = dispid;
  ea.name = info ? toQ(info->name) : QString::number(dispid);
  ea.values = args;
  QString line = QStringLiteral("event ") + ea.name;
  for (size_t i = 0; i < args.size(); ++i) {
    const QString p = info && i < info->params.size() ? toQ(info->params[i]) : QStringLiteral("Arg%1").arg(i);
    ea.paramNames.push_back(p);
    line += QStringLiteral(" ") + p + QStringLiteral("=") + literal(args[i]);
  }
  emitTrace(line);
  QPointer<GridPickWidget> self(this);
  emit controlEvent(&ea);
  if (!self) return;
  switch (dispid) {
    case gp::event::Drop: emit dropped(); break;
    case gp::event::BeenChosen: emit chosen(); break;
    case gp::event::Change: emit changed(); break;
    default: break;
  }
  if (self) scheduleSync();
}

void GridPickWidget::siteMessageBox(const std::u16string& text) {
  const QString t = toQ(text);
  emitTrace(QStringLiteral("msgbox ") + literal(gp::Variant::string(text)));
  if (messageBox_) {
    messageBox_(t);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QString(), t, QMessageBox::Ok, window());
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void GridPickWidget::siteSendKeys(const std::u16string& keys) {
  emitTrace(QStringLiteral("keys ") + literal(gp::Variant::string(keys)));
  QCoreApplication::postEvent(this, new KeysEvent(toQ(keys)));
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

void GridPickWidget::deliverKeys(const QString& keys) {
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

void GridPickWidget::siteSetFocus(gp::ChildId child) {
  QWidget* w = nullptr;
  switch (child) {
    case gp::ChildId::Text2: case gp::ChildId::Surface: w = text2_; break;
    case gp::ChildId::Command1: w = button_; break;
    case gp::ChildId::DBGrid1: w = grid_; break;
    default: break;  // Text1 is never shown and takes no focus
  }
  if (w) w->setFocus(Qt::OtherFocusReason);
}

gp::ChildId GridPickWidget::siteFocus() const {
  if (!inside_) return gp::ChildId::None;
  const QWidget* f = window()->focusWidget();
  if (f == text2_) return gp::ChildId::Text2;
  if (f == button_) return gp::ChildId::Command1;
  if (f && (f == grid_ || grid_->isAncestorOf(f))) return gp::ChildId::DBGrid1;
  if (f == this) return gp::ChildId::Surface;
  return gp::ChildId::None;
}

}  // namespace gp::qt
