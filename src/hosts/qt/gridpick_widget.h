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
#include <QPointer>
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

class TextBoxEdit;
class DropButton;
class ListGridView;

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

  gp::GridPick& control() { return *control_; }
  gp::Site& site();

  // A new instance (InitProperties) or a stored one (ReadProperties), then the container
  // places and sizes it, which runs the first layout. Twips; a negative width or height
  // gives the control's usual size.
  void placeNew(double left, double top, double width = -1, double height = -1);
  void placeStored(gp::PropertyStore& store, double left, double top, double width = -1,
                   double height = -1);

  const gp::Locale& controlLocale() const { return locale_; }
  void setControlLocale(const gp::Locale& loc);

  // Container services a host may replace: the answer to edit requests (default: yes)
  // and the modal message box (default: a box with an OK button only).
  void setEditRequestHandler(std::function<bool(const QString& property)> h) { editRequest_ = std::move(h); }
  void setMessageBoxHandler(std::function<void(const QString& text)> h) { messageBox_ = std::move(h); }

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
  bool focusInside() const { return inside_; }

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
  void placeAt(double left, double top, double width, double height);
  class SiteImpl;
  friend class SiteImpl;
  friend class TextBoxEdit;
  friend class DropButton;
  friend class ListGridView;
  friend class FocusTracker;

  // --- Input from the children, turned into the core's notifications.
  void textKeyDown(gp::TextBox& box, QKeyEvent* e);
  void textKeyUp(gp::TextBox& box, QKeyEvent* e);
  void textCharacters(gp::TextBox& box, const QString& text);
  enum class Mouse { Down, Move, Up };
  void childMouse(gp::MouseHandlers& h, Mouse kind, QMouseEvent* e, QPoint posInChild);
  // A mouse event on the control's own surface, to its Surface handlers.
  void surfaceMouse(Mouse kind, QMouseEvent* e);
  void buttonClicked();
  void gridKeyDown(QKeyEvent* e);
  bool focusPastControl(bool next);
  void focusEntered();
  void focusLeft();

  // --- Showing the models.
  void scheduleSync();
  void syncNow();
  void applyGeometry();
  void placeChild(QWidget* w, const gp::Placement& p, bool visible);
  void schedulePaintCheck();
  void runPaintCheck();
  void deliverKeys(const QString& keys);
  void wrapNotifications();
  void emitTrace(const QString& line);

  // --- Container services (SiteImpl forwards here).
  void siteRaiseEvent(int32_t dispid, std::span<gp::Variant> args);
  void siteMessageBox(const std::u16string& text);
  void siteSendKeys(const std::u16string& keys);
  void siteSetFocus(gp::ChildId child);
  gp::ChildId siteFocus() const;
  void siteSetSize(double width, double height);
  void siteSetPosition(double left, double top);
  void applyCursor();

  gp::Locale locale_;
  std::unique_ptr<SiteImpl> site_;
  std::unique_ptr<gp::GridPick> control_;
  QPointer<QWidget> container_;
  TextBoxEdit* text2_ = nullptr;
  TextBoxEdit* text1_ = nullptr;
  DropButton* button_ = nullptr;
  ListGridView* grid_ = nullptr;

  // Twips: the extender's Left/Top and the surface's size as the core set them.
  double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  uint32_t backColor_ = 0x8000000F;
  int16_t enabled_ = -1, autoRedraw_ = 0, mousePointer_ = 0;
  float currentX_ = 0, currentY_ = 0;
  std::shared_ptr<gp::Picture> mouseIcon_;
  std::shared_ptr<gp::Font> ambientFont_;
  int32_t hwnd_ = 0;

  std::function<bool(const QString&)> editRequest_;
  std::function<void(const QString&)> messageBox_;

  bool inside_ = false;          // the focus is in one of the children
  bool ownGeometry_ = false;     // the geometry change under way is the core's own
  bool syncPending_ = false;
  bool syncing_ = false;
  bool paintCheckPending_ = false;
  bool textDblClick_ = false;    // the next release in Text2 ends a double click
};

}  // namespace gp::qt
