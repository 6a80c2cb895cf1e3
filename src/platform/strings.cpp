// UTF-8 / UTF-16 conversion and small text helpers.
#include "platform/strings.h"

#include "platform/utf8.h"

namespace gp {

std::u16string u16(std::string_view s) {
  std::u16string out(s.size(), u'\0');
  // The buffer starts at one unit per byte, the most decoding can yield, then shrinks to the count
  // written: the two bytes C3 A9 leave one unit.
  out.resize(decodeUtf8(reinterpret_cast<const unsigned char*>(s.data()), s.size(), out.data()));
  return out;
}

// The lead byte's high bits give the sequence length and each following byte carries six bits:
// U+00E9 becomes C3 A9. The code point is not checked here, so callers must keep surrogates out.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

std::string utf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra
      // increment skips the low half.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    appendUtf8(out, cp);
  }
  return out;
}

std::u16string quoteDoubled(std::u16string_view text, char16_t quote) {
  std::u16string q(1, quote);
  for (char16_t c : text) {
    if (c == quote) q += quote;
    q += c;
  }
  return q + quote;
}

std::u16string trimBlanks(std::u16string_view t) {
  size_t b = 0, e = t.size();
  while (b < e && t[b] == u' ') ++b;
  while (e > b && t[e - 1] == u' ') --e;
  return std::u16string(t.substr(b, e - b));
}

std::u16string asciiLower(std::u16string_view t) {
  std::u16string out(t);
  for (auto& c : out)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return out;
}

bool equalsIgnoreAsciiCase(std::u16string_view a, std::u16string_view b) {
  // Folding keeps the length, so unequal sizes settle it before any copy is made.
  return a.size() == b.size() && asciiLower(a) == asciiLower(b);
}

char16_t latin1Lower(char16_t c) {
  if (c >= u'A' && c <= u'Z') return char16_t(c - u'A' + u'a');
  // 0xDF stays out of the range: adding 0x20 would turn sharp s into 0xFF, a different letter.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char16_t(c + 0x20);
  return c;
}

bool equalsIgnoreLatin1Case(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (latin1Lower(a[i]) != latin1Lower(b[i])) return false;
  return true;
}

}  // namespace gp
