// Unicode's simple default case folding of one code point (CaseFolding.txt's statuses C
// and S), from a table made at build time from the Unicode data the system has
// (cmake/casefold_table.cmake): the same on every system, without ICU. The criteria fold
// texts with it (data/criteria.cpp); a Linux test holds it equal to ICU's folding on every
// code point.
#pragma once

namespace gp {

// The folded code point; `c` itself where it folds to nothing else (ASCII letters fold
// to lower case, "ß" stays itself, out-of-range values are returned unchanged).
char32_t simpleCaseFold(char32_t c);

}  // namespace gp
