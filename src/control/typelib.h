// The type library the control library carries: its identity, the five type
// descriptions in library order with their flags, and an IDL text of it generated from the
// member table (control/interface.h) and the event table (control/events.h).
//
// The library identifier is shared by both builds; each build has its own class and
// interface identifiers. The identifiers are fixed constants: changing one breaks every
// host that registered or compiled against the control.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "control/gridpick.h"

namespace gp {

// Type flags of the type library.
namespace typeflag {
inline constexpr uint32_t CanCreate = 0x2, Hidden = 0x10, Control = 0x20, Dual = 0x40,
                          NonExtensible = 0x80, OleAutomation = 0x100, Dispatchable = 0x1000;
}
// Implemented-interface flags of a class.
namespace implflag {
inline constexpr uint32_t Default = 0x1, Source = 0x2;
}
// Library flags.
namespace libflag {
inline constexpr uint32_t Control = 0x2;
}

enum class TypeKind { Dispatch, CoClass };

struct ImplementedType {
  std::u16string name;
  uint32_t flags;  // implflag bits
};

struct TypeDescription {
  std::u16string name;
  TypeKind kind;
  std::string guid;      // "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", upper case
  uint32_t flags;        // typeflag bits
  uint16_t major, minor;
  bool dual;             // a dispatch interface with a table of entries as well
  std::vector<ImplementedType> implemented;  // classes only
};

// A type library whose types the interface uses.
struct ImportedLibrary {
  std::string guid;
  std::u16string what;   // the types taken from it
};

struct TypeLibrary {
  std::u16string name;       // KVGridPick
  std::u16string helpString; // GridPick
  std::string guid;
  uint16_t major, minor;     // 96.0; build 1.80: 82.0
  uint32_t lcid;             // 1033
  uint32_t flags;            // libflag bits
  std::vector<TypeDescription> types;  // _GridPick, GridPick, _About, About, __GridPick
  std::vector<ImportedLibrary> imports;
};

const TypeLibrary& typeLibrary(Build build);

// Identifiers of the external types the interface refers to.
inline constexpr std::string_view kGridLibraryGuid = "00028C01-0000-0000-0000-000000000046";
inline constexpr std::string_view kDataLibraryGuid = "00025E01-0000-0000-C000-000000000046";
inline constexpr std::string_view kRecordsetInterfaceGuid = "00000031-0000-0010-8000-00AA006D2EA4";

// The codes of the list grid's two enumerations, as the IDL declares them.
struct EnumValue {
  std::u16string name;
  int32_t value;
};
const std::vector<EnumValue>& marqueeStyleValues();
const std::vector<EnumValue>& scrollBarsValues();

// The IDL text of the build's type library, for the platform's IDL compiler and for people:
// the imports of the automation interfaces, the library block with its attributes, the
// import of the standard automation library, declarations of the grid's two enumerations
// and of the recordset interface under the identifiers of their own libraries, and the five
// types in library order. Member identifiers are written in hexadecimal as id(0x...).
std::string idlText(Build build);

}  // namespace gp
