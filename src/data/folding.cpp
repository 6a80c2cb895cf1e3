// Case folding and the folded comparisons (folding.h). foldCodePoint is the one place
// that asks for a code point's folding (the platform's table, made from the Unicode
// data); everything else folds through it.
#include "data/folding.h"

#include "platform/casefold.h"

namespace gp {

char32_t foldCodePoint(char32_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? c + 32 : c;
  return simpleCaseFold(c);
}

std::u32string foldText(std::u16string_view text) {
  std::u32string out;
  out.reserve(text.size());
  const char16_t* p = text.data();
  const char16_t* e = p + text.size();
  while (p < e) out.push_back(foldCodePoint(nextCodePoint(p, e)));
  return out;
}

int compareFolded(std::u16string_view value, std::u32string_view folded) {
  const char16_t* p = value.data();
  const char16_t* e = p + value.size();
  size_t i = 0;
  while (p < e && i < folded.size()) {
    char32_t a = foldCodePoint(nextCodePoint(p, e));
    char32_t b = folded[i++];
    if (a != b) return a < b ? -1 : 1;
  }
  if (p < e) return 1;
  return i < folded.size() ? -1 : 0;
}

int compareFoldedTexts(std::u16string_view a, std::u16string_view b) {
  const char16_t* p = a.data();
  const char16_t* pe = p + a.size();
  const char16_t* q = b.data();
  const char16_t* qe = q + b.size();
  while (p < pe && q < qe) {
    char32_t x = foldCodePoint(nextCodePoint(p, pe));
    char32_t y = foldCodePoint(nextCodePoint(q, qe));
    if (x != y) return x < y ? -1 : 1;
  }
  if (p < pe) return 1;
  return q < qe ? -1 : 0;
}

bool startsWithFolded(std::u16string_view value, std::u32string_view prefix) {
  const char16_t* p = value.data();
  const char16_t* e = p + value.size();
  for (char32_t want : prefix) {
    if (p >= e) return false;
    if (foldCodePoint(nextCodePoint(p, e)) != want) return false;
  }
  return true;
}


}  // namespace gp
