// The control surface over real widgets: making the control and its children, placing
// a new or a stored instance, and the public accessors. The work behind the event
// handlers lives beside it, one concern a file (see gridpick_widget_p.h).
#include "hosts/qt/gridpick_widget.h"

#include <QApplication>

#include "hosts/qt/gridpick_widget_p.h"
#include "hosts/qt/listgrid_view_p.h"
#include "hosts/qt/qt_convert.h"

namespace gp::qt {

namespace {

double defaultWidth(gp::Build b) { return b == gp::Build::V180 ? 2745 : 2580; }
double defaultHeight(gp::Build b) { return b == gp::Build::V180 ? 525 : 300; }

int32_t nextHwnd() {
  static int32_t n = 0x20000;
  n += 16;
  return n;
}

}  // namespace

GridPickWidgetPrivate::GridPickWidgetPrivate(GridPickWidget* q, QWidget* container,
                                             const gp::Locale& locale)
    : q_ptr(q), locale_(locale), site_(std::make_unique<SiteImpl>(*this)),
      container_(container), hwnd_(nextHwnd()) {}

GridPickWidgetPrivate::~GridPickWidgetPrivate() = default;

void GridPickWidgetPrivate::init(gp::Build build) {
  Q_Q(GridPickWidget);
  ambientFont_ = fromQFont(container_ ? container_->font() : QApplication::font());
  control_ = std::make_unique<gp::GridPick>(*site_, build);
  openingProgress_ = std::make_unique<OpeningProgress>(*this);
  gp::GridPick& g = *control_;
  q->setMouseTracking(true);
  q->setAutoFillBackground(false);
  // Created in focus-chain order, so Tab from the list leaves the control; the list
  // then goes to the bottom of the stacking order.
  text1_ = new TextBoxEdit(this, g.Text1, q);
  text1_->setFocusPolicy(Qt::NoFocus);
  text1_->hide();
  installAccessibility();
  text2_ = new TextBoxEdit(this, g.Text2, q);
  text2_->setFocusPolicy(Qt::StrongFocus);
  button_ = new DropButton(this, g.Command1, q);
  grid_ = new ListGridView(this, g.DBGrid1, locale_, q);
  grid_->lower();
  QObject::connect(button_, &QToolButton::clicked, q, [this] { buttonClicked(); });
  q->setFocusProxy(text2_);
  wrapNotifications();
  if (container_) container_->installEventFilter(q);
  if (auto* t = FocusTracker::instance()) t->add(q);
}

void GridPickWidgetPrivate::destroyChildren() {
  Q_Q(GridPickWidget);
  if (auto* t = FocusTracker::instance(false)) t->remove(q);
  if (container_) container_->removeEventFilter(q);
  // The children show the models: they go before the control that owns them.
  q->setFocusProxy(nullptr);
  delete button_;
  delete text2_;
  delete text1_;
  delete grid_;
  button_ = nullptr;
  text2_ = text1_ = nullptr;
  grid_ = nullptr;
  openingProgress_.reset();
  control_.reset();
}

void GridPickWidgetPrivate::wrapNotifications() {
  gp::GridPick& g = *control_;
  // Every change the core makes shows once control returns to the event loop; input
  // handlers show it at once.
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

// The container sizes the control it has just initialised or restored: Resize, then Paint.
void GridPickWidgetPrivate::placeAt(double left, double top, double width, double height) {
  Q_Q(GridPickWidget);
  left_ = left;
  top_ = top;
  width_ = width < 0 ? defaultWidth(control_->build()) : width;
  height_ = height < 0 ? defaultHeight(control_->build()) : height;
  applyGeometry();
  control_->Resize();
  control_->Paint();
  syncNow();
  q->show();
}

double GridPickWidgetPrivate::twipsPerPixel() const { return gp::qt::twipsPerPixel(q_ptr); }

// ---------------------------------------------------------------- public class

GridPickWidget::GridPickWidget(QWidget* container, gp::Build build, const gp::Locale& locale)
    : QWidget(container), d_ptr(std::make_unique<GridPickWidgetPrivate>(this, container, locale)) {
  d_ptr->init(build);
}

GridPickWidget::~GridPickWidget() { d_ptr->destroyChildren(); }

gp::GridPick& GridPickWidget::control() { return *d_func()->control_; }
gp::Site& GridPickWidget::site() { return *d_func()->site_; }

void GridPickWidget::placeNew(double left, double top, double width, double height) {
  Q_D(GridPickWidget);
  d->control_->InitProperties();
  d->placeAt(left, top, width, height);
}

void GridPickWidget::placeStored(gp::PropertyStore& store, double left, double top, double width,
                                 double height) {
  Q_D(GridPickWidget);
  d->control_->ReadProperties(store);
  d->placeAt(left, top, width, height);
}

const gp::Locale& GridPickWidget::controlLocale() const { return d_func()->locale_; }

void GridPickWidget::setControlLocale(const gp::Locale& loc) {
  Q_D(GridPickWidget);
  d->locale_ = loc;
  d->grid_->setLocale(d->locale_);
  d->syncNow();
}

void GridPickWidget::setEditRequestHandler(std::function<bool(const QString& property)> h) {
  d_func()->editRequest_ = std::move(h);
}

void GridPickWidget::setMessageBoxHandler(std::function<void(const QString& text)> h) {
  d_func()->messageBox_ = std::move(h);
}

void GridPickWidget::sync() { d_func()->syncNow(); }

QLineEdit* GridPickWidget::textBox() const { return d_func()->text2_; }
QLineEdit* GridPickWidget::boundTextBox() const { return d_func()->text1_; }
QToolButton* GridPickWidget::dropButton() const { return d_func()->button_; }
QTableView* GridPickWidget::listView() const { return d_func()->grid_; }

double GridPickWidget::twipsPerPixel() const { return d_func()->twipsPerPixel(); }
bool GridPickWidget::focusInside() const { return d_func()->inside_; }

}  // namespace gp::qt
