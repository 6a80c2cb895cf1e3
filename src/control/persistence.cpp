// InitProperties, ReadProperties and WriteProperties: the control's design-time settings
// in the host's property store. Reading applies each entry at once, in a fixed order,
// mostly straight to the member, child or surface behind it; only fonts, the mouse icon
// and the recordset go through their setters (with their notices). The restore step ends
// with ImpostaDataControl, in the designer as at run time. Key order, defaults and value
// types are part of the stored format: forms saved by either build must keep loading.
//
// The store's own format and its comparison of values with defaults are the host's.
#include "control/gridpick_p.h"
#include "data/connect_text.h"
#include "platform/strings.h"

namespace gp {

const std::vector<std::u16string>& propertyStoreKeys() {
  static const std::vector<std::u16string> keys = {
      u"BackColor",       u"ForeColor",        u"ListBodyFont",      u"ListHeadFont",
      u"Font",            u"ColsCaption",      u"ColsField",         u"ColsFormat",
      u"ColsSize",        u"BoundText",        u"Locked",            u"MarqueeStyle",
      u"SelStart",        u"SelLength",        u"SelText",           u"Text",
      u"ListSearchField", u"DropDown",         u"BoundField",        u"DataBindings",
      u"Enabled",         u"CurrentX",         u"CurrentY",          u"AutoRedraw",
      u"DefColWidth",     u"MaxLength",        u"MouseIcon",         u"MousePointer",
      u"ScrollBars",      u"DropDownAuto",     u"OnListOnly",        u"ListHeight",
      u"ListDataBaseName", u"ListRecordSource", u"Connect",          u"DefaultCursorType",
      u"DefaultType",     u"Options",          u"ListRecordsetType", u"ColsAlignment",
      u"ListForeColor",   u"FastMode",         u"ListBackColor",     u"BringToFront",
      u"Recordset",       u"SearchDisable",
  };
  return keys;
}

namespace {

// Defaults, passed alike when reading and writing. Numbers are 16-bit except the colours.
Variant colour(uint32_t c) { return Variant::i4(int32_t(c)); }
const Variant kWindowBackgroundDefault = colour(0x80000005);
const Variant kWindowTextDefault = colour(0x80000008);
const Variant kFalse = Variant::boolean(false);
const Variant kTrue = Variant::boolean(true);
Variant i2(int16_t v) { return Variant::i2(v); }

std::shared_ptr<Font> asFont(const Variant& v) {
  if (!v.isObject()) throw Error(err::TypeMismatch, u"A font object is required");
  if (!v.rawObject()) return nullptr;  // the setter refuses it
  auto f = v.objectAs<Font>();
  if (!f) throw Error(err::TypeMismatch, u"A font object is required, not a " + v.rawObject()->typeName());
  return f;
}

std::shared_ptr<Picture> asPicture(const Variant& v) {
  if (!v.isObject()) throw Error(err::TypeMismatch, u"A picture object is required");
  if (!v.rawObject()) return nullptr;
  auto p = v.objectAs<Picture>();
  if (!p) throw Error(err::TypeMismatch, u"A picture object is required, not a " + v.rawObject()->typeName());
  return p;
}

template <class P> Variant obj(const std::shared_ptr<P>& p) { return p ? Variant::object(p) : Variant::nothing(); }

// Lengths a layout can work with. The layout adds other lengths to the list's height and
// to the column widths and keeps the sums in 32 bits; a stored length beyond this would
// make every later layout fail, so the restore refuses it.
constexpr double kLongestLength = 1000000;

template <class T> T layoutLength(T v, const char* what) {
  if (double(v) > kLongestLength)
    throw Error(err::InvalidPropertyValue, u16(std::string(what) + " above " + std::to_string(int(kLongestLength)) +
                                               " twips cannot be laid out"));
  return v;
}

// The restore's error, its text naming the setting and, when the store says, where it
// came from: the user knows what to mend before saving again.
Error namingSetting(const Error& e, const char16_t* key, const std::u16string& origin) {
  std::u16string text = u"The setting \"" + std::u16string(key) + u"\"";
  if (!origin.empty()) text += u" of " + origin;
  return Error(e.number(), text + u": " + e.description());
}

}  // namespace

void GridPick::InitProperties() {
  props_.ColsCaption.clear();
  props_.ColsField.clear();
  props_.ColsFormat.clear();
  props_.ColsSize.clear();
  props_.ColsAlignment.clear();
  props_.BoundField = Variant::i2(0);
  props_.ListSearchField = Variant::i2(0);
  props_.About = Variant::i2(0);
  props_.DropDown = False;
  props_.FastMode = False;
  props_.SearchDisable = False;
  props_.DropDownAuto = True;
  props_.OnListOnly = True;
  props_.BringToFront = True;
  props_.ListHeight = 2055;
}

void GridPick::ReadProperties(PropertyStore& store) {
  // The flags drop whatever way the restore ends: after a report, or an exception that is
  // not ours on its way to the container. Consumed by the Text1 change handler and the
  // Text2 key-up handler, which the restored texts' writes reach.
  FlagScope ignoreBoundChange(st_.mIgnoreBoundChange);
  FlagScope ignoreKeyUp(st_.mIgnoreKeyUp);

  const Locale& loc = locale();
  // The entry being read and applied, for the report; none once the entries are done.
  const char16_t* reading = nullptr;
  auto rd = [&store, &reading](const char16_t* key, const Variant& def) {
    reading = key;
    return store.read(key, def);
  };
  // The setters take fonts by reference, so each absent font gets a copy of the ambient
  // one: the text box, the list and the container must not share one object.
  auto ambient = [this] {
    auto f = site_.ambientFont();
    return Variant::object(f ? f->clone() : std::make_shared<Font>());
  };
  // A member flag keeps a stored Boolean as it is (a raw 5 is no -1 for the members that
  // count only -1 as true); any other value converts to -1 or 0.
  auto flag = [&loc](const Variant& v) { return v.convertTo(VarType::Boolean, loc).rawI2(); };
  try {
    Text2.backColor = rd(u"BackColor", kWindowBackgroundDefault).toColor(loc);
    Text2.foreColor = rd(u"ForeColor", kWindowTextDefault).toColor(loc);
    setListBodyFont(asFont(rd(u"ListBodyFont", ambient())));
    setListHeadFont(asFont(rd(u"ListHeadFont", ambient())));
    setFont(asFont(rd(u"Font", ambient())));
    props_.ColsCaption = rd(u"ColsCaption", u"").toString(loc);
    props_.ColsField = rd(u"ColsField", u"").toString(loc);
    props_.ColsFormat = rd(u"ColsFormat", u"").toString(loc);
    props_.ColsSize = rd(u"ColsSize", u"").toString(loc);
    Text1.setText(rd(u"BoundText", u"Text1").toString(loc));
    Text2.setLocked(rd(u"Locked", kFalse).toBoolean(loc));
    DBGrid1.marqueeStyle = rd(u"MarqueeStyle", i2(4)).toI4(loc);
    const int32_t selStart = rd(u"SelStart", i2(0)).toI4(loc);
    Text2.setSelStart(selStart);
    const int32_t selLength = rd(u"SelLength", i2(0)).toI4(loc);
    Text2.setSelLength(selLength);
    Text2.setSelText(rd(u"SelText", u"").toString(loc));
    Text2.setText(rd(u"Text", u"Text2").toString(loc));
    // The selection came before the text it belongs to and was clipped to the text held
    // then; placed again on the restored text, the saved caret and selection come back.
    Text2.setSelStart(selStart);
    Text2.setSelLength(selLength);
    props_.ListSearchField = rd(u"ListSearchField", i2(0));
    props_.DropDown = rd(u"DropDown", i2(0)).toBoolean(loc);
    props_.BoundField = rd(u"BoundField", i2(0));
    Text1.setText(rd(u"DataBindings", u"").toString(loc));
    site_.setSurfaceEnabled(rd(u"Enabled", kTrue).toBoolean(loc));
    site_.setSurfaceCurrentX(rd(u"CurrentX", i2(0)).toR4(loc));
    site_.setSurfaceCurrentY(rd(u"CurrentY", i2(0)).toR4(loc));
    site_.setSurfaceAutoRedraw(rd(u"AutoRedraw", kFalse).toBoolean(loc));
    DBGrid1.defColWidth = layoutLength(rd(u"DefColWidth", i2(0)).toR4(loc), "A default column width");
    Text2.setMaxLength(rd(u"MaxLength", i2(0)).toI4(loc));
    setMouseIcon(asPicture(rd(u"MouseIcon", Variant::nothing())));
    site_.setSurfaceMousePointer(rd(u"MousePointer", i2(0)).toI2(loc));
    DBGrid1.scrollBars = rd(u"ScrollBars", i2(3)).toI4(loc);
    props_.DropDownAuto = flag(rd(u"DropDownAuto", kTrue));
    props_.OnListOnly = flag(rd(u"OnListOnly", kTrue));
    props_.ListHeight = layoutLength(rd(u"ListHeight", i2(2055)).toI4(loc), "A list height");
    Data1.databaseName = rd(u"ListDataBaseName", u"").toString(loc);
    Data1.recordSource = rd(u"ListRecordSource", u"").toString(loc);
    Data1.connect = rd(u"Connect", u"Access").toString(loc);
    Data1.defaultCursorType = rd(u"DefaultCursorType", i2(0)).toI2(loc);
    Data1.defaultType = rd(u"DefaultType", i2(2)).toI2(loc);
    Data1.options = rd(u"Options", i2(0)).toI2(loc);
    Data1.recordsetType = rd(u"ListRecordsetType", i2(1)).toI2(loc);
    props_.ColsAlignment = rd(u"ColsAlignment", u"").toString(loc);
    DBGrid1.foreColor = rd(u"ListForeColor", kWindowTextDefault).toColor(loc);
    props_.FastMode = flag(rd(u"FastMode", kFalse));
    DBGrid1.backColor = rd(u"ListBackColor", kWindowBackgroundDefault).toColor(loc);
    props_.BringToFront = flag(rd(u"BringToFront", kTrue));
    setListRecordset(rd(u"Recordset", Variant::nothing()));
    props_.SearchDisable = flag(rd(u"SearchDisable", kFalse));
    reading = nullptr;
    ImpostaDataControl();
    // The refresh left the list on its first row; the bound value's row is the one the
    // user sees chosen, and the one leaving the control keeps.
    standOnBoundRow();
  } catch (const Error& e) {
    if (e.number() == err::FileNotFound || e.number() == err::ObjectRequired) st_.mListUnavailable = True;
    report(ReportSite::ReadProperties, reading ? namingSetting(e, reading, store.origin()) : e);
  }
}

void GridPick::WriteProperties(PropertyStore& store) {
  const Variant ambient = Variant::object(site_.ambientFont());
  auto wr = [&store](const char16_t* key, const Variant& value, const Variant& def) { store.write(key, value, def); };
  wr(u"BackColor", colour(Text2.backColor), kWindowBackgroundDefault);
  wr(u"ForeColor", colour(Text2.foreColor), kWindowTextDefault);
  wr(u"ListBodyFont", obj(getListBodyFont()), ambient);
  wr(u"ListHeadFont", obj(getListHeadFont()), ambient);
  wr(u"Font", obj(getFont()), ambient);
  wr(u"ColsCaption", props_.ColsCaption, u"");
  wr(u"ColsField", props_.ColsField, u"");
  wr(u"ColsFormat", props_.ColsFormat, u"");
  wr(u"ColsSize", props_.ColsSize, u"");
  wr(u"BoundText", Text1.text(), u"Text1");
  wr(u"Locked", Variant::booleanRaw(Text2.locked()), kFalse);
  wr(u"MarqueeStyle", Variant::i4(DBGrid1.marqueeStyle), i2(4));
  wr(u"SelStart", Variant::i4(Text2.selStart()), i2(0));
  wr(u"SelLength", Variant::i4(Text2.selLength()), i2(0));
  wr(u"SelText", Text2.selText(), u"");
  wr(u"Text", Text2.text(), u"Text2");
  wr(u"BoundField", props_.BoundField, i2(0));
  wr(u"ListSearchField", props_.ListSearchField, i2(0));
  wr(u"DropDown", Variant::booleanRaw(props_.DropDown), i2(0));
  wr(u"DataBindings", Text1.text(), u"");
  wr(u"Enabled", Variant::booleanRaw(site_.surfaceEnabled()), kTrue);
  wr(u"CurrentX", Variant::r4(site_.surfaceCurrentX()), i2(0));
  wr(u"CurrentY", Variant::r4(site_.surfaceCurrentY()), i2(0));
  wr(u"AutoRedraw", Variant::booleanRaw(site_.surfaceAutoRedraw()), kFalse);
  wr(u"DefColWidth", Variant::r4(DBGrid1.defColWidth), i2(0));
  wr(u"MaxLength", Variant::i4(Text2.maxLength()), i2(0));
  wr(u"MouseIcon", obj(getMouseIcon()), Variant::nothing());
  wr(u"MousePointer", Variant::i2(site_.surfaceMousePointer()), i2(0));
  wr(u"ScrollBars", Variant::i4(DBGrid1.scrollBars), i2(3));
  wr(u"DropDownAuto", Variant::booleanRaw(props_.DropDownAuto), kTrue);
  wr(u"OnListOnly", Variant::booleanRaw(props_.OnListOnly), kTrue);
  wr(u"ListHeight", Variant::i4(props_.ListHeight), i2(2055));
  wr(u"ListDataBaseName", Data1.databaseName, u"");
  wr(u"ListRecordSource", Data1.recordSource, u"");
  // A password is never stored: the host gives it again when it loads the form.
  wr(u"Connect", withoutPasswords(Data1.connect), u"Access");
  wr(u"DefaultCursorType", Variant::i2(Data1.defaultCursorType), i2(0));
  wr(u"DefaultType", Variant::i2(Data1.defaultType), i2(2));
  wr(u"Options", Variant::i2(Data1.options), i2(0));
  wr(u"ListRecordsetType", Variant::i2(Data1.recordsetType), i2(1));
  wr(u"ColsAlignment", props_.ColsAlignment, u"");
  wr(u"ListForeColor", colour(DBGrid1.foreColor), kWindowTextDefault);
  wr(u"FastMode", Variant::booleanRaw(props_.FastMode), kFalse);
  wr(u"ListBackColor", colour(DBGrid1.backColor), kWindowBackgroundDefault);
  wr(u"BringToFront", Variant::booleanRaw(props_.BringToFront), kTrue);
  if (build_ == Build::V180) wr(u"About", props_.About, i2(0));
  wr(u"SearchDisable", Variant::booleanRaw(props_.SearchDisable), kFalse);
}

}  // namespace gp
