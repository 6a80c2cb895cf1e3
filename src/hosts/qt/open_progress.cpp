// The progress dialog of a long opening, and the event filter that keeps everything but
// the dialog away from the control while the dialog's events are pumped.
#include "hosts/qt/open_progress.h"

#include <QApplication>
#include <QEvent>
#include <QProgressDialog>
#include <QWindow>
#include <utility>

#include "hosts/qt/gridpick_widget_p.h"

namespace gp::qt {

namespace {

// The walk starts at obj itself, so an object counts as within itself, and a null obj gives false.
bool within(const QObject* root, const QObject* obj) {
  for (const QObject* o = obj; o; o = o->parent())
    if (o == root) return true;
  return false;
}

bool isInput(QEvent::Type t) {
  switch (t) {
    case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: case QEvent::Wheel: case QEvent::KeyPress: case QEvent::KeyRelease:
    case QEvent::ShortcutOverride: case QEvent::Shortcut: case QEvent::ContextMenu:
    case QEvent::TouchBegin: case QEvent::TouchUpdate: case QEvent::TouchEnd: case QEvent::TouchCancel:
    case QEvent::TabletPress: case QEvent::TabletMove: case QEvent::TabletRelease:
    case QEvent::InputMethod: case QEvent::DragEnter: case QEvent::DragMove: case QEvent::DragLeave:
    case QEvent::Drop: case QEvent::Close: case QEvent::HoverEnter: case QEvent::HoverLeave:
    case QEvent::HoverMove: case QEvent::Enter: case QEvent::Leave: case QEvent::NativeGesture:
    case QEvent::Gesture:
      return true;
    default:
      return false;
  }
}

// Installed on the application for the length of one pump.
class PumpFilter final : public QObject {
 public:
  PumpFilter(QProgressDialog* dialog, QWidget* owner) : dialog_(dialog), owner_(owner) {
    qApp->installEventFilter(this);
  }
  ~PumpFilter() override { qApp->removeEventFilter(this); }

  // Returning true eats the event. The order of the tests matters: the dialog is parented to the
  // owner's window, so when the owner is itself that window the dialog lies within it, and only
  // the first test keeps its events from the owner test below.
  bool eventFilter(QObject* obj, QEvent* e) override {
    // The dialog's native window is a QWindow outside the widget's parent chain, so it is compared
    // by itself.
    if (within(dialog_, obj) || obj == dialog_->windowHandle()) return false;
    const QEvent::Type t = e->type();
    if (t == QEvent::DeferredDelete) return false;
    // Posted work of the control's widget itself (its own keystrokes, syncs, paint
    // checks) arrives and is held there; any other object of the widget waits.
    if (obj == owner_ && (t == QEvent::MetaCall || t >= QEvent::User)) return false;
    if (within(owner_, obj)) return true;
    return t == QEvent::Timer || isInput(t);
  }

 private:
  QProgressDialog* dialog_;
  QWidget* owner_;
};

}  // namespace

OpeningProgress::OpeningProgress(GridPickWidgetPrivate& d) : d_(d) {
  gp::OpenLimits& limits = d_.control_->Data1.limits;
  limits.timeLimit = std::chrono::milliseconds(0);
  limits.progressInterval = kInterval;
  // Both callbacks capture this, which is why the destructor has to clear them.
  limits.onProgress = [this](const gp::OpenProgress& p) { return progress(p); };
  limits.onProgressEnd = [this] { ended(); };
}

OpeningProgress::~OpeningProgress() {
  if (d_.control_) {
    d_.control_->Data1.limits.onProgress = nullptr;
    d_.control_->Data1.limits.onProgressEnd = nullptr;
  }
}

QProgressDialog* OpeningProgress::dialog() const { return dialog_.get(); }

// Returning false asks the data control to stop. Until 500 ms have passed it returns true at once,
// with no dialog and no events pumped.
bool OpeningProgress::progress(const gp::OpenProgress& p) {
  if (p.elapsed < kShowAfter) return true;
  QWidget* owner = d_.q_ptr;
  if (!dialog_) {
    dialog_ = std::make_unique<QProgressDialog>(owner->window());
    dialog_->setWindowTitle(QStringLiteral("Opening the list"));
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setRange(0, 0);  // no end to show: a busy bar
    dialog_->setMinimumDuration(0);
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    // Set before the first pump, so the widget's posted work that the filter lets through finds
    // the hold in place.
    d_.openingHeld_ = true;
    dialog_->show();
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(p.elapsed).count();
  // The size is rounded up to whole megabytes: 0 bytes show 0, 1 byte shows 1, and 1,048,577 bytes
  // show 2.
  dialog_->setLabelText(QStringLiteral("Reading the list: %1 s, %2 MB so far.")
                            .arg(seconds)
                            .arg(qulonglong((p.bytesHeld + (1u << 20) - 1) >> 20)));
  {
    // The braces end the filter's life as soon as the pump returns, so the application's events
    // are filtered during the pump only.
    PumpFilter filter(dialog_.get(), owner);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  return !dialog_->wasCanceled();
}

void OpeningProgress::ended() {
  // Without a dialog nothing was held, since openingHeld_ is set where the dialog is made.
  if (!dialog_) return;
  dialog_.reset();
  d_.releaseHeldWork();
}

void GridPickWidgetPrivate::releaseHeldWork() {
  Q_Q(GridPickWidget);
  // The hold is lifted first, so the calls below run with openingHeld_ already false.
  openingHeld_ = false;
  // The exchange empties heldKeys_ before the keys are posted, so they can't be sent twice.
  if (!heldKeys_.isEmpty()) postKeys(std::exchange(heldKeys_, QString()));
  if (syncPending_) {
    syncPending_ = false;
    scheduleSync();
  }
  if (paintCheckPending_) {
    paintCheckPending_ = false;
    schedulePaintCheck();
  }
  q->update();  // its paints were held too
}

}  // namespace gp::qt
