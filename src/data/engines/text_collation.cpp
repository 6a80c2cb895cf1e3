// The CASEFOLD collation: the find's folded comparison over SQLite's UTF-16 texts.
#include "data/engines/text_collation.h"

#include <string_view>

#include "data/folding.h"

namespace gp {

namespace {

int compareTexts(void*, int aBytes, const void* a, int bBytes, const void* b) {
  return compareFoldedTexts(std::u16string_view(static_cast<const char16_t*>(a), size_t(aBytes) / 2),
                            std::u16string_view(static_cast<const char16_t*>(b), size_t(bBytes) / 2));
}

}  // namespace

int registerTextCollation(sqlite3* db) {
  return sqlite3_create_collation_v2(db, kTextCollation, SQLITE_UTF16_ALIGNED, nullptr, compareTexts, nullptr);
}

}  // namespace gp
