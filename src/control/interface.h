// The control's public interface as its hosts see it: one table of the 63 members of the
// dispatch interface, in interface order, with kind, type, parameters, dispatch
// identifier, function flags and help string. Everything else about the interface is
// derived from that table: the 109 functions, late-bound calls by identifier, look-up by
// name, the property browser's list and the type library text (control/typelib.h).
// The events are those of control/events.h.
//
// Late-bound calls convert every argument to the member's type by the variant rules
// before the member runs, so a refused call leaves the control as it was. What each
// member does is the business of the file that implements it (see control/gridpick.h).
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "control/events.h"
#include "control/gridpick.h"
#include "platform/font.h"
#include "platform/variant.h"

namespace gp {

// The types the interface speaks.
enum class TypeCode {
  Void,          // a method without result
  Boolean,       // 16-bit, True -1
  Integer,       // 16-bit
  Long,          // 32-bit
  Single,        // 32-bit float
  String,
  Variant,
  OleColor,      // 32-bit colour, travels as a Long
  Font,
  Picture,
  Object,        // a dispatch object (the grid's columns)
  Recordset,     // the data control's recordset
  MarqueeStyle,  // the list grid's marquee-style enumeration, travels as a Long
  ScrollBars,    // the list grid's scroll-bars enumeration, travels as a Long
};

// "Boolean", "Integer", "Long", "Single", "String", "Variant", "OLE_COLOR", "Font",
// "Picture", "Object", "Recordset", "MarqueeStyle", "ScrollBars"; "" for Void.
std::u16string typeName(TypeCode t);

// Function flags of the type library.
namespace funcflag {
inline constexpr uint32_t Bindable = 0x4, DefaultBind = 0x20, UiDefault = 0x200,
                          NonBrowsable = 0x400;
}

enum class MemberKind { Method, GetOnly, GetLet, GetSet };
// One function of the interface; a property has a get and a let or set.
enum class InvokeKind { Method, Get, Let, Set };
std::u16string invokeKindName(InvokeKind k);  // "method", "get", "let", "set"

struct ParamInfo {
  std::u16string name;
  TypeCode type;
  bool byRef = false;
  bool optional = false;
};

struct MemberInfo {
  int number;                     // 1-based position in the interface
  std::u16string name;
  MemberKind kind;
  TypeCode type;                  // the property's type, or the method's result
  std::vector<ParamInfo> params;  // a method's parameters, or the getter's (Columns)
  int32_t dispid;                 // in build 1.96
  int32_t dispid180;              // in build 1.80 (differs for Refresh and ListRefresh)
  uint32_t flags;                 // funcflag bits, on every function of the member
  std::u16string help;            // empty: the member has no help string

  int32_t dispidIn(Build b) const { return b == Build::V180 ? dispid180 : dispid; }
  bool isMethod() const { return kind == MemberKind::Method; }
  bool isReadOnly() const { return kind == MemberKind::GetOnly; }
  bool takesSet() const { return kind == MemberKind::GetSet; }
  bool takesLet() const { return kind == MemberKind::GetLet; }
};

struct FunctionInfo {
  const MemberInfo* member;
  InvokeKind kind;
  // Setters: one parameter New_<Name> of the member's type (the type library gives it no name).
  std::vector<ParamInfo> params;
  TypeCode result;                // Void for setters and methods without result
};

// The 63 members, in interface order.
const std::vector<MemberInfo>& memberTable();
// The 109 functions, in the order of the interface's table of entries.
const std::vector<FunctionInfo>& functionTable();

// Look-up without regard to case; nullptr when there is no such member.
const MemberInfo* findMember(std::u16string_view name);
const MemberInfo* findMember(int32_t dispid, Build build);
// The dispatch identifier of a member of the given build; Error 438 naming the member for
// an unknown name.
int32_t memberId(std::u16string_view name, Build build = Build::V196);

// A late-bound call of member `dispid` of `g` (identifiers of g's build). `args` are in
// parameter order; for let and set the value is the last (only) argument. An omitted
// optional argument is Variant::missing(). By-reference parameters receive the caller's
// variant itself, so changes come back in `args`. Get and method are interchangeable
// (a method can be read for its result, a property get can be called). Errors, each
// before the member runs:
//   438 no member with that identifier, or let/set on a method, or the other put form
//   383 let or set on a read-only property
//   449 a required argument missing (absent or Missing)
//   450 more arguments than the function takes
//   13 / 6 (and 94 for Null, by the variant rules) a value that cannot be converted
// Errors of the member itself reach the caller unchanged.
Variant invoke(GridPick& g, int32_t dispid, InvokeKind kind, std::span<Variant> args);

// --- Events (control/events.h holds the table).
const EventInfo* findEvent(std::u16string_view name);  // without regard to case

// --- Property browser.
struct BrowserEntry {
  const MemberInfo* member;
  std::u16string name;
  TypeCode type;
  MemberKind kind;
  bool browsable;  // false for BoundText (non-browsable) and what a browser cannot edit
};
// Every property, in interface order.
std::vector<BrowserEntry> browserEntries();
// A property a property browser lists: not flagged non-browsable, no parameters, a type a
// browser can edit (not a recordset or a plain object).
bool isBrowsable(const MemberInfo& m);
// The member a host reads when it names none: Text (the user-interface default).
bool isValueMember(const MemberInfo& m);
// The property the container's data binding connects: BoundText.
bool isDefaultBound(const MemberInfo& m);

// --- The control's look in a container's toolbox: 16 x 15 pixels, 24-bit colour.
std::shared_ptr<Picture> toolboxBitmap();

}  // namespace gp
