// The Qt host of the control: GridPickWidget is the control surface, a QWidget that a
// layout or its parent sizes and places from its sizeHint() like any other, and it
// implements every container service the control calls over real widgets. Its
// container is its top-level window: the open list is shown over the window's other
// widgets (a layout or a scroll area does not clip it), kept inside the window and
// shifted as the control's layout rules say. The text box, the bound text box, the
// drop button and the list are private children; what an application may change is
// this class's own API.
//
// The control's rules stay in the core: this layer turns Qt's key, mouse, focus, resize
// and paint events into the notifications the core expects, in the platform's order
// (key down, key press, the edit, key up to whichever child has the focus at release),
// and shows what the models hold. Every key goes through the text-box model and the
// display is copied back from it. Positions stay in twips in the core; the host
// converts with the screen's logical DPI.
//
// Events, notices, edit requests, message boxes and queued keystrokes are reported as
// Qt signals, and each also as one trace line in the headless host's format, so one
// script of user actions can be compared across both hosts. The widget may be deleted
// by a slot of any of its signals; what the control still had to do then is dropped.
//
// Two APIs, one control. control() is the control's own interface (UTF-16 strings,
// variants, True = -1). The Qt properties below are the same members in Qt's types: a
// property's setter is the interface call (letListHeight, letText, ...). The NOTIFY
// signals of text, boundText, currentRow and dropDown follow the value itself, once per
// change whatever made it; the others are emitted by the control's property-change
// notice of that name. Flags read as bool (non-zero is true) and are written as True or
// False. An error the interface call raises does not leave a setter (Qt calls setters
// from code that cannot unwind): the property keeps its value, propertyError() and
// errorOccurred() report it, and the call through control() still throws it. Setting a
// property from code never opens the list, dropDown aside.
#pragma once
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

// The control's own types, declared only: an application that includes this header
// needs Qt and C++17, and includes the control's headers (C++20) only to call control().
namespace gp {
class GridPick;
class Site;
class PropertyStore;
class Locale;
enum class Build;
}  // namespace gp

class QAbstractItemModel;

namespace gp::qt {

class GridPickWidgetPrivate;

// The arguments of the control's events, as values. An event whose arguments are by
// reference lets a slot change them: the control reads them back when the signal
// returns (a key code or character set to 0 cancels the key). Copies share one state,
// so a copy that outlives the emission (a queued connection, a lambda that keeps it)
// stays valid, but what it changes then reaches nothing: connect directly (the default
// for objects of one thread) to answer an event.
class KeyArgs {
 public:
  KeyArgs(int keyCode = 0, int shift = 0) : d_(std::make_shared<Data>(Data{keyCode, shift})) {}
  int keyCode() const { return d_->keyCode; }  // the platform's key code (65 for A, 13 Enter, 40 Down)
  void setKeyCode(int v) { d_->keyCode = v; }
  int shift() const { return d_->shift; }      // Shift 1, Ctrl 2, Alt 4
  void setShift(int v) { d_->shift = v; }

 private:
  struct Data { int keyCode, shift; };
  std::shared_ptr<Data> d_;
};
class KeyPressArgs {
 public:
  KeyPressArgs(int keyAscii = 0) : d_(std::make_shared<int>(keyAscii)) {}
  int keyAscii() const { return *d_; }  // the character typed
  void setKeyAscii(int v) { *d_ = v; }

 private:
  std::shared_ptr<int> d_;
};
class MouseArgs {
 public:
  MouseArgs(int button = 0, int shift = 0, QPointF pos = {})
      : d_(std::make_shared<Data>(Data{button, shift, pos})) {}
  int button() const { return d_->button; }  // left 1, right 2, middle 4
  void setButton(int v) { d_->button = v; }
  int shift() const { return d_->shift; }
  void setShift(int v) { d_->shift = v; }
  QPointF pos() const { return d_->pos; }     // twips, in the child that the mouse is over
  void setPos(QPointF v) { d_->pos = v; }

 private:
  struct Data { int button, shift; QPointF pos; };
  std::shared_ptr<Data> d_;
};
class DataErrorArgs {
 public:
  DataErrorArgs(int dataErr = 0, int response = 0) : d_(std::make_shared<Data>(Data{dataErr, response})) {}
  int dataErr() const { return d_->dataErr; }
  void setDataErr(int v) { d_->dataErr = v; }
  int response() const { return d_->response; }  // 0 goes on, 1 shows the data source's own message
  void setResponse(int v) { d_->response = v; }

 private:
  struct Data { int dataErr, response; };
  std::shared_ptr<Data> d_;
};
class ValidateArgs {
 public:
  ValidateArgs(int action = 0, int save = 0) : d_(std::make_shared<Data>(Data{action, save})) {}
  int action() const { return d_->action; }
  void setAction(int v) { d_->action = v; }
  int save() const { return d_->save; }
  void setSave(int v) { d_->save = v; }

 private:
  struct Data { int action, save; };
  std::shared_ptr<Data> d_;
};
// Any event of the control, with its arguments as QVariants (the conversions of
// qt_convert.h), in the order of the event's parameters. A directly connected slot may
// change them; only a changed argument is converted back, so the others reach the
// control exactly as it sent them.
class EventArgs {
 public:
  EventArgs() : d_(std::make_shared<Data>()) {}
  EventArgs(int dispid, QString name, QStringList paramNames, QVariantList values)
      : d_(std::make_shared<Data>(Data{dispid, std::move(name), std::move(paramNames), std::move(values)})) {}
  int dispid() const { return d_->dispid; }
  QString name() const { return d_->name; }
  QStringList paramNames() const { return d_->paramNames; }
  QVariantList& values() const { return d_->values; }

 private:
  struct Data {
    int dispid = 0;
    QString name;
    QStringList paramNames;
    QVariantList values;
  };
  std::shared_ptr<Data> d_;
};

class GridPickWidget : public QWidget {
  Q_OBJECT
  // Declared in the order a form applies them (Designer writes a .ui file in this
  // order): the fields and columns, then the source, whose setter opens the list with
  // them; the state last. The order does not change the widget a form makes: a list
  // set open before the widget shows opens once it has its place.
  //
  // Units: the Cols lists are ";"-separated, one entry a column (colsSize in twips,
  // 1440 to the inch; colsAlignment 0 left, 1 right, 2 centre, 3 by the value's type);
  // listHeight is in twips (visibleRows sets it in rows); maxLength in characters (0:
  // no limit). Every other length is in pixels, as for any widget.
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
  Q_PROPERTY(int visibleRows READ visibleRows WRITE setVisibleRows NOTIFY listHeightChanged STORED false)
  Q_PROPERTY(bool dropDownAuto READ dropDownAuto WRITE setDropDownAuto NOTIFY dropDownAutoChanged)
  Q_PROPERTY(bool onListOnly READ onListOnly WRITE setOnListOnly NOTIFY onListOnlyChanged)
  Q_PROPERTY(bool fastMode READ fastMode WRITE setFastMode NOTIFY fastModeChanged)
  Q_PROPERTY(bool searchDisable READ searchDisable WRITE setSearchDisable NOTIFY searchDisableChanged)
  Q_PROPERTY(bool locked READ locked WRITE setLocked NOTIFY lockedChanged)
  Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength NOTIFY maxLengthChanged)
  Q_PROPERTY(ErrorReporting errorReporting READ errorReporting WRITE setErrorReporting)
  Q_PROPERTY(bool platformKeys READ platformKeys WRITE setPlatformKeys)
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  Q_PROPERTY(QVariant boundText READ boundText WRITE setBoundText NOTIFY boundTextChanged DESIGNABLE false)
  Q_PROPERTY(int currentRow READ currentRow NOTIFY currentRowChanged)
  Q_PROPERTY(bool dropDown READ dropDown WRITE setDropDown NOTIFY dropDownChanged)
  Q_PROPERTY(QString build READ buildName CONSTANT)

 public:
  // How an error of the control reaches the application. errorOccurred() is emitted
  // either way; MessageBox also shows the control's own message box (the error's
  // number, where it arose and its text) and waits for OK.
  enum ErrorReporting { MessageBox, SignalOnly };
  Q_ENUM(ErrorReporting)

  // A new instance with the default properties, sized by its layout or its parent from
  // sizeHint(), as any widget.
  explicit GridPickWidget(QWidget* parent = nullptr);
  // The same, of a given build and regional settings (the control's number, date and
  // text rules).
  GridPickWidget(QWidget* parent, gp::Build build);  // the environment's regional settings
  GridPickWidget(QWidget* parent, gp::Build build, const gp::Locale& locale);
  ~GridPickWidget() override;

  gp::GridPick& control();
  gp::Site& site();

  // For hosts that keep a form's geometry in twips: places the widget in its parent at
  // `left`, `top` and sizes it (a negative width or height gives the control's usual
  // size). placeStored first restores a stored instance's properties (its form file).
  void placeNew(double left, double top, double width = -1, double height = -1);
  void placeStored(gp::PropertyStore& store, double left, double top, double width = -1,
                   double height = -1);

  const gp::Locale& controlLocale() const;
  void setControlLocale(const gp::Locale& loc);

  // Container services a host may replace: the answer to edit requests (default: yes)
  // and the modal message box of errorReporting MessageBox (default: a box with an OK
  // button only).
  void setEditRequestHandler(std::function<bool(const QString& property)> h);
  void setMessageBoxHandler(std::function<void(const QString& text)> h);

  // Shows what the models hold now; the host calls it after changing the control from
  // its own code outside any event of the control (notices and events schedule it too).
  void sync();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // --- The list from rows the application holds: every column of `model` a field,
  // named by the model's horizontal header (its display text; "Column N" where it has
  // none), every row a record, each cell's display role its value. The rows are read
  // into the list when the model is set and again whenever the model resets, changes
  // its layout or its rows, and the record source, Connect and database name are then
  // not used; setting any of those, or a null model, gives the list back to them. The
  // widget does not own the model.
  void setModel(QAbstractItemModel* model);
  QAbstractItemModel* model() const;

  // --- The current row of the list (-1 with none) and a field of it (by the field's
  // index in the list's source; invalid without a current row or such a field).
  int currentRow() const;
  QVariant currentData(int field) const;

  // --- The Qt properties (see the class comment).
  QString listDatabaseName() const;
  QString connectString() const;  // the property "connect" (connect() is QObject's)
  QString listRecordSource() const;
  // The field names; a number the interface was given reads as its text.
  QString boundField() const;
  QString listSearchField() const;
  QString colsField() const;
  QString colsCaption() const;
  QString colsSize() const;
  QString colsFormat() const;
  QString colsAlignment() const;
  int listHeight() const;    // twips
  int visibleRows() const;   // whole rows that listHeight shows
  bool dropDownAuto() const;
  bool onListOnly() const;
  bool fastMode() const;
  bool searchDisable() const;
  bool locked() const;
  int maxLength() const;
  ErrorReporting errorReporting() const;
  // Opt-in keyboard of the desktop: Escape closes the list without choosing, F4 and
  // Alt+Down open and close it, and Ctrl held for a shortcut (Ctrl+A, Ctrl+C) does not
  // toggle it. Off, the control's own keyboard holds.
  bool platformKeys() const;
  QString text() const;
  // The bound value: a QString (BoundText is a text). Written through toVariant() and
  // the variant's text in the control's locale: a null QVariant is Null, which the
  // interface refuses (error 94).
  QVariant boundText() const;
  bool dropDown() const;
  QString buildName() const;  // "1.96" or "1.80"

  double twipsPerPixel() const;
  // Whether the focus is in one of the control's children (between EnterFocus and
  // ExitFocus).
  bool focusInside() const;

 public slots:
  void setListDatabaseName(const QString& v);
  void setConnect(const QString& v);
  void setListRecordSource(const QString& v);
  void setBoundField(const QString& v);
  void setListSearchField(const QString& v);
  void setColsField(const QString& v);
  void setColsCaption(const QString& v);
  void setColsSize(const QString& v);
  void setColsFormat(const QString& v);
  void setColsAlignment(const QString& v);
  void setListHeight(int v);
  void setVisibleRows(int rows);  // 1 or more
  void setDropDownAuto(bool v);
  void setOnListOnly(bool v);
  void setFastMode(bool v);
  void setSearchDisable(bool v);
  void setLocked(bool v);
  void setMaxLength(int v);
  void setErrorReporting(ErrorReporting v);
  void setPlatformKeys(bool v);
  // Setting the text from code never opens the list.
  void setText(const QString& v);
  void setBoundText(const QVariant& v);
  void setDropDown(bool v);
  void showPopup();  // setDropDown(true)
  void hidePopup();  // setDropDown(false)
  // An empty bound value and an empty text.
  void clear();
  void selectAll();

 signals:
  // One notification per change, whatever made it (the user, the application's code,
  // the list), emitted once the change is complete.
  void textChanged(const QString& text);
  void boundTextChanged(const QVariant& boundText);
  void currentRowChanged(int row);
  void dropDownChanged(bool open);
  void popupShown();
  void popupHidden();
  // The user's edits of the text (typing, pasting, cutting, deleting), not a row shown
  // by a move of the list or a choice, and not the application's setText().
  void textEdited(const QString& text);
  // A row chosen (BeenChosen): the bound value it gave and its row in the list.
  void chosen(const QVariant& boundValue, int row);
  // Every error of the control (its own reports, a setter's error, an error of an
  // input handler): its number, its text and where it arose ("list setup", "search",
  // "listRecordSource", ...). errorReporting says whether a message box shows it too.
  void errorOccurred(int number, const QString& text, const QString& where);

  // The control's events. Those with by-reference arguments pass them as values that
  // a directly connected slot may change (see KeyArgs).
  void controlEvent(gp::qt::EventArgs args);
  void dropped();        // Drop: after each opening and each closing (read dropDown)
  void changed();        // Change
  void clicked();        // Click on the text box
  void doubleClicked();  // DblClick
  void keyDown(gp::qt::KeyArgs key);
  void keyPress(gp::qt::KeyPressArgs key);
  void keyUp(gp::qt::KeyArgs key);
  void mouseDown(gp::qt::MouseArgs mouse);
  void mouseMove(gp::qt::MouseArgs mouse);
  void mouseUp(gp::qt::MouseArgs mouse);
  void dataError(gp::qt::DataErrorArgs error);  // Error
  void listValidate(gp::qt::ValidateArgs validate);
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
  // A property setter's error: the property kept its value (errorOccurred follows).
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
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  Q_DECLARE_PRIVATE(GridPickWidget)
  std::unique_ptr<GridPickWidgetPrivate> d_ptr;
};

}  // namespace gp::qt

Q_DECLARE_METATYPE(gp::qt::KeyArgs)
Q_DECLARE_METATYPE(gp::qt::KeyPressArgs)
Q_DECLARE_METATYPE(gp::qt::MouseArgs)
Q_DECLARE_METATYPE(gp::qt::DataErrorArgs)
Q_DECLARE_METATYPE(gp::qt::ValidateArgs)
Q_DECLARE_METATYPE(gp::qt::EventArgs)
