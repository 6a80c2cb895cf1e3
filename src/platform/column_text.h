// How a list's texts are held in memory: UTF-8, except that a lone surrogate (which a
// UTF-16 source may hold) is written in the three-byte form its code point would take,
// so that every UTF-16 text comes back unit for unit. Nothing else is ever stored: the
// bytes of a UTF-8 source are checked on the way in, each ill-formed part replaced as
// decodeUtf8 replaces it, so the readers below trust what they read.
//
// Inline: laying a list's texts down and finding in them run these over every byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace gp {

namespace column_text_detail {

inline char* put(char* w, char32_t cp) {
  if (cp < 0x80) {
    *w++ = char(cp);
  } else if (cp < 0x800) {
    *w++ = char(0xC0 | (cp >> 6));
    *w++ = char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *w++ = char(0xE0 | (cp >> 12));
    *w++ = char(0x80 | ((cp >> 6) & 0x3F));
    *w++ = char(0x80 | (cp & 0x3F));
  } else {
    *w++ = char(0xF0 | (cp >> 18));
    *w++ = char(0x80 | ((cp >> 12) & 0x3F));
    *w++ = char(0x80 | ((cp >> 6) & 0x3F));
    *w++ = char(0x80 | (cp & 0x3F));
  }
  return w;
}

// Whether eight bytes are all below 0x80.
inline bool ascii8(const unsigned char* s) {
  uint64_t v;
  std::memcpy(&v, s, 8);
  return (v & 0x8080808080808080) == 0;
}

}  // namespace column_text_detail

// The stored form of UTF-16 units s[0, n) at `out`, which has room for 3n bytes;
// returns the bytes written.
inline size_t encodeColumnText(const char16_t* s, size_t n, char* out) {
  char* w = out;
  size_t i = 0;
  while (i < n) {
    char32_t c = s[i++];
    if (c < 0x80) {
      *w++ = char(c);
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i < n && s[i] >= 0xDC00 && s[i] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(s[i++]) - 0xDC00);
    w = column_text_detail::put(w, c);
  }
  return size_t(w - out);
}

// How many bytes from the start of s[0, n) are well-formed UTF-8 (n when all are): a
// check that writes nothing, so that a well-formed text is copied in one go.
inline size_t wellFormedUtf8(const unsigned char* s, size_t n) {
  size_t i = 0;
  while (i < n) {
    if (i + 8 <= n && column_text_detail::ascii8(s + i)) {
      i += 8;
      continue;
    }
    const unsigned c = s[i];
    if (c < 0x80) {
      ++i;
    } else if (c >= 0xC2 && c <= 0xDF) {
      if (i + 1 >= n || (s[i + 1] & 0xC0) != 0x80) return i;
      i += 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      if (i + 2 >= n) return i;
      const unsigned b = s[i + 1];
      const unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
      if (b < lo || b > hi || (s[i + 2] & 0xC0) != 0x80) return i;
      i += 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      if (i + 3 >= n) return i;
      const unsigned b = s[i + 1];
      const unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
      if (b < lo || b > hi || (s[i + 2] & 0xC0) != 0x80 || (s[i + 3] & 0xC0) != 0x80) return i;
      i += 4;
    } else {
      return i;
    }
  }
  return n;
}

// The stored form of UTF-8 bytes s[0, n) at `out`, which has room for 3n bytes; returns
// the bytes written. Well-formed UTF-8 is copied as it is; each ill-formed part becomes
// U+FFFD by decodeUtf8's rule, so the text reads as it would through decodeUtf8.
inline size_t storeUtf8(const unsigned char* s, size_t n, char* out) {
  char* w = out;
  size_t i = 0;
  while (i < n) {
    const size_t good = wellFormedUtf8(s + i, n - i);
    std::memcpy(w, s + i, good);
    w += good;
    i += good;
    if (i == n) break;
    // The maximal part that could begin a well-formed sequence (a lead byte and the
    // continuation bytes it allows, cut short), or the one byte that begins none.
    const unsigned c = s[i];
    unsigned need = 0, lo = 0x80, hi = 0xBF;  // continuation bytes, and the second byte's range
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      if (c == 0xE0) lo = 0xA0;       // overlong
      else if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      if (c == 0xF0) lo = 0x90;       // overlong
      else if (c == 0xF4) hi = 0x8F;  // past U+10FFFF
    }
    size_t j = i + 1;
    for (unsigned k = 0; k < need && j < n; ++k, ++j) {
      const unsigned b = s[j];
      if (k == 0 ? (b < lo || b > hi) : (b & 0xC0) != 0x80) break;
    }
    w = column_text_detail::put(w, 0xFFFD);
    i = j;
  }
  return size_t(w - out);
}

// The code point at p in [p, e) of a stored text, p moved past it (a lone surrogate
// reads as itself).
inline char32_t nextStoredCodePoint(const char*& p, const char* e) {
  (void)e;
  const auto* s = reinterpret_cast<const unsigned char*>(p);
  const unsigned c = s[0];
  if (c < 0x80) {
    ++p;
    return c;
  }
  if (c < 0xE0) {
    p += 2;
    return (char32_t(c & 0x1F) << 6) | (s[1] & 0x3F);
  }
  if (c < 0xF0) {
    p += 3;
    return (char32_t(c & 0x0F) << 12) | (char32_t(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
  }
  p += 4;
  return (char32_t(c & 0x07) << 18) | (char32_t(s[1] & 0x3F) << 12) | (char32_t(s[2] & 0x3F) << 6) |
         (s[3] & 0x3F);
}

// The UTF-16 units of a stored text.
inline std::u16string columnText16(std::string_view t) {
  std::u16string out(t.size(), u'\0');
  char16_t* w = out.data();
  const char* p = t.data();
  const char* e = p + t.size();
  while (p < e) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      *w++ = char16_t(*p++);
      continue;
    }
    const char32_t c = nextStoredCodePoint(p, e);
    if (c >= 0x10000) {
      *w++ = char16_t(0xD800 + ((c - 0x10000) >> 10));
      *w++ = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      *w++ = char16_t(c);
    }
  }
  out.resize(size_t(w - out.data()));
  return out;
}

// How many UTF-16 units a stored text reads as.
inline size_t columnText16Length(std::string_view t) {
  size_t units = 0;
  for (unsigned char b : t) units += (b & 0xC0) != 0x80 ? 1 : 0;  // a unit a code point
  for (unsigned char b : t) units += b >= 0xF0 ? 1 : 0;             // two for an astral one
  return units;
}

// Whether a stored text reads as exactly the UTF-16 units `u`.
inline bool columnTextEquals(std::string_view t, std::u16string_view u) {
  const char* p = t.data();
  const char* e = p + t.size();
  size_t i = 0;
  while (p < e) {
    const char32_t c = nextStoredCodePoint(p, e);
    if (c >= 0x10000) {
      if (i + 2 > u.size() || u[i] != char16_t(0xD800 + ((c - 0x10000) >> 10)) ||
          u[i + 1] != char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)))
        return false;
      i += 2;
    } else {
      if (i == u.size() || u[i] != char16_t(c)) return false;
      ++i;
    }
  }
  return i == u.size();
}

}  // namespace gp
