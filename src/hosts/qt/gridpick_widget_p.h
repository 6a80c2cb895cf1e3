// Not part of the API: the state of a GridPickWidget and the classes behind it, for the
// Qt host's own files and its tests. Applications include gridpick_widget.h only.
//
// GridPickWidget holds a d-pointer to GridPickWidgetPrivate (Q_DECLARE_PRIVATE); the
// private object owns the site, the control and the child widgets, and does the work
// the public class's event handlers forward to it. Where each part lives:
//   gridpick_widget.cpp           construction, placing, the public accessors
//   gridpick_widget_site.cpp      SiteImpl and the container services it forwards to
//   gridpick_widget_children.cpp  TextBoxEdit and DropButton, the children that show models
//   gridpick_widget_input.cpp     keys, mouse and focus (FocusTracker) into the core
//   gridpick_widget_sync.cpp      showing the models: sync, geometry, paint and resize
//   gridpick_widget_properties.cpp  the Qt properties, their NOTIFY signals, typed events
//   gridpick_widget_signals.cpp   CoreScope: the value signals, deletion from a slot
//   gridpick_widget_errors.cpp    errors: errorOccurred, the message box, hostError
//   model_source.cpp              a QAbstractItemModel as the list's row source
//   accessibility.cpp             what assistive technology sees (the list's own table)
//   open_progress.cpp             the progress dialog of a long opening of the list
#pragma once
#include <QAbstractItemModel>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "control/gridpick.h"
#include "hosts/qt/gridpick_widget.h"
#include "hosts/qt/open_progress.h"

class QTableView;
#include "platform/container.h"

namespace gp::qt {

class GridPickWidgetPrivate;
class ListGridView;
class ModelRowSource;

// The frame of the open list: a child of the top-level window, over its other widgets,
// as large as the part of the list that lies on the control's open surface.
class ListPopup : public QWidget {
 public:
  ListPopup(GridPickWidget* owner, QWidget* parent) : QWidget(parent), owner_(owner) {}
  GridPickWidget* owner() const { return owner_; }

 private:
  GridPickWidget* owner_;
};

// The control a widget belongs to: the widget itself, one of its children, its open
// list or one of the list's children; nullptr for any other widget.
GridPickWidget* controlOf(QWidget* w);

// Every entry into the core from Qt (an input handler, a setter, a queued step) runs
// inside one. The outermost, when it ends, emits the value signals for what changed
// since it began (textChanged, textEdited, boundTextChanged, currentRowChanged,
// dropDownChanged, popupShown/popupHidden); and when the widget was deleted inside
// (by a slot), it frees what was kept alive for the core's code still running.
class CoreScope {
 public:
  explicit CoreScope(GridPickWidgetPrivate* d);
  ~CoreScope();
  CoreScope(const CoreScope&) = delete;
  CoreScope& operator=(const CoreScope&) = delete;

 private:
  GridPickWidgetPrivate* d_;
};

// The container services the control calls, over the widget and its container.
class SiteImpl : public gp::Site {
 public:
  explicit SiteImpl(GridPickWidgetPrivate& d) : d_(d) {}

  const gp::Locale& locale() const override;

  double left() const override;
  void setLeft(double v) override;
  double top() const override;
  void setTop(double v) override;
  void zOrder(int position) override;
  double containerWidth() const override;
  double containerHeight() const override;
  double containerScaleHeight() const override;
  gp::Variant containerBackColor() const override;

  double surfaceWidth() const override;
  double surfaceHeight() const override;
  void setSurfaceWidth(float v) override;
  void setSurfaceHeight(float v) override;
  uint32_t surfaceBackColor() const override;
  void setSurfaceBackColor(uint32_t c) override;
  int16_t surfaceEnabled() const override;
  void setSurfaceEnabled(int16_t v) override;
  float surfaceCurrentX() const override;
  void setSurfaceCurrentX(float v) override;
  float surfaceCurrentY() const override;
  void setSurfaceCurrentY(float v) override;
  int16_t surfaceAutoRedraw() const override;
  void setSurfaceAutoRedraw(int16_t v) override;
  std::shared_ptr<gp::Picture> surfaceMouseIcon() const override;
  void setSurfaceMouseIcon(std::shared_ptr<gp::Picture> p) override;
  int16_t surfaceMousePointer() const override;
  void setSurfaceMousePointer(int16_t v) override;
  int32_t surfaceHwnd() const override;
  void repaint() override;

  std::shared_ptr<gp::Font> ambientFont() const override;

  void propertyChanged(const std::u16string& name) override;
  bool canPropertyChange(const std::u16string& name) override;
  void raiseEvent(int32_t dispid, std::span<gp::Variant> args) override;
  void messageBox(const std::u16string& text) override;
  void sendKeys(const std::u16string& keys) override;
  void setFocus(gp::ChildId child) override;
  gp::ChildId focus() const override;

 private:
  GridPickWidgetPrivate& d_;
};

// A line edit that shows a text-box model. Keys and characters go to the model; the
// mouse places the caret and selects as the platform's own effect, copied into the
// model; the display is always copied back from the model.
class TextBoxEdit : public QLineEdit {
 public:
  TextBoxEdit(GridPickWidgetPrivate* host, gp::TextBox& model, QWidget* parent);
  void showModel();

 protected:
  bool event(QEvent* e) override;  // every handler below, guarded
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  void takeSelection();
  void contextMenu(QPoint at);

  GridPickWidgetPrivate* host_;
  gp::TextBox& model_;
  std::shared_ptr<gp::Font> shownFont_;
};

// A tool button drawing the button model's picture centred (and clipped, as the
// platform draws a graphical button's picture).
class DropButton : public QToolButton {
 public:
  DropButton(GridPickWidgetPrivate* host, gp::CommandButton& model, QWidget* parent);
  void showModel();

 protected:
  bool event(QEvent* e) override;  // every handler below, guarded
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  GridPickWidgetPrivate* host_;
  gp::CommandButton& model_;
  std::shared_ptr<gp::Picture> shownPicture_;
  QImage image_;
  bool styleArrow_ = false;  // the picture is the control's standard one: the style's arrow
};

// Shows a child in the control's colours: a system colour (the default) follows the
// palette the child inherits; a colour of the control's own is set in its palette.
void followColors(QWidget* w, uint32_t back, uint32_t fore, QPalette::ColorRole backRole,
                  QPalette::ColorRole foreRole);

// Watches the application's focus for every control: the focus entering a control's
// children from outside is its EnterFocus, leaving them all its ExitFocus. A focus
// change into another window (a message box, a menu) or to no widget (the window was
// deactivated) is neither: the control keeps the focus it had in its own window.
class FocusTracker : public QObject {
 public:
  // The tracker of the running application, made on first use; none without one.
  static FocusTracker* instance(bool make = true);
  void add(GridPickWidget* w) { widgets_.push_back(w); }
  void remove(GridPickWidget* w) { widgets_.removeAll(w); }

 private:
  explicit FocusTracker(QObject* parent) : QObject(parent) {}
  void changed(QWidget* old, QWidget* now);

  QList<GridPickWidget*> widgets_;
};

class GridPickWidgetPrivate {
  Q_DECLARE_PUBLIC(GridPickWidget)

 public:
  GridPickWidgetPrivate(GridPickWidget* q, const gp::Locale& locale);
  ~GridPickWidgetPrivate();
  // Makes the control and the children; the constructor of the public class calls it
  // once its d-pointer is set.
  void init(gp::Build build);

  static GridPickWidgetPrivate* get(GridPickWidget* w) { return w->d_func(); }
  static const GridPickWidgetPrivate* get(const GridPickWidget* w) { return w->d_func(); }

  // --- Placing (gridpick_widget.cpp): the widget in its parent, in twips.
  void placeAt(double left, double top, double width, double height);
  void wrapNotifications();
  void destroyChildren();

  // --- Input from the children, turned into the core's notifications (input.cpp).
  void textKeyDown(gp::TextBox& box, QKeyEvent* e);
  void textKeyUp(gp::TextBox& box, QKeyEvent* e);
  void textCharacters(gp::TextBox& box, const QString& text);
  enum class Mouse { Down, Move, Up };
  void childMouse(gp::MouseHandlers& h, Mouse kind, QMouseEvent* e, QPoint posInChild);
  // A mouse event on the control's own surface, to its Surface handlers.
  void surfaceMouse(Mouse kind, QMouseEvent* e);
  void buttonClicked();
  void gridKeyDown(QKeyEvent* e);
  // The keys pressed in the control's children and not yet released: a release whose
  // press went to another window (a message box the key dismissed) is no key of the
  // control. keyWentDown records a press; keyCameUp forgets it and says whether it was
  // there; the control's message box and leaving the control forget them all.
  void keyWentDown(const QKeyEvent* e);
  bool keyCameUp(const QKeyEvent* e);
  QSet<quint64> keysDown_;
  bool focusPastControl(bool next);
  void focusEntered();
  void focusLeft();

  // --- Showing the models (sync.cpp).
  void scheduleSync();
  void syncNow();
  void placeChild(QWidget* w, const gp::Placement& p, bool visible);
  void placeList();
  void schedulePaintCheck();
  void runPaintCheck();
  void hostResized();
  void hostMoved();

  // --- Container services (site.cpp; SiteImpl forwards here).
  void deliverKeys(const QString& keys);
  void emitTrace(const QString& line);
  void siteRaiseEvent(int32_t dispid, std::span<gp::Variant> args);
  void siteMessageBox(const std::u16string& text);
  void siteSendKeys(const std::u16string& keys);
  void siteSetFocus(gp::ChildId child);
  gp::ChildId siteFocus() const;
  void siteSetSize(double width, double height);
  void siteSetPosition(double left, double top);
  void applyCursor();

  // --- The Qt-style API (properties.cpp).
  // The NOTIFY signal of a notice's property, if it has one.
  void notifyProperty(const std::u16string& name);
  // The signal of an event in Qt's types, its arguments written back after it.
  void emitTypedEvent(int32_t dispid, std::span<gp::Variant> args);
  // Runs an interface setter; an error it raises becomes propertyError().
  template <class F> void setProperty(const char* name, F&& set);

  double twipsPerPixel() const;

  // --- Accessibility (accessibility.cpp).
  // The interfaces of the control and its drop button, registered once per program.
  static void installAccessibility();
  // After each sync, while assistive technology listens: the parts' names from the
  // widget's, the drop button's expanded state, and the list's current row as it moves
  // (announced on the list while the focus stays in the text box).
  void announce();
  bool announcedOpen_ = false;   // the drop-down state announced last

  // --- Errors that reach the host (gridpick_widget_errors.cpp).
  // Runs what a Qt event handler does. An error the core lets out (it reports its own
  // inside) is shown as the headless host reports one, an "error N ..." trace line and
  // a message box, and the handler ends normally: an exception leaving a Qt event
  // handler would end the program. The handler may have destroyed the widget by then.
  template <class F>
  void guarded(F&& f) noexcept {
    CoreScope scope(this);
    QPointer<GridPickWidget> self(q_ptr);
    try {
      f();
    } catch (...) {
      hostError(self, std::current_exception());
    }
  }
  static void hostError(const QPointer<GridPickWidget>& widget, std::exception_ptr error) noexcept;

  // --- Geometry (gridpick_widget_sync.cpp). The container is the top-level window
  // (none while the widget is a window itself). The site's rectangle (left_, top_,
  // width_, height_: twips in the window) is the widget's own while the list is
  // closed, followed from the widget as its layout moves and sizes it; an opening
  // enlarges it for the moment, and the host then shows the children where the open
  // surface puts them (the list in popup_) without moving the widget.
  QWidget* container() const;
  // Takes the widget's place in its window into the site and runs the core's Resize or
  // Paint check for what changed; nothing while the list is open.
  void followWidget();
  // Puts the list's frame into the widget's current window.
  void attachPopup();
  // Where the site's surface stands from the widget's top-left corner (pixels; the open
  // one may stand above or to the left).
  QPoint surfaceOrigin() const;
  // A rectangle of the widget's laid out left to right, mirrored when the widget is
  // right to left (the core then lays out the mirror image of the window).
  QRect mirrored(const QRect& r) const;
  bool mirrored_ = false;  // the layout direction of the last layout
  // The widget's font (setFont, or its parent's) as the control's fonts, where they
  // were the font it had before.
  void followFont();

  // --- Signals of values and deletion from a slot (gridpick_widget_signals.cpp).
  void emitValueSignals();
  void orphan();  // the widget is being deleted while the core runs
  // The values the last value signals told (shownOpen_ counts a pending opening).
  QString shownText_, shownBound_;
  int shownRow_ = -1;
  bool shownOpen_ = false;
  int coreDepth_ = 0;        // CoreScopes open; the outermost emits the value signals
  bool dead_ = false;        // the widget was deleted inside a scope: do nothing more
  bool freeing_ = false;     // the last scope of a dead widget has queued its freeing
  bool userEdit_ = false;    // the text box's own input ran inside the outermost scope
  bool choiceMade_ = false;  // BeenChosen was raised inside the outermost scope
  bool pendingOpen_ = false; // dropDown set true before the widget showed; opened at show
  // The bound value setBoundText gave; kept across the setters that set the list up
  // again, dropped at the user's first edit or choice.
  std::optional<QString> appBound_;

  // --- Errors (gridpick_widget_errors.cpp): every error as errorOccurred, and as the
  // message box too unless errorReporting is SignalOnly.
  void reportError(int number, const QString& text, const QString& where, const QString& boxText);
  // After a setter of the list's source: a database file that is missing (the core
  // leaves the list unavailable without a word) is reported.
  void checkListSource(const char* property);
  GridPickWidget::ErrorReporting errorReporting_ = GridPickWidget::MessageBox;
  const char* currentSetter_ = nullptr;  // the property setter running (setProperty)

  // --- Keyboard conventions of the desktop (input.cpp); off by default.
  bool platformKeys_ = false;
  Qt::FocusReason focusReason_ = Qt::OtherFocusReason;  // of the text box's last focus-in
  bool quietNotices_ = false;  // a setting changed and put back by the host itself
  // True when the key was one of the desktop's list keys and has been handled.
  bool platformKey(QKeyEvent* e, bool inList);

  // --- The list from an application's model (model_source.cpp).
  void setModel(QAbstractItemModel* model);
  void modelChanged();
  void dropModel();  // the record source's settings hold again
  QPointer<QAbstractItemModel> model_;
  std::shared_ptr<ModelRowSource> modelSource_;
  QList<QMetaObject::Connection> modelConnections_;
  bool modelRefreshPending_ = false;


  GridPickWidget* q_ptr;
  gp::Locale locale_;
  std::unique_ptr<SiteImpl> site_;
  std::unique_ptr<gp::GridPick> control_;
  QPointer<QWidget> filtered_;      // the window whose resizes the widget watches
  TextBoxEdit* text2_ = nullptr;    // the text box
  TextBoxEdit* text1_ = nullptr;    // the bound text box, never shown
  DropButton* button_ = nullptr;
  ListPopup* popup_ = nullptr;      // the list's frame, a child of the window
  ListGridView* grid_ = nullptr;

  // Twips: the extender's Left/Top (in the window) and the surface's size.
  double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  uint32_t backColor_ = 0x8000000F;
  int16_t enabled_ = -1, autoRedraw_ = 0, mousePointer_ = 0;
  float currentX_ = 0, currentY_ = 0;
  std::shared_ptr<gp::Picture> mouseIcon_;
  std::shared_ptr<gp::Font> ambientFont_;
  int32_t hwnd_ = 0;

  std::function<bool(const QString&)> editRequest_;
  std::function<void(const QString&)> messageBox_;

  bool inside_ = false;          // the focus is in one of the children (FocusTracker sets it)
  bool ownGeometry_ = false;     // the geometry change under way is the core's own
  bool syncPending_ = false;     // a queued syncNow is on its way; syncNow clears it
  bool syncing_ = false;         // syncNow is running: a nested call returns at once
  bool paintCheckPending_ = false;
  bool textDblClick_ = false;    // the next release in Text2 ends a double click

  // --- A long opening of the list (open_progress.cpp). While its dialog shows, the
  // widget's own queued work waits: openingHeld_ is set by OpeningProgress when the
  // dialog appears; the keys event, the queued sync and the queued paint check then
  // keep their work (heldKeys_, syncPending_, paintCheckPending_) instead of running it,
  // and releaseHeldWork, at the opening's end, clears the flag and queues it again.
  std::unique_ptr<OpeningProgress> openingProgress_;
  bool openingHeld_ = false;
  QString heldKeys_;
  void releaseHeldWork();
  void postKeys(const QString& keys);  // gridpick_widget_site.cpp
};

// The children, for the host's own files and its tests.
inline QLineEdit* textBoxOf(const GridPickWidget* w) { return GridPickWidgetPrivate::get(w)->text2_; }
inline QLineEdit* boundTextBoxOf(const GridPickWidget* w) { return GridPickWidgetPrivate::get(w)->text1_; }
inline QToolButton* dropButtonOf(const GridPickWidget* w) { return GridPickWidgetPrivate::get(w)->button_; }
QTableView* listViewOf(const GridPickWidget* w);  // gridpick_widget.cpp

}  // namespace gp::qt
