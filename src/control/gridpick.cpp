// Construction of the control with its children, the routing of child notifications to
// their handlers, raising events with by-reference arguments, and the error report.
#include "control/gridpick_p.h"

#include <cassert>

#include "control/events.h"

namespace gp {

// Sets up the control around its children and carries traffic both ways between them and the host.
// The constructor places the children and then wires their callbacks, so that a notification lands
// in a handler of the control. Handlers send events out through the raise helpers, which pack
// arguments into variants, let the host change them, and copy the results back into the caller's
// references. Errors that handlers catch go through report, which drops the expected ones. The
// getters and queries at the end read the private state and stored properties without changing
// them.
const std::vector<EventInfo>& eventTable() {
  // Built on the first call and kept until the program ends, so references and pointers into it
  // stay valid.
  static const std::vector<EventInfo> table = [] {
    const auto I2 = VarType::Integer;
    const auto R4 = VarType::Single;
    // Names and types are parallel lists: entry i of both describes argument i. The raise helpers
    // fill their arrays in this same order, so a change here needs the same change there.
    return std::vector<EventInfo>{
        {event::Drop, u"Drop", {}, {}, u""},
        {event::Click, u"Click", {}, {}, u"Generato quando l'utente preme e rilascia un pulsante del mouse sulla casella di testo."},
        {event::DblClick, u"DblClick", {}, {}, u"Generato quando l'utente fa doppio clic sulla casella di testo."},
        {event::BeenChosen, u"BeenChosen", {}, {}, u"Fired when a mouse click occurs"},
        {event::MouseDown, u"MouseDown", {u"Button", u"Shift", u"X", u"Y"}, {I2, I2, R4, R4}, u""},
        {event::MouseMove, u"MouseMove", {u"Button", u"Shift", u"X", u"Y"}, {I2, I2, R4, R4}, u""},
        {event::MouseUp, u"MouseUp", {u"Button", u"Shift", u"X", u"Y"}, {I2, I2, R4, R4}, u""},
        {event::KeyDown, u"KeyDown", {u"KeyCode", u"Shift"}, {I2, I2}, u"Generato quando l'utente preme un tasto mentre la casella di testo ha lo stato attivo."},
        {event::KeyPress, u"KeyPress", {u"KeyAscii"}, {I2}, u"Generato quando l'utente preme e rilascia un tasto che produce un carattere."},
        {event::KeyUp, u"KeyUp", {u"KeyCode", u"Shift"}, {I2, I2}, u"Generato quando l'utente rilascia un tasto mentre la casella di testo ha lo stato attivo."},
        {event::Change, u"Change", {}, {}, u"Generato quando il contenuto del controllo cambia."},
        {event::Error, u"Error", {u"DataErr", u"Response"}, {I2, I2}, u"Generato quando l'origine dati dell'elenco segnala un errore di accesso ai dati."},
        {event::ListValidate, u"ListValidate", {u"Action", u"Save"}, {I2, I2}, u""},
    };
  }();
  return table;
}

// The identifiers run from 1 to 13 without duplicates, so at most one entry matches; 0 or 14 gives
// nullptr. The result points into the static table and must not be freed.
const EventInfo* findEvent(int32_t dispid) {
  for (const auto& e : eventTable())
    if (e.dispid == dispid) return &e;
  return nullptr;
}

namespace {
void place(Placement& p, double left, double top, double width, double height, bool visible) {
  p.left = left;
  p.top = top;
  p.width = width;
  p.height = height;
  p.visible = visible;
}
}  // namespace

// Members are initialised in the order the class declares them. DBGrid1 needs Data1 to exist
// already, and st_ and props_ refer into the object d_ owns, so d_ must stay declared before them.
GridPick::GridPick(Site& site, Build build)
    : DBGrid1(Data1), site_(site), build_(build), d_(std::make_unique<Private>()), st_(d_->st), props_(d_->props) {
  // Design settings of the children on the control's form.
  place(Text2.placement, 0, 0, 2415, 285, true);
  // Starts 15 twips inside the right edge of Text2 (2415 - 2400) and ends at 2580.
  place(Command1.placement, 2400, 0, 180, 285, true);
  Command1.style = 1;
  // Hidden and lying over Text2 from 240 to 2055; its change notifications are still wired below.
  place(Text1.placement, 240, 0, 1815, 285, false);
  place(DBGrid1.placement, 0, 360, 2655, 2055, true);
  Data1.connect = u"Access";
  Data1.readOnly = True;
  Data1.exclusive = False;
  Data1.caption = u"Data1";
  // Comes last, so that no handler can run while the design settings are still being written.
  wireChildren();
}

GridPick::~GridPick() {
  // The children may outlive no callback into a destroyed control.
  Data1.onReposition = nullptr;
  // Once this body ends, d_ is destroyed before Data1, because members go in reverse order of
  // declaration. A callback raised while Data1 is torn down would otherwise reach handlers whose
  // state is gone.
  Data1.onValidate = nullptr;
  Data1.onError = nullptr;
}

std::vector<std::u16string> GridPick::propertyPages() {
  return {u"StandardColor", u"StandardFont", u"StandardPicture", u"About"};
}

// Each callback captures this, which stays valid because the control can be neither copied nor
// moved. Key, mouse, validate and error arguments are passed on by reference, so what a handler
// writes into them reaches the child that raised the notification.
void GridPick::wireChildren() {
  Text1.onChange = [this] { Text1_Change(); };
  Text1.onSetFocus = [this] { site_.setFocus(ChildId::Text1); };

  Text2.onChange = [this] { Text2_Change(); };
  Text2.onClick = [this] { Text2_Click(); };
  Text2.onDblClick = [this] { Text2_DblClick(); };
  Text2.keys.keyDown = [this](int16_t& k, int16_t& s) { Text2_KeyDown(k, s); };
  Text2.keys.keyPress = [this](int16_t& a) { Text2_KeyPress(a); };
  Text2.keys.keyUp = [this](int16_t& k, int16_t& s) { Text2_KeyUp(k, s); };
  Text2.mouse.mouseDown = [this](int16_t& b, int16_t& s, float& x, float& y) { Text2_MouseDown(b, s, x, y); };
  Text2.mouse.mouseMove = [this](int16_t& b, int16_t& s, float& x, float& y) { Text2_MouseMove(b, s, x, y); };
  Text2.mouse.mouseUp = [this](int16_t& b, int16_t& s, float& x, float& y) { Text2_MouseUp(b, s, x, y); };
  Text2.onSetFocus = [this] { site_.setFocus(ChildId::Text2); };

  Command1.onClick = [this] { Command1_Click(); };
  Command1.mouse.mouseDown = [this](int16_t& b, int16_t& s, float& x, float& y) { Command1_MouseDown(b, s, x, y); };
  Command1.mouse.mouseMove = [this](int16_t& b, int16_t& s, float& x, float& y) { Command1_MouseMove(b, s, x, y); };
  Command1.mouse.mouseUp = [this](int16_t& b, int16_t& s, float& x, float& y) { Command1_MouseUp(b, s, x, y); };
  Command1.onSetFocus = [this] { site_.setFocus(ChildId::Command1); };

  Data1.onReposition = [this] { Data1_Reposition(); };
  Data1.onValidate = [this](int16_t& a, int16_t& s) { Data1_Validate(a, s); };
  Data1.onError = [this](int16_t& e, int16_t& r) { Data1_Error(e, r); };

  DBGrid1.keys.keyDown = [this](int16_t& k, int16_t& s) { DBGrid1_KeyDown(k, s); };
  DBGrid1.mouse.mouseDown = [this](int16_t& b, int16_t& s, float& x, float& y) { DBGrid1_MouseDown(b, s, x, y); };
  DBGrid1.mouse.mouseMove = [this](int16_t& b, int16_t& s, float& x, float& y) { DBGrid1_MouseMove(b, s, x, y); };
  DBGrid1.mouse.mouseUp = [this](int16_t& b, int16_t& s, float& x, float& y) { DBGrid1_MouseUp(b, s, x, y); };
  DBGrid1.onSetFocus = [this] { site_.setFocus(ChildId::DBGrid1); };
}

// The same number can be silent at one site and shown at another: NoCurrentRecord returns here for
// Reposition but opens the box for Resize.
void GridPick::report(ReportSite where, const Error& e) {
  if (siteSwallows(where, e.number())) return;
  site_.messageBox(reportText(where, e));
}

std::u16string GridPick::currentFieldText(const std::u16string& fieldName) {
  Recordset& rs = Data1.requireRecordset();
  Variant v = rs.fields().item(fieldName)->value();
  // The bound value is looked up again as it is written: a double in a form that reads
  // back as itself, or a chosen row would not be found by its own value.
  if (fieldName == st_.mBoundFieldName && v.type() == VarType::Double) return locale().exactNumberText(v.rawR8());
  // A double from a field other than the bound one also takes this path. UnNull needs a non-const
  // reference, hence the named local v.
  return UnNull(v).toString(locale());
}

void GridPick::raise(int32_t dispid) { site_.raiseEvent(dispid, {}); }

// The host's handler runs inside raiseEvent and may call back into the control. The array is
// local, so a nested event cannot disturb these arguments.
void GridPick::raiseTwoI2(int32_t dispid, int16_t& a, int16_t& b) {
  Variant args[2] = {Variant::i2(a), Variant::i2(b)};
  site_.raiseEvent(dispid, args);
  // The host may have left a value of another type in the variant, so it is converted with the
  // site's locale rather than read raw.
  a = args[0].toI2(locale());
  b = args[1].toI2(locale());
}

// The key events have the same two Integer parameters as Error and ListValidate, so the general
// helper serves.
void GridPick::raiseKey(int32_t dispid, int16_t& keyCode, int16_t& shift) {
  raiseTwoI2(dispid, keyCode, shift);
}

void GridPick::raiseKeyPress(int16_t& keyAscii) {
  Variant args[1] = {Variant::i2(keyAscii)};
  site_.raiseEvent(event::KeyPress, args);
  // If the host stores 0 in its argument, the caller's keyAscii is 0 on return.
  keyAscii = args[0].toI2(locale());
}

// Button and shift travel as Integer, the coordinates as Single, matching the event table. All
// four are read back, so a handler can alter the position as well as the button.
void GridPick::raiseMouse(int32_t dispid, int16_t& button, int16_t& shift, float& x, float& y) {
  Variant args[4] = {Variant::i2(button), Variant::i2(shift), Variant::r4(x), Variant::r4(y)};
  site_.raiseEvent(dispid, args);
  button = args[0].toI2(locale());
  shift = args[1].toI2(locale());
  x = args[2].toR4(locale());
  y = args[3].toR4(locale());
}

// ---- The stored properties' getters

std::u16string GridPick::getColsCaption() const { return props_.ColsCaption; }
std::u16string GridPick::getColsField() const { return props_.ColsField; }
std::u16string GridPick::getColsFormat() const { return props_.ColsFormat; }
std::u16string GridPick::getColsSize() const { return props_.ColsSize; }
Variant GridPick::getBoundField() const { return props_.BoundField; }
Variant GridPick::getListSearchField() const { return props_.ListSearchField; }
int16_t GridPick::getDropDown() const { return props_.DropDown; }
int16_t GridPick::getDropDownAuto() const { return props_.DropDownAuto; }
int16_t GridPick::getOnListOnly() const { return props_.OnListOnly; }
int32_t GridPick::getListHeight() const { return props_.ListHeight; }
std::u16string GridPick::getColsAlignment() const { return props_.ColsAlignment; }
int16_t GridPick::getFastMode() const { return props_.FastMode; }
int16_t GridPick::getBringToFront() const { return props_.BringToFront; }
Variant GridPick::getAbout() const { return props_.About; }
int16_t GridPick::getSearchDisable() const { return props_.SearchDisable; }

// ---- Queries for hosts

GridPick::Rect GridPick::closedRect() const {
  // Tests mListShown, not DropDown: after a restore DropDown can already be true while the open
  // geometry has not been applied, and the site's own rectangle is then still the closed one.
  if (nonZero(st_.mListShown))
    return {double(st_.mClosed.left), double(st_.mClosed.top), double(st_.mClosed.width), double(st_.mClosed.height)};
  return {site_.left(), site_.top(), site_.surfaceWidth(), site_.surfaceHeight()};
}

uint64_t GridPick::layoutCount() const { return d_->layouts; }

void GridPick::checkInvariants() const {
  // mIgnoreBoundChange and mIgnoreKeyUp are not checked: the choice of a row sets them
  // before writes that may change nothing (the same bound value) or whose key release
  // goes to the list, and they then wait for the next change of Text1 or release in
  // Text2, as they always have.
  assert(!nonZero(st_.mIgnoreReposition));
  assert(!nonZero(st_.mQuietSync));
  // These two are set while a layout, an opening or a closing is running, so a call from a host
  // handler entered during one of them would stop here.
  assert(!nonZero(st_.mLayingOut) && !nonZero(st_.mMovingList));
}

// Returns a copy made by reading alone: no one-shot flag is consumed, and later changes of the
// state do not show in it.
GridPick::Diagnostics GridPick::diagnostics() const {
  Diagnostics d;
  d.boundFieldName = st_.mBoundFieldName;
  d.boundFieldType = st_.mBoundFieldType;
  d.searchFieldName = st_.mSearchFieldName;
  d.searchFieldType = st_.mSearchFieldType;
  d.textIsBound = st_.mTextIsBound;
  d.listUnavailable = st_.mListUnavailable;
  d.ignoreReposition = st_.mIgnoreReposition;
  d.ignoreBoundChange = st_.mIgnoreBoundChange;
  d.ignoreKeyUp = st_.mIgnoreKeyUp;
  return d;
}

}  // namespace gp
