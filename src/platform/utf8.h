// The one UTF-8 decoder: UTF-8 bytes to UTF-16 units, each ill-formed part replaced.
// Inline, since laying a list's texts down runs it over every byte. Its users: u16()
// (strings.h) and the column writer (data/column_writer.h), so the same bytes give the
// same text wherever they are read. The encoder is appendUtf8 in strings.h.
//
// An ill-formed sequence becomes one U+FFFD for each maximal part that could begin a
// well-formed one (a lead byte followed by the continuation bytes it allows, cut short),
// and one for each byte that can begin none: "41 C0 80 42 20 E2 82" reads "A", U+FFFD,
// U+FFFD, "B", " ", U+FFFD. Overlong forms, surrogates and code points past U+10FFFF are
// ill-formed.
#pragma once
#include <cstddef>

namespace gp {

// Writes the UTF-16 form of s[0, n) at `out`, which has room for n units (never more
// units than bytes); returns the units written.
inline size_t decodeUtf8(const unsigned char* s, size_t n, char16_t* out) {
  char16_t* w = out;
  size_t i = 0;
  while (i < n) {
    const unsigned c = s[i];
    if (c < 0x80) {
      *w++ = char16_t(c);
      ++i;
      continue;
    }
    unsigned need, lo = 0x80, hi = 0xBF;  // continuation bytes, and the second byte's range
    char32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2, cp = c & 0x0F;
      if (c == 0xE0) lo = 0xA0;       // overlong
      else if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3, cp = c & 0x07;
      if (c == 0xF0) lo = 0x90;       // overlong
      else if (c == 0xF4) hi = 0x8F;  // past U+10FFFF
    } else {
      *w++ = u'\uFFFD';
      ++i;
      continue;
    }
    size_t j = i + 1;
    unsigned k = 0;
    for (; k < need && j < n; ++k, ++j) {
      const unsigned b = s[j];
      if (k == 0 ? (b < lo || b > hi) : (b & 0xC0) != 0x80) break;
      cp = (cp << 6) | (b & 0x3F);
    }
    i = j;
    if (k < need) {
      *w++ = u'\uFFFD';
    } else if (cp >= 0x10000) {
      cp -= 0x10000;
      *w++ = char16_t(0xD800 + (cp >> 10));
      *w++ = char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      *w++ = char16_t(cp);
    }
  }
  return size_t(w - out);
}

}  // namespace gp
