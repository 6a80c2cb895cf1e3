// STUB: to be written. UnNull, UnNull2, UnNullxSQL, Val2, ValxSQL.
#include "control/gridpick.h"
namespace gp {
Variant GridPick::UnNull(Variant& che) { return che.isNull() ? Variant() : che; }
Variant GridPick::UnNull2(Variant& che2) { return Variant(UnNull(che2).toString(locale())); }
Variant GridPick::UnNullxSQL(Variant& che3) { return UnNull2(che3); }
Variant GridPick::Val2(Variant&) { return Variant::r8(0); }
std::u16string GridPick::ValxSQL(Variant&) { return u"0"; }
}  // namespace gp
