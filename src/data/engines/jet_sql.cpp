// Jet SELECT to SQLite SELECT: a tokenizer read on demand, a recursive-descent parser
// that writes the SQLite text into one buffer as it goes, and the rules of jet_sql.h.
//
// The buffer is only ever appended to. Where an operator turns out to need text before
// its left operand (the "(" of a parenthesised pair, "gp_concat(", "CAST("), the writer
// notes the prefix and its place, and finish() lays every noted prefix in while copying
// the buffer once; so the time stays linear however long a chain runs. Tokens are read
// a few ahead of the parser, so memory is the output and the nesting, not the tokens.
#include "data/engines/jet_sql.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <deque>
#include <optional>

#include "platform/error.h"
#include "platform/locale.h"
#include "platform/strings.h"

namespace gp {

namespace {

struct Token {
  enum Kind { End, Word, Name, Text, Date, Number, Symbol } kind = End;
  // Word, Number, Symbol: as read. Name: inside the brackets. Text: inside the quotes,
  // a doubled quote still doubled.
  std::u16string_view text;
  char16_t quote = 0;  // Text: its quote
  double date = 0;     // Date
  size_t at = 0;       // offset in the statement
};

bool isWordStart(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c >= 0x80;
}
bool isWordChar(char16_t c) { return isWordStart(c) || (c >= u'0' && c <= u'9'); }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}

// The output: text appended in order, and prefixes to lay in before given places.
class Writer {
 public:
  size_t here() const { return out_.size(); }
  void put(std::u16string_view s) { out_.append(s); }
  void put(char16_t c) { out_.push_back(c); }
  void putName(std::u16string_view name) {
    put(u'"');
    for (char16_t c : name) {
      if (c == u'"') put(u'"');
      put(c);
    }
    put(u'"');
  }
  // `prefix` goes before the text written from `at` on, outside every prefix noted there
  // before: a chain's later operator encloses its earlier ones, and a chain encloses the
  // chains inside its first operand, which were noted first.
  void prefix(size_t at, std::u16string_view text) { wraps_.push_back({at, wraps_.size(), text}); }
  void insert(size_t at, std::u16string text) { prefix(at, owned_.emplace_back(std::move(text))); }

  std::u16string finish() {
    std::sort(wraps_.begin(), wraps_.end(),
              [](const Wrap& a, const Wrap& b) { return a.at != b.at ? a.at < b.at : a.seq > b.seq; });
    size_t extra = 0;
    for (const Wrap& w : wraps_) extra += w.text.size();
    std::u16string s;
    s.reserve(out_.size() + extra);
    size_t from = 0;
    for (const Wrap& w : wraps_) {
      s.append(out_, from, w.at - from);
      s.append(w.text);
      from = w.at;
    }
    s.append(out_, from);
    return s;
  }

 private:
  struct Wrap {
    size_t at, seq;
    std::u16string_view text;
  };
  std::u16string out_;
  std::vector<Wrap> wraps_;
  std::deque<std::u16string> owned_;
};

class Translator {
 public:
  Translator(std::u16string_view sql, const TableResolver& resolve, ReadBudget* budget)
      : src_(sql), resolve_(resolve), budget_(budget) {}

  TranslatedSelect run() {
    if (!isWord(u"SELECT"))
      throw Error(err::InvalidOperation, u"The record source is refused: it is neither the name of a table or query "
                                         u"nor one SELECT statement. (" + shown() + u")");
    TranslatedSelect out;
    Writer w;
    w_ = &w;
    select(&out, true);
    if (peekSymbol(u";")) advance();
    if (cur().kind != Token::End) {
      if (isWord(u"UNION")) unsupported(u"UNION");
      syntax(u"unexpected text after the statement");
    }
    out.sql = utf8(w.finish());
    out.tables = std::move(tables_);
    return out;
  }

 private:
  // ---- Errors.

  // The statement as an error message quotes it: a long one by its start.
  std::u16string shown() const {
    constexpr size_t kShown = 300;
    if (src_.size() <= kShown) return std::u16string(src_);
    return std::u16string(src_.substr(0, kShown)) + u"…";
  }
  [[noreturn]] void syntax(const std::u16string& what) { syntaxAt(cur().at, what); }
  [[noreturn]] void syntaxAt(size_t at, const std::u16string& what) const {
    throw Error(err::CriteriaSyntax,
                u"Syntax error in the record source (" + what + u" at '" + nearOffset(at) + u"'): " + shown());
  }
  [[noreturn]] void unsupported(const std::u16string& construct) const {
    throw Error(err::InvalidOperation,
                u"The record source uses " + construct + u", which this database engine does not translate: " + shown());
  }
  std::u16string nearOffset(size_t at) const {
    if (at >= src_.size()) return u"the end";
    return std::u16string(src_.substr(at, std::min<size_t>(20, src_.size() - at)));
  }

  // ---- Nesting. Each parenthesis, NOT, sign, function's arguments and subquery is one
  // level of the parser's recursion (or, for NOT and signs, of the output's); past
  // kMaxJetNesting the statement is refused rather than the stack run out.

  void enter() {
    if (++depth_ > kMaxJetNesting)
      syntax(u"nested more than " + u16(std::to_string(kMaxJetNesting)) +
             u" levels deep (parentheses, NOT, signs, functions or subqueries)");
  }
  void leave() { --depth_; }
  struct Nest {
    explicit Nest(Translator& t) : t(t) { t.enter(); }
    ~Nest() { t.leave(); }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;
    Translator& t;
  };

  // ---- Tokens, read on demand a few ahead.

  Token lex() {
    const size_t n = src_.size();
    size_t i = lexAt_;
    while (i < n && isBlank(src_[i])) ++i;
    Token t;
    t.at = i;
    if (i >= n) {
      lexAt_ = n;
      return t;
    }
    if (budget_ && (++lexed_ & 4095) == 0) budget_->checkpoint(0);
    const char16_t c = src_[i];
    size_t j = i + 1;
    if (isWordStart(c)) {
      while (j < n && isWordChar(src_[j])) ++j;
      t.kind = Token::Word;
      t.text = src_.substr(i, j - i);
    } else if (c == u'[') {
      size_t e = src_.find(u']', i + 1);
      if (e == std::u16string_view::npos) syntaxAt(i, u"an unterminated [name]");
      t.kind = Token::Name;
      t.text = src_.substr(i + 1, e - i - 1);
      if (t.text.empty()) syntaxAt(i, u"an empty [name]");
      j = e + 1;
    } else if (c == u'"' || c == u'\'') {
      for (;;) {
        if (j >= n) syntaxAt(i, u"an unterminated text");
        if (src_[j] == c) {
          if (j + 1 < n && src_[j + 1] == c) { j += 2; continue; }
          break;
        }
        ++j;
      }
      t.kind = Token::Text;
      t.quote = c;
      t.text = src_.substr(i + 1, j - i - 1);
      ++j;
    } else if (c == u'#') {
      size_t e = src_.find(u'#', i + 1);
      if (e == std::u16string_view::npos) syntaxAt(i, u"an unterminated #date#");
      auto d = Locale::enUS().parseDate(trimBlanks(src_.substr(i + 1, e - i - 1)));
      if (!d) syntaxAt(i, u"a date that cannot be read");
      t.kind = Token::Date;
      t.date = *d;
      j = e + 1;
    } else if (isDigit(c) || (c == u'.' && i + 1 < n && isDigit(src_[i + 1]))) {
      j = i;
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
    } else {
      t.kind = Token::Symbol;
      std::u16string_view two = src_.substr(i, 2);
      if (two == u"<>" || two == u"<=" || two == u">=") j = i + 2;
      t.text = src_.substr(i, j - i);
    }
    lexAt_ = j;
    return t;
  }

  // The token k ahead of the current one (k < kAhead).
  const Token& ahead(size_t k) {
    while (count_ <= k) {
      ring_[(head_ + count_) % ring_.size()] = lex();
      ++count_;
    }
    return ring_[(head_ + k) % ring_.size()];
  }
  const Token& cur() { return ahead(0); }
  void advance() {
    if (cur().kind == Token::End) return;
    head_ = (head_ + 1) % ring_.size();
    --count_;
  }
  // Reads on from offset `at` (a token's start), forgetting what was read ahead.
  void rewind(size_t at) {
    lexAt_ = at;
    count_ = 0;
  }

  bool isWord(const char16_t* w) { return wordIs(cur(), w); }
  static bool wordIs(const Token& t, const char16_t* w) {
    return t.kind == Token::Word && equalsIgnoreAsciiCase(t.text, w);
  }
  static bool symbolIs(const Token& t, const char16_t* s) { return t.kind == Token::Symbol && t.text == s; }
  bool acceptWord(const char16_t* w) {
    if (!isWord(w)) return false;
    advance();
    return true;
  }
  void expectWord(const char16_t* w) {
    if (!acceptWord(w)) syntax(u"expected " + std::u16string(w));
  }
  bool peekSymbol(const char16_t* s) { return symbolIs(cur(), s); }
  bool acceptSymbol(const char16_t* s) {
    if (!peekSymbol(s)) return false;
    advance();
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

  // A name: a plain word that is not reserved, or a [bracketed] one.
  bool atName() { return cur().kind == Token::Name || (cur().kind == Token::Word && !reserved(cur())); }
  std::u16string_view name() {
    if (!atName()) syntax(u"expected a name");
    std::u16string_view n = cur().text;
    advance();
    return n;
  }

  void put(std::u16string_view s) { w_->put(s); }
  // A text literal, requoted with '.
  void putText(const Token& t) {
    put(u'\'');
    for (size_t i = 0; i < t.text.size(); ++i) {
      char16_t c = t.text[i];
      if (c == t.quote) ++i;  // doubled in the statement
      if (c == u'\'') put(u'\'');
      put(c);
    }
    put(u'\'');
  }
  void put(char16_t c) { w_->put(c); }

  // ---- Statements.

  void select(TranslatedSelect* top, bool outer) {
    Nest nest(*this);
    expectWord(u"SELECT");
    put(u"SELECT ");
    bool distinctRow = false;
    if (acceptWord(u"DISTINCT")) put(u"DISTINCT ");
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
      advance();
      if (isWord(u"PERCENT")) unsupported(u"TOP n PERCENT");
      limit = v;
    }
    bool first = true;
    do {
      if (!first) put(u", ");
      first = false;
      selectItem();
    } while (acceptSymbol(u","));
    const size_t itemsEnd = w_->here();
    expectWord(u"FROM");
    put(u" FROM ");
    int sources = 0;
    bool joined = false;
    do {
      if (sources) put(u", ");
      joinedSource(joined);
      ++sources;
    } while (acceptSymbol(u","));
    if (distinctRow && (sources > 1 || joined)) unsupported(u"DISTINCTROW over more than one table");
    if (acceptWord(u"WHERE")) {
      put(u" WHERE ");
      expr();
    }
    if (acceptWord(u"GROUP")) {
      expectWord(u"BY");
      put(u" GROUP BY ");
      exprList();
    }
    if (acceptWord(u"HAVING")) {
      put(u" HAVING ");
      expr();
    }
    std::vector<size_t> keys;  // where each order key starts in the statement
    if (acceptWord(u"ORDER")) {
      expectWord(u"BY");
      put(u" ORDER BY ");
      do {
        if (!keys.empty()) put(u", ");
        keys.push_back(cur().at);
        expr();
        if (acceptWord(u"DESC") || acceptWord(u"DESCENDING")) put(u" DESC");
        else if (acceptWord(u"ASC")) put(u" ASC");
      } while (acceptSymbol(u","));
    }
    if (!limit) return;
    if (outer && !keys.empty()) {
      top->top = *limit;
      top->tieKeys = int(keys.size());
      w_->insert(itemsEnd, tieKeys(keys));
    } else if (!keys.empty()) {
      unsupported(u"TOP n with ORDER BY inside a subquery");
    } else {
      put(u" LIMIT " + u16(std::to_string(*limit)));
    }
  }

  // ", key1, key2": the order's keys translated once more, read again from where each
  // starts, for the columns that carry them.
  std::u16string tieKeys(const std::vector<size_t>& keys) {
    const size_t resumeAt = cur().at;
    Writer* main = w_;
    Writer w;
    w_ = &w;
    for (size_t at : keys) {
      rewind(at);
      put(u", ");
      expr();
    }
    w_ = main;
    rewind(resumeAt);
    return w.finish();
  }

  void exprList() {
    bool first = true;
    do {
      if (!first) put(u", ");
      first = false;
      expr();
    } while (acceptSymbol(u","));
  }

  void selectItem() {
    if (acceptSymbol(u"*")) return put(u"*");
    if (atName() && symbolIs(ahead(1), u".") && symbolIs(ahead(2), u"*")) {
      w_->putName(name());
      advance();
      advance();
      return put(u".*");
    }
    expr();
    if (acceptWord(u"AS")) {
      put(u" AS ");
      w_->putName(name());
    }
  }

  void joinedSource(bool& joined) {
    source(joined);
    for (;;) {
      if (acceptWord(u"INNER")) put(u" INNER JOIN ");
      else if (acceptWord(u"LEFT")) { acceptWord(u"OUTER"); put(u" LEFT JOIN "); }
      else if (acceptWord(u"RIGHT")) { acceptWord(u"OUTER"); put(u" RIGHT JOIN "); }
      else break;
      expectWord(u"JOIN");
      joined = true;
      source(joined);
      expectWord(u"ON");
      put(u" ON ");
      expr();
    }
  }

  void source(bool& joined) {
    if (acceptSymbol(u"(")) {
      Nest nest(*this);
      put(u"(");
      const bool sub = isWord(u"SELECT");
      if (sub) {
        select(nullptr, false);
        joined = true;  // a derived table counts as more than one source for DISTINCTROW
      } else {
        joinedSource(joined);
      }
      expectSymbol(u")");
      put(u")");
      if (sub) {
        acceptWord(u"AS");
        put(u" AS ");
        w_->putName(name());
      }
      return;
    }
    const std::u16string table(name());
    if (peekSymbol(u".")) unsupported(u"a qualified table name");
    if (isWord(u"IN")) unsupported(u"IN with another database file");
    std::u16string stored = resolve_(table);
    if (std::find(tables_.begin(), tables_.end(), stored) == tables_.end()) tables_.push_back(stored);
    w_->putName(stored);
    if (acceptWord(u"AS") || atName()) {
      put(u" AS ");
      w_->putName(name());
    }
  }

  // ---- Expressions, lowest precedence first. Each writes its first operand, then, on
  // meeting its operator, notes "(" before it.

  // One level's chain of operators, written flat in one pair of parentheses, as
  // (a OR b OR c): SQLite groups each of these chains to the left as Jet does, and a
  // flat chain costs its parser no depth per term (a nested one overflows it within a
  // hundred terms).
  struct Chain {
    explicit Chain(Translator& t) : t(t), from(t.w_->here()) {}
    void op(std::u16string_view text) {
      if (!open) t.w_->prefix(from, u"(");
      open = true;
      t.put(text);
    }
    void close() {
      if (open) t.put(u")");
      open = false;
    }
    Translator& t;
    const size_t from;
    bool open = false;
  };

  void expr() {
    Nest nest(*this);
    Chain chain(*this);
    andExpr();
    for (;;) {
      if (isWord(u"XOR") || isWord(u"EQV") || isWord(u"IMP"))
        unsupported(u"the operator " + std::u16string(cur().text));
      if (!acceptWord(u"OR")) return chain.close();
      chain.op(u" OR ");
      andExpr();
    }
  }
  void andExpr() {
    Chain chain(*this);
    notExpr();
    while (acceptWord(u"AND")) {
      chain.op(u" AND ");
      notExpr();
    }
    chain.close();
  }
  // NOT NOT ... by a loop: each one is a level of the output's nesting, not of ours.
  void notExpr() {
    int nots = 0;
    while (acceptWord(u"NOT")) {
      enter();
      put(u"(NOT ");
      ++nots;
    }
    comparison();
    for (; nots > 0; --nots) {
      put(u")");
      leave();
    }
  }
  void comparison() {
    const size_t from = w_->here();
    concat();
    static const char16_t* const ops[] = {u"=", u"<>", u"<", u">", u"<=", u">="};
    for (auto* op : ops) {
      if (!acceptSymbol(op)) continue;
      w_->prefix(from, u"(");
      put(u" ");
      put(op);
      put(u" ");
      concat();
      return put(u")");
    }
    if (acceptWord(u"IS")) {
      bool neg = acceptWord(u"NOT");
      expectWord(u"NULL");
      w_->prefix(from, u"(");
      return put(neg ? u" IS NOT NULL)" : u" IS NULL)");
    }
    bool neg = false;
    if (isWord(u"NOT") && (wordIs(ahead(1), u"LIKE") || wordIs(ahead(1), u"BETWEEN") || wordIs(ahead(1), u"IN"))) {
      advance();
      neg = true;
    }
    const std::u16string_view no = neg ? u" NOT" : u"";
    if (acceptWord(u"LIKE")) {
      w_->prefix(from, u"(");
      put(no);
      put(u" LIKE ");
      concat();
      return put(u")");
    }
    if (acceptWord(u"BETWEEN")) {
      w_->prefix(from, u"(");
      put(no);
      put(u" BETWEEN ");
      concat();
      expectWord(u"AND");
      put(u" AND ");
      concat();
      return put(u")");
    }
    if (acceptWord(u"IN")) {
      expectSymbol(u"(");
      w_->prefix(from, u"(");
      put(no);
      put(u" IN (");
      if (isWord(u"SELECT")) select(nullptr, false);
      else exprList();
      expectSymbol(u")");
      return put(u"))");
    }
    if (neg) syntax(u"NOT in the wrong place");
  }
  // Jet's & gives Null only when both sides are Null: one gp_concat(a, b, c, ...) call
  // for a chain (Null only when all are), a call of at most kConcatArguments becoming
  // the first argument of the next, as nested calls would soon overflow SQLite's parser.
  static constexpr int kConcatArguments = 100;
  void concat() {
    const size_t from = w_->here();
    additive();
    bool open = false;
    int arguments = 0;
    while (acceptSymbol(u"&")) {
      if (open && arguments == kConcatArguments) {
        put(u")");
        open = false;
      }
      if (!open) {
        w_->prefix(from, u"gp_concat(");
        open = true;
        arguments = 1;
      }
      put(u", ");
      additive();
      ++arguments;
    }
    if (open) put(u")");
  }
  void additive() {
    Chain chain(*this);
    modulo();
    for (;;) {
      const char16_t* op = acceptSymbol(u"+") ? u" + " : acceptSymbol(u"-") ? u" - " : nullptr;
      if (!op) return chain.close();
      chain.op(op);
      modulo();
    }
  }
  void modulo() {
    Chain chain(*this);
    multiplicative();
    while (acceptWord(u"MOD")) {
      chain.op(u" % ");
      multiplicative();
    }
    chain.close();
  }
  // "/" is always a real division: the chain before the first one is cast, and from
  // there on the value is a real.
  void multiplicative() {
    Chain chain(*this);
    unary();
    bool real = false;
    for (;;) {
      if (acceptSymbol(u"*")) {
        chain.op(u" * ");
      } else if (acceptSymbol(u"/")) {
        if (!real) {
          chain.close();
          w_->prefix(chain.from, u"CAST(");
          chain.op(u" AS REAL) / ");
          real = true;
        } else {
          chain.op(u" / ");
        }
      } else if (peekSymbol(u"\\")) {
        unsupported(u"the integer division operator \\");
      } else if (peekSymbol(u"^")) {
        unsupported(u"the power operator ^");
      } else {
        return chain.close();
      }
      unary();
    }
  }
  // Signs by a loop, as NOT: a minus is a level of the output's nesting, a plus is
  // dropped.
  void unary() {
    int minus = 0;
    for (;;) {
      if (acceptSymbol(u"-")) {
        enter();
        put(u"(-");
        ++minus;
      } else if (!acceptSymbol(u"+")) {
        break;
      }
    }
    primary();
    for (; minus > 0; --minus) {
      put(u")");
      leave();
    }
  }
  void primary() {
    const Token t = cur();
    switch (t.kind) {
      case Token::End: syntax(u"an expression is missing");
      case Token::Number: advance(); return put(t.text);
      case Token::Text: advance(); return putText(t);
      case Token::Date: {
        advance();
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", t.date);
        return put(u16(buf));
      }
      case Token::Symbol:
        if (acceptSymbol(u"(")) {
          put(u"(");
          if (isWord(u"SELECT")) select(nullptr, false);
          else expr();
          expectSymbol(u")");
          return put(u")");
        }
        if (t.text == u"?") unsupported(u"a parameter");
        syntax(u"an unexpected " + std::u16string(t.text));
      case Token::Word: {
        static const std::pair<const char16_t*, const char16_t*> truth[] = {
            {u"TRUE", u"-1"}, {u"YES", u"-1"}, {u"ON", u"-1"}, {u"FALSE", u"0"}, {u"NO", u"0"}, {u"OFF", u"0"}};
        for (auto [w, v] : truth)
          if (acceptWord(w)) return put(v);
        if (acceptWord(u"NULL")) return put(u"NULL");
        if (acceptWord(u"EXISTS")) {
          expectSymbol(u"(");
          put(u"(EXISTS (");
          select(nullptr, false);
          expectSymbol(u")");
          return put(u"))");
        }
        if (symbolIs(ahead(1), u"(")) return call();
        if (reserved(t)) syntax(u"an unexpected " + std::u16string(t.text));
        return columnRef();
      }
      case Token::Name: return columnRef();
    }
    syntax(u"an unexpected token");
  }
  void columnRef() {
    w_->putName(name());
    while (acceptSymbol(u".")) {
      put(u".");
      w_->putName(name());
    }
    if (peekSymbol(u"!")) unsupported(u"a reference with \"!\" (such as a form's control)");
  }
  // The arguments, between min and max of them, each written after its separator, and
  // the closing parenthesis read (not written); returns how many there were.
  size_t arguments(std::u16string_view fn, const std::u16string_view* separators, size_t min, size_t max) {
    size_t n = 0;
    if (!peekSymbol(u")")) {
      do {
        if (n >= max) syntax(u"the wrong number of arguments for " + std::u16string(fn));
        put(separators[n++]);
        expr();
      } while (acceptSymbol(u","));
    }
    expectSymbol(u")");
    if (n < min) syntax(u"the wrong number of arguments for " + std::u16string(fn));
    return n;
  }
  void call() {
    const std::u16string_view fn = cur().text;
    advance();
    advance();  // the name and "("
    if (equalsIgnoreAsciiCase(fn, u"IIf")) {
      static const std::u16string_view seps[] = {u"(CASE WHEN ", u" THEN ", u" ELSE "};
      arguments(fn, seps, 3, 3);
      return put(u" END)");
    }
    if (equalsIgnoreAsciiCase(fn, u"Nz")) {
      static const std::u16string_view seps[] = {u"IFNULL(", u", "};
      if (arguments(fn, seps, 1, 2) == 1) put(u", ''");
      return put(u")");
    }
    static const std::pair<const char16_t*, const char16_t*> aggregates[] = {
        {u"Count", u"COUNT("}, {u"Sum", u"SUM("}, {u"Avg", u"AVG("}, {u"Min", u"MIN("}, {u"Max", u"MAX("}};
    for (auto [agg, written] : aggregates) {
      if (!equalsIgnoreAsciiCase(fn, agg)) continue;
      if (equalsIgnoreAsciiCase(fn, u"Count") && acceptSymbol(u"*")) {
        expectSymbol(u")");
        return put(u"COUNT(*)");
      }
      const std::u16string_view seps[] = {written};
      arguments(fn, seps, 1, 1);
      return put(u")");
    }
    unsupported(u"the function " + std::u16string(fn));
  }

  std::u16string_view src_;
  const TableResolver& resolve_;
  ReadBudget* budget_;
  Writer* w_ = nullptr;
  // The tokens read ahead: count_ of them from ring_[head_]; lexAt_ is where the next
  // one starts.
  std::array<Token, 4> ring_{};
  size_t head_ = 0, count_ = 0, lexAt_ = 0;
  uint64_t lexed_ = 0;
  int depth_ = 0;
  std::vector<std::u16string> tables_;
};

}  // namespace

TranslatedSelect translateJetSelect(std::u16string_view jet, const TableResolver& resolveTable, ReadBudget* budget) {
  Translator t(jet, resolveTable, budget);
  return t.run();
}

Error jetStatementError(std::string_view sqliteMessage) {
  constexpr std::string_view kNoColumn = "no such column: ";
  if (sqliteMessage.substr(0, kNoColumn.size()) == kNoColumn) {
    const std::u16string name = u16(sqliteMessage.substr(kNoColumn.size()));
    return Error(err::TooFewParameters, u"Too few parameters: the record source names " + name +
                                            u", which is no field of the tables it reads (a misspelt name, or a "
                                            u"parameter nothing fills).");
  }
  const std::u16string says = u16(sqliteMessage);
  if (sqliteMessage == "parser stack overflow" || sqliteMessage.find("too large") != std::string_view::npos ||
      sqliteMessage.find("too many") != std::string_view::npos)
    return Error(err::CriteriaSyntax, u"The record source is too deeply nested or too long for the query engine "
                                      u"to run (" + says + u").");
  return Error(err::CriteriaSyntax, u"The record source cannot be run: " + says + u".");
}

}  // namespace gp
