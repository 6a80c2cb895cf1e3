// The signals that follow values (textChanged, textEdited, boundTextChanged,
// currentRowChanged, dropDownChanged, popupShown, popupHidden) and the deletion of the
// widget from a slot.
//
// The core changes a value inside its own calls, sometimes several times in one (a
// choice writes the bound text box, then the text box, then toggles the list); every
// entry from Qt runs in a CoreScope, and the outermost one compares the values with
// those last told when it ends, so each change is told once, complete, and after the
// core has finished with it. A change made through control() from the application's
// own code is told by the queued sync its notices schedule.
//
// A slot (of these signals or of the control's events) may delete the widget while the
// core is still inside a call. The widget's destructor then only orphans its private
// object: the children are taken off the window and deleted later, the site stops
// reaching Qt, and the core finishes on objects that are still alive; the outermost
// scope frees them once the core has returned.
#include <QApplication>

#include "hosts/qt/gridpick_widget_p.h"
#include "hosts/qt/listgrid_view_p.h"
#include "hosts/qt/qt_convert.h"

namespace gp::qt {

CoreScope::CoreScope(GridPickWidgetPrivate* d) : d_(d) {
  if (d_->coreDepth_++ == 0) {
    d_->userEdit_ = false;
    d_->choiceMade_ = false;
  }
}

CoreScope::~CoreScope() {
  // Still counted while the signals go out: a slot that deletes the widget orphans it.
  if (d_->coreDepth_ == 1 && !d_->dead_) d_->emitValueSignals();
  if (--d_->coreDepth_ > 0 || !d_->dead_ || d_->freeing_) return;
  // Later scopes (the orphaned children's own events, until they go) free nothing.
  d_->freeing_ = true;
  // The last scope of a deleted widget: its children go first (deleteLater, in the
  // order they were posted), then the control they showed.
  GridPickWidgetPrivate* d = d_;
  auto* last = new QObject;
  QObject::connect(last, &QObject::destroyed, [d] { delete d; });
  last->deleteLater();
}

void GridPickWidgetPrivate::emitValueSignals() {
  if (!control_) return;
  Q_Q(GridPickWidget);
  gp::GridPick& g = *control_;
  const QString text = toQ(g.Text2.text());
  const QString bound = toQ(g.getBoundText());
  const int row = g.DBGrid1.currentRow();
  const bool open = pendingOpen_ || g.getDropDown() != 0;
  const bool edited = userEdit_ && !choiceMade_;
  if (userEdit_ || choiceMade_) appBound_.reset();
  userEdit_ = choiceMade_ = false;
  if (text != shownText_) {
    shownText_ = text;
    if (edited) {
      emit q->textEdited(text);
      if (dead_) return;
    }
    emit q->textChanged(text);
    if (dead_) return;
  }
  if (bound != shownBound_) {
    shownBound_ = bound;
    emit q->boundTextChanged(bound);
    if (dead_) return;
  }
  if (row != shownRow_) {
    shownRow_ = row;
    emit q->currentRowChanged(row);
    if (dead_) return;
  }
  if (open != shownOpen_) {
    shownOpen_ = open;
    emit q->dropDownChanged(open);
    if (dead_) return;
    if (open) emit q->popupShown();
    else emit q->popupHidden();
  }
}

void GridPickWidgetPrivate::orphan() {
  Q_Q(GridPickWidget);
  dead_ = true;
  if (auto* t = FocusTracker::instance(false)) t->remove(q);
  if (filtered_) filtered_->removeEventFilter(q);
  dropModel();
  q->setFocusProxy(nullptr);
  // Their own event handlers may be what runs the core now: they go once it returns.
  for (QWidget* w : std::initializer_list<QWidget*>{button_, text2_, text1_, popup_}) {
    if (!w) continue;
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
  }
  button_ = nullptr;
  text2_ = text1_ = nullptr;
  popup_ = nullptr;
  grid_ = nullptr;
  q_ptr = nullptr;
}

}  // namespace gp::qt
