// Like patterns, as the find's criteria and the Jet engine's Like operator take them. A
// pattern matches the whole value: "*" any run, "?" one character, "#" one digit 0-9,
// "[list]", "[!list]" and ranges "[a-f]" inside them; "[*]" is a literal "*". Pattern
// and value are compared folded (folding.h).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gp {

class LikePattern {
 public:
  // Error 3075 for an unterminated or empty [list] or a descending range; the message
  // quotes `criterion` when given.
  explicit LikePattern(std::u16string_view pattern, std::u16string_view criterion = {});
  bool matches(std::u16string_view value) const;
  bool matches(std::string_view stored) const;  // a list's stored text (platform/column_text.h)
  // The pattern as a literal text followed by one "*" (isPrefix) or as a literal text
  // alone; nullopt when it holds any other wildcard.
  struct Literal { std::u32string text; bool isPrefix; };
  const std::optional<Literal>& literal() const { return literal_; }

 private:
  struct Token {
    enum Kind : uint8_t { Char, AnyOne, Digit, Run, Set } kind = Char;
    bool negated = false;
    char32_t c = 0;                                   // Char (folded)
    std::vector<std::pair<char32_t, char32_t>> ranges;  // Set (folded, inclusive)
  };
  bool matchOne(const Token& t, char32_t c) const;
  template <class C>
  bool matchesUnits(const C* begin, const C* end) const;
  std::vector<Token> tokens_;
  std::optional<Literal> literal_;
};

// Throws the criteria language's syntax error (3075): "Syntax error in criteria
// expression 'criterion': detail." (without the quote when `criterion` is empty). The
// criteria parser words its own errors through it too.
[[noreturn]] void criteriaSyntaxError(std::u16string_view detail, std::u16string_view criterion);

}  // namespace gp
