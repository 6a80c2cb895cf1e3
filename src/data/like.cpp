// Like patterns: compiled once into tokens, then matched with backtracking to the last
// "*" only, so no pattern takes exponential time (at worst the value's length times the
// pattern's). Folding as folding.h has it.
#include "data/like.h"

#include "data/folding.h"
#include "platform/error.h"

namespace gp {

// Compiles a Like pattern into tokens and matches values against them without regard to case. The
// constructor folds the pattern's characters once and reports a malformed list through
// criteriaSyntaxError, which always throws. It also fills literal_ when the pattern is plain text
// with at most a "*" at its end. Both matches overloads run matchesUnits, which only reads the
// tokens and asks matchOne about one character at a time.
[[noreturn]] void criteriaSyntaxError(std::u16string_view detail, std::u16string_view criterion) {
  std::u16string text = u"Syntax error in criteria expression";
  if (!criterion.empty()) text += u" '" + std::u16string(criterion) + u"'";
  text += u": " + std::u16string(detail) + u".";
  throw Error(err::CriteriaSyntax, text);
}

LikePattern::LikePattern(std::u16string_view pattern, std::u16string_view criterion) {
  const char16_t* p = pattern.data();
  const char16_t* e = p + pattern.size();
  auto bad = [&](std::u16string_view what) {
    criteriaSyntaxError(std::u16string(what) + u" in the Like pattern \"" + std::u16string(pattern) + u"\"", criterion);
  };
  while (p < e) {
    char32_t c = nextCodePoint(p, e);
    Token t;
    t.kind = Token::Char;
    if (c == U'*') {
      // Adjacent stars collapse into one Run, so "a**" still counts as a prefix literal below.
      if (!tokens_.empty() && tokens_.back().kind == Token::Run) continue;
      t.kind = Token::Run;
    } else if (c == U'?') {
      t.kind = Token::AnyOne;
    } else if (c == U'#') {
      t.kind = Token::Digit;
    } else if (c == U'[') {
      t.kind = Token::Set;
      std::vector<char32_t> items;
      bool closed = false;
      while (p < e) {
        char32_t d = nextCodePoint(p, e);
        // The first "]" closes the list, so it can't be a member; "[]" and "[!]" both end in the
        // empty-list error.
        if (d == U']') { closed = true; break; }
        items.push_back(d);
      }
      if (!closed) bad(u"a \"[\" has no closing \"]\"");
      size_t i = 0;
      if (!items.empty() && items[0] == U'!') { t.negated = true; i = 1; }
      if (i == items.size()) bad(u"an empty character list \"[]\"");
      for (; i < items.size(); ++i) {
        // In "[a-c-e]" the first pass takes a to c and skips to the second "-", which has too
        // little after it to form a range and stands for itself, as does "e".
        char32_t lo = items[i], hi = items[i];
        // A "-" between two characters makes a range; at either end it is itself.
        if (i + 2 < items.size() && items[i + 1] == U'-') {
          hi = items[i + 2];
          i += 2;
          if (hi < lo) bad(u"a descending range");
        }
        // Folding can reverse the ends, as "Z" folds above "a", and matchOne needs the lower one
        // first.
        char32_t flo = foldCodePoint(lo), fhi = foldCodePoint(hi);
        if (fhi < flo) std::swap(flo, fhi);
        t.ranges.emplace_back(flo, fhi);
      }
      // A negated list must stay a Set, since "[!a]" matches everything but one character.
      if (!t.negated && t.ranges.size() == 1 && t.ranges[0].first == t.ranges[0].second) {
        t.kind = Token::Char;  // "[*]" is a literal "*"
        t.c = t.ranges[0].first;
        t.ranges.clear();
      }
    } else {
      t.c = foldCodePoint(c);
    }
    tokens_.push_back(std::move(t));
  }
  // "abc" gives an exact literal and "abc*" a prefix one; "a*c" or "a?" returns before literal_ is
  // assigned.
  Literal lit{{}, false};
  for (size_t i = 0; i < tokens_.size(); ++i) {
    const Token& t = tokens_[i];
    if (t.kind == Token::Char) {
      lit.text.push_back(t.c);
    } else if (t.kind == Token::Run && i + 1 == tokens_.size()) {
      lit.isPrefix = true;
    } else {
      return;
    }
  }
  literal_ = std::move(lit);
}

bool LikePattern::matchOne(const Token& t, char32_t c) const {
  switch (t.kind) {
    case Token::Char: return foldCodePoint(c) == t.c;
    case Token::AnyOne: return true;
    case Token::Digit: return c >= U'0' && c <= U'9';
    case Token::Set: {
      char32_t f = foldCodePoint(c);
      bool in = false;
      for (const auto& [lo, hi] : t.ranges)
        if (f >= lo && f <= hi) { in = true; break; }
      return in != t.negated;
    }
    // matchesUnits consumes Run tokens itself before it calls here.
    case Token::Run: return false;
  }
  return false;
}

bool LikePattern::matches(std::u16string_view value) const {
  return matchesUnits(value.data(), value.data() + value.size());
}

bool LikePattern::matches(std::string_view stored) const {
  return matchesUnits(stored.data(), stored.data() + stored.size());
}

template <class C>
bool LikePattern::matchesUnits(const C* const begin, const C* const end) const {
  // Every token but "*" takes exactly one character, so backtracking to the last "*"
  // is enough (no exponential cases).
  const C* v = begin;
  size_t t = 0;
  const size_t n = tokens_.size();
  size_t starT = SIZE_MAX;
  const C* starV = nullptr;
  while (v < end) {
    if (t < n && tokens_[t].kind == Token::Run) {
      starT = t++;
      starV = v;
      continue;
    }
    if (t < n) {
      const C* next = v;
      char32_t c = nextCodePoint(next, end);
      if (matchOne(tokens_[t], c)) {
        v = next;
        ++t;
        continue;
      }
    }
    if (starT == SIZE_MAX) return false;
    // "a*bc" on "abbc": the star first takes nothing, "c" fails on the second "b", so the star
    // takes the first "b" and matching resumes at token "b". starV never passes v, so a character
    // is left to take.
    nextCodePoint(starV, end);  // the "*" takes one more character
    v = starV;
    t = starT + 1;
  }
  while (t < n && tokens_[t].kind == Token::Run) ++t;
  // Tokens left over mean the value was too short; a longer star would leave even fewer
  // characters, so no retry is needed.
  return t == n;
}

}  // namespace gp
