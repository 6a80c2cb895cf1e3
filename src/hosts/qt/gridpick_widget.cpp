// The control surface over real widgets: making the control and its children, placing
// a new or a stored instance, and the public accessors. The work behind the event
// handlers lives beside it, one concern a file (see gridpick_widget_p.h).
#include "hosts/qt/gridpick_widget.h"

#include <QApplication>
#include <QScopedValueRollback>
#include <cmath>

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

GridPickWidgetPrivate::GridPickWidgetPrivate(GridPickWidget* q, const gp::Locale& locale)
    : q_ptr(q), locale_(locale), site_(std::make_unique<SiteImpl>(*this)), hwnd_(nextHwnd()) {}

GridPickWidgetPrivate::~GridPickWidgetPrivate() = default;

void GridPickWidgetPrivate::init(gp::Build build) {
  Q_Q(GridPickWidget);
  CoreScope scope(this);
  ambientFont_ = fromQFont(q->font());
  control_ = std::make_unique<gp::GridPick>(*site_, build);
  openingProgress_ = std::make_unique<OpeningProgress>(*this);
  gp::GridPick& g = *control_;
  q->setMouseTracking(true);
  q->setAutoFillBackground(false);
  q->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  q->setAttribute(Qt::WA_InputMethodEnabled);
  // Created in focus-chain order; attachPopup puts the list after the button, so Tab
  // from the list leaves the control.
  text1_ = new TextBoxEdit(this, g.Text1, q);
  text1_->setFocusPolicy(Qt::NoFocus);
  text1_->hide();
  installAccessibility();
  text2_ = new TextBoxEdit(this, g.Text2, q);
  text2_->setFocusPolicy(Qt::StrongFocus);
  button_ = new DropButton(this, g.Command1, q);
  popup_ = new ListPopup(q, q);
  popup_->hide();
  grid_ = new ListGridView(this, g.DBGrid1, locale_, popup_);
  QObject::connect(button_, &QToolButton::clicked, q, [this] { buttonClicked(); });
  q->setFocusProxy(text2_);
  q->setFocusPolicy(Qt::StrongFocus);
  wrapNotifications();
  if (auto* t = FocusTracker::instance()) t->add(q);
  // A new instance, laid out once at the size its children ask for; its layout or its
  // parent then gives it its own.
  control_->InitProperties();
  // A new instance shows in the widget's font (the control's design font is for forms
  // that name it); followFont keeps them so while nobody gives the control others.
  {
    QScopedValueRollback quiet(quietNotices_, true);
    g.setFont(ambientFont_->clone());
    g.setListBodyFont(ambientFont_->clone());
    g.setListHeadFont(ambientFont_->clone());
  }
  const double tpp = twipsPerPixel();
  const QSize hint = q->sizeHint();
  width_ = hint.width() * tpp;
  height_ = hint.height() * tpp;
  control_->Resize();
  control_->Paint();
  syncNow();
  shownText_ = toQ(g.Text2.text());
  shownBound_ = toQ(g.getBoundText());
  shownRow_ = g.DBGrid1.currentRow();
}

void GridPickWidgetPrivate::destroyChildren() {
  Q_Q(GridPickWidget);
  if (auto* t = FocusTracker::instance(false)) t->remove(q);
  if (filtered_) filtered_->removeEventFilter(q);
  dropModel();
  // The children show the models: they go before the control that owns them.
  q->setFocusProxy(nullptr);
  delete button_;
  delete text2_;
  delete text1_;
  delete popup_;
  button_ = nullptr;
  text2_ = text1_ = nullptr;
  popup_ = nullptr;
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

// The container places and sizes the control: Resize, then Paint (followWidget).
void GridPickWidgetPrivate::placeAt(double left, double top, double width, double height) {
  Q_Q(GridPickWidget);
  const double w = width < 0 ? defaultWidth(control_->build()) : width;
  const double h = height < 0 ? defaultHeight(control_->build()) : height;
  q->setGeometry(pixelRect(left, top, w, h, twipsPerPixel()));
  // The list is laid out for the new place even when the widget had it already.
  width_ = -1;
  followWidget();
  syncNow();
  q->show();
}

double GridPickWidgetPrivate::twipsPerPixel() const { return gp::qt::twipsPerPixel(q_ptr); }

// ---------------------------------------------------------------- public class

GridPickWidget::GridPickWidget(QWidget* parent) : GridPickWidget(parent, gp::Build::V196) {}

GridPickWidget::GridPickWidget(QWidget* parent, gp::Build build)
    : GridPickWidget(parent, build, gp::Locale::fromEnvironment()) {}

GridPickWidget::GridPickWidget(QWidget* parent, gp::Build build, const gp::Locale& locale)
    : QWidget(parent), d_ptr(std::make_unique<GridPickWidgetPrivate>(this, locale)) {
  d_ptr->init(build);
}

GridPickWidget::~GridPickWidget() {
  if (d_ptr->coreDepth_ > 0) {
    // Deleted by a slot while the core runs: the core finishes on objects kept alive
    // without a widget, and the outermost CoreScope frees them.
    d_ptr->orphan();
    (void)d_ptr.release();
  } else {
    d_ptr->destroyChildren();
  }
}

gp::GridPick& GridPickWidget::control() { return *d_func()->control_; }
gp::Site& GridPickWidget::site() { return *d_func()->site_; }

void GridPickWidget::placeNew(double left, double top, double width, double height) {
  Q_D(GridPickWidget);
  CoreScope scope(d);
  d->placeAt(left, top, width, height);
}

void GridPickWidget::placeStored(gp::PropertyStore& store, double left, double top, double width,
                                 double height) {
  Q_D(GridPickWidget);
  CoreScope scope(d);
  d->control_->ReadProperties(store);
  d->placeAt(left, top, width, height);
}

const gp::Locale& GridPickWidget::controlLocale() const { return d_func()->locale_; }

void GridPickWidget::setControlLocale(const gp::Locale& loc) {
  Q_D(GridPickWidget);
  CoreScope scope(d);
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

void GridPickWidget::sync() {
  Q_D(GridPickWidget);
  CoreScope scope(d);
  d->syncNow();
}

QTableView* listViewOf(const GridPickWidget* w) { return GridPickWidgetPrivate::get(w)->grid_; }

// One line of text and the style's frame, as a line edit asks; the drop button beside it.
QSize GridPickWidget::sizeHint() const {
  Q_D(const GridPickWidget);
  const QSize text = d->text2_->sizeHint();
  const int button = std::max(1, int(std::lround(d->control_->Command1.placement.width / d->twipsPerPixel())));
  return {text.width() + button, text.height()};
}

QSize GridPickWidget::minimumSizeHint() const {
  Q_D(const GridPickWidget);
  const QSize text = d->text2_->minimumSizeHint();
  const int button = std::max(1, int(std::lround(d->control_->Command1.placement.width / d->twipsPerPixel())));
  return {text.width() + button, d->text2_->sizeHint().height()};
}

double GridPickWidget::twipsPerPixel() const { return d_func()->twipsPerPixel(); }
bool GridPickWidget::focusInside() const { return d_func()->inside_; }

}  // namespace gp::qt
