// Find criteria: tokenizer, parser, binding of literals to field types and the
// evaluator. See criteria.h for the language; the folded comparisons are folding.cpp's,
// the Like matcher like.cpp's.
// A criterion is parsed and bound once per find; evaluating it per row allocates
// nothing.
#include "data/criteria.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/casefold.h"
#include "platform/locale.h"
#include "platform/strings.h"

namespace gp {

// ===== Parser =====

namespace {

// The kind starts as End, so the lexer can hand back an untouched token when the criterion runs
// out. Keywords arrive as Name tokens, and the parser tells them from field names by the text and
// the bracketed flag.
struct Tok {
  enum Kind { End, Name, Text, Date, Number, Op, LParen, RParen, Comma } kind = End;
  std::u16string text;  // Name (unbracketed names also serve as keywords), Text, Op
  bool bracketed = false;
  double number = 0;    // Number, Date
  size_t at = 0;        // offset in the criterion
};

// Code units from 0x80 up count as letters, so accented names and surrogate halves need no
// brackets. That range takes in the no-break space 0xA0 as well, which the name loop in
// Lexer::next and isPlainFieldName exclude themselves.
bool isNameStart(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c >= 0x80;
}
bool isNameChar(char16_t c) { return isNameStart(c) || (c >= u'0' && c <= u'9'); }
bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reads an unsigned whole number of 1..maxDigits digits at s[i].
bool readInt(std::u16string_view s, size_t& i, int maxDigits, int& out) {
  // A digit left over after maxDigits fails the read instead of splitting the number: with
  // maxDigits 4, "12345" takes 1234, sees the 5 and returns false. The index has moved by then, so
  // a caller that wants to try another reading must restore it.
  size_t start = i;
  out = 0;
  while (i < s.size() && isDigit(s[i]) && int(i - start) < maxDigits) out = out * 10 + (s[i++] - u'0');
  return i > start && !(i < s.size() && isDigit(s[i]));
}

void skipBlanks(std::u16string_view s, size_t& i) { while (i < s.size() && isBlank(s[i])) ++i; }

// "h:mm[:ss] [AM|PM]" at s[i..].
bool readTime(std::u16string_view s, size_t& i, int& h, int& m, int& sec) {
  // Seconds are optional, so they must be zero before the first return that can succeed without
  // them. The colon after the hour is required, so a bare "10" is not a time.
  sec = 0;
  if (!readInt(s, i, 2, h) || i >= s.size() || s[i] != u':') return false;
  ++i;
  if (!readInt(s, i, 2, m)) return false;
  if (i < s.size() && s[i] == u':') {
    ++i;
    if (!readInt(s, i, 2, sec)) return false;
  }
  // Blanks are skipped before looking for AM or PM, so both "1:05pm" and "1:05 pm" are read. The
  // index may therefore end past trailing blanks even when no marker follows.
  skipBlanks(s, i);
  if (i + 2 <= s.size() && (s[i + 1] == u'M' || s[i + 1] == u'm') &&
      (s[i] == u'A' || s[i] == u'a' || s[i] == u'P' || s[i] == u'p')) {
    bool pm = s[i] == u'P' || s[i] == u'p';
    if (h < 1 || h > 12) return false;
    // The remainder turns hour 12 into 0 before the afternoon's 12 is added: 12 AM gives 0, 12 PM
    // gives 12, 1 PM gives 13. An hour outside 1 to 12 with a marker was refused just above.
    h = (h % 12) + (pm ? 12 : 0);
    i += 2;
  }
  return h <= 23 && m <= 59 && sec <= 59;
}

// The text between "#" signs: mm/dd/yyyy or yyyy-mm-dd with an optional time, or a
// time alone (a time of day 0).
std::optional<double> readDateLiteral(std::u16string_view s) {
  size_t i = 0;
  skipBlanks(s, i);
  // The first number may be a month, a year or an hour, and what follows it decides. In "10:30"
  // the 10 is read, no date separator follows, and the index returns here so that readTime sees
  // the hour again.
  size_t save = i;
  // 30 December 1899 is day 0 of the day count, so a time given alone becomes a bare fraction of a
  // day.
  int year = 1899, month = 12, day = 30;
  bool haveDate = false;
  int a, b, c;
  if (readInt(s, i, 4, a) && i < s.size() && (s[i] == u'/' || s[i] == u'-')) {
    char16_t sep = s[i++];
    // The second separator must equal the first, so a mix such as "1/2-2024" is refused. The
    // separator then tells the order of the parts: a dash means year first, a slash means month
    // first.
    if (!readInt(s, i, 4, b) || i >= s.size() || s[i] != sep) return std::nullopt;
    ++i;
    if (!readInt(s, i, 4, c)) return std::nullopt;
    if (sep == u'-') { year = a; month = b; day = c; }
    else { month = a; day = b; year = c; }
    // Two-digit years pivot at 30 in the slash form: 1/2/29 is in 2029 and 1/2/30 is in 1930. The
    // dash form takes its year as written.
    if (sep == u'/' && year < 100) year += year < 30 ? 2000 : 1900;
    if (!validDate(year, month, day)) return std::nullopt;
    haveDate = true;
    if (i < s.size() && (s[i] == u'T' || s[i] == u't')) ++i;
    skipBlanks(s, i);
  } else {
    i = save;
  }
  int h = 0, m = 0, sec = 0;
  if (i < s.size()) {
    if (!readTime(s, i, h, m, sec)) return std::nullopt;
    skipBlanks(s, i);
    // Text left after the time makes the whole literal invalid, so a typing error is reported
    // instead of being dropped.
    if (i != s.size()) return std::nullopt;
  } else if (!haveDate) {
    return std::nullopt;
  }
  return makeDate(year, month, day, h, m, sec);
}

// Both the parser and isPlainFieldName ask here, which keeps them agreed on which names need
// brackets. A new keyword in the grammar belongs in this list too, or it would still be accepted
// as a plain field name.
bool isKeywordText(std::u16string_view text) {
  for (const char16_t* k : {u"AND", u"OR", u"NOT", u"LIKE", u"IS", u"NULL", u"BETWEEN", u"IN", u"TRUE", u"FALSE"})
    if (equalsIgnoreAsciiCase(text, k)) return true;
  return false;
}

// Cuts the criterion into tokens on demand, one per call of next. It holds a view of the text,
// which must outlive it, and quotes that whole text in its errors.
class Lexer {
 public:
  explicit Lexer(std::u16string_view s) : s_(s) {}

  Tok next() {
    skipBlanks(s_, i_);
    Tok t;
    t.at = i_;
    if (i_ >= s_.size()) return t;
    char16_t c = s_[i_];
    if (c == u'[') {
      // The name runs to the first closing bracket and has no escape for one. Blanks and keywords
      // inside are kept as they are, which is how a field called Like can be named.
      size_t close = s_.find(u']', i_ + 1);
      if (close == std::u16string_view::npos) fail(u"a \"[\" before a field name has no closing \"]\"");
      t.kind = Tok::Name;
      t.bracketed = true;
      t.text = std::u16string(s_.substr(i_ + 1, close - i_ - 1));
      if (t.text.empty()) fail(u"an empty field name \"[]\"");
      i_ = close + 1;
      return t;
    }
    if (c == u'"' || c == u'\'') {
      size_t j = i_ + 1;
      for (;;) {
        if (j >= s_.size()) fail(u"a text value has no closing quote");
        // A doubled quote stands for one quote of the same kind: 'it''s' gives it's. The other
        // kind is an ordinary character, so "it's" needs no doubling.
        if (s_[j] == c) {
          if (j + 1 < s_.size() && s_[j + 1] == c) { t.text += c; j += 2; continue; }
          break;
        }
        t.text += s_[j++];
      }
      t.kind = Tok::Text;
      i_ = j + 1;
      return t;
    }
    if (c == u'#') {
      size_t close = s_.find(u'#', i_ + 1);
      if (close == std::u16string_view::npos) fail(u"a date value has no closing \"#\"");
      auto inner = s_.substr(i_ + 1, close - i_ - 1);
      auto d = readDateLiteral(inner);
      if (!d) fail(u"#" + std::u16string(inner) + u"# is not a valid date (use #mm/dd/yyyy# or #yyyy-mm-dd#)");
      t.kind = Tok::Date;
      t.number = *d;
      i_ = close + 1;
      return t;
    }
    // A leading point starts a number only when a digit follows. Signs are left out here and come
    // as Op tokens, which parseLiteral joins to the number.
    if (isDigit(c) || (c == u'.' && i_ + 1 < s_.size() && isDigit(s_[i_ + 1]))) {
      size_t j = i_;
      while (j < s_.size() && isDigit(s_[j])) ++j;
      if (j < s_.size() && s_[j] == u'.') {
        ++j;
        while (j < s_.size() && isDigit(s_[j])) ++j;
      }
      if (j < s_.size() && (s_[j] == u'E' || s_[j] == u'e')) {
        size_t k = j + 1;
        if (k < s_.size() && (s_[k] == u'+' || s_[k] == u'-')) ++k;
        if (k < s_.size() && isDigit(s_[k])) {
          while (k < s_.size() && isDigit(s_[k])) ++k;
          j = k;
        } else {
          fail(u"a number has an incomplete exponent");
        }
      }
      // A letter or a second point right after the number is an error, not the start of a new
      // token. For "12ab" the message quotes "12a", the digits and the first character that does
      // not fit.
      if (j < s_.size() && (isNameChar(s_[j]) || s_[j] == u'.'))
        fail(u"\"" + std::u16string(s_.substr(i_, j - i_ + 1)) + u"\" is not a number");
      // The scan let through only digits, a point, an exponent letter and its sign, so narrowing
      // to char loses nothing. from_chars ignores the system's locale, so the point is the decimal
      // sign everywhere.
      std::string ascii;
      for (size_t k = i_; k < j; ++k) ascii += char(s_[k]);
      double v = 0;
      auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
      if (r.ec == std::errc::result_out_of_range) fail(u"the number " + u16(ascii) + u" is out of range");
      if (r.ec != std::errc()) fail(u"\"" + u16(ascii) + u"\" is not a number");
      t.kind = Tok::Number;
      t.number = v;
      i_ = j;
      return t;
    }
    if (isNameStart(c)) {
      // The no-break space passes isNameChar but is also a blank, so it is excluded here and ends
      // a name just as an ordinary space does.
      size_t j = i_;
      while (j < s_.size() && isNameChar(s_[j]) && !(s_[j] == 0xA0)) ++j;
      t.kind = Tok::Name;
      t.text = std::u16string(s_.substr(i_, j - i_));
      i_ = j;
      return t;
    }
    switch (c) {
      case u'(': ++i_; t.kind = Tok::LParen; return t;
      case u')': ++i_; t.kind = Tok::RParen; return t;
      case u',': ++i_; t.kind = Tok::Comma; return t;
      case u'=': ++i_; t.kind = Tok::Op; t.text = u"="; return t;
      // The longer operator wins: "<" takes a following "=" or ">" at once. With a blank between
      // them they stay two tokens, and the parser refuses the second.
      case u'<':
        ++i_;
        t.kind = Tok::Op;
        t.text = u"<";
        if (i_ < s_.size() && (s_[i_] == u'=' || s_[i_] == u'>')) t.text += s_[i_++];
        return t;
      case u'>':
        ++i_;
        t.kind = Tok::Op;
        t.text = u">";
        if (i_ < s_.size() && s_[i_] == u'=') t.text += s_[i_++];
        return t;
      case u'+':
      case u'-': ++i_; t.kind = Tok::Op; t.text = std::u16string(1, c); return t;
      default: break;
    }
    fail(u"unexpected character \"" + std::u16string(1, c) + u"\"");
  }

  // This does not return, which is why next can end on a call of it without a value.
  [[noreturn]] void fail(const std::u16string& detail) const { criteriaSyntaxError(detail, s_); }

 private:
  std::u16string_view s_;
  size_t i_ = 0;
};

// A literal as written, before the field's kind is known. A Bool carries its value in number as -1
// or 0, the same figures a Boolean column stores.
struct RawLiteral {
  enum Kind { Text, Date, Number, Bool, Null } kind = Null;
  std::u16string text;
  double number = 0;
};

// Parsed, not yet bound.
struct RawNode {
  enum Kind { And, Or, Not, Compare, Like, IsNull, Between, In } kind = And;
  // Children are indexes into the parser's node list. A node is added after its children, so both
  // indexes are smaller than its own and the root is the last node.
  int a = -1, b = -1;
  uint8_t op = 0;  // Compare: 0 =, 1 <>, 2 <, 3 <=, 4 >, 5 >=
  bool negated = false;
  std::u16string field;
  std::vector<RawLiteral> literals;
};

// Recursive descent with one token of lookahead in tok_. Or calls And, And calls Not, and Not
// calls a parenthesis or a predicate, so "a Or b And c" stores a, b, c, And(1, 2), Or(0, 3) at
// places 0 to 4.
class Parser {
 public:
  // The first token is read here, so a malformed start of the criterion already throws from the
  // constructor.
  explicit Parser(std::u16string_view s) : lex_(s) { advance(); }

  std::vector<RawNode> parse() {
    if (tok_.kind == Tok::End) lex_.fail(u"the criterion is empty");
    parseOr();
    // Whatever remains once a full condition is read is an error; without this test the tail of "a
    // = 1 b = 2" would be silently ignored.
    if (tok_.kind != Tok::End) unexpected(u"after the end of the condition");
    // The nodes are moved out, so a Parser serves for one parse.
    return std::move(nodes_);
  }

 private:
  void advance() { tok_ = lex_.next(); }
  bool keyword(const char16_t* k) const {
    return tok_.kind == Tok::Name && !tok_.bracketed && equalsIgnoreAsciiCase(tok_.text, k);
  }
  static bool isKeyword(const Tok& t) { return t.kind == Tok::Name && !t.bracketed && isKeywordText(t.text); }
  std::u16string describe(const Tok& t) const {
    switch (t.kind) {
      case Tok::End: return u"the end of the criterion";
      case Tok::Name: return t.bracketed ? u"[" + t.text + u"]" : t.text;
      case Tok::Text: return u"the text \"" + t.text + u"\"";
      case Tok::Date: return u"a date";
      case Tok::Number: return u"a number";
      case Tok::Op: return u"\"" + t.text + u"\"";
      case Tok::LParen: return u"\"(\"";
      case Tok::RParen: return u"\")\"";
      case Tok::Comma: return u"\",\"";
    }
    return u"";
  }
  [[noreturn]] void unexpected(const std::u16string& where) const {
    lex_.fail(u"unexpected " + describe(tok_) + u" " + where);
  }
  static RawNode logic(RawNode::Kind kind, int a, int b = -1) {
    RawNode n;
    n.kind = kind;
    n.a = a;
    n.b = b;
    return n;
  }
  int add(RawNode n) {
    // Chains of And or Or grow to the left without deepening the parse, but evaluation descends
    // through them. A chain of n conditions takes 2n - 1 nodes, so 2048 conditions make 4095 nodes
    // and a descent of about 2048 levels.
    if (nodes_.size() >= kMaxNodes) lex_.fail(u"the criterion has too many conditions");
    nodes_.push_back(std::move(n));
    return int(nodes_.size()) - 1;
  }

  int parseOr() {
    int left = parseAnd();
    while (keyword(u"OR")) {
      advance();
      int right = parseAnd();
      left = add(logic(RawNode::Or, left, right));
    }
    return left;
  }
  int parseAnd() {
    int left = parseNot();
    while (keyword(u"AND")) {
      advance();
      int right = parseNot();
      left = add(logic(RawNode::And, left, right));
    }
    return left;
  }
  int parseNot() {
    // The destructor lowers the count on each way out of parseNot, so the depth measures nesting
    // and not the number of conditions. Conditions side by side reuse the same level.
    struct Depth {
      int& d;
      explicit Depth(int& x) : d(x) { ++d; }
      ~Depth() { --d; }
    } depth(depth_);
    // A Not or an opening parenthesis adds a level, and the condition inside takes one more: 199
    // nested parentheses reach depth 200 and pass, one more is refused.
    if (depth_ > kMaxDepth) lex_.fail(u"the criterion is nested too deeply");
    if (keyword(u"NOT")) {
      advance();
      // Not takes just the next condition, so "Not a And b" means (Not a) And b. Calling parseNot
      // again also allows a repeated Not.
      int inner = parseNot();
      return add(logic(RawNode::Not, inner));
    }
    if (tok_.kind == Tok::LParen) {
      advance();
      int inner = parseOr();
      if (tok_.kind != Tok::RParen) unexpected(u"where a \")\" was expected");
      advance();
      return inner;
    }
    return parsePredicate();
  }

  RawLiteral parseLiteral() {
    RawLiteral l;
    switch (tok_.kind) {
      case Tok::Text: l.kind = RawLiteral::Text; l.text = tok_.text; break;
      case Tok::Date: l.kind = RawLiteral::Date; l.number = tok_.number; break;
      case Tok::Number: l.kind = RawLiteral::Number; l.number = tok_.number; break;
      case Tok::Op:
        if (tok_.text == u"-" || tok_.text == u"+") {
          // The sign is noted before advance replaces the token. One sign is accepted and a number
          // must follow, so "--5" is an error; the shared advance at the end then steps past the
          // number.
          bool minus = tok_.text == u"-";
          advance();
          if (tok_.kind != Tok::Number) unexpected(u"after a sign, where a number was expected");
          l.kind = RawLiteral::Number;
          l.number = minus ? -tok_.number : tok_.number;
          break;
        }
        unexpected(u"where a value was expected");
      case Tok::Name:
        if (keyword(u"TRUE") || keyword(u"FALSE")) {
          l.kind = RawLiteral::Bool;
          l.number = keyword(u"TRUE") ? -1 : 0;
          break;
        }
        if (keyword(u"NULL")) { l.kind = RawLiteral::Null; break; }
        lex_.fail(u"a value was expected where " + describe(tok_) +
                  u" stands (texts go in quotes, dates between \"#\" signs)");
      default: unexpected(u"where a value was expected");
    }
    advance();
    return l;
  }

  int parsePredicate() {
    // A bracketed name does not count as a keyword, so [Null] = 1 is a condition on a field called
    // Null.
    if (tok_.kind != Tok::Name || isKeyword(tok_)) unexpected(u"where a field name was expected");
    RawNode n;
    n.kind = RawNode::Compare;
    n.field = tok_.text;
    advance();
    // Two names in a row usually mean a field name with a blank in it: for First Name = 'x' the
    // message suggests [First Name].
    if (tok_.kind == Tok::Name && !isKeyword(tok_))
      lex_.fail(u"missing operator after the field name " + n.field +
                u" (a name with blanks goes in brackets, as in [" + n.field + u" " + tok_.text + u"])");
    // Signs are Op tokens too but compare nothing, so they are turned away here and end in the
    // error at the bottom.
    if (tok_.kind == Tok::Op && tok_.text != u"+" && tok_.text != u"-") {
      // The position in this table is the operator's code; applyOp and Criterion::indexRange
      // switch on the same numbers, so the three must change together.
      static const char16_t* ops[] = {u"=", u"<>", u"<", u"<=", u">", u">="};
      for (uint8_t k = 0; k < 6; ++k)
        if (tok_.text == ops[k]) n.op = k;
      advance();
      n.literals.push_back(parseLiteral());
      return add(std::move(n));
    }
    if (keyword(u"IS")) {
      advance();
      n.kind = RawNode::IsNull;
      if (keyword(u"NOT")) { n.negated = true; advance(); }
      if (!keyword(u"NULL")) unexpected(u"after Is, where Null was expected");
      advance();
      return add(std::move(n));
    }
    // This Not stands after the field name, as in "x Not Like 'a*'", and sets a flag on the
    // predicate instead of adding a Not node. It must be followed by Like, Between or In.
    if (keyword(u"NOT")) { n.negated = true; advance(); }
    if (keyword(u"LIKE")) {
      advance();
      n.kind = RawNode::Like;
      n.literals.push_back(parseLiteral());
      return add(std::move(n));
    }
    if (keyword(u"BETWEEN")) {
      advance();
      n.kind = RawNode::Between;
      n.literals.push_back(parseLiteral());
      // Between takes its own And here, before parseAnd can see it. In "x Between 1 And 5 And y =
      // 2" the first And separates the bounds and the second joins the two conditions.
      if (!keyword(u"AND")) unexpected(u"in Between, where And was expected");
      advance();
      n.literals.push_back(parseLiteral());
      return add(std::move(n));
    }
    if (keyword(u"IN")) {
      advance();
      n.kind = RawNode::In;
      if (tok_.kind != Tok::LParen) unexpected(u"after In, where \"(\" was expected");
      advance();
      // A value is read before the closing parenthesis is looked for, so an empty list and a
      // trailing comma are both errors.
      for (;;) {
        n.literals.push_back(parseLiteral());
        if (tok_.kind == Tok::Comma) { advance(); continue; }
        if (tok_.kind != Tok::RParen) unexpected(u"in the In list, where \",\" or \")\" was expected");
        advance();
        break;
      }
      return add(std::move(n));
    }
    unexpected(u"after the field name " + n.field + u", where an operator was expected");
  }

  // Limits that keep the recursive parse and evaluation well within the stack.
  static constexpr size_t kMaxNodes = 4096;
  static constexpr int kMaxDepth = 200;
  Lexer lex_;
  Tok tok_;
  std::vector<RawNode> nodes_;
  int depth_ = 0;
};

}  // namespace

// ===== Binding and evaluation =====

struct BoundValue {
  bool isNull = false;
  double number = 0;
  std::u32string text;  // folded
};

// The bound form of RawNode, at the same index. Compare keeps one value, Between its low and high
// bound in that order, In its whole list; a Like keeps a compiled pattern, or no pattern when it
// was given Null. The field stays -1 for And, Or and Not, which indexRange relies on.
struct Criterion::Node {
  enum Kind : uint8_t { And, Or, Not, Compare, Like, IsNull, Between, In } kind = And;
  uint8_t op = 0;
  bool negated = false;
  int a = -1, b = -1;
  int field = -1;
  std::vector<BoundValue> values;
  std::unique_ptr<LikePattern> like;
};

namespace {

std::u16string kindWords(const ColumnData& c) {
  switch (c.kind) {
    case ColumnData::Kind::Text: return u"holds text";
    case ColumnData::Kind::Date: return u"holds dates";
    case ColumnData::Kind::Blob: return u"holds binary data";
    case ColumnData::Kind::Number: break;
  }
  return u"holds numbers";
}

std::u16string literalWords(const RawLiteral& l) {
  switch (l.kind) {
    case RawLiteral::Text: return u"the text \"" + l.text + u"\"";
    case RawLiteral::Date: return u"a date";
    case RawLiteral::Number: return u"the number " + Locale::enUS().numberText(l.number);
    case RawLiteral::Bool: return l.number ? u"True" : u"False";
    case RawLiteral::Null: return u"Null";
  }
  return u"";
}

[[noreturn]] void mismatch(const ColumnData& c, const std::u16string& what, std::u16string_view criterion) {
  throw Error(err::CriteriaTypeMismatch,
              u"Data type mismatch in criteria expression '" + std::u16string(criterion) + u"': the field " +
                  c.name + u" " + kindWords(c) + u" but is compared with " + what +
                  (c.kind == ColumnData::Kind::Text ? u" (texts go in quotes)"
                   : c.kind == ColumnData::Kind::Date ? u" (dates go between \"#\" signs)"
                                                      : u"") +
                  u".");
}

// A number compared with a number field: a Boolean counts any non-zero as True, a
// currency rounds to 4 decimals.
double bindNumber(const ColumnData& c, double x) {
  // The same rules as ColumnWriter::appendNumber, so that equality can hold: 1.23456 against a
  // Currency field becomes 12346 / 10000 = 1.2346, the form the column stores. On a Boolean field
  // "= 2" matches True.
  if (c.type == ftype::Boolean) return x != 0 ? -1 : 0;
  if (c.type == ftype::Currency) return std::nearbyint(x * 10000.0) / 10000.0;
  return x;
}

BoundValue bindLiteral(const ColumnData& c, const RawLiteral& l, std::u16string_view criterion) {
  BoundValue v;
  // Null is accepted for a field of whatever kind, before the kind is checked. Comparing with it
  // gives Unknown, not an error and not a match; Is Null is the test for empty cells.
  if (l.kind == RawLiteral::Null) { v.isNull = true; return v; }
  switch (c.kind) {
    case ColumnData::Kind::Text:
      if (l.kind != RawLiteral::Text) mismatch(c, literalWords(l), criterion);
      v.text = foldText(l.text);
      return v;
    case ColumnData::Kind::Date:
      if (l.kind != RawLiteral::Date) mismatch(c, literalWords(l), criterion);
      v.number = l.number;
      return v;
    case ColumnData::Kind::Number:
      // True and False may be compared with a plain number field, where they count as -1 and 0.
      if (l.kind != RawLiteral::Number && l.kind != RawLiteral::Bool) mismatch(c, literalWords(l), criterion);
      v.number = bindNumber(c, l.number);
      return v;
    case ColumnData::Kind::Blob: break;
  }
  mismatch(c, literalWords(l), criterion);
}

int findField(std::span<const ColumnData> columns, const std::u16string& name, std::u16string_view criterion) {
  if (int i = findFieldIndex(columns, name); i >= 0) return i;
  throw Error(err::UnknownFieldInCriteria, u"The criteria expression '" + std::u16string(criterion) +
                                               u"' names the field " + name +
                                               u", which the list does not have.");
}

std::u16string two(int v) {
  // Gives the last two digits with a leading zero, 7 as "07", for values that are not negative.
  return {char16_t(u'0' + (v / 10) % 10), char16_t(u'0' + v % 10)};
}

// The text Like matches for a value that is not a text.
std::u16string likeText(const ColumnData& c, int32_t row) {
  // The value kept as read comes first, because numbers holds just the nearest double for a long
  // whole number and NaN for an unreadable one. Like therefore sees the exact digits, and can
  // match a word in a date column that comparisons pass over.
  if (const Variant* v = c.asReadValue(row)) return v->toString(Locale::enUS());
  double x = c.numbers[size_t(row)];
  if (c.kind == ColumnData::Kind::Date) {
    DateParts p = splitDate(x);
    std::u16string time = two(p.hour) + u":" + two(p.minute) + u":" + two(p.second);
    if (c.type == ftype::Time) return time;
    std::u16string s = two(p.month) + u"/" + two(p.day) + u"/" + u16(std::to_string(p.year));
    // A time of midnight is left out: 5 March 2024 gives "03/05/2024", and at 14:05:09 "03/05/2024
    // 14:05:09". A pattern has to be written for this form, whatever the user's locale.
    if (p.hour || p.minute || p.second) s += u" " + time;
    return s;
  }
  if (c.type == ftype::Boolean) return x != 0 ? u"True" : u"False";
  return Locale::enUS().numberText(x);
}

inline Tri tri(bool b) { return b ? Tri::True : Tri::False; }

inline bool applyOp(uint8_t op, int cmp) {
  switch (op) {
    case 0: return cmp == 0;
    case 1: return cmp != 0;
    case 2: return cmp < 0;
    case 3: return cmp <= 0;
    case 4: return cmp > 0;
    default: return cmp >= 0;
  }
}

}  // namespace

// Errors in syntax, field names and types surface here, before a row is looked at. The columns are
// kept as a span, not copied, so they must outlive the Criterion.
Criterion::Criterion(std::u16string_view text, std::span<const ColumnData> columns) : columns_(columns) {
  std::vector<RawNode> raw = Parser(text).parse();
  // One bound node for each parsed one, in the same order, so the child indexes carry over
  // unchanged.
  nodes_.resize(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    const RawNode& r = raw[i];
    Node& n = nodes_[i];
    // The cast relies on RawNode::Kind and Node::Kind listing the same names in the same order; a
    // kind added to one must go in the same place in the other.
    n.kind = Node::Kind(r.kind);
    n.a = r.a;
    n.b = r.b;
    n.op = r.op;
    n.negated = r.negated;
    if (r.kind == RawNode::And || r.kind == RawNode::Or || r.kind == RawNode::Not) continue;
    n.field = findField(columns, r.field, text);
    const ColumnData& c = columns[size_t(n.field)];
    if (r.kind == RawNode::Like) {
      const RawLiteral& l = r.literals[0];
      if (c.kind == ColumnData::Kind::Blob) mismatch(c, u"a Like pattern", text);
      // Like Null is legal but leaves the pattern unset, which evaluate answers with Unknown for
      // the row.
      if (l.kind == RawLiteral::Null) {
        BoundValue none;
        none.isNull = true;
        n.values.push_back(std::move(none));
      } else {
        if (l.kind != RawLiteral::Text)
          throw Error(err::CriteriaTypeMismatch, u"Data type mismatch in criteria expression '" +
                                                     std::u16string(text) + u"': Like takes a text pattern in "
                                                     u"quotes, not " + literalWords(l) + u".");
        n.like = std::make_unique<LikePattern>(l.text, text);
      }
      continue;
    }
    for (const RawLiteral& l : r.literals) n.values.push_back(bindLiteral(c, l, text));
  }
}

// The destructor and the moves are defaulted here, where Node is a complete type; the node list
// could not be destroyed where Node is just declared.
Criterion::~Criterion() = default;
Criterion::Criterion(Criterion&&) noexcept = default;
Criterion& Criterion::operator=(Criterion&&) noexcept = default;

namespace {

// Compares the row's value with a bound value; nullopt when either is Null or the row's
// value is unreadable.
inline std::optional<int> compareValue(const ColumnData& c, int32_t row, const BoundValue& v) {
  if (v.isNull || c.nulls[size_t(row)]) return std::nullopt;
  if (c.kind == ColumnData::Kind::Text) return compareFolded(c.text(row), v.text);
  double x = c.numbers[size_t(row)];
  // NaN marks a value that could not be read. Without this test both comparisons below would be
  // false and the result 0, so the cell would equal whatever it was compared with.
  if (x != x) return std::nullopt;
  return x < v.number ? -1 : (x > v.number ? 1 : 0);
}

}  // namespace

Tri Criterion::evaluate(int32_t row) const {
  // Evaluated from the root down, with Kleene's rules for And, Or and Not.
  struct Eval {
    const Criterion& cr;
    int32_t row;
    Tri at(int i) const {
      const Node& n = cr.nodes_[size_t(i)];
      switch (n.kind) {
        case Node::And: {
          Tri l = at(n.a);
          // One False settles an And whatever the other side is, Unknown included, so the right
          // side need not be evaluated. Or does the same with True.
          if (l == Tri::False) return Tri::False;
          Tri r = at(n.b);
          if (r == Tri::False) return Tri::False;
          return (l == Tri::True && r == Tri::True) ? Tri::True : Tri::Unknown;
        }
        case Node::Or: {
          Tri l = at(n.a);
          if (l == Tri::True) return Tri::True;
          Tri r = at(n.b);
          if (r == Tri::True) return Tri::True;
          return (l == Tri::False && r == Tri::False) ? Tri::False : Tri::Unknown;
        }
        case Node::Not: {
          Tri t = at(n.a);
          // Unknown stays Unknown under Not: a Null cell satisfies neither x = 1 nor Not x = 1.
          return t == Tri::Unknown ? t : tri(t == Tri::False);
        }
        default: break;
      }
      const ColumnData& c = cr.columns_[size_t(n.field)];
      switch (n.kind) {
        // The one predicate that answers a Null cell with True or False: for such a cell Is Null
        // gives true != false, True, and Is Not Null gives true != true, False.
        case Node::IsNull: return tri(c.nulls[size_t(row)] != n.negated);
        case Node::Compare: {
          auto cmp = compareValue(c, row, n.values[0]);
          return cmp ? tri(applyOp(n.op, *cmp)) : Tri::Unknown;
        }
        case Node::Between: {
          auto lo = compareValue(c, row, n.values[0]);
          auto hi = compareValue(c, row, n.values[1]);
          // Both bounds must be comparable, even if one alone would rule the row out. Bounds in
          // reverse order are not swapped, so Between 5 And 1 matches nothing.
          if (!lo || !hi) return Tri::Unknown;
          return tri((*lo >= 0 && *hi <= 0) != n.negated);
        }
        case Node::In: {
          bool unknown = false;
          for (const BoundValue& v : n.values) {
            auto cmp = compareValue(c, row, v);
            // A Null in the list is remembered, not returned, since a later value may still match.
            // For In (1, Null) the value 1 gives True and 3 gives Unknown; Not In gives False and
            // Unknown.
            if (!cmp) { unknown = true; continue; }
            if (*cmp == 0) return tri(!n.negated);
          }
          return unknown ? Tri::Unknown : tri(n.negated);
        }
        case Node::Like: {
          // The test for Null comes before the negation, so Not Like does not match an empty cell
          // either.
          if (!n.like || c.nulls[size_t(row)]) return Tri::Unknown;
          bool m = c.kind == ColumnData::Kind::Text ? n.like->matches(c.text(row))
                                                    : n.like->matches(likeText(c, row));
          return tri(m != n.negated);
        }
        default: return Tri::Unknown;
      }
    }
  };
  // The last node is the root, because the parser adds a parent after its children.
  return Eval{*this, row}.at(int(nodes_.size()) - 1);
}

std::optional<IndexRange> Criterion::indexRange() const {
  const Node& n = nodes_.back();
  // An index range can stand for a single predicate, so And, Or and Not at the root, with their
  // field of -1, give none. Neither does a negated predicate, whose rows lie on both sides of the
  // range.
  if (n.negated || n.field < 0) return std::nullopt;
  const ColumnData& c = columns_[size_t(n.field)];
  if (c.kind == ColumnData::Kind::Blob) return std::nullopt;
  const bool text = c.kind == ColumnData::Kind::Text;
  IndexRange r;
  r.field = n.field;
  auto setLow = [&](const BoundValue& v, IndexRange::Bound b) {
    r.low = b;
    if (text) r.lowText = v.text; else r.lowNumber = v.number;
  };
  auto setHigh = [&](const BoundValue& v, IndexRange::Bound b) {
    r.high = b;
    if (text) r.highText = v.text; else r.highNumber = v.number;
  };
  using B = IndexRange::Bound;
  switch (n.kind) {
    case Node::Compare: {
      const BoundValue& v = n.values[0];
      if (v.isNull) return std::nullopt;
      // Code 1, "<>", falls to the default since its rows form two ranges. For the others, "< 5"
      // sets just an exclusive high bound of 5, and "= 5" sets both bounds to an inclusive 5.
      switch (n.op) {
        case 0: setLow(v, B::Inclusive); setHigh(v, B::Inclusive); break;
        case 2: setHigh(v, B::Exclusive); break;
        case 3: setHigh(v, B::Inclusive); break;
        case 4: setLow(v, B::Exclusive); break;
        case 5: setLow(v, B::Inclusive); break;
        default: return std::nullopt;
      }
      return r;
    }
    case Node::Between:
      if (n.values[0].isNull || n.values[1].isNull) return std::nullopt;
      setLow(n.values[0], B::Inclusive);
      setHigh(n.values[1], B::Inclusive);
      return r;
    case Node::Like: {
      // A Like becomes a range when its pattern amounts to a fixed text or a fixed beginning. A
      // beginning sets the prefix flag and no upper bound; a whole text becomes an equality.
      if (!text || !n.like || !n.like->literal()) return std::nullopt;
      const auto& lit = *n.like->literal();
      r.low = B::Inclusive;
      r.lowText = lit.text;
      if (lit.isPrefix) {
        r.prefix = true;
      } else {
        r.high = B::Inclusive;
        r.highText = lit.text;
      }
      return r;
    }
    default: return std::nullopt;
  }
}

// ===== The typed find =====

bool isPlainFieldName(std::u16string_view name) {
  // The lexer's rule for an unbracketed name, which also stops at a no-break space.
  if (name.empty() || !isNameStart(name[0])) return false;
  for (char16_t c : name)
    if (!isNameChar(c) || c == 0xA0) return false;
  return !isKeywordText(name);
}

// An exact match anywhere wins over one that differs in case. With columns ID and id, "id" finds
// the second; "Id" matches neither exactly, so the second pass gives the first.
int findFieldIndex(std::span<const ColumnData> columns, std::u16string_view name) {
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].name == name) return int(i);
  for (size_t i = 0; i < columns.size(); ++i)
    if (compareFoldedTexts(columns[i].name, name) == 0) return int(i);
  return -1;
}

std::optional<double> parseDateLiteral(std::u16string_view inner) {
  if (inner.find(u'#') != std::u16string_view::npos) return std::nullopt;  // the literal would end there
  return readDateLiteral(inner);
}

int shapeField(std::span<const ColumnData> columns, std::u16string_view name) {
  // A name that would need brackets gives -1, which shapeRange turns into false.
  return isPlainFieldName(name) ? findFieldIndex(columns, name) : -1;
}

bool shapeRange(std::span<const ColumnData> columns, const FindShape& s, IndexRange& r) {
  return shapeRange(columns, s, shapeField(columns, s.field), r);
}

bool shapeRange(std::span<const ColumnData> columns, const FindShape& s, int field, IndexRange& r) {
  using B = IndexRange::Bound;
  if (field < 0 || size_t(field) >= columns.size()) return false;
  const ColumnData& c = columns[size_t(field)];
  r.field = field;
  // The range may be reused from an earlier find, so its bounds and texts are reset first. The
  // numbers are left as they were, since they mean something only where a bound is not Open. After
  // a return of false the range must not be used.
  r.low = r.high = B::Open;
  r.prefix = false;
  r.lowText.clear();
  r.highText.clear();
  if (s.op == FindShape::Op::Like) {
    // Like takes a text pattern and the index answers it only on a text field.
    if (s.kind != FindShape::Kind::Text || c.kind != ColumnData::Kind::Text) return false;
    try {
      LikePattern pattern(s.text);
      if (!pattern.literal()) return false;
      r.low = B::Inclusive;
      r.lowText = pattern.literal()->text;
      if (pattern.literal()->isPrefix) {
        r.prefix = true;
      } else {
        r.high = B::Inclusive;
        r.highText = r.lowText;
      }
      return true;
    } catch (const Error&) {
      return false;  // the text gives the error, naming the criterion
    }
  }
  // An operator other than Like and Equal gets an inclusive low bound and an open top, the range
  // of ">=".
  const bool equal = s.op == FindShape::Op::Equal;
  switch (c.kind) {
    case ColumnData::Kind::Text: {
      // The text is folded one code point at a time into the bound. It has to come out as foldText
      // gives it in bindLiteral, or a typed find and the same criterion as text would disagree.
      if (s.kind != FindShape::Kind::Text) return false;
      const char16_t* p = s.text.data();
      const char16_t* e = p + s.text.size();
      while (p < e) r.lowText.push_back(foldCodePoint(nextCodePoint(p, e)));
      r.low = B::Inclusive;
      if (equal) {
        r.high = B::Inclusive;
        r.highText = r.lowText;
      }
      return true;
    }
    case ColumnData::Kind::Number:
    case ColumnData::Kind::Date: {
      double x;
      if (c.kind == ColumnData::Kind::Date) {
        if (s.kind != FindShape::Kind::Date) return false;
        // The date goes through the reader the lexer uses, so the short years and the time-only
        // form mean the same on both routes.
        auto d = parseDateLiteral(s.text);
        if (!d) return false;
        x = *d;
      } else {
        // A number the lexer would not read back (out of the double's normal range) is
        // left to the text.
        if (s.kind != FindShape::Kind::Number || (!std::isnormal(s.number) && s.number != 0)) return false;
        // Bound as in a parsed criterion, so a Currency or Boolean value is rounded to what the
        // column stores.
        x = bindNumber(c, s.number);
      }
      r.low = B::Inclusive;
      r.lowNumber = x;
      if (equal) {
        r.high = B::Inclusive;
        r.highNumber = x;
      }
      return true;
    }
    case ColumnData::Kind::Blob: break;
  }
  return false;
}

bool inIndexRange(const ColumnData& c, int32_t row, const IndexRange& r) {
  using B = IndexRange::Bound;
  // Null and unreadable values lie outside the range even when both bounds are open, in step with
  // evaluate, where they match no comparison. The column must not be a Blob: neither indexRange
  // nor shapeRange produces a range for one.
  if (c.nulls[size_t(row)]) return false;
  if (c.kind == ColumnData::Kind::Text) {
    const std::string_view t = c.text(row);
    // A prefix range is settled by the beginning alone; its high bound is not consulted.
    if (r.prefix) return startsWithFolded(t, r.lowText);
    if (r.low != B::Open) {
      int cmp = compareFolded(t, r.lowText);
      if (cmp < 0 || (cmp == 0 && r.low == B::Exclusive)) return false;
    }
    if (r.high != B::Open) {
      int cmp = compareFolded(t, r.highText);
      if (cmp > 0 || (cmp == 0 && r.high == B::Exclusive)) return false;
    }
    return true;
  }
  double x = c.numbers[size_t(row)];
  if (x != x) return false;
  // An inclusive bound refuses values below it, an exclusive one also the bound itself: with a low
  // of 5, x = 5 stays in when inclusive and is out when exclusive. An open bound fails both tests
  // and lets x through.
  if (r.low == B::Inclusive ? x < r.lowNumber : (r.low == B::Exclusive && x <= r.lowNumber)) return false;
  if (r.high == B::Inclusive ? x > r.highNumber : (r.high == B::Exclusive && x >= r.highNumber)) return false;
  return true;
}

}  // namespace gp
