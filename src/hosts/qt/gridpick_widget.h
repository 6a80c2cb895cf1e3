// The Qt host of the control: GridPickWidget is the control surface, a QWidget placed on
// a container (the form or panel that is its parent), and it implements every
// container service the control calls over real widgets. Text2 and Text1 are line
// edits that show the text-box models (Text1 is never shown), Command1 a tool button
// with the arrow picture, DBGrid1 a table view over the list grid model.
//
// The control's rules stay in the core: this layer turns Qt's key, mouse, focus, resize
// and paint events into the notifications the core expects, in the platform's order
// (key down, key press, the edit, key up to whichever child has the focus at release),
// and shows what the models hold. Line edits never edit on their own: every key goes
// through the text-box model and the display is copied back from it. Positions stay in
// twips in the core; the host converts with the screen's logical DPI.
//
// Events, notices, edit requests, message boxes and queued keystrokes are reported as
// Qt signals, and each also as one trace line in the headless host's format, so one
// script of user actions can be compared across both hosts.
#pragma once
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "control/gridpick.h"
#include "platform/container.h"

class QLineEdit;
class QToolButton;
class QTableView;

namespace gp::qt {

class GridPickWidgetPrivate;

// One raised event. The slot may change `values` (every argument is by reference); the
// control reads them back when the signal returns.
struct EventArgs {
  int32_t dispid = 0;
  QString name;
  QStringList paramNames;
  std::span<gp::Variant> values;
};

class GridPickWidget : public QWidget {
  Q_OBJECT

 public:
  // `container` is the form or panel the control stands on; it must not be null.
  explicit GridPickWidget(QWidget* container, gp::Build build = gp::Build::V196,
                          const gp::Locale& locale = gp::Locale::fromEnvironment());
  ~GridPickWidget() override;

  gp::GridPick& control();
  gp::Site& site();

  // A new instance (InitProperties) or a stored one (ReadProperties), then the container
  // places and sizes it, which runs the first layout. Twips; a negative width or height
  // gives the control's usual size.
  void placeNew(double left, double top, double width = -1, double height = -1);
  void placeStored(gp::PropertyStore& store, double left, double top, double width = -1,
                   double height = -1);

  const gp::Locale& controlLocale() const;
  void setControlLocale(const gp::Locale& loc);

  // Container services a host may replace: the answer to edit requests (default: yes)
  // and the modal message box (default: a box with an OK button only).
  void setEditRequestHandler(std::function<bool(const QString& property)> h);
  void setMessageBoxHandler(std::function<void(const QString& text)> h);

  // Shows what the models hold now; the host calls it after changing the control from
  // its own code outside any event of the control (notices and events schedule it too).
  void sync();

  // The children, for tests and for hosts that style them.
  QLineEdit* textBox() const;       // Text2
  QLineEdit* boundTextBox() const;  // Text1, never shown
  QToolButton* dropButton() const;  // Command1
  QTableView* listView() const;     // DBGrid1

  double twipsPerPixel() const;
  // Whether the focus is in one of the control's children (between EnterFocus and
  // ExitFocus).
  bool focusInside() const;

 signals:
  // Every event of the control, with its by-reference arguments.
  void controlEvent(gp::qt::EventArgs* args);
  void dropped();       // Drop
  void chosen();        // BeenChosen
  void changed();       // Change
  // The property-change notice.
  void propertyNotice(const QString& name);
  // Each event, notice, edit request, message box and queued keystroke as one line:
  // "event KeyUp KeyCode=65 Shift=0", "notice BoundText", "request BoundText allowed",
  // "msgbox \"...\"", "keys \"{ENTER}\"".
  void traceLine(const QString& line);

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  Q_DECLARE_PRIVATE(GridPickWidget)
  std::unique_ptr<GridPickWidgetPrivate> d_ptr;
};

}  // namespace gp::qt
