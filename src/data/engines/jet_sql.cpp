// Jet SELECT to SQLite SELECT: a tokenizer, a recursive-descent parser that writes the
// SQLite text as it goes, and the rules of jet_sql.h.
#include "data/engines/jet_sql.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "platform/error.h"
#include "platform/locale.h"
#include "platform/strings.h"

namespace gp {

namespace {

struct Token {
  enum Kind { End, Word, Name, Text, Date, Number, Symbol } kind = End;
  std::u16string text;  // Word/Name/Text/Number/Symbol: as read (names and texts unquoted)
  double date = 0;      // Date
  size_t at = 0;        // offset in the statement
};

bool isWordStart(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c >= 0x80;
}
bool isWordChar(char16_t c) { return isWordStart(c) || (c >= u'0' && c <= u'9'); }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

class Translator {
 public:
  Translator(std::u16string_view sql, const TableResolver& resolve) : src_(sql), resolve_(resolve) { tokenize(); }

  TranslatedSelect run() {
    if (!isWord(u"SELECT"))
      throw Error(err::InvalidOperation, u"The record source is refused: it is neither the name of a table or query "
                                         u"nor one SELECT statement. (" + std::u16string(src_) + u")");
    TranslatedSelect out;
    std::u16string body = select(&out, true);
    if (peekSymbol(u";")) ++pos_;
    if (cur().kind != Token::End) {
      if (isWord(u"UNION")) unsupported(u"UNION");
      syntax(u"unexpected text after the statement");
    }
    out.sql = utf8(body);
    out.tables = std::move(tables_);
    return out;
  }

 private:
  // ---- Errors.

  [[noreturn]] void syntax(const std::u16string& what) const {
    throw Error(err::CriteriaSyntax, u"Syntax error in the record source (" + what + u" at '" + near() + u"'): " +
                                         std::u16string(src_));
  }
  [[noreturn]] void unsupported(const std::u16string& construct) const {
    throw Error(err::InvalidOperation, u"The record source uses " + construct +
                                           u", which this database engine does not translate: " + std::u16string(src_));
  }
  std::u16string near() const { return nearOffset(cur().at); }
  std::u16string nearOffset(size_t at) const {
    if (at >= src_.size()) return u"the end";
    return std::u16string(src_.substr(at, std::min<size_t>(20, src_.size() - at)));
  }
  [[noreturn]] void syntaxAt(size_t at, const std::u16string& what) const {
    throw Error(err::CriteriaSyntax, u"Syntax error in the record source (" + what + u" at '" + nearOffset(at) +
                                         u"'): " + std::u16string(src_));
  }

  // ---- Tokens.

  void tokenize() {
    size_t i = 0;
    const size_t n = src_.size();
    while (i < n) {
      char16_t c = src_[i];
      if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v') { ++i; continue; }
      Token t;
      t.at = i;
      if (isWordStart(c)) {
        size_t j = i;
        while (j < n && isWordChar(src_[j])) ++j;
        t.kind = Token::Word;
        t.text = src_.substr(i, j - i);
        i = j;
      } else if (c == u'[') {
        size_t j = src_.find(u']', i + 1);
        if (j == std::u16string_view::npos) syntaxAt(i, u"an unterminated [name]");
        t.kind = Token::Name;
        t.text = src_.substr(i + 1, j - i - 1);
        if (t.text.empty()) syntaxAt(i, u"an empty [name]");
        i = j + 1;
      } else if (c == u'"' || c == u'\'') {
        size_t j = i + 1;
        std::u16string s;
        for (;;) {
          if (j >= n) syntaxAt(i, u"an unterminated text");
          if (src_[j] == c) {
            if (j + 1 < n && src_[j + 1] == c) { s += c; j += 2; continue; }
            break;
          }
          s += src_[j++];
        }
        t.kind = Token::Text;
        t.text = std::move(s);
        i = j + 1;
      } else if (c == u'#') {
        size_t j = src_.find(u'#', i + 1);
        if (j == std::u16string_view::npos) syntaxAt(i, u"an unterminated #date#");
        auto d = Locale::enUS().parseDate(trimBlanks(src_.substr(i + 1, j - i - 1)));
        if (!d) syntaxAt(i, u"a date that cannot be read");
        t.kind = Token::Date;
        t.date = *d;
        i = j + 1;
      } else if (isDigit(c) || (c == u'.' && i + 1 < n && isDigit(src_[i + 1]))) {
        size_t j = i;
        while (j < n && isDigit(src_[j])) ++j;
        if (j < n && src_[j] == u'.') { ++j; while (j < n && isDigit(src_[j])) ++j; }
        if (j < n && (src_[j] == u'e' || src_[j] == u'E')) {
          size_t k = j + 1;
          if (k < n && (src_[k] == u'+' || src_[k] == u'-')) ++k;
          if (k < n && isDigit(src_[k])) { j = k; while (j < n && isDigit(src_[j])) ++j; }
        }
        if (j < n && isWordChar(src_[j])) syntaxAt(i, u"a malformed number");
        t.kind = Token::Number;
        t.text = src_.substr(i, j - i);
        i = j;
      } else {
        static const char16_t* const two[] = {u"<>", u"<=", u">="};
        t.kind = Token::Symbol;
        t.text = std::u16string(1, c);
        for (auto* s : two)
          if (src_.substr(i, 2) == s) t.text = s;
        i += t.text.size();
      }
      toks_.push_back(std::move(t));
    }
    Token end;
    end.at = n;
    toks_.push_back(end);
    pos_ = 0;
  }

  const Token& cur() const { return toks_[pos_]; }
  const Token& ahead(size_t k) const { return toks_[std::min(pos_ + k, toks_.size() - 1)]; }
  bool isWord(const char16_t* w) const { return wordIs(cur(), w); }
  static bool wordIs(const Token& t, const char16_t* w) {
    return t.kind == Token::Word && equalsIgnoreAsciiCase(t.text, w);
  }
  bool acceptWord(const char16_t* w) {
    if (!isWord(w)) return false;
    ++pos_;
    return true;
  }
  void expectWord(const char16_t* w) {
    if (!acceptWord(w)) syntax(u"expected " + std::u16string(w));
  }
  bool peekSymbol(const char16_t* s) const { return cur().kind == Token::Symbol && cur().text == s; }
  bool acceptSymbol(const char16_t* s) {
    if (!peekSymbol(s)) return false;
    ++pos_;
    return true;
  }
  void expectSymbol(const char16_t* s) {
    if (!acceptSymbol(s)) syntax(u"expected " + std::u16string(s));
  }

  // Words that end an expression or a name list and can never be names unbracketed.
  static bool reserved(const Token& t) {
    static const char16_t* const words[] = {
        u"SELECT", u"FROM",  u"WHERE", u"GROUP", u"HAVING", u"ORDER",  u"BY",       u"AND",   u"OR",
        u"NOT",    u"AS",    u"ON",    u"JOIN",  u"INNER",  u"LEFT",   u"RIGHT",    u"OUTER", u"UNION",
        u"LIKE",   u"IN",    u"IS",    u"NULL",  u"BETWEEN", u"ASC",   u"DESC",     u"DESCENDING",
        u"MOD",    u"XOR",   u"EQV",   u"IMP",   u"DISTINCT", u"DISTINCTROW", u"TOP", u"ALL", u"EXISTS"};
    if (t.kind != Token::Word) return false;
    for (auto* w : words)
      if (equalsIgnoreAsciiCase(t.text, w)) return true;
    return false;
  }

  static std::u16string quoteName(const std::u16string& name) { return quoteDoubled(name, u'"'); }
  static std::u16string quoteText(const std::u16string& text) { return quoteDoubled(text, u'\''); }

  // A name: a plain word that is not reserved, or a [bracketed] one.
  bool atName() const { return cur().kind == Token::Name || (cur().kind == Token::Word && !reserved(cur())); }
  std::u16string name() {
    if (!atName()) syntax(u"expected a name");
    return toks_[pos_++].text;
  }

  // ---- Statements.

  std::u16string select(TranslatedSelect* top, bool outer) {
    expectWord(u"SELECT");
    std::u16string head = u"SELECT ";
    bool distinctRow = false;
    if (acceptWord(u"DISTINCT")) head += u"DISTINCT ";
    else if (acceptWord(u"DISTINCTROW")) distinctRow = true;
    else acceptWord(u"ALL");
    std::optional<int64_t> limit;
    if (acceptWord(u"TOP")) {
      if (cur().kind != Token::Number || cur().text.find_first_not_of(u"0123456789") != std::u16string::npos)
        syntax(u"TOP needs a whole number");
      int64_t v = 0;
      std::string digits = utf8(cur().text);
      auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
      if (r.ec != std::errc() || v <= 0) syntax(u"TOP needs a whole number above 0");
      ++pos_;
      if (isWord(u"PERCENT")) unsupported(u"TOP n PERCENT");
      limit = v;
    }
    std::u16string items;
    do {
      if (!items.empty()) items += u", ";
      items += selectItem();
    } while (acceptSymbol(u","));
    expectWord(u"FROM");
    int sources = 0;
    bool joined = false;
    std::u16string from;
    do {
      if (!from.empty()) from += u", ";
      from += joinedSource(joined);
      ++sources;
    } while (acceptSymbol(u","));
    if (distinctRow && (sources > 1 || joined)) unsupported(u"DISTINCTROW over more than one table");
    std::u16string tail;
    if (acceptWord(u"WHERE")) tail += u" WHERE " + expr();
    if (acceptWord(u"GROUP")) {
      expectWord(u"BY");
      tail += u" GROUP BY ";
      do {
        if (tail.back() != u' ') tail += u", ";
        tail += expr();
      } while (acceptSymbol(u","));
    }
    if (acceptWord(u"HAVING")) tail += u" HAVING " + expr();
    std::vector<std::u16string> keys;
    if (acceptWord(u"ORDER")) {
      expectWord(u"BY");
      tail += u" ORDER BY ";
      do {
        std::u16string k = expr();
        keys.push_back(k);
        if (tail.back() != u' ') tail += u", ";
        tail += k;
        if (acceptWord(u"DESC") || acceptWord(u"DESCENDING")) tail += u" DESC";
        else if (acceptWord(u"ASC")) tail += u" ASC";
      } while (acceptSymbol(u","));
    }
    if (limit) {
      if (outer && !keys.empty()) {
        top->top = *limit;
        top->tieKeys = int(keys.size());
        for (auto& k : keys) items += u", " + k;
      } else if (!keys.empty()) {
        unsupported(u"TOP n with ORDER BY inside a subquery");
      } else {
        tail += u" LIMIT " + u16(std::to_string(*limit));
      }
    }
    return head + items + u" FROM " + from + tail;
  }

  std::u16string selectItem() {
    if (acceptSymbol(u"*")) return u"*";
    if (atName() && ahead(1).kind == Token::Symbol && ahead(1).text == u"." && ahead(2).kind == Token::Symbol &&
        ahead(2).text == u"*") {
      std::u16string t = name();
      pos_ += 2;
      return quoteName(t) + u".*";
    }
    std::u16string e = expr();
    if (acceptWord(u"AS")) e += u" AS " + quoteName(name());
    return e;
  }

  std::u16string joinedSource(bool& joined) {
    std::u16string s = source(joined);
    for (;;) {
      std::u16string kind;
      if (acceptWord(u"INNER")) kind = u" INNER JOIN ";
      else if (acceptWord(u"LEFT")) { acceptWord(u"OUTER"); kind = u" LEFT JOIN "; }
      else if (acceptWord(u"RIGHT")) { acceptWord(u"OUTER"); kind = u" RIGHT JOIN "; }
      else break;
      expectWord(u"JOIN");
      joined = true;
      s += kind + source(joined);
      expectWord(u"ON");
      s += u" ON " + expr();
    }
    return s;
  }

  std::u16string source(bool& joined) {
    if (acceptSymbol(u"(")) {
      std::u16string inner;
      bool sub = isWord(u"SELECT");
      if (sub) {
        inner = u"(" + select(nullptr, false) + u")";
        joined = true;  // a derived table counts as more than one source for DISTINCTROW
      } else {
        inner = u"(" + joinedSource(joined) + u")";
      }
      expectSymbol(u")");
      if (sub) {
        acceptWord(u"AS");
        inner += u" AS " + quoteName(name());
      }
      return inner;
    }
    std::u16string table = name();
    if (peekSymbol(u".")) unsupported(u"a qualified table name");
    if (isWord(u"IN")) unsupported(u"IN with another database file");
    std::u16string stored = resolve_(table);
    bool known = false;
    for (auto& t : tables_) known |= t == stored;
    if (!known) tables_.push_back(stored);
    std::u16string s = quoteName(stored);
    if (acceptWord(u"AS") || atName()) s += u" AS " + quoteName(name());
    return s;
  }

  // ---- Expressions, lowest precedence first.

  std::u16string expr() {
    std::u16string l = andExpr();
    for (;;) {
      if (isWord(u"XOR") || isWord(u"EQV") || isWord(u"IMP")) unsupported(u"the operator " + cur().text);
      if (!acceptWord(u"OR")) return l;
      l = u"(" + l + u" OR " + andExpr() + u")";
    }
  }
  std::u16string andExpr() {
    std::u16string l = notExpr();
    while (acceptWord(u"AND")) l = u"(" + l + u" AND " + notExpr() + u")";
    return l;
  }
  std::u16string notExpr() {
    if (acceptWord(u"NOT")) return u"(NOT " + notExpr() + u")";
    return comparison();
  }
  std::u16string comparison() {
    std::u16string l = concat();
    static const char16_t* const ops[] = {u"=", u"<>", u"<", u">", u"<=", u">="};
    for (auto* op : ops)
      if (acceptSymbol(op)) return u"(" + l + u" " + op + u" " + concat() + u")";
    if (acceptWord(u"IS")) {
      bool neg = acceptWord(u"NOT");
      expectWord(u"NULL");
      return u"(" + l + (neg ? u" IS NOT NULL)" : u" IS NULL)");
    }
    bool neg = false;
    if (isWord(u"NOT") && (wordIs(ahead(1), u"LIKE") || wordIs(ahead(1), u"BETWEEN") || wordIs(ahead(1), u"IN"))) {
      ++pos_;
      neg = true;
    }
    const std::u16string no = neg ? u" NOT" : u"";
    if (acceptWord(u"LIKE")) return u"(" + l + no + u" LIKE " + concat() + u")";
    if (acceptWord(u"BETWEEN")) {
      std::u16string lo = concat();
      expectWord(u"AND");
      return u"(" + l + no + u" BETWEEN " + lo + u" AND " + concat() + u")";
    }
    if (acceptWord(u"IN")) {
      expectSymbol(u"(");
      std::u16string list;
      if (isWord(u"SELECT")) {
        list = select(nullptr, false);
      } else {
        do {
          if (!list.empty()) list += u", ";
          list += expr();
        } while (acceptSymbol(u","));
      }
      expectSymbol(u")");
      return u"(" + l + no + u" IN (" + list + u"))";
    }
    if (neg) syntax(u"NOT in the wrong place");
    return l;
  }
  // Jet's & gives Null only when both sides are Null.
  std::u16string concat() {
    std::u16string l = additive();
    while (acceptSymbol(u"&")) l = u"gp_concat(" + l + u", " + additive() + u")";
    return l;
  }
  std::u16string additive() {
    std::u16string l = modulo();
    for (;;) {
      if (acceptSymbol(u"+")) l = u"(" + l + u" + " + modulo() + u")";
      else if (acceptSymbol(u"-")) l = u"(" + l + u" - " + modulo() + u")";
      else return l;
    }
  }
  std::u16string modulo() {
    std::u16string l = multiplicative();
    while (acceptWord(u"MOD")) l = u"(" + l + u" % " + multiplicative() + u")";
    return l;
  }
  std::u16string multiplicative() {
    std::u16string l = unary();
    for (;;) {
      if (acceptSymbol(u"*")) l = u"(" + l + u" * " + unary() + u")";
      else if (acceptSymbol(u"/")) l = u"(CAST(" + l + u" AS REAL) / " + unary() + u")";
      else if (peekSymbol(u"\\")) unsupported(u"the integer division operator \\");
      else if (peekSymbol(u"^")) unsupported(u"the power operator ^");
      else return l;
    }
  }
  std::u16string unary() {
    if (acceptSymbol(u"-")) return u"(-" + unary() + u")";
    if (acceptSymbol(u"+")) return unary();
    return primary();
  }
  std::u16string primary() {
    const Token t = cur();
    switch (t.kind) {
      case Token::End: syntax(u"an expression is missing");
      case Token::Number: ++pos_; return t.text;
      case Token::Text: ++pos_; return quoteText(t.text);
      case Token::Date: {
        ++pos_;
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", t.date);
        return u16(buf);
      }
      case Token::Symbol:
        if (acceptSymbol(u"(")) {
          std::u16string inner = isWord(u"SELECT") ? select(nullptr, false) : expr();
          expectSymbol(u")");
          return u"(" + inner + u")";
        }
        if (t.text == u"?") unsupported(u"a parameter");
        syntax(u"an unexpected " + t.text);
      case Token::Word: {
        static const std::pair<const char16_t*, const char16_t*> truth[] = {
            {u"TRUE", u"-1"}, {u"YES", u"-1"}, {u"ON", u"-1"}, {u"FALSE", u"0"}, {u"NO", u"0"}, {u"OFF", u"0"}};
        for (auto [w, v] : truth)
          if (acceptWord(w)) return v;
        if (acceptWord(u"NULL")) return u"NULL";
        if (acceptWord(u"EXISTS")) {
          expectSymbol(u"(");
          std::u16string sub = select(nullptr, false);
          expectSymbol(u")");
          return u"(EXISTS (" + sub + u"))";
        }
        if (ahead(1).kind == Token::Symbol && ahead(1).text == u"(") return call();
        if (reserved(t)) syntax(u"an unexpected " + t.text);
        return columnRef();
      }
      case Token::Name: return columnRef();
    }
    syntax(u"an unexpected token");
  }
  std::u16string columnRef() {
    std::u16string s = quoteName(name());
    while (acceptSymbol(u".")) s += u"." + quoteName(name());
    if (peekSymbol(u"!")) unsupported(u"a reference with \"!\" (such as a form's control)");
    return s;
  }
  std::u16string call() {
    const std::u16string fn = toks_[pos_].text;
    pos_ += 2;  // name and "("
    auto args = [&](size_t min, size_t max) {
      std::vector<std::u16string> a;
      if (!peekSymbol(u")")) {
        do a.push_back(expr());
        while (acceptSymbol(u","));
      }
      expectSymbol(u")");
      if (a.size() < min || a.size() > max) syntax(u"the wrong number of arguments for " + fn);
      return a;
    };
    if (equalsIgnoreAsciiCase(fn, u"IIf")) {
      auto a = args(3, 3);
      return u"(CASE WHEN " + a[0] + u" THEN " + a[1] + u" ELSE " + a[2] + u" END)";
    }
    if (equalsIgnoreAsciiCase(fn, u"Nz")) {
      auto a = args(1, 2);
      return u"IFNULL(" + a[0] + u", " + (a.size() == 2 ? a[1] : u"''") + u")";
    }
    static const char16_t* const aggregates[] = {u"Count", u"Sum", u"Avg", u"Min", u"Max"};
    for (auto* agg : aggregates) {
      if (!equalsIgnoreAsciiCase(fn, agg)) continue;
      if (equalsIgnoreAsciiCase(fn, u"Count") && acceptSymbol(u"*")) {
        expectSymbol(u")");
        return u"COUNT(*)";
      }
      auto a = args(1, 1);
      return asciiUpper(agg) + u"(" + a[0] + u")";
    }
    unsupported(u"the function " + fn);
  }

  static std::u16string asciiUpper(const char16_t* s) {
    std::u16string o;
    for (; *s; ++s) o += (*s >= u'a' && *s <= u'z') ? char16_t(*s - 32) : *s;
    return o;
  }

  std::u16string_view src_;
  const TableResolver& resolve_;
  std::vector<Token> toks_;
  size_t pos_ = 0;
  std::vector<std::u16string> tables_;
};

}  // namespace

TranslatedSelect translateJetSelect(std::u16string_view jet, const TableResolver& resolveTable) {
  Translator t(jet, resolveTable);
  return t.run();
}

}  // namespace gp
