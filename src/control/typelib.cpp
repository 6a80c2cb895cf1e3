// The type library's description and its IDL text, both derived from the member and
// event tables so that the library can never disagree with what invoke() accepts.
#include "control/gridpick_p.h"
#include "control/typelib.h"

#include <cstdio>

#include "control/events.h"
#include "control/interface.h"
#include "platform/strings.h"

namespace gp {

namespace {

// Fixed identifiers. The library's is shared by both builds.
constexpr const char* kLibraryGuid = "A67B12F2-7BC1-4F54-976A-FBF5E67A28A0";

// makeLibrary picks one whole set by build. The sets below are filled by position, and all fields
// are plain strings, so two identifiers in the wrong order would still compile and give a type
// another type's identity.
struct BuildGuids {
  const char* dispatch;  // _GridPick
  const char* coclass;   // GridPick
  const char* events;    // __GridPick
  const char* pageClass; // About
  const char* pageDispatch;  // _About
};
constexpr BuildGuids kGuids196{"3B81F6CB-A06D-4191-8801-14B128D37A0B", "07A81CD5-FBCC-4D74-93F9-E19B5C782805",
                               "42AD0117-B8F9-4A95-9556-6E783F142D6E", "7BA58914-BA70-41F3-95F5-1460EDB172CB",
                               "19BE66E2-17A0-4E50-9F6F-EE5726327DF4"};
constexpr BuildGuids kGuids180{"FE2C2F59-0FE0-4903-B285-6303FF6091E5", "88E6E641-F87D-45A6-9282-5B947D9B6D6F",
                               "A8F8DC74-7CF2-4C2A-B954-29832D872FE5", "329C6740-84EE-4FE8-840E-B147C6C33948",
                               "3F438056-BBA4-495C-B670-397190AC1854"};

// Puts together one build's description. Identifiers and major version depend on the build; names,
// flags, type order and the library identifier do not. typeLibrary calls it once per build and
// keeps the result.
TypeLibrary makeLibrary(Build build) {
  // A build other than V180 gets the 1.96 set. The version below, typeLibrary and idlText make the
  // same choice, so another build value has to be added in each of these places.
  const BuildGuids& g = build == Build::V180 ? kGuids180 : kGuids196;
  using namespace typeflag;
  // These bits combine to 0x11D0 and are shared by _GridPick and _About. The event interface
  // spells out its own flags because it is neither dual nor oleautomation.
  const uint32_t dispatchFlags = Hidden | Dual | NonExtensible | OleAutomation | Dispatchable;
  TypeLibrary lib;
  lib.name = u"KVGridPick";
  lib.helpString = u"GridPick";
  lib.guid = kLibraryGuid;
  lib.major = build == Build::V180 ? 82 : 96;
  lib.minor = 0;
  lib.lcid = 1033;
  lib.flags = libflag::Control;
  // idlText writes the types in this order. The bool after the version numbers repeats the Dual
  // bit of the flags, and the two must agree: idlText goes by the bool, not by the bit.
  lib.types = {
      {u"_GridPick", TypeKind::Dispatch, g.dispatch, dispatchFlags, 1, 0, true, {}},
      {u"GridPick", TypeKind::CoClass, g.coclass, Control, 1, 0, false,
       {{u"_GridPick", implflag::Default}, {u"__GridPick", implflag::Default | implflag::Source}}},
      {u"_About", TypeKind::Dispatch, g.pageDispatch, dispatchFlags, 1, 0, true, {}},
      {u"About", TypeKind::CoClass, g.pageClass, 0, 1, 0, false, {{u"_About", implflag::Default}}},
      {u"__GridPick", TypeKind::Dispatch, g.events, Hidden | NonExtensible | Dispatchable, 1, 0, false, {}},
  };
  // idlText does not read this list; it writes its own importlib line and declarations, so a
  // change here does not reach the text by itself.
  lib.imports = {
      {"00020430-0000-0000-C000-000000000046", u"IDispatch, OLE_COLOR, Font, Picture"},
      {std::string(kGridLibraryGuid), u"the marquee-style and scroll-bars enumerations"},
      {std::string(kDataLibraryGuid), u"the Recordset interface"},
  };
  return lib;
}

// Used for members' parameters and results. There is no default case, so a compiler that checks
// switches over enums can point out a new code left out here; until it is added, such a code comes
// out as "void".
std::string idlType(TypeCode t) {
  switch (t) {
    case TypeCode::Boolean: return "VARIANT_BOOL";
    case TypeCode::Integer: return "short";
    case TypeCode::Long: return "long";
    case TypeCode::Single: return "float";
    case TypeCode::String: return "BSTR";
    case TypeCode::Variant: return "VARIANT";
    case TypeCode::OleColor: return "OLE_COLOR";
    // The standard automation library's dispatch forms of a font and a picture.
    case TypeCode::Font: return "IFontDisp*";
    case TypeCode::Picture: return "IPictureDisp*";
    case TypeCode::Object: return "IDispatch*";
    case TypeCode::Recordset: return "Recordset*";
    case TypeCode::MarqueeStyle: return "GridMarqueeStyle";
    case TypeCode::ScrollBars: return "GridScrollBars";
    case TypeCode::Void: break;
  }
  return "void";
}

// The counterpart for event parameters, whose types come as VarType. Anything not listed becomes
// VARIANT, including the Empty that idlText passes for a parameter with no recorded type.
std::string idlType(VarType t) {
  switch (t) {
    case VarType::Integer: return "short";
    case VarType::Long: return "long";
    case VarType::Single: return "float";
    case VarType::Double: return "double";
    case VarType::String: return "BSTR";
    case VarType::Boolean: return "VARIANT_BOOL";
    default: return "VARIANT";
  }
}

// The cast to unsigned gives negative identifiers their two's complement form: -1 becomes
// 0xFFFFFFFF. The result is ten characters, so the buffer has room to spare.
std::string hex8(int32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", unsigned(v));
  return buf;
}

// A string literal of the IDL: quotes and backslashes escaped, anything outside printable
// ASCII as octal escapes of its UTF-8 bytes.
std::string literal(const std::u16string& s) {
  std::string out = "\"";
  // The bytes are taken as unsigned char: with a signed char, bytes from 0x80 up would be
  // negative, and the octal form below would print their sign-extended value.
  for (unsigned char c : utf8(s)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      // Three digits are always written, so a digit that follows in the text cannot be read as
      // part of the escape. U+00E9, for instance, is the bytes C3 A9 and becomes \303\251.
      std::snprintf(buf, sizeof buf, "\\%03o", unsigned(c));
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

std::string attributes(const std::vector<std::string>& a) {
  std::string out = "[";
  for (size_t i = 0; i < a.size(); ++i) out += (i ? ", " : "") + a[i];
  return out + "]";
}

// Writes one accessor or method as an IDL entry. Identifier, name, flags and help come from the
// member, the kind, parameters and result from the function, so the accessors of one property
// share an id and differ in propget, propput or propputref. f.member must not be null.
std::string functionText(const FunctionInfo& f, Build build) {
  const MemberInfo& m = *f.member;
  std::vector<std::string> attr{"id(" + hex8(m.dispidIn(build)) + ")"};
  if (f.kind == InvokeKind::Get) attr.push_back("propget");
  if (f.kind == InvokeKind::Let) attr.push_back("propput");
  if (f.kind == InvokeKind::Set) attr.push_back("propputref");
  if (m.flags & funcflag::Bindable) attr.push_back("bindable");
  if (m.flags & funcflag::DefaultBind) attr.push_back("defaultbind");
  if (m.flags & funcflag::UiDefault) attr.push_back("uidefault");
  if (m.flags & funcflag::NonBrowsable) attr.push_back("nonbrowsable");
  if (!m.help.empty()) attr.push_back("helpstring(" + literal(m.help) + ")");

  // The library names the parameters of methods and getters; a setter's value parameter
  // (New_<Name> in the source) has no name there.
  const bool setter = f.kind == InvokeKind::Let || f.kind == InvokeKind::Set;
  std::vector<std::string> params;
  for (size_t i = 0; i < f.params.size(); ++i) {
    const ParamInfo& p = f.params[i];
    std::vector<std::string> pa;
    // A by-reference parameter is marked both ways and also gets a pointer type below: a
    // by-reference Variant reads "[in, out] VARIANT*", a by-value one "[in] VARIANT".
    if (p.byRef) pa = {"in", "out"};
    else pa = {"in"};
    if (p.optional) pa.push_back("optional");
    std::string type = idlType(p.type) + (p.byRef ? "*" : "");
    // Only the last parameter of a setter is the value; parameters before it, such as an index,
    // keep their names.
    const bool unnamed = setter && i + 1 == f.params.size();
    params.push_back(attributes(pa) + " " + type + (unnamed ? "" : " " + utf8(p.name)));
  }
  // IDL wants the retval parameter last, so it is added after the loop. A Long result gives "[out,
  // retval] long* Result"; a Void result adds nothing.
  if (f.result != TypeCode::Void) params.push_back("[out, retval] " + idlType(f.result) + "* Result");

  std::string text = "        " + attributes(attr) + "\n        HRESULT " + utf8(m.name) + "(";
  for (size_t i = 0; i < params.size(); ++i) text += (i ? ", " : "") + params[i];
  return text + ");\n";
}

// Each code is written out with its number, so the order of the values does not affect their
// meaning. The last entry has no comma.
std::string enumText(const char* name, const std::vector<EnumValue>& values) {
  std::string t = "    typedef enum {\n";
  for (size_t i = 0; i < values.size(); ++i)
    t += "        " + utf8(values[i].name) + " = " + std::to_string(values[i].value) +
         (i + 1 < values.size() ? ",\n" : "\n");
  return t + "    } " + name + ";\n";
}

std::string versionText(uint16_t major, uint16_t minor) {
  return std::to_string(major) + "." + std::to_string(minor);
}

}  // namespace

// The first call builds both libraries, whichever is asked for. Function-local statics are
// initialised once even with concurrent callers, and the returned reference stays valid until the
// program ends.
const TypeLibrary& typeLibrary(Build build) {
  static const TypeLibrary v196 = makeLibrary(Build::V196);
  static const TypeLibrary v180 = makeLibrary(Build::V180);
  return build == Build::V180 ? v180 : v196;
}

const std::vector<EnumValue>& marqueeStyleValues() {
  static const std::vector<EnumValue> v = {
      {u"gridDottedCellBorder", 0}, {u"gridSolidCellBorder", 1},        {u"gridHighlightCell", 2},
      {u"gridHighlightRow", 3},     {u"gridHighlightRowRaiseCell", 4}, {u"gridNoMarquee", 5},
      {u"gridFloatingEditor", 6},
  };
  return v;
}

const std::vector<EnumValue>& scrollBarsValues() {
  static const std::vector<EnumValue> v = {
      {u"gridScrollNone", 0}, {u"gridScrollHorizontal", 1}, {u"gridScrollVertical", 2},
      {u"gridScrollBoth", 3}, {u"gridScrollAutomatic", 4},
  };
  return v;
}

// Builds the text from top to bottom on each call, in an order IDL depends on: imports, library
// attributes, borrowed types, forward declarations, then the types that use them.
std::string idlText(Build build) {
  const TypeLibrary& lib = typeLibrary(build);
  const char* buildName = build == Build::V180 ? "1.80" : "1.96";
  std::string t;
  t += "// " + utf8(lib.name) + ", build " + buildName + ": the type library of the GridPick control library.\n";
  t += "// Generated from the control's member and event tables.\n\n";
  t += "import \"oaidl.idl\";\nimport \"ocidl.idl\";\n\n";
  t += "[\n  uuid(" + lib.guid + "),\n  version(" + versionText(lib.major, lib.minor) + "),\n";
  t += "  helpstring(" + literal(lib.helpString) + "),\n";
  char lcid[16];
  // Four hexadecimal digits with leading zeros: 1033 is written as 0x0409.
  std::snprintf(lcid, sizeof lcid, "0x%04x", unsigned(lib.lcid));
  t += "  lcid(" + std::string(lcid) + "),\n  control\n]\n";
  t += "library " + utf8(lib.name) + "\n{\n";
  t += "    // The standard automation library: IDispatch, OLE_COLOR, Font, Picture.\n";
  t += "    importlib(\"stdole2.tlb\");\n\n";
  // The grid's enumerations and the recordset interface belong to other type libraries; they
  // are declared here under those libraries' identifiers so that the text compiles alone.
  t += "    // Types of other libraries, declared here so that this text compiles on its own.\n";
  t += "    // The list grid's codes for its marquee style and scroll bars, from the type library\n";
  t += "    // {" + std::string(kGridLibraryGuid) + "}:\n";
  t += enumText("GridMarqueeStyle", marqueeStyleValues());
  t += enumText("GridScrollBars", scrollBarsValues());
  t += "\n    // The data control's recordset, from the type library {" + std::string(kDataLibraryGuid) + "}:\n";
  t += "    [\n      odl,\n      uuid(" + std::string(kRecordsetInterfaceGuid) + "),\n      dual,\n      oleautomation\n    ]\n";
  t += "    interface Recordset : IDispatch {\n    };\n\n";

  // Forward declarations: GridPick names its source interface before it is defined.
  t += "    interface _GridPick;\n    dispinterface __GridPick;\n\n";

  for (const TypeDescription& type : lib.types) {
    std::vector<std::string> attr;
    if (type.kind == TypeKind::Dispatch && type.dual) attr.push_back("odl");
    attr.push_back("uuid(" + type.guid + ")");
    // A pure dispatch interface takes neither a version nor nonextensible in IDL: the
    // compiler refuses both there.
    const bool pureDispatch = type.kind == TypeKind::Dispatch && !type.dual;
    if (!pureDispatch) attr.push_back("version(" + versionText(type.major, type.minor) + ")");
    if (type.flags & typeflag::Hidden) attr.push_back("hidden");
    if (type.dual) attr.push_back("dual");
    if ((type.flags & typeflag::NonExtensible) && !pureDispatch) attr.push_back("nonextensible");
    if (type.dual && (type.flags & typeflag::OleAutomation)) attr.push_back("oleautomation");
    // This is the type's flag, 0x20, and must not be confused with libflag::Control, 0x2. The
    // library's own "control" attribute is written as fixed text above.
    if (type.flags & typeflag::Control) attr.push_back("control");
    t += "    [\n";
    for (size_t i = 0; i < attr.size(); ++i) t += "      " + attr[i] + (i + 1 < attr.size() ? ",\n" : "\n");
    t += "    ]\n";
    if (type.kind == TypeKind::CoClass) {
      t += "    coclass " + utf8(type.name) + " {\n";
      for (const ImplementedType& impl : type.implemented) {
        std::vector<std::string> ia;
        if (impl.flags & implflag::Default) ia.push_back("default");
        if (impl.flags & implflag::Source) ia.push_back("source");
        // The keyword is chosen by name, not by the Source flag. GridPick thus lists "[default]
        // interface _GridPick" and "[default, source] dispinterface __GridPick".
        bool events = impl.name == u"__GridPick";
        t += "        " + attributes(ia) + (events ? " dispinterface " : " interface ") + utf8(impl.name) + ";\n";
      }
      t += "    };\n\n";
    } else if (type.dual) {
      t += "    interface " + utf8(type.name) + " : IDispatch {\n";
      // The member table belongs to _GridPick alone; _About is written with an empty body.
      if (type.name == u"_GridPick")
        for (const FunctionInfo& f : functionTable()) t += functionText(f, build);
      t += "    };\n\n";
    } else {
      t += "    dispinterface " + utf8(type.name) + " {\n        properties:\n        methods:\n";
      // This branch writes the event table without looking at the type's name, so a second
      // non-dual dispatch interface in the library would get the same events.
      for (const EventInfo& e : eventTable()) {
        // An event has one identifier for both builds, unlike members, whose identifier is asked
        // for per build.
        std::vector<std::string> attr2{"id(" + hex8(e.dispid) + ")"};
        if (!e.helpString.empty()) attr2.push_back("helpstring(" + literal(e.helpString) + ")");
        t += "            " + attributes(attr2) + "\n            void " + utf8(e.name) + "(";
        for (size_t i = 0; i < e.params.size(); ++i) {
          // paramTypes may be shorter than params; the missing types fall back to Empty and are
          // written as VARIANT.
          VarType vt = i < e.paramTypes.size() ? e.paramTypes[i] : VarType::Empty;
          // Event parameters are all passed by reference, so an Integer one reads "[in, out]
          // short*".
          t += (i ? ", " : "") + std::string("[in, out] ") + idlType(vt) + "* " + utf8(e.params[i]);
        }
        t += ");\n";
      }
      t += "    };\n\n";
    }
  }
  t += "};\n";
  return t;
}

}  // namespace gp
