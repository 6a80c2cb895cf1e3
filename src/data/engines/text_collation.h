// Our text order as a SQLite collation, CASEFOLD: both texts case-folded code point by
// code point (Unicode simple default folding, the find's own rule), then compared by
// code point. Registered on every connection the engines open, so a record source can
// write ORDER BY Name COLLATE CASEFOLD and get the order in which a typed prefix lands
// on the first row at or after it.
#pragma once
#include <sqlite3.h>

namespace gp {

inline constexpr const char* kTextCollation = "CASEFOLD";

// SQLITE_OK or the engine's error code.
int registerTextCollation(sqlite3* db);

}  // namespace gp
