// The list's openings in the Qt host: once one has run for a moment, a progress dialog
// with Cancel, driven from the data control's progress callback.
//
// The opening runs on the UI thread inside the call that opens, so the dialog is kept
// alive by pumping events from that callback. Nothing may reach the control meanwhile:
// the dialog is application-modal, and while the pump runs an event filter passes the
// dialog's own events only, except that the host's other windows still paint and lay
// out, and posted calls (and deferred deletes) still arrive. Everything else (input and
// timers anywhere, every event of the opening control's widgets) is eaten; timers fire
// again later. The widget's own queued work (keystrokes it sent itself, syncs, paint
// checks) waits until the opening ends (GridPickWidgetPrivate::openingHeld_), and a
// refresh a host's posted call might start is refused by the data control.
#pragma once
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <memory>

#include "data/datacontrol.h"

class QProgressDialog;

namespace gp::qt {

class GridPickWidgetPrivate;

class OpeningProgress {
 public:
  // How long an opening runs before the dialog shows, and how often it is updated.
  static constexpr std::chrono::milliseconds kShowAfter{500}, kInterval{50};

  // Takes over `d`'s data control's progress callbacks and lifts its time limit (the
  // user can cancel instead; a host may set one again).
  explicit OpeningProgress(GridPickWidgetPrivate& d);
  ~OpeningProgress();
  OpeningProgress(const OpeningProgress&) = delete;
  OpeningProgress& operator=(const OpeningProgress&) = delete;

  // The dialog while an opening shows one, for tests.
  QProgressDialog* dialog() const;

 private:
  bool progress(const gp::OpenProgress& p);
  void ended();

  GridPickWidgetPrivate& d_;
  std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace gp::qt
