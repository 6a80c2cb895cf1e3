/*
 * Tells apart the forms a record source's text can take: a single table or view name, bare or
 * quoted, or a statement that opens as a query. Names are handled as UTF-16 and come back without
 * their quotes, while the query test walks zero-terminated bytes, stepping over blanks and
 * comments before it compares the first word. The functions share no state, and a text that fits
 * neither form can be turned into an error with refuseSource.
 */
#include "data/source_text.h"

#include <cstring>

#include "platform/error.h"
#include "platform/strings.h"

namespace gp {

namespace {

// Digits count in any position, and so does every unit from 0x80 up, which lets both halves of a
// surrogate pair through.
bool isIdentChar(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' ||
         c == u'$' || c >= 0x80;
}

}  // namespace

std::optional<std::u16string> identifierForm(std::u16string_view s) {
  if (s.empty()) return std::nullopt;
  if (s.front() == u'[') {
    // Three units is the shortest quoted name, so "[]" is no name.
    if (s.size() < 3 || s.back() != u']') return std::nullopt;
    auto inner = s.substr(1, s.size() - 2);
    if (inner.find(u']') != std::u16string_view::npos) return std::nullopt;
    return std::u16string(inner);
  }
  if (s.front() == u'"' || s.front() == u'`') {
    char16_t q = s.front();
    if (s.size() < 3 || s.back() != q) return std::nullopt;
    std::u16string name;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
      if (s[i] == q) {
        // A doubled quote stands for one: "a""b" gives a"b. The bound keeps the closing quote out
        // of a pair, so "a"" is refused.
        if (i + 2 < s.size() && s[i + 1] == q) { name += q; ++i; continue; }
        return std::nullopt;
      }
      name += s[i];
    }
    return name;
  }
  for (char16_t c : s)
    if (!isIdentChar(c)) return std::nullopt;
  return std::u16string(s);
}

const char* skipFiller(const char* p, bool semicolons) {
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\f' || *p == '\v' || (semicolons && *p == ';'))
      ++p;
    // The loop starts over after each comment, since blanks and comments may alternate.
    if (p[0] == '-' && p[1] == '-') {
      while (*p && *p != '\n') ++p;
      continue;
    }
    if (p[0] == '/' && p[1] == '*') {
      const char* end = std::strstr(p + 2, "*/");
      // An unclosed comment swallows the rest, leaving the caller at the terminator, where no
      // keyword matches.
      if (!end) return p + std::strlen(p);
      p = end + 2;
      continue;
    }
    return p;
  }
}

// Only the text is folded to upper case, so `keyword` must be given in capitals. A shorter text
// fails at its terminator, before anything past it is read.
bool startsWithKeyword(const char* p, const char* keyword) {
  size_t n = std::strlen(keyword);
  for (size_t i = 0; i < n; ++i) {
    char c = p[i];
    if (c >= 'a' && c <= 'z') c = char(c - 32);
    if (c != keyword[i]) return false;
  }
  // The word must end here: "SELECT*" matches, "SELECTED" does not.
  char after = p[n];
  return !((after >= 'A' && after <= 'Z') || (after >= 'a' && after <= 'z') || (after >= '0' && after <= '9') ||
           after == '_' || (unsigned char)after >= 0x80);
}

[[noreturn]] void refuseSource(const std::u16string& source, const std::u16string& why) {
  throw Error(err::InvalidOperation, u"The record source is refused: " + why + u" The record source must be a table "
                                     u"or view name, or one read-only SELECT statement. (" + source + u")");
}

std::u16string quoteIdentifier(std::u16string_view name, char16_t quote) { return quoteDoubled(name, quote); }

bool startsAsQuery(const char* sql) {
  const char* start = skipFiller(sql, false);
  return startsWithKeyword(start, "SELECT") || startsWithKeyword(start, "WITH") || startsWithKeyword(start, "VALUES");
}

}  // namespace gp
