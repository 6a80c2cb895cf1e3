// The Qt-style API over the control's interface: each property's getter and setter is
// the interface member of the same name in Qt's types, each NOTIFY signal is emitted by
// the property-change notice of that name, and the control's events with arguments are
// also emitted as signals over small argument objects written back after the slot.
#include <QScopedValueRollback>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "hosts/qt/gridpick_widget_p.h"
#include "hosts/qt/qt_convert.h"

namespace gp::qt {

namespace {

using Signal = void (GridPickWidget::*)();

// The notice each NOTIFY signal follows.
struct NoticeSignal {
  // Compared exactly, case included, so the spelling has to be the control's own, such as
  // ListDataBaseName with its capital B, and not that of the Qt property.
  const char16_t* notice;
  Signal signal;
};
const NoticeSignal kNoticeSignals[] = {
    {u"ListDataBaseName", &GridPickWidget::listDatabaseNameChanged},
    {u"Connect", &GridPickWidget::connectChanged},
    {u"ListRecordSource", &GridPickWidget::listRecordSourceChanged},
    {u"BoundField", &GridPickWidget::boundFieldChanged},
    {u"ListSearchField", &GridPickWidget::listSearchFieldChanged},
    {u"ColsField", &GridPickWidget::colsFieldChanged},
    {u"ColsCaption", &GridPickWidget::colsCaptionChanged},
    {u"ColsSize", &GridPickWidget::colsSizeChanged},
    {u"ColsFormat", &GridPickWidget::colsFormatChanged},
    {u"ColsAlignment", &GridPickWidget::colsAlignmentChanged},
    {u"ListHeight", &GridPickWidget::listHeightChanged},
    {u"DropDownAuto", &GridPickWidget::dropDownAutoChanged},
    {u"OnListOnly", &GridPickWidget::onListOnlyChanged},
    {u"FastMode", &GridPickWidget::fastModeChanged},
    {u"SearchDisable", &GridPickWidget::searchDisableChanged},
    {u"Locked", &GridPickWidget::lockedChanged},
    {u"MaxLength", &GridPickWidget::maxLengthChanged},
    // Text, BoundText and DropDown follow their values (CoreScope), not the notices.
};

// Reads only the integer types and Boolean. A string, a Single or an empty value gives 0 and is
// not converted.
int intOf(const gp::Variant& v) {
  switch (v.type()) {
    case gp::VarType::Integer: case gp::VarType::Boolean: return v.rawI2();
    case gp::VarType::Long: return v.rawI4();
    default: return 0;
  }
}
float floatOf(const gp::Variant& v) { return v.type() == gp::VarType::Single ? v.rawR4() : 0.f; }

// Writes a slot's answer back in the argument's own type.
void writeInt(gp::Variant& v, int n) {
  // A Long takes the answer whole; any other type becomes an Integer, so 40000 is held to 32767
  // and does not wrap round to a negative number.
  if (v.type() == gp::VarType::Long) v = gp::Variant::i4(n);
  else v = gp::Variant::i2(int16_t(std::clamp(n, -32768, 32767)));
}

}  // namespace

// SiteImpl::propertyChanged calls this after the general propertyNotice signal. A notice that is
// not in the table ends the loop with nothing emitted.
void GridPickWidgetPrivate::notifyProperty(const std::u16string& name) {
  Q_Q(GridPickWidget);
  for (const auto& ns : kNoticeSignals) {
    if (name == ns.notice) {
      emit (q->*ns.signal)();
      // Leaves at once: the slot may have deleted the widget, and q must not be used again.
      return;
    }
  }
}

// Runs after siteRaiseEvent has copied the answers of the controlEvent slots into args, so a typed
// slot sees those answers and has the last word. After an emit only args and the local argument
// object are touched, which keeps the write-back valid even when the slot deleted the widget.
void GridPickWidgetPrivate::emitTypedEvent(int32_t dispid, std::span<gp::Variant> args) {
  Q_Q(GridPickWidget);
  // The events here pass nothing back, so they return at once. The others go on to the chain
  // below, which also checks the argument count before it indexes args; an event with another
  // count emits no typed signal.
  switch (dispid) {
    case gp::event::Drop: emit q->dropped(); return;
    case gp::event::BeenChosen:
      // The bound text and the row are read from the control at this moment, not taken from args.
      emit q->chosen(toQ(control_->getBoundText()), control_->DBGrid1.currentRow());
      return;
    case gp::event::Change: emit q->changed(); return;
    case gp::event::Click: emit q->clicked(); return;
    case gp::event::DblClick: emit q->doubleClicked(); return;
    default: break;
  }
  if (dispid == gp::event::KeyPress && args.size() == 1) {
    KeyPressArgs k(intOf(args[0]));
    emit q->keyPress(k);
    writeInt(args[0], k.keyAscii());
  } else if ((dispid == gp::event::KeyDown || dispid == gp::event::KeyUp) && args.size() == 2) {
    KeyArgs k(intOf(args[0]), intOf(args[1]));
    if (dispid == gp::event::KeyDown) emit q->keyDown(k);
    else emit q->keyUp(k);
    writeInt(args[0], k.keyCode());
    writeInt(args[1], k.shift());
  } else if ((dispid == gp::event::MouseDown || dispid == gp::event::MouseMove ||
              dispid == gp::event::MouseUp) && args.size() == 4) {
    MouseArgs m(intOf(args[0]), intOf(args[1]), QPointF(floatOf(args[2]), floatOf(args[3])));
    if (dispid == gp::event::MouseDown) emit q->mouseDown(m);
    else if (dispid == gp::event::MouseMove) emit q->mouseMove(m);
    else emit q->mouseUp(m);
    writeInt(args[0], m.button());
    writeInt(args[1], m.shift());
    // Positions go back as Single, the one type floatOf reads; the slot works in the doubles of
    // QPointF, so its answer is narrowed here.
    args[2] = gp::Variant::r4(float(m.pos().x()));
    args[3] = gp::Variant::r4(float(m.pos().y()));
  } else if (dispid == gp::event::Error && args.size() == 2) {
    DataErrorArgs e(intOf(args[0]), intOf(args[1]));
    emit q->dataError(e);
    writeInt(args[0], e.dataErr());
    writeInt(args[1], e.response());
  } else if (dispid == gp::event::ListValidate && args.size() == 2) {
    ValidateArgs v(intOf(args[0]), intOf(args[1]));
    emit q->listValidate(v);
    writeInt(args[0], v.action());
    writeInt(args[1], v.save());
  }
}

namespace {
// The setters that set the list up again (its refresh writes the first row's values).
bool setsUpTheList(const char* name) {
  // These must match the names the setters pass to setProperty. The column setters and visibleRows
  // are not among them, so setting those does not write the application's bound value again.
  for (const char* p : {"listDatabaseName", "listRecordSource", "connect", "boundField", "listSearchField", "model"})
    if (std::strcmp(p, name) == 0) return true;
  return false;
}
}  // namespace

// The common path of the setters that reach the control: run the change, report a gp::Error as
// propertyError and through reportError, put the application's bound value back if the list was
// set up again, then check the list's source. An exception of another type passes through to the
// caller.
template <class F>
void GridPickWidgetPrivate::setProperty(const char* name, F&& set) {
  // Declared first so that it ends last: textChanged and the other value signals go out after any
  // error report, and a widget deleted by a slot leaves its private object alive until this
  // function is done. Inside another scope the signals wait for the outermost one.
  CoreScope scope(this);
  // Becomes null when a slot deletes the widget. It is tested after each step that can run
  // application code, because q_ptr is null from then on as well.
  QPointer<GridPickWidget> self(q_ptr);
  // The bound value the application set stays through a new setup of the list (whose
  // refresh would write the first row's), until the user changes it: a form's
  // properties in any order give the same widget.
  const bool keepBound = appBound_.has_value() && setsUpTheList(name);
  {
    // Names the property being set for as long as the control works on it. The former name returns
    // on leaving the block, by exception too, so a setter called from a slot gives the outer one
    // its name back.
    QScopedValueRollback setter(currentSetter_, name);
    try {
      set(*control_);
    } catch (const gp::Error& e) {
      if (!self) return;
      const QString property = QString::fromLatin1(name);
      // Cleared before the signal, so the slots of propertyError do not run as part of the failed
      // setter. The rollback still restores the former value at the end of the block.
      currentSetter_ = nullptr;
      emit q_ptr->propertyError(property, int(e.number()), toQ(e.description()));
      if (self) reportError(int(e.number()), toQ(e.description()), property, QString());
      return;
    }
  }
  if (!self) return;
  // For example, the application sets boundText to "7" and then listRecordSource; the refresh
  // writes the first row's "1", and this puts "7" back. Without a recordset nothing is written,
  // but appBound_ stays, so a later setup setter can still apply it. emitValueSignals drops it
  // once the user edits or chooses.
  if (keepBound && control_->Data1.recordset()) {
    try {
      control_->letBoundText(fromQ(*appBound_));
    } catch (const gp::Error&) {
      // Refused by the host's edit request: the list's own value stays.
    }
    // Writing the bound text can raise events, and a slot of theirs may have deleted the widget.
    if (!self) return;
  }
  checkListSource(name);
}

namespace {
// A field may be held as a name or as a number, so it is shown through the locale's text form.
// Empty, Null, missing and object values all read as an empty string.
QString fieldText(const gp::Variant& v, const gp::Locale& loc) {
  if (v.isEmpty() || v.isNull() || v.isMissing() || v.isObject()) return {};
  return toQ(v.toString(loc));
}
}  // namespace

// The member is pasted after get and let to form the control's calls; qname is the name used in
// error reports and by setsUpTheList. This form passes on even an unchanged value, unlike the
// setup form below.
#define GP_STRING_PROPERTY(getter, setter, qname, member)                                         \
  QString GridPickWidget::getter() const { return toQ(d_func()->control_->get##member()); }       \
  void GridPickWidget::setter(const QString& v) {                                                 \
    d_func()->setProperty(qname, [&](gp::GridPick& g) { g.let##member(fromQ(v)); });              \
  }
// The list's setup: the same value again (a form applied twice, a retranslateUi()) sets
// nothing up again, so the list and the user's value stay as they are.
#define GP_SETUP_PROPERTY(getter, setter, qname, member)                                          \
  QString GridPickWidget::getter() const { return toQ(d_func()->control_->get##member()); }       \
  void GridPickWidget::setter(const QString& v) {                                                 \
    if (v == getter()) return;                                                                    \
    d_func()->setProperty(qname, [&](gp::GridPick& g) { g.let##member(fromQ(v)); });              \
  }
// The control keeps flags as integers: any value other than 0 reads as true, and gp::flag makes
// the control's own value from a bool.
#define GP_FLAG_PROPERTY(getter, setter, qname, member)                                           \
  bool GridPickWidget::getter() const { return d_func()->control_->get##member() != 0; }          \
  void GridPickWidget::setter(bool v) {                                                           \
    d_func()->setProperty(qname, [&](gp::GridPick& g) { g.let##member(gp::flag(v)); });           \
  }
#define GP_INT_PROPERTY(getter, setter, qname, member)                                            \
  int GridPickWidget::getter() const { return int(d_func()->control_->get##member()); }           \
  void GridPickWidget::setter(int v) {                                                            \
    d_func()->setProperty(qname, [&](gp::GridPick& g) { g.let##member(int32_t(v)); });            \
  }

GP_SETUP_PROPERTY(colsField, setColsField, "colsField", ColsField)
GP_SETUP_PROPERTY(colsCaption, setColsCaption, "colsCaption", ColsCaption)
GP_SETUP_PROPERTY(colsSize, setColsSize, "colsSize", ColsSize)
GP_SETUP_PROPERTY(colsFormat, setColsFormat, "colsFormat", ColsFormat)
GP_SETUP_PROPERTY(colsAlignment, setColsAlignment, "colsAlignment", ColsAlignment)
GP_STRING_PROPERTY(text, setText, "text", Text)
GP_INT_PROPERTY(maxLength, setMaxLength, "maxLength", MaxLength)
GP_FLAG_PROPERTY(dropDownAuto, setDropDownAuto, "dropDownAuto", DropDownAuto)
GP_FLAG_PROPERTY(onListOnly, setOnListOnly, "onListOnly", OnListOnly)
GP_FLAG_PROPERTY(fastMode, setFastMode, "fastMode", FastMode)
GP_FLAG_PROPERTY(searchDisable, setSearchDisable, "searchDisable", SearchDisable)
GP_FLAG_PROPERTY(locked, setLocked, "locked", Locked)

#undef GP_STRING_PROPERTY
#undef GP_SETUP_PROPERTY
#undef GP_FLAG_PROPERTY
#undef GP_INT_PROPERTY

QString GridPickWidget::boundField() const {
  Q_D(const GridPickWidget);
  return fieldText(d->control_->getBoundField(), d->locale_);
}
void GridPickWidget::setBoundField(const QString& v) {
  // The comparison is between texts: a field held as the number 2 reads as "2", so setting "2"
  // leaves the number in place and the list as it is.
  if (v == boundField()) return;
  d_func()->setProperty("boundField", [&](gp::GridPick& g) { g.letBoundField(gp::Variant::string(fromQ(v))); });
}

QString GridPickWidget::listSearchField() const {
  Q_D(const GridPickWidget);
  return fieldText(d->control_->getListSearchField(), d->locale_);
}
void GridPickWidget::setListSearchField(const QString& v) {
  if (v == listSearchField()) return;
  d_func()->setProperty("listSearchField",
                        [&](gp::GridPick& g) { g.letListSearchField(gp::Variant::string(fromQ(v))); });
}

// The QVariant holds a string whatever type was set, since the control keeps its bound value as
// text.
QVariant GridPickWidget::boundText() const { return toQ(d_func()->control_->getBoundText()); }
void GridPickWidget::setBoundText(const QVariant& v) {
  Q_D(GridPickWidget);
  d->setProperty("boundText", [&](gp::GridPick& g) {
    // Numbers, dates and the like become text by the control's locale, not by Qt's own conversion.
    g.letBoundText(toVariant(v).toString(d->locale_));
    // Read back from the control, so that what is remembered is the value it took. If letBoundText
    // throws, this is skipped and the earlier remembered value stays.
    d->appBound_ = toQ(g.getBoundText());
  });
}

// The record source's settings: setting one gives the list back to them from a model.
#define GP_SOURCE_PROPERTY(getter, setter, qname, member)                                         \
  QString GridPickWidget::getter() const { return toQ(d_func()->control_->get##member()); }       \
  void GridPickWidget::setter(const QString& v) {                                                 \
    if (v == getter() && !d_func()->model_) return;                                               \
    d_func()->setProperty(qname, [&](gp::GridPick& g) {                                           \
      d_func()->dropModel();                                                                      \
      g.let##member(fromQ(v));                                                                    \
    });                                                                                           \
  }
// An unchanged value is ignored only while no model is set. With a model, setting even the same
// value drops the model first and then hands the setting to the control, so the new setup does not
// run on the model's rows.
GP_SOURCE_PROPERTY(listDatabaseName, setListDatabaseName, "listDatabaseName", ListDataBaseName)
GP_SOURCE_PROPERTY(connectString, setConnect, "connect", Connect)
GP_SOURCE_PROPERTY(listRecordSource, setListRecordSource, "listRecordSource", ListRecordSource)
#undef GP_SOURCE_PROPERTY

bool GridPickWidget::dropDown() const {
  Q_D(const GridPickWidget);
  // A list asked for while the widget is hidden already counts as open, which matches what
  // emitValueSignals compares.
  return d->pendingOpen_ || d->control_->getDropDown() != 0;
}
void GridPickWidget::setDropDown(bool v) {
  Q_D(GridPickWidget);
  if (!isVisible()) {
    // The list opens once the widget shows, where its layout puts it.
    CoreScope scope(d);
    // False also cancels an opening that still waits, and a list that is already open needs none.
    d->pendingOpen_ = v && d->control_->getDropDown() == 0;
    // Only one case goes on from here: closing a list that is open although the widget is hidden.
    // In the others the scope's end tells the changed dropDown value.
    if (v || d->control_->getDropDown() == 0) return;
  }
  d->setProperty("dropDown", [&](gp::GridPick& g) {
    d->followWidget();
    g.letDropDown(gp::flag(v));
  });
}
void GridPickWidget::showPopup() { setDropDown(true); }
void GridPickWidget::hidePopup() { setDropDown(false); }

void GridPickWidget::clear() {
  Q_D(GridPickWidget);
  d->setProperty("boundText", [&](gp::GridPick& g) { g.letBoundText(u""); });
  d->setProperty("text", [&](gp::GridPick& g) { g.letText(u""); });
}

void GridPickWidget::selectAll() {
  Q_D(GridPickWidget);
  CoreScope scope(d);
  d->control_->Text2.selectAll();
  // Brings the Qt children in line at once, without waiting for the queued sync.
  d->syncNow();
}

// Rows in the list's body font under the headings, inside the list's frame.
namespace {
// The part of the list's height that holds no rows, in twips. The style gives its frame in pixels,
// so with a frame of 2 and 15 twips to a pixel, 2 * 2 * 15 = 60 is added to the heading's height.
double listChrome(const GridPickWidgetPrivate* d) {
  const double tpp = d->twipsPerPixel();
  const int frame = d->q_ptr->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, d->q_ptr);
  return d->control_->DBGrid1.headerHeight() + 2 * frame * tpp;
}
}  // namespace

// A new height shows at once while the list is closed: the host lays the control out
// again, as its container would on a resize.
int GridPickWidget::listHeight() const { return int(d_func()->control_->getListHeight()); }
void GridPickWidget::setListHeight(int v) {
  Q_D(GridPickWidget);
  d->setProperty("listHeight", [&](gp::GridPick& g) {
    g.letListHeight(int32_t(v));
    if (g.getDropDown() == 0) g.Resize();
  });
}

int GridPickWidget::visibleRows() const {
  Q_D(const GridPickWidget);
  const double row = d->control_->DBGrid1.rowHeight();
  // Guards the division below.
  if (row <= 0) return 0;
  // Only whole rows count: a height of 1860 with 300 of heading and frame and rows of 225 gives
  // 6.93, so 6. The tiny addition keeps an exact fit from falling to one row fewer through
  // rounding, and a list lower than its heading gives 0.
  return std::max(0, int(std::floor((d->control_->getListHeight() - listChrome(d)) / row + 1e-9)));
}
void GridPickWidget::setVisibleRows(int rows) {
  Q_D(GridPickWidget);
  if (rows < 1) {
    // Thrown inside setProperty so that a bad count is reported in the same way as an error from
    // the control itself; the height is left as it was.
    d->setProperty("visibleRows", [](gp::GridPick&) {
      throw gp::Error(gp::err::InvalidPropertyValue, u"Invalid property value: visibleRows must be 1 or more.");
    });
    return;
  }
  const double h = listChrome(d) + rows * d->control_->DBGrid1.rowHeight();
  d->setProperty("visibleRows", [&](gp::GridPick& g) {
    // Rounded up so that visibleRows() reads back the same count: 6 rows of 225.3 and 300 of
    // heading and frame make 1651.8. At 1652 six rows fit, at 1651 only five.
    g.letListHeight(int32_t(std::ceil(h)));
    if (g.getDropDown() == 0) g.Resize();
  });
}

GridPickWidget::ErrorReporting GridPickWidget::errorReporting() const { return d_func()->errorReporting_; }
// A setting of the host alone: the control is not called, so neither a scope nor setProperty is
// needed, and no signal follows.
void GridPickWidget::setErrorReporting(ErrorReporting v) { d_func()->errorReporting_ = v; }
bool GridPickWidget::platformKeys() const { return d_func()->platformKeys_; }
void GridPickWidget::setPlatformKeys(bool v) { d_func()->platformKeys_ = v; }

void GridPickWidget::setModel(QAbstractItemModel* model) {
  Q_D(GridPickWidget);
  // Passing through setProperty under the name "model" gives a model the treatment of a record
  // source: errors are reported, and the bound value the application set is put back after the
  // list changes.
  d->setProperty("model", [&](gp::GridPick&) { d->setModel(model); });
}

int GridPickWidget::currentRow() const { return d_func()->control_->DBGrid1.currentRow(); }
QVariant GridPickWidget::currentData(int field) const {
  Q_D(const GridPickWidget);
  auto rs = d->control_->Data1.recordset();
  const int row = d->control_->DBGrid1.currentRow();
  // No recordset, no current row (a negative number) or a field outside 0 to fieldCount() - 1
  // gives an invalid QVariant, not an error.
  if (!rs || row < 0 || field < 0 || field >= rs->fieldCount()) return {};
  return toQVariant(rs->valueAt(row, field));
}

QString GridPickWidget::buildName() const {
  // Every build other than V180 is named 1.96.
  return d_func()->control_->build() == gp::Build::V180 ? QStringLiteral("1.80") : QStringLiteral("1.96");
}

}  // namespace gp::qt
