// How text compares without regard to case, for the find's criteria and indexes, the
// Like matcher, the Jet engine's collation and its TOP ties: both sides are case-folded
// code point by code point (Unicode simple default folding, so "ß" stays apart from
// "ss"), then ordered by code point. A lone surrogate counts as a code point.
//
// foldCodePoint is the whole seam to the Unicode library (folding.cpp); every other
// function here folds through it.
#pragma once
#include <string>
#include <string_view>

#include "platform/column_text.h"

namespace gp {

// Simple default case folding of one code point (ASCII without a table lookup).
char32_t foldCodePoint(char32_t c);
// The folded code points of a UTF-16 text.
std::u32string foldText(std::u16string_view text);
// Folded `value` against folded code points: negative, 0 or positive.
int compareFolded(std::u16string_view value, std::u32string_view folded);
// Two texts compared by their folded code points.
int compareFoldedTexts(std::u16string_view a, std::u16string_view b);
// Whether the folded `value` starts with the folded code points `prefix`.
bool startsWithFolded(std::u16string_view value, std::u32string_view prefix);

// The same over a list's stored texts (platform/column_text.h), which compare exactly
// as their UTF-16 units would.
std::u32string foldText(std::string_view stored);
int compareFolded(std::string_view stored, std::u32string_view folded);
int compareFoldedTexts(std::string_view a, std::string_view b);
bool startsWithFolded(std::string_view stored, std::u32string_view prefix);

// The code point at p in [p, e), p moved past it; a lone surrogate stands for itself.
inline char32_t nextCodePoint(const char16_t*& p, const char16_t* e) {
  char32_t c = *p++;
  if (c >= 0xD800 && c <= 0xDBFF && p < e && *p >= 0xDC00 && *p <= 0xDFFF) {
    c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(*p++) - 0xDC00);
  }
  return c;
}

// The code point at p in [p, e) of a stored text, p moved past it.
inline char32_t nextCodePoint(const char*& p, const char* e) { return nextStoredCodePoint(p, e); }

}  // namespace gp
