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
//
// Two APIs, one control. control() is the control's own interface (UTF-16 strings,
// variants, True = -1). The Qt properties below are the same members in Qt's types: a
// property's setter is the interface call (letListHeight, letText, ...), and its NOTIFY
// signal is emitted by the control's property-change notice of that name, so a signal
// fires exactly when a notice is sent, whoever made the change. Flags read as bool
// (non-zero is true) and are written as True or False. An error the interface call
// raises does not leave a setter (Qt calls setters from code that cannot unwind): the
// property keeps its value, propertyError() reports the error's number and text, and
// the call through control() still throws it.
#pragma once
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariant>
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

// The by-reference arguments of the control's events in Qt's types. A slot may change
// the fields; the control reads them back when the signal returns (a key code or
// character set to 0 cancels the key). Connect directly: the object lives only during
// the emission.
struct KeyArgs {
  int keyCode = 0;  // the platform's key code (65 for A, 13 for Enter, 40 for Down)
  int shift = 0;    // Shift 1, Ctrl 2, Alt 4
};
struct KeyPressArgs {
  int keyAscii = 0;  // the character typed
};
struct MouseArgs {
  int button = 0;  // left 1, right 2, middle 4
  int shift = 0;
  QPointF pos;     // twips, in the child that the mouse is over
};
struct DataErrorArgs {
  int dataErr = 0;
  int response = 0;  // 0 goes on, 1 shows the data source's own message
};
struct ValidateArgs {
  int action = 0;
  int save = 0;
};

class GridPickWidget : public QWidget {
  Q_OBJECT
  // Declared in the order a form applies them (Designer writes a .ui file in this
  // order): the fields and columns, then the source, whose setter opens the list with
  // them; the state last.
  Q_PROPERTY(QString boundField READ boundField WRITE setBoundField NOTIFY boundFieldChanged)
  Q_PROPERTY(QString listSearchField READ listSearchField WRITE setListSearchField NOTIFY listSearchFieldChanged)
  Q_PROPERTY(QString colsField READ colsField WRITE setColsField NOTIFY colsFieldChanged)
  Q_PROPERTY(QString colsCaption READ colsCaption WRITE setColsCaption NOTIFY colsCaptionChanged)
  Q_PROPERTY(QString colsSize READ colsSize WRITE setColsSize NOTIFY colsSizeChanged)
  Q_PROPERTY(QString colsFormat READ colsFormat WRITE setColsFormat NOTIFY colsFormatChanged)
  Q_PROPERTY(QString colsAlignment READ colsAlignment WRITE setColsAlignment NOTIFY colsAlignmentChanged)
  Q_PROPERTY(QString listRecordSource READ listRecordSource WRITE setListRecordSource NOTIFY listRecordSourceChanged)
  Q_PROPERTY(QString connect READ connectString WRITE setConnect NOTIFY connectChanged)
  Q_PROPERTY(QString listDatabaseName READ listDatabaseName WRITE setListDatabaseName NOTIFY listDatabaseNameChanged)
  Q_PROPERTY(int listHeight READ listHeight WRITE setListHeight NOTIFY listHeightChanged)
  Q_PROPERTY(bool dropDownAuto READ dropDownAuto WRITE setDropDownAuto NOTIFY dropDownAutoChanged)
  Q_PROPERTY(bool onListOnly READ onListOnly WRITE setOnListOnly NOTIFY onListOnlyChanged)
  Q_PROPERTY(bool fastMode READ fastMode WRITE setFastMode NOTIFY fastModeChanged)
  Q_PROPERTY(bool searchDisable READ searchDisable WRITE setSearchDisable NOTIFY searchDisableChanged)
  Q_PROPERTY(bool locked READ locked WRITE setLocked NOTIFY lockedChanged)
  Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength NOTIFY maxLengthChanged)
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  Q_PROPERTY(QVariant boundText READ boundText WRITE setBoundText NOTIFY boundTextChanged DESIGNABLE false)
  Q_PROPERTY(bool dropDown READ dropDown WRITE setDropDown NOTIFY dropDownChanged)
  Q_PROPERTY(QString build READ buildName CONSTANT)

 public:
  // `container` is the form or panel the control stands on (its parent). Without one
  // (Designer may make a widget alone) the container's size and colour read as none.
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

  // --- The Qt properties (see the class comment).
  QString listDatabaseName() const;
  void setListDatabaseName(const QString& v);
  QString connectString() const;  // the property "connect" (connect() is QObject's)
  void setConnect(const QString& v);
  QString listRecordSource() const;
  void setListRecordSource(const QString& v);
  // The field names; a number the interface was given reads as its text.
  QString boundField() const;
  void setBoundField(const QString& v);
  QString listSearchField() const;
  void setListSearchField(const QString& v);
  QString colsField() const;
  void setColsField(const QString& v);
  QString colsCaption() const;
  void setColsCaption(const QString& v);
  QString colsSize() const;
  void setColsSize(const QString& v);
  QString colsFormat() const;
  void setColsFormat(const QString& v);
  QString colsAlignment() const;
  void setColsAlignment(const QString& v);
  int listHeight() const;
  void setListHeight(int v);
  bool dropDownAuto() const;
  void setDropDownAuto(bool v);
  bool onListOnly() const;
  void setOnListOnly(bool v);
  bool fastMode() const;
  void setFastMode(bool v);
  bool searchDisable() const;
  void setSearchDisable(bool v);
  bool locked() const;
  void setLocked(bool v);
  int maxLength() const;
  void setMaxLength(int v);
  QString text() const;
  void setText(const QString& v);
  // The bound value: a QString (BoundText is a text). Written through toVariant() and
  // the variant's text in the control's locale: a null QVariant is Null, which the
  // interface refuses (error 94).
  QVariant boundText() const;
  void setBoundText(const QVariant& v);
  bool dropDown() const;
  void setDropDown(bool v);
  QString buildName() const;  // "1.96" or "1.80"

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
  void clicked();        // Click on the text box
  void doubleClicked();  // DblClick
  void keyDown(gp::qt::KeyArgs* key);
  void keyPress(gp::qt::KeyPressArgs* key);
  void keyUp(gp::qt::KeyArgs* key);
  void mouseDown(gp::qt::MouseArgs* mouse);
  void mouseMove(gp::qt::MouseArgs* mouse);
  void mouseUp(gp::qt::MouseArgs* mouse);
  void dataError(gp::qt::DataErrorArgs* error);  // Error
  void listValidate(gp::qt::ValidateArgs* validate);
  // The property-change notice, and the NOTIFY signal of each property (emitted by the
  // notice of the same name).
  void propertyNotice(const QString& name);
  void listDatabaseNameChanged();
  void connectChanged();
  void listRecordSourceChanged();
  void boundFieldChanged();
  void listSearchFieldChanged();
  void colsFieldChanged();
  void colsCaptionChanged();
  void colsSizeChanged();
  void colsFormatChanged();
  void colsAlignmentChanged();
  void listHeightChanged();
  void dropDownAutoChanged();
  void onListOnlyChanged();
  void fastModeChanged();
  void searchDisableChanged();
  void lockedChanged();
  void maxLengthChanged();
  void textChanged();
  void boundTextChanged();
  void dropDownChanged();
  // A property setter's error: the property kept its value.
  void propertyError(const QString& property, int number, const QString& description);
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
