// The case-folding table against ICU's simple default folding, on every code point, and
// the cases that tell simple from full or Turkic folding.
#include "platform/casefold.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <cstdio>
#include <string>

namespace gp {
namespace {

// The loop runs over surrogates and unassigned code points too, where folding must hand back its
// input just as ICU does.
TEST(CaseFold, EqualsIcuOnEveryCodePoint) {
  int differences = 0;
  std::string first;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const char32_t ours = simpleCaseFold(c);
    const char32_t icu = char32_t(u_foldCase(UChar32(c), U_FOLD_CASE_DEFAULT));
    // Every mismatch is counted, but the first five alone are described, which keeps the failure
    // message readable if a whole range is off.
    if (ours != icu && ++differences <= 5) {
      char line[64];
      std::snprintf(line, sizeof line, "U+%04X: %04X, ICU %04X; ", unsigned(c), unsigned(ours), unsigned(icu));
      first += line;
    }
  }
  EXPECT_EQ(differences, 0) << first;
}

// These expected values are written by hand, so they hold without asking ICU. The last case,
// 0x110000, lies past the end of the loop above and must come back unchanged.
TEST(CaseFold, SimpleDefaultFoldingCases) {
  struct Case {
    const char* name;
    char32_t in, out;
  } cases[] = {
      {"ASCII letter", U'A', U'a'},
      {"ASCII other", U'[', U'['},
      {"sharp s stays (full folding would give ss)", U'ß', U'ß'},
      {"capital sharp s (status S)", 0x1E9E, U'ß'},
      {"final sigma", U'ς', U'σ'},
      {"Kelvin sign", 0x212A, U'k'},
      {"dotted capital I has no simple folding (only F and T)", 0x0130, 0x0130},
      {"Deseret, beyond the BMP", 0x10400, 0x10428},
      {"a lone surrogate", 0xD800, 0xD800},
      {"the last code point", 0x10FFFF, 0x10FFFF},
      {"beyond Unicode", 0x110000, 0x110000},
  };
  for (const Case& c : cases) EXPECT_EQ(simpleCaseFold(c.in), c.out) << c.name;
}

}  // namespace
}  // namespace gp
