// Case folding and the folded comparisons (folding.h). foldCodePoint is the one place
// that asks for a code point's folding (the platform's table, made from the Unicode
// data); everything else folds through it.
#include "data/folding.h"

#include "platform/casefold.h"

namespace gp {

// Folds texts and compares or prefix-tests them, decoding one code point at a time so that a
// comparison builds no folded copy and stops at the first difference. The templates serve both
// UTF-16 units and stored bytes: the overload of nextCodePoint picks the decoder, and the public
// functions at the end only choose the element type. A char32_t argument must already be folded,
// as foldText returns it, because it is compared as it stands.
char32_t foldCodePoint(char32_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? c + 32 : c;
  return simpleCaseFold(c);
}

namespace {

// Each comparison once, over UTF-16 units or stored bytes alike.
template <class C>
std::u32string foldAll(std::basic_string_view<C> text) {
  std::u32string out;
  // A UTF-16 text never has more code points than units, so its pushes need no regrowth; a
  // surrogate pair just leaves a slot spare.
  out.reserve(text.size());
  const C* p = text.data();
  const C* e = p + text.size();
  while (p < e) out.push_back(foldCodePoint(nextCodePoint(p, e)));
  return out;
}

template <class C>
int compareWithFolded(std::basic_string_view<C> value, std::u32string_view folded) {
  const C* p = value.data();
  const C* e = p + value.size();
  size_t i = 0;
  while (p < e && i < folded.size()) {
    char32_t a = foldCodePoint(nextCodePoint(p, e));
    char32_t b = folded[i++];
    if (a != b) return a < b ? -1 : 1;
  }
  // The shared part is equal here, so the longer side sorts last: "abc" against "ab" gives 1, "ab"
  // against "abc" gives -1.
  if (p < e) return 1;
  return i < folded.size() ? -1 : 0;
}

template <class C>
int compareBothFolded(std::basic_string_view<C> a, std::basic_string_view<C> b) {
  const C* p = a.data();
  const C* pe = p + a.size();
  const C* q = b.data();
  const C* qe = q + b.size();
  while (p < pe && q < qe) {
    char32_t x = foldCodePoint(nextCodePoint(p, pe));
    char32_t y = foldCodePoint(nextCodePoint(q, qe));
    if (x != y) return x < y ? -1 : 1;
  }
  if (p < pe) return 1;
  return q < qe ? -1 : 0;
}

template <class C>
bool startsWith(std::basic_string_view<C> value, std::u32string_view prefix) {
  const C* p = value.data();
  const C* e = p + value.size();
  // An empty prefix matches every value, and a value that runs out before the prefix does not
  // match.
  for (char32_t want : prefix) {
    if (p >= e) return false;
    if (foldCodePoint(nextCodePoint(p, e)) != want) return false;
  }
  return true;
}

}  // namespace

std::u32string foldText(std::u16string_view text) { return foldAll(text); }
std::u32string foldText(std::string_view stored) { return foldAll(stored); }
int compareFolded(std::u16string_view value, std::u32string_view folded) { return compareWithFolded(value, folded); }
int compareFolded(std::string_view stored, std::u32string_view folded) { return compareWithFolded(stored, folded); }
int compareFoldedTexts(std::u16string_view a, std::u16string_view b) { return compareBothFolded(a, b); }
int compareFoldedTexts(std::string_view a, std::string_view b) { return compareBothFolded(a, b); }
bool startsWithFolded(std::u16string_view value, std::u32string_view prefix) { return startsWith(value, prefix); }
bool startsWithFolded(std::string_view stored, std::u32string_view prefix) { return startsWith(stored, prefix); }

}  // namespace gp
