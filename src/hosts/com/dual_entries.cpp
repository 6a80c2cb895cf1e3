// The text of the dual interface's entries (dual_entries.h), from the function table.
#include "hosts/com/dual_entries.h"

#include "control/interface.h"
#include "platform/strings.h"

namespace gp::com {

namespace {

// The C++ type the IDL compiler's header gives a parameter of the type.
std::string cppType(TypeCode t) {
  // There is no default case, so a TypeCode added later falls through to "void", which is not a
  // usable parameter type. Give each new type its own case here.
  switch (t) {
    case TypeCode::Boolean: return "VARIANT_BOOL";
    case TypeCode::Integer: return "short";
    case TypeCode::Long: return "LONG";
    case TypeCode::Single: return "float";
    case TypeCode::String: return "BSTR";
    case TypeCode::Variant: return "VARIANT";
    case TypeCode::OleColor: return "OLE_COLOR";
    case TypeCode::Font: return "IFontDisp*";
    case TypeCode::Picture: return "IPictureDisp*";
    case TypeCode::Object: return "IDispatch*";
    case TypeCode::Recordset: return "::Recordset*";  // the IDL header's, not gp::Recordset
    case TypeCode::MarqueeStyle: return "GridMarqueeStyle";
    case TypeCode::ScrollBars: return "GridScrollBars";
    case TypeCode::Void: break;
  }
  return "void";
}

// The prefix follows the invoke kind, so one property can have up to three entries: BackColor read
// gives get_BackColor, written gives put_BackColor. A method keeps its bare name.
std::string entryName(const FunctionInfo& f) {
  const std::string name = utf8(f.member->name);
  switch (f.kind) {
    case InvokeKind::Get: return "get_" + name;
    case InvokeKind::Let: return "put_" + name;
    case InvokeKind::Set: return "putref_" + name;
    case InvokeKind::Method: break;
  }
  return name;
}

}  // namespace

std::string dualEntriesText() {
  std::string t =
      "// The entries of the dual interface _GridPick, in vtable order after IDispatch's seven.\n"
      "// Generated from the control's function table; regenerate with\n"
      "//   GRIDPICK_UPDATE_GOLDEN=1 tests/hosts_tests --gtest_filter='ComGenerated.*'\n";
  const auto& table = functionTable();
  // The position i is printed as the macro's first argument and is the index the entry later
  // passes to dual(), so text order and table order must stay the same.
  for (size_t i = 0; i < table.size(); ++i) {
    const FunctionInfo& f = table[i];
    std::string params, args;
    // Parameters are named a0, a1 and so on, in two parallel lists: with types for the
    // declaration, bare for the call. A by-reference Variant in first place gives "VARIANT* a0"
    // and "a0".
    for (size_t k = 0; k < f.params.size(); ++k) {
      const std::string a = "a" + std::to_string(k);
      params += (k ? ", " : "") + cppType(f.params[k].type) + (f.params[k].byRef ? "* " : " ") + a;
      args += (k ? ", " : "") + a;
    }
    // A result becomes a last pointer parameter r, kept out of the argument list. One Integer
    // parameter and a Long result give "(short a0, LONG* r), (a0), r".
    const bool result = f.result != TypeCode::Void;
    if (result) params += (params.empty() ? "" : ", ") + cppType(f.result) + "* r";
    t += std::string(result ? "GP_DUAL_RESULT(" : "GP_DUAL_VOID(") + std::to_string(i) + ", " + entryName(f) + ", (" +
         params + "), (" + args + ")" + (result ? ", r)\n" : ")\n");
  }
  return t;
}

}  // namespace gp::com
