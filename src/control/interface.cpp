// The member table of the dispatch interface and the late-bound calls made through it.
// Each row carries the description a type library gives and the glue that reaches the
// member on GridPick; every other view (functions, names, browser list, IDL) is derived
// from these rows. Arguments are converted before the member runs, so a call refused for
// its arguments changes nothing.
#include "control/gridpick_p.h"
#include "control/interface.h"

#include <array>

#include "platform/strings.h"

namespace gp {

namespace {

using T = TypeCode;
using K = MemberKind;

// Glue to the member. A getter or method receives the call's arguments (by-reference
// ones are the caller's variants); a putter receives the value already converted to the
// member's type (see toMemberType).
using GetFn = Variant (*)(GridPick&, std::span<Variant>);
using PutFn = void (*)(GridPick&, const Variant&);

// One line of the table, filled by position in braces: the nine fields of info in their declared
// order, then get, then put. Each row has a get, whereas put is nullptr for exactly the kinds
// Method and GetOnly, and invoke relies on that pairing when it refuses an assignment by kind
// instead of testing the pointer.
struct Row {
  MemberInfo info;
  GetFn get;  // getter, or the method itself
  PutFn put;  // let or set; nullptr for methods and read-only properties
};

// Takes the 16 raw bits rather than a bool, so a property that stores 5 hands 5 back to the
// caller; going through bool would fold it to True.
Variant b(int16_t v) { return Variant::booleanRaw(v); }
Variant color(uint32_t c) { return Variant::i4(int32_t(c)); }
template <class P> Variant obj(const std::shared_ptr<P>& p) {
  return p ? Variant::object(p) : Variant::nothing();
}
// The inverse of color(): the same 32 bits seen as unsigned again. A colour with the top bit set,
// such as 0x80000005, travels as a negative Long and comes back here unchanged.
uint32_t rawColor(const Variant& v) { return uint32_t(v.rawI4()); }

// Help texts shared by several members.
const char16_t* const kTextHelp = u"Restituisce o imposta il testo contenuto nel controllo.";
// Shared by Refresh and ListRefresh. Each row copies the text into its own help string, so the
// rows don't depend on this pointer afterwards.
const char16_t* const kRefreshHelp =
    u"Ricrea il recordset dell'elenco in base alle impostazioni correnti dell'origine dati.";

// The lambdas capture nothing, which is what lets them convert to the plain function pointers of
// Row. The expression can use g for the control and a for the arguments; a[0] is valid only in a
// row that declares a parameter, because invoke passes exactly as many arguments as the row has
// parameters.
#define GET(expr) [](GridPick& g, std::span<Variant> a) -> Variant { (void)a; return expr; }
// The statement sees the new value as v, already in the member's type, so it reads it with the raw
// accessor of that type: rawI2 for Integer and Boolean, rawI4 for the Long-like types and colours,
// rawString for String. The accessor here and the case in toMemberType must change together.
#define PUT(stmt) [](GridPick& g, const Variant& v) { stmt; }
// For members without a result: the caller gets a default Variant. A method that returns something
// uses GET instead, as UnNull and Val2 do, or its result would be dropped.
#define CALL(stmt) [](GridPick& g, std::span<Variant> a) -> Variant { (void)a; stmt; return Variant(); }

// Built on the first call and const from then on. Other functions keep pointers to its elements,
// so it must not grow or be rebuilt while the program runs.
const std::vector<Row>& rows() {
  static const std::vector<Row> table = [] {
    // The two flags are byRef and optional, in that order. The first four parameters are required;
    // index, used by Columns, is the only optional one.
    const ParamInfo che{u"che", T::Variant, true, false};
    const ParamInfo che2{u"che2", T::Variant, true, false};
    const ParamInfo che3{u"che3", T::Variant, true, false};
    const ParamInfo cosa{u"Cosa", T::Variant, true, false};
    const ParamInfo index{u"Index", T::Variant, true, true};
    // The number that opens a row must equal its position counted from 1, because findMember uses
    // it to index the member table. The two identifiers that follow the parameters are for build
    // 1.96 and build 1.80, in that order; they are equal except in rows 55 and 56. Within one
    // build an identifier must be unique, since the look-up stops at the first match.
    std::vector<Row> r = {
        {{1, u"ImpostaDataControl", K::Method, T::Void, {}, 0x60030031, 0x60030031, 0, u""},
         CALL(g.ImpostaDataControl()), nullptr},
        {{2, u"ListaApri", K::Method, T::Void, {}, 0x60030032, 0x60030032, 0, u""},
         CALL(g.ListaApri()), nullptr},
        {{3, u"AssettaGrid", K::Method, T::Void, {}, 0x60030033, 0x60030033, 0, u""},
         CALL(g.AssettaGrid()), nullptr},
        {{4, u"AssettaGridDefault", K::Method, T::Void, {}, 0x60030034, 0x60030034, 0, u""},
         CALL(g.AssettaGridDefault()), nullptr},
        {{5, u"BackColor", K::GetLet, T::OleColor, {}, 0x68030030, 0x68030030, 0,
          u"Restituisce o imposta il colore di sfondo della casella di testo."},
         GET(color(g.getBackColor())), PUT(g.letBackColor(rawColor(v)))},
        {{6, u"ListaChiudi", K::Method, T::Void, {}, 0x60030035, 0x60030035, 0, u""},
         CALL(g.ListaChiudi()), nullptr},
        {{7, u"ForeColor", K::GetLet, T::OleColor, {}, 0x6803002F, 0x6803002F, 0,
          u"Restituisce o imposta il colore di primo piano del testo."},
         GET(color(g.getForeColor())), PUT(g.letForeColor(rawColor(v)))},
        {{8, u"Font", K::GetSet, T::Font, {}, -512, -512, 0,
          u"Restituisce o imposta il tipo di carattere del testo."},
         GET(obj(g.getFont())), PUT(g.setFont(v.objectAs<Font>()))},
        {{9, u"BorderStyle", K::GetOnly, T::Integer, {}, 0x6803002E, 0x6803002E, 0,
          u"Restituisce lo stile del bordo della casella di testo."},
         GET(Variant::i2(g.getBorderStyle())), nullptr},
        {{10, u"ColsCaption", K::GetLet, T::String, {}, 0x6803002D, 0x6803002D, 0, u""},
         GET(Variant(g.getColsCaption())), PUT(g.letColsCaption(v.rawString()))},
        {{11, u"ColsField", K::GetLet, T::String, {}, 0x6803002C, 0x6803002C, 0, u""},
         GET(Variant(g.getColsField())), PUT(g.letColsField(v.rawString()))},
        {{12, u"ColsFormat", K::GetLet, T::String, {}, 0x6803002B, 0x6803002B, 0, u""},
         GET(Variant(g.getColsFormat())), PUT(g.letColsFormat(v.rawString()))},
        {{13, u"ColsSize", K::GetLet, T::String, {}, 0x6803002A, 0x6803002A, 0, u""},
         GET(Variant(g.getColsSize())), PUT(g.letColsSize(v.rawString()))},
        {{14, u"BoundText", K::GetLet, T::String, {}, 0x68030029, 0x68030029,
          funcflag::Bindable | funcflag::DefaultBind | funcflag::NonBrowsable, kTextHelp},
         GET(Variant(g.getBoundText())), PUT(g.letBoundText(v.rawString()))},
        {{15, u"UnNull", K::Method, T::Variant, {che}, 0x60030045, 0x60030045, 0, u""},
         GET(g.UnNull(a[0])), nullptr},
        {{16, u"UnNull2", K::Method, T::Variant, {che2}, 0x60030046, 0x60030046, 0, u""},
         GET(g.UnNull2(a[0])), nullptr},
        {{17, u"UnNullxSQL", K::Method, T::Variant, {che3}, 0x60030047, 0x60030047, 0, u""},
         GET(g.UnNullxSQL(a[0])), nullptr},
        {{18, u"Val2", K::Method, T::Variant, {cosa}, 0x60030048, 0x60030048, 0, u""},
         GET(g.Val2(a[0])), nullptr},
        {{19, u"ValxSQL", K::Method, T::String, {cosa}, 0x60030049, 0x60030049, 0, u""},
         GET(Variant(g.ValxSQL(a[0]))), nullptr},
        {{20, u"Locked", K::GetLet, T::Boolean, {}, 0x68030028, 0x68030028, 0,
          u"Determina se il testo del controllo resta bloccato alle modifiche dell'utente."},
         GET(b(g.getLocked())), PUT(g.letLocked(v.rawI2()))},
        {{21, u"MarqueeStyle", K::GetLet, T::MarqueeStyle, {}, 0x68030027, 0x68030027, 0,
          u"Sets or returns how the current row and cell of the list are marked."},
         GET(Variant::i4(g.getMarqueeStyle())), PUT(g.letMarqueeStyle(v.rawI4()))},
        {{22, u"SelStart", K::GetLet, T::Long, {}, 0x68030026, 0x68030026, 0,
          u"Restituisce o imposta il punto iniziale del testo selezionato."},
         GET(Variant::i4(g.getSelStart())), PUT(g.letSelStart(v.rawI4()))},
        {{23, u"SelLength", K::GetLet, T::Long, {}, 0x68030025, 0x68030025, 0,
          u"Restituisce o imposta il numero di caratteri selezionati."},
         GET(Variant::i4(g.getSelLength())), PUT(g.letSelLength(v.rawI4()))},
        {{24, u"SelText", K::GetLet, T::String, {}, 0x68030024, 0x68030024, 0,
          u"Restituisce o imposta il testo selezionato."},
         GET(Variant(g.getSelText())), PUT(g.letSelText(v.rawString()))},
        {{25, u"Text", K::GetLet, T::String, {}, 0, 0, funcflag::UiDefault, kTextHelp},
         GET(Variant(g.getText())), PUT(g.letText(v.rawString()))},
        {{26, u"BoundField", K::GetLet, T::Variant, {}, 0x68030023, 0x68030023, 0, u""},
         GET(g.getBoundField()), PUT(g.letBoundField(v))},
        {{27, u"Alignment", K::GetOnly, T::Integer, {}, 0x68030022, 0x68030022, 0,
          u"Restituisce l'allineamento del testo nella casella."},
         GET(Variant::i2(g.getAlignment())), nullptr},
        {{28, u"ListSearchField", K::GetLet, T::Variant, {}, 0x68030021, 0x68030021, 0, u""},
         GET(g.getListSearchField()), PUT(g.letListSearchField(v))},
        {{29, u"DropDown", K::GetLet, T::Boolean, {}, 0x68030020, 0x68030020, 0, u""},
         GET(b(g.getDropDown())), PUT(g.letDropDown(v.rawI2()))},
        {{30, u"Enabled", K::GetLet, T::Boolean, {}, 0x6803001F, 0x6803001F, 0,
          u"Restituisce o imposta un valore che determina se il controllo risponde all'utente."},
         GET(b(g.getEnabled())), PUT(g.letEnabled(v.rawI2()))},
        {{31, u"CurrentX", K::GetLet, T::Single, {}, 0x6803001E, 0x6803001E, 0,
          u"Restituisce o imposta la coordinata orizzontale del prossimo disegno."},
         GET(Variant::r4(g.getCurrentX())), PUT(g.letCurrentX(v.rawR4()))},
        {{32, u"CurrentY", K::GetLet, T::Single, {}, 0x6803001D, 0x6803001D, 0,
          u"Restituisce o imposta la coordinata verticale del prossimo disegno."},
         GET(Variant::r4(g.getCurrentY())), PUT(g.letCurrentY(v.rawR4()))},
        {{33, u"AutoRedraw", K::GetLet, T::Boolean, {}, 0x6803001C, 0x6803001C, 0,
          u"Restituisce o imposta se il disegno viene conservato in una bitmap persistente."},
         GET(b(g.getAutoRedraw())), PUT(g.letAutoRedraw(v.rawI2()))},
        {{34, u"Appearance", K::GetOnly, T::Integer, {}, 0x6803001B, 0x6803001B, 0,
          u"Restituisce l'aspetto della casella di testo."},
         GET(Variant::i2(g.getAppearance())), nullptr},
        {{35, u"DefColWidth", K::GetLet, T::Single, {}, 0x6803001A, 0x6803001A, 0,
          u"Sets or returns the default width of the list's columns."},
         GET(Variant::r4(g.getDefColWidth())), PUT(g.letDefColWidth(v.rawR4()))},
        {{36, u"MaxLength", K::GetLet, T::Long, {}, 0x68030019, 0x68030019, 0,
          u"Restituisce o imposta il numero massimo di caratteri che si possono immettere."},
         GET(Variant::i4(g.getMaxLength())), PUT(g.letMaxLength(v.rawI4()))},
        {{37, u"MouseIcon", K::GetSet, T::Picture, {}, 0x68030018, 0x68030018, 0,
          u"Imposta un'icona personalizzata per il puntatore del mouse."},
         GET(obj(g.getMouseIcon())), PUT(g.setMouseIcon(v.objectAs<Picture>()))},
        {{38, u"MousePointer", K::GetLet, T::Integer, {}, 0x68030017, 0x68030017, 0,
          u"Restituisce o imposta il tipo di puntatore del mouse sul controllo."},
         GET(Variant::i2(g.getMousePointer())), PUT(g.letMousePointer(v.rawI2()))},
        {{39, u"ScrollBars", K::GetLet, T::ScrollBars, {}, 0x68030016, 0x68030016, 0,
          u"Sets or returns which scroll bars the list shows."},
         GET(Variant::i4(g.getScrollBars())), PUT(g.letScrollBars(v.rawI4()))},
        {{40, u"DropDownAuto", K::GetLet, T::Boolean, {}, 0x68030015, 0x68030015, 0, u""},
         GET(b(g.getDropDownAuto())), PUT(g.letDropDownAuto(v.rawI2()))},
        {{41, u"OnListOnly", K::GetLet, T::Boolean, {}, 0x68030014, 0x68030014, 0, u""},
         GET(b(g.getOnListOnly())), PUT(g.letOnListOnly(v.rawI2()))},
        {{42, u"hwnd", K::GetOnly, T::Long, {}, 0x68030013, 0x68030013, 0,
          u"Restituisce l'handle della finestra del controllo."},
         GET(Variant::i4(g.getHwnd())), nullptr},
        {{43, u"ListHeight", K::GetLet, T::Long, {}, 0x68030012, 0x68030012, 0, u""},
         GET(Variant::i4(g.getListHeight())), PUT(g.letListHeight(v.rawI4()))},
        {{44, u"ListDataBaseName", K::GetLet, T::String, {}, 0x68030011, 0x68030011, 0,
          u"Restituisce o imposta il nome e il percorso del database dell'elenco."},
         GET(Variant(g.getListDataBaseName())), PUT(g.letListDataBaseName(v.rawString()))},
        {{45, u"ListRecordSource", K::GetLet, T::String, {}, 0x68030010, 0x68030010, 0,
          u"Restituisce o imposta la tabella, la query o l'istruzione da cui proviene l'elenco."},
         GET(Variant(g.getListRecordSource())), PUT(g.letListRecordSource(v.rawString()))},
        {{46, u"Connect", K::GetLet, T::String, {}, 0x6803000F, 0x6803000F, 0,
          u"Restituisce o imposta il tipo di database dell'elenco."},
         GET(Variant(g.getConnect())), PUT(g.letConnect(v.rawString()))},
        {{47, u"DefaultCursorType", K::GetLet, T::Integer, {}, 0x6803000E, 0x6803000E, 0,
          u"Restituisce o imposta il tipo di cursore usato per l'elenco."},
         GET(Variant::i2(g.getDefaultCursorType())), PUT(g.letDefaultCursorType(v.rawI2()))},
        {{48, u"DefaultType", K::GetLet, T::Integer, {}, 0x6803000D, 0x6803000D, 0,
          u"Restituisce o imposta il tipo di origine dati dell'elenco."},
         GET(Variant::i2(g.getDefaultType())), PUT(g.letDefaultType(v.rawI2()))},
        {{49, u"Options", K::GetLet, T::Integer, {}, 0x6803000C, 0x6803000C, 0,
          u"Restituisce o imposta le caratteristiche del recordset dell'elenco."},
         GET(Variant::i2(g.getOptions())), PUT(g.letOptions(v.rawI2()))},
        {{50, u"ListRecordsetType", K::GetLet, T::Integer, {}, 0x6803000B, 0x6803000B, 0,
          u"Restituisce o imposta il tipo di recordset creato per l'elenco."},
         GET(Variant::i2(g.getListRecordsetType())), PUT(g.letListRecordsetType(v.rawI2()))},
        {{51, u"ColsAlignment", K::GetLet, T::String, {}, 0x6803000A, 0x6803000A, 0, u""},
         GET(Variant(g.getColsAlignment())), PUT(g.letColsAlignment(v.rawString()))},
        {{52, u"ListBodyFont", K::GetSet, T::Font, {}, 0x68030009, 0x68030009, 0,
          u"Sets or returns the font of the list's rows."},
         GET(obj(g.getListBodyFont())), PUT(g.setListBodyFont(v.objectAs<Font>()))},
        {{53, u"ListHeadFont", K::GetSet, T::Font, {}, 0x68030008, 0x68030008, 0,
          u"Sets or returns the font of the list's column headings."},
         GET(obj(g.getListHeadFont())), PUT(g.setListHeadFont(v.objectAs<Font>()))},
        {{54, u"ListForeColor", K::GetLet, T::OleColor, {}, 0x68030007, 0x68030007, 0,
          u"Sets or returns the colour of the list's text."},
         GET(color(g.getListForeColor())), PUT(g.letListForeColor(rawColor(v)))},
        {{55, u"Refresh", K::Method, T::Void, {}, 0x6003005A, 0x6003005C, 0, kRefreshHelp},
         CALL(g.Refresh()), nullptr},
        {{56, u"ListRefresh", K::Method, T::Void, {}, 0x6003005B, 0x6003005D, 0, kRefreshHelp},
         CALL(g.ListRefresh()), nullptr},
        {{57, u"FastMode", K::GetLet, T::Boolean, {}, 0x68030006, 0x68030006, 0, u""},
         GET(b(g.getFastMode())), PUT(g.letFastMode(v.rawI2()))},
        {{58, u"Columns", K::GetOnly, T::Object, {index}, 0x68030005, 0x68030005, 0,
          u"Returns the collection of the list's columns, or one column by its index."},
         GET(g.getColumns(a[0])), nullptr},
        {{59, u"ListBackColor", K::GetLet, T::OleColor, {}, 0x68030004, 0x68030004, 0,
          u"Sets or returns the background colour of the list."},
         GET(color(g.getListBackColor())), PUT(g.letListBackColor(rawColor(v)))},
        {{60, u"BringToFront", K::GetLet, T::Boolean, {}, 0x68030003, 0x68030003, 0, u""},
         GET(b(g.getBringToFront())), PUT(g.letBringToFront(v.rawI2()))},
        {{61, u"About", K::GetLet, T::Variant, {}, 0x68030002, 0x68030002, 0, u""},
         GET(g.getAbout()), PUT(g.letAbout(v))},
        {{62, u"ListRecordset", K::GetSet, T::Recordset, {}, 0x68030001, 0x68030001, 0,
          u"Restituisce o imposta il recordset dell'elenco."},
         GET(obj(g.getListRecordset())), PUT(g.setListRecordset(v))},
        {{63, u"SearchDisable", K::GetLet, T::Boolean, {}, 0x68030000, 0x68030000, 0, u""},
         GET(b(g.getSearchDisable())), PUT(g.letSearchDisable(v.rawI2()))},
    };
    return r;
  }();
  return table;
}

#undef GET
#undef PUT
#undef CALL

// Compares with the identifier of the given build only. For example, 0x6003005C finds Refresh in
// build 1.80 but nothing in 1.96, where Refresh is 0x6003005A. The caller must handle nullptr;
// otherwise the pointer stays valid, as the table is static.
const Row* rowFor(int32_t dispid, Build build) {
  for (const Row& r : rows())
    if (r.info.dispidIn(build) == dispid) return &r;
  return nullptr;
}

// Gives eight digits, leading zeros included, for use in error messages: 0 becomes 0x00000000 and
// -512 becomes 0xFFFFFE00.
std::u16string hex(int32_t v) {
  static const char digits[] = "0123456789ABCDEF";
  std::u16string s;
  // Takes four bits at a time from the top, shifts 28 down to 0. The cast to unsigned makes the
  // shift bring in zeros, and the mask keeps the index within the 16 digits.
  for (int shift = 28; shift >= 0; shift -= 4) s += char16_t(digits[(uint32_t(v) >> shift) & 0xF]);
  return u"0x" + s;
}

// The value a putter receives: the argument converted to the member's type, in the raw
// form the putter reads back.
Variant toMemberType(const MemberInfo& m, const Variant& v, const Locale& loc) {
  // Each case either returns the converted value or throws, and the conversions raise their own
  // errors. Nothing here touches the control, which is why invoke can call this ahead of the
  // putter. There is no default, so a type added to TypeCode without a case ends in the type
  // mismatch at the bottom.
  switch (m.type) {
    // A Boolean goes in as it is: a raw 5 stays 5, and the members that count only -1 as
    // true see that it is not -1.
    case T::Boolean: return v.type() == VarType::Boolean ? v : Variant::booleanRaw(v.toBoolean(loc));
    case T::Integer: return Variant::i2(v.toI2(loc));
    // The two enumerations are converted as plain Longs; whether the number is one of their values
    // is not tested here, so it reaches the setter as given.
    case T::Long:
    case T::MarqueeStyle:
    case T::ScrollBars: return Variant::i4(v.toI4(loc));
    case T::Single: return Variant::r4(v.toR4(loc));
    case T::String: return Variant(v.toString(loc));
    // toColor yields an unsigned colour, stored as a signed Long with the same bits so that
    // rawColor can recover it in the putter.
    case T::OleColor: return Variant::i4(int32_t(v.toColor(loc)));
    // No conversion at all: BoundField, ListSearchField and About receive whatever the caller
    // passed, and their setters have to cope with each kind of variant.
    case T::Variant: return v;
    case T::Font:
    case T::Picture: {
      // By reference: the object itself, or Nothing; anything else is not one.
      if (!v.isObject()) throw Error(err::TypeMismatch, m.name + u" takes a " + typeName(m.type) + u" object");
      // Nothing is let through, so the putter can be asked to clear the property. It has to leave
      // before the test below, whose error message calls typeName() on the object and would
      // dereference a null pointer.
      if (!v.rawObject()) return v;
      // The object must be of the member's own class: a Picture offered to ListBodyFont is refused
      // here, before the setter sees it.
      bool ok = m.type == T::Font ? bool(v.objectAs<Font>()) : bool(v.objectAs<Picture>());
      if (!ok) throw Error(err::TypeMismatch, m.name + u" takes a " + typeName(m.type) + u" object, not a " + v.rawObject()->typeName());
      return v;
    }
    case T::Recordset: return v;  // the setter decides what it accepts
    case T::Void:
    // No row with a putter has either of these types: Void occurs only on methods and Object only
    // on the read-only Columns, both refused by invoke beforehand. They share the throw below with
    // values outside the enumeration.
    case T::Object: break;
  }
  throw Error(err::TypeMismatch);
}

}  // namespace

// Also supplies the type word in the mismatch messages of toMemberType, so a changed spelling
// shows up there too. The return after the switch covers only a value outside the enumeration.
std::u16string typeName(TypeCode t) {
  switch (t) {
    case T::Void: return u"";
    case T::Boolean: return u"Boolean";
    case T::Integer: return u"Integer";
    case T::Long: return u"Long";
    case T::Single: return u"Single";
    case T::String: return u"String";
    case T::Variant: return u"Variant";
    case T::OleColor: return u"OLE_COLOR";
    case T::Font: return u"Font";
    case T::Picture: return u"Picture";
    case T::Object: return u"Object";
    case T::Recordset: return u"Recordset";
    case T::MarqueeStyle: return u"MarqueeStyle";
    case T::ScrollBars: return u"ScrollBars";
  }
  return u"";
}

std::u16string invokeKindName(InvokeKind k) {
  switch (k) {
    case InvokeKind::Method: return u"method";
    case InvokeKind::Get: return u"get";
    case InvokeKind::Let: return u"let";
    case InvokeKind::Set: return u"set";
  }
  return u"";
}

// Copies the descriptions out of rows() in the same order, leaving the function pointers private
// to this source. Member number n therefore sits at index n - 1, and the pointers handed out by
// findMember, functionTable and browserEntries all point into this one static vector.
const std::vector<MemberInfo>& memberTable() {
  static const std::vector<MemberInfo> table = [] {
    std::vector<MemberInfo> t;
    for (const Row& r : rows()) t.push_back(r.info);
    return t;
  }();
  return table;
}

// Expands members into functions: the 12 methods and 5 read-only properties give one each, the 46
// writable properties give two each, so 17 + 92 = 109. A getter comes directly before its setter.
const std::vector<FunctionInfo>& functionTable() {
  static const std::vector<FunctionInfo> table = [] {
    std::vector<FunctionInfo> t;
    // The loop variable must stay a reference, because its address is stored in each FunctionInfo;
    // a copy would leave those pointers dangling.
    for (const MemberInfo& m : memberTable()) {
      switch (m.kind) {
        case K::Method: t.push_back({&m, InvokeKind::Method, m.params, m.type}); break;
        case K::GetOnly: t.push_back({&m, InvokeKind::Get, m.params, m.type}); break;
        case K::GetLet:
        case K::GetSet: {
          t.push_back({&m, InvokeKind::Get, m.params, m.type});
          // A copy, so that the extra parameter of the setter shows up neither in the member's own
          // list nor in the getter pushed just before.
          std::vector<ParamInfo> p = m.params;
          // The new value comes last, by value and required. For Text this is New_Text of type
          // String.
          p.push_back({u"New_" + m.name, m.type, false, false});
          t.push_back({&m, m.kind == K::GetLet ? InvokeKind::Let : InvokeKind::Set, p, T::Void});
          break;
        }
      }
    }
    return t;
  }();
  return table;
}

// A linear search that returns the first match. Only ASCII letters are folded, which is enough for
// the names in the table, so "backcolor" finds BackColor.
const MemberInfo* findMember(std::u16string_view name) {
  for (const MemberInfo& m : memberTable())
    if (equalsIgnoreAsciiCase(m.name, name)) return &m;
  return nullptr;
}

// Searches the rows but returns the entry in memberTable, not the row's own copy, so the result is
// the same pointer that a look-up by name gives. Refresh, number 55, is entry 54.
const MemberInfo* findMember(int32_t dispid, Build build) {
  const Row* r = rowFor(dispid, build);
  return r ? &memberTable()[size_t(r->info.number - 1)] : nullptr;
}

// The identifier is meant for invoke, which reads it in the build of the control it is given. Pass
// that control's build here; with the default, Refresh gives 0x6003005A, which a 1.80 control
// doesn't know.
int32_t memberId(std::u16string_view name, Build build) {
  const MemberInfo* m = findMember(name);
  if (!m) throw Error(err::ObjectDoesNotSupport, u"The control has no member named \"" + std::u16string(name) + u"\"");
  return m->dispidIn(build);
}

// The checks run in a fixed order, and it decides which error a doubly wrong call gets: identifier
// first, then the form of the call and the arguments, then conversion. The member is reached only
// through the single get or put call at the end of each branch.
Variant invoke(GridPick& g, int32_t dispid, InvokeKind kind, std::span<Variant> args) {
  const Row* row = rowFor(dispid, g.build());
  if (!row) throw Error(err::ObjectDoesNotSupport, u"The control has no member with the identifier " + hex(dispid));
  const MemberInfo& m = row->info;

  if (kind == InvokeKind::Method || kind == InvokeKind::Get) {
    // Every parameter of a getter or method is a by-reference variant or optional; an
    // omitted optional one is handed on as Missing.
    if (args.size() > m.params.size())
      throw Error(err::WrongNumberOfArguments, m.name + u" takes " + u16(std::to_string(m.params.size())) +
                                                   u" argument(s), not " + u16(std::to_string(args.size())));
    // One slot is enough because no row has more than one parameter. A row with two would need a
    // larger array and the given arguments copied into it, since the branch below swaps the whole
    // span and keeps none of them.
    std::array<Variant, 1> local{};  // room for the omitted optional one (Columns' Index)
    std::span<Variant> actual = args;
    for (size_t i = 0; i < m.params.size(); ++i) {
      // An argument passed as Missing counts as not given, the same as one left out. For Index
      // either is accepted; for the argument of UnNull both end in the error below.
      bool given = i < args.size() && !args[i].isMissing();
      if (!given && !m.params[i].optional)
        throw Error(err::ArgumentNotOptional, m.name + u": the argument " + m.params[i].name + u" is required");
    }
    // Columns called without arguments comes through here: 0 is less than 1, so the getter gets a
    // span of one Missing and its a[0] is valid. In the other calls actual stays the caller's own
    // span, which is what lets by-reference changes come back.
    if (args.size() < m.params.size()) {
      local[0] = Variant::missing();
      actual = std::span<Variant>(local.data(), m.params.size());
    }
    // Kind plays no part from here on: the same pointer serves a method call and a property read.
    return row->get(g, actual);
  }

  // Let and set.
  if (m.isMethod())
    throw Error(err::ObjectDoesNotSupport, m.name + u" is a method and cannot be assigned");
  // Together with the method test before it, this keeps the null putters from being called: a
  // property that gets past both is GetLet or GetSet and has a put.
  if (m.isReadOnly()) throw Error(err::PropertyReadOnly, m.name + u" is read-only");
  // Font, MouseIcon, ListBodyFont, ListHeadFont and ListRecordset are the members that need set.
  // The form is checked before the value, so a let on Font fails this way even when the value is a
  // proper font.
  if (kind == InvokeKind::Let && m.takesSet())
    throw Error(err::ObjectDoesNotSupport, m.name + u" holds an object: assign it with set, not let");
  if (kind == InvokeKind::Set && m.takesLet())
    throw Error(err::ObjectDoesNotSupport, m.name + u" takes a value: assign it with let, not set");
  // The empty test must come first, because back() on an empty span is undefined. The last
  // argument is examined before the count, so two arguments ending in Missing report a required
  // value rather than too many.
  if (args.empty() || args.back().isMissing())
    throw Error(err::ArgumentNotOptional, m.name + u": the new value is required");
  // Past this point there is exactly one argument, so args[0] below is the same one that back()
  // examined above.
  if (args.size() > 1)
    throw Error(err::WrongNumberOfArguments, m.name + u" takes one value, not " + u16(std::to_string(args.size())));
  // The converted value goes into a local, so the caller's variant keeps its type and content: a
  // String "12" assigned to MaxLength reaches the putter as the Long 12 while the caller still
  // holds the String. If the conversion throws, the putter is not reached.
  Variant value = toMemberType(m, args[0], g.locale());
  row->put(g, value);
  return Variant();
}

// Works like the look-up of members by name: ASCII case is ignored, the first match wins, and an
// unknown name gives nullptr for the caller to test.
const EventInfo* findEvent(std::u16string_view name) {
  for (const EventInfo& e : eventTable())
    if (equalsIgnoreAsciiCase(e.name, name)) return &e;
  return nullptr;
}

// Leaves out three of the 51 properties: BoundText by its flag, Columns by its parameter and
// ListRecordset by its type. Being read-only is no reason for exclusion, so hwnd and BorderStyle
// still count as browsable.
bool isBrowsable(const MemberInfo& m) {
  if (m.isMethod() || (m.flags & funcflag::NonBrowsable) || !m.params.empty()) return false;
  return m.type != T::Object && m.type != T::Recordset;
}

// Both conditions are needed for a match, and Text is the only row that meets them. Looking at
// dispid alone is enough here because Text has identifier 0 in both builds.
bool isValueMember(const MemberInfo& m) { return (m.flags & funcflag::UiDefault) != 0 && m.dispid == 0; }

// Compares with the full mask because a plain non-zero test would accept either bit alone.
// BoundText has flags 0x424, and 0x424 & 0x24 is 0x24, a match; a member with just Bindable would
// give 0x4 and fail.
bool isDefaultBound(const MemberInfo& m) {
  return (m.flags & (funcflag::Bindable | funcflag::DefaultBind)) == (funcflag::Bindable | funcflag::DefaultBind);
}

// Lists all 51 properties, including those a browser should hide, which are marked by the last
// field instead of being dropped; a caller that shows the list has to test browsable itself. The
// vector is made anew on each call, but its member pointers lead into the static table and outlive
// it.
std::vector<BrowserEntry> browserEntries() {
  std::vector<BrowserEntry> out;
  for (const MemberInfo& m : memberTable())
    if (!m.isMethod()) out.push_back({&m, m.name, m.type, m.kind, isBrowsable(m)});
  return out;
}

std::shared_ptr<Picture> toolboxBitmap() { return toolboxPicture(); }

}  // namespace gp
