// The ODBC record source check: a lexer whose rules follow the dialect, the token checks
// over what it finds (one statement, no writing keyword, no refused function), and the
// qualified-name form of a record source.
#include "data/engines/odbc_statement.h"

#include "data/source_text.h"
#include "platform/strings.h"

namespace gp {

namespace {

// How one dialect (or one setting of it) lexes a statement.
struct LexRules {
  bool bracketNames = false;       // [name]
  bool bracketDoubling = false;    // ]] inside [..] stands for ]
  bool backtickNames = false;      // `name`
  bool doubleQuoteStrings = false; // "text" is a string, not a name
  bool backslashEscapes = false;   // \x inside '..' (and ".." strings)
  bool eStrings = false;           // E'..' takes backslash escapes
  bool dollarQuotes = false;       // $tag$ .. $tag$
  bool nestedComments = false;     // /* /* */ */
  bool hashComments = false;       // # to the line's end
  bool dashNeedsBlank = false;     // -- starts a comment only before a blank
  bool bangCommentsAreCode = false;// /*! .. */ and /*M! .. */ are run, not skipped
};

std::vector<LexRules> rulesOf(SqlDialect::Kind kind) {
  LexRules pg;
  pg.eStrings = pg.dollarQuotes = pg.nestedComments = true;
  LexRules sqlite;
  sqlite.bracketNames = sqlite.backtickNames = true;
  std::vector<LexRules> mysql;
  for (bool backslash : {true, false})
    for (bool dqStrings : {true, false}) {
      LexRules r;
      r.backtickNames = r.hashComments = r.dashNeedsBlank = r.bangCommentsAreCode = true;
      r.backslashEscapes = backslash;
      r.doubleQuoteStrings = dqStrings;
      mysql.push_back(r);
    }
  std::vector<LexRules> mssql;
  for (bool dqStrings : {false, true}) {
    LexRules r;
    r.bracketNames = r.bracketDoubling = r.nestedComments = true;
    r.doubleQuoteStrings = dqStrings;
    mssql.push_back(r);
  }
  switch (kind) {
    case SqlDialect::Kind::PostgreSQL: return {pg};
    case SqlDialect::Kind::SQLite: return {sqlite};
    case SqlDialect::Kind::MySQL: return mysql;
    case SqlDialect::Kind::SqlServer: return mssql;
    case SqlDialect::Kind::Unknown: break;
  }
  std::vector<LexRules> all{pg, sqlite};
  all.insert(all.end(), mysql.begin(), mysql.end());
  all.insert(all.end(), mssql.begin(), mssql.end());
  return all;
}

bool isWordStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
bool isWordChar(unsigned char c) { return isWordStart(c) || (c >= '0' && c <= '9') || c == '$'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}

struct Token {
  enum class Kind { Word, Name, Literal, Punct } kind;
  std::string text;  // a word or name as written (names unquoted); a punctuation's char
};

// Why the lexer gave up; the token list otherwise.
struct Lexed {
  std::vector<Token> tokens;
  std::u16string refused;
};

Lexed lex(const std::string& sql, const LexRules& r) {
  Lexed out;
  const size_t n = sql.size();
  size_t i = 0;
  auto unterminated = [&] { out.refused = u"a quoted text or comment in it is not closed."; };
  // A quoted run from just after its opening quote; `doubling`: the closing quote twice
  // stands for itself; `backslash`: \ escapes the next char. Returns the content.
  auto quoted = [&](char close, bool doubling, bool backslash) -> std::optional<std::string> {
    std::string content;
    for (;;) {
      if (i >= n) return std::nullopt;
      char c = sql[i];
      if (backslash && c == '\\') {
        if (i + 1 >= n) return std::nullopt;
        content += sql[i + 1];
        i += 2;
        continue;
      }
      if (c == close) {
        if (doubling && i + 1 < n && sql[i + 1] == close) { content += close; i += 2; continue; }
        ++i;
        return content;
      }
      content += c;
      ++i;
    }
  };
  while (i < n && out.refused.empty()) {
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    if (isBlank(char(c))) { ++i; continue; }
    if (c == '-' && i + 1 < n && sql[i + 1] == '-' &&
        (!r.dashNeedsBlank || i + 2 >= n || isBlank(sql[i + 2]) || static_cast<unsigned char>(sql[i + 2]) < 0x20)) {
      while (i < n && sql[i] != '\n') ++i;
      continue;
    }
    if (c == '#' && r.hashComments) {
      while (i < n && sql[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      if (r.bangCommentsAreCode && i + 2 < n &&
          (sql[i + 2] == '!' || (sql[i + 2] == 'M' && i + 3 < n && sql[i + 3] == '!'))) {
        i += sql[i + 2] == '!' ? 3 : 4;  // its text is read as code; the closing */ as punctuation
        continue;
      }
      int depth = 0;
      do {
        if (i + 1 < n && sql[i] == '/' && sql[i + 1] == '*' && (depth == 0 || r.nestedComments)) { ++depth; i += 2; }
        else if (i + 1 < n && sql[i] == '*' && sql[i + 1] == '/') { --depth; i += 2; }
        else ++i;
      } while (depth > 0 && i < n);
      if (depth > 0) unterminated();
      continue;
    }
    if (c == '\'') {
      ++i;
      bool backslash = r.backslashEscapes;
      if (r.eStrings && !out.tokens.empty() && out.tokens.back().kind == Token::Kind::Word &&
          upper(out.tokens.back().text) == "E" && (sql[i - 2] == 'E' || sql[i - 2] == 'e'))
        backslash = true;  // E'..': the prefix touches the quote
      if (!quoted('\'', true, backslash)) { unterminated(); break; }
      out.tokens.push_back({Token::Kind::Literal, {}});
      continue;
    }
    if (c == '"') {
      ++i;
      auto content = quoted('"', true, r.doubleQuoteStrings && r.backslashEscapes);
      if (!content) { unterminated(); break; }
      out.tokens.push_back({r.doubleQuoteStrings ? Token::Kind::Literal : Token::Kind::Name, *content});
      continue;
    }
    if ((c == '`' && r.backtickNames) || (c == '[' && r.bracketNames)) {
      ++i;
      const char close = c == '[' ? ']' : '`';
      auto content = quoted(close, c == '`' || r.bracketDoubling, false);
      if (!content) { unterminated(); break; }
      out.tokens.push_back({Token::Kind::Name, *content});
      continue;
    }
    if (c == '$' && r.dollarQuotes && (i == 0 || !isWordChar(static_cast<unsigned char>(sql[i - 1])))) {
      size_t t = i + 1;
      while (t < n && isWordChar(static_cast<unsigned char>(sql[t])) && sql[t] != '$') ++t;
      if (t < n && sql[t] == '$' && (t == i + 1 || isWordStart(static_cast<unsigned char>(sql[i + 1])))) {
        const std::string tag = sql.substr(i, t - i + 1);
        size_t end = sql.find(tag, t + 1);
        if (end == std::string::npos) { unterminated(); break; }
        i = end + tag.size();
        out.tokens.push_back({Token::Kind::Literal, {}});
      } else {
        out.tokens.push_back({Token::Kind::Punct, "$"});  // a parameter ($1)
        i = i + 1;
      }
      continue;
    }
    if (isWordStart(c)) {
      size_t b = i;
      while (i < n && isWordChar(static_cast<unsigned char>(sql[i]))) ++i;
      out.tokens.push_back({Token::Kind::Word, sql.substr(b, i - b)});
      continue;
    }
    out.tokens.push_back({Token::Kind::Punct, std::string(1, char(c))});
    ++i;
  }
  return out;
}

// Keywords that write, lock rows or change the session, wherever they stand as words.
constexpr const char* kWriting[] = {"INSERT", "UPDATE", "DELETE", "MERGE",  "UPSERT", "REPLACE", "INTO",
                                    "TRUNCATE", "CREATE", "DROP",  "ALTER", "GRANT", "REVOKE", "COPY",
                                    "CALL", "EXEC", "EXECUTE", "LOCK", "VACUUM", "ATTACH", "DETACH", "PRAGMA"};

// Functions refused on every server: they load native code or touch the client's files
// (SQLite's extension loader and the SQLite ODBC driver's own file functions).
constexpr const char* kRefusedEverywhere[] = {"LOAD_EXTENSION", "FTS3_TOKENIZER", "BLOB_EXPORT", "BLOB_IMPORT",
                                              "WRITEFILE", "READFILE", "EDIT"};

// PostgreSQL functions whose effects a read-only transaction does not stop: signals to
// other sessions, the server's configuration and logs, locks held for the session's
// life, notifications, files written on the server, replication and backups, foreign
// servers, and functions that run a query given as text (which would escape this check).
constexpr const char* kPostgresFunctions[] = {
    "PG_TERMINATE_BACKEND", "PG_CANCEL_BACKEND", "PG_RELOAD_CONF", "PG_ROTATE_LOGFILE", "PG_ROTATE_LOGFILE_OLD",
    "PG_NOTIFY", "PG_PROMOTE", "PG_SWITCH_WAL", "PG_SWITCH_XLOG", "PG_CREATE_RESTORE_POINT",
    "PG_LOG_BACKEND_MEMORY_CONTEXTS", "PG_START_BACKUP", "PG_STOP_BACKUP", "PG_IMPORT_SYSTEM_COLLATIONS",
    "PG_LOGDIR_LS", "QUERY_TO_XML", "QUERY_TO_XMLSCHEMA", "QUERY_TO_XML_AND_XMLSCHEMA", "CURSOR_TO_XML",
    "CURSOR_TO_XMLSCHEMA", "TS_STAT", "LOWRITE", "LOREAD"};
constexpr const char* kPostgresPrefixes[] = {"PG_ADVISORY_", "PG_TRY_ADVISORY_", "DBLINK", "LO_", "PG_STAT_RESET",
                                             "PG_REPLICATION_", "PG_CREATE_", "PG_DROP_", "PG_COPY_", "PG_LOGICAL_",
                                             "PG_WAL_", "PG_XLOG_", "PG_BACKUP_", "PG_FILE_"};

bool refusedFunction(const std::string& name, bool postgres) {
  const std::string u = upper(name);
  for (const char* f : kRefusedEverywhere)
    if (u == f) return true;
  if (!postgres) return false;
  for (const char* f : kPostgresFunctions)
    if (u == f) return true;
  for (const char* p : kPostgresPrefixes)
    if (u.starts_with(p)) return true;
  return false;
}

// Why `sql` is refused under `rules`, or empty.
std::u16string refusal(const std::string& sql, const LexRules& rules, bool postgres) {
  Lexed lexed = lex(sql, rules);
  if (!lexed.refused.empty()) return lexed.refused;
  const auto& t = lexed.tokens;
  for (size_t k = 0; k < t.size(); ++k) {
    if (t[k].kind == Token::Kind::Punct && t[k].text == ";") {
      if (k + 1 < t.size()) return u"it holds more than one statement.";
      continue;
    }
    // A call: a word or quoted name ("name", `name`, [name]) before "(".
    const bool call = k + 1 < t.size() && t[k + 1].kind == Token::Kind::Punct && t[k + 1].text == "(";
    if (t[k].kind == Token::Kind::Word) {
      const std::string w = upper(t[k].text);
      for (const char* kw : kWriting)
        // replace(text, from, to) is a function; the statement names its table first.
        if (w == kw && !(call && w == "REPLACE")) return u"it would change the database (" + u16(w) + u").";
    }
    if (t[k].kind == Token::Kind::Word || t[k].kind == Token::Kind::Name) {
      if (call && refusedFunction(t[k].text, postgres))
        return u"it calls " + u16(t[k].text) + u", which this control never runs.";
    }
  }
  return {};
}

}  // namespace

SqlDialect dialectOfDbms(std::u16string_view dbms) {
  const std::u16string d = asciiLower(dbms);
  if (d.starts_with(u"postgresql")) return {SqlDialect::Kind::PostgreSQL};
  if (d.starts_with(u"sqlite")) return {SqlDialect::Kind::SQLite};
  if (d.starts_with(u"mysql") || d.starts_with(u"mariadb")) return {SqlDialect::Kind::MySQL};
  if (d.starts_with(u"microsoft sql server") || d.starts_with(u"sql server") || d.starts_with(u"sybase") ||
      d.starts_with(u"adaptive server"))
    return {SqlDialect::Kind::SqlServer};
  return {SqlDialect::Kind::Unknown};
}

std::optional<std::vector<std::u16string>> qualifiedName(std::u16string_view s) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  char16_t open = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i < s.size() && open) {
      char16_t close = open == u'[' ? u']' : open;
      if (s[i] == close) {
        if (close != u']' && i + 1 < s.size() && s[i + 1] == close) { ++i; continue; }
        open = 0;
      }
      continue;
    }
    if (i < s.size() && (s[i] == u'"' || s[i] == u'`' || s[i] == u'[')) { open = s[i]; continue; }
    if (i == s.size() || s[i] == u'.') {
      auto part = identifierForm(s.substr(start, i - start));
      if (!part) return std::nullopt;
      parts.push_back(std::move(*part));
      start = i + 1;
    }
  }
  if (open || parts.empty() || parts.size() > 3) return std::nullopt;
  return parts;
}

void checkStatement(const std::u16string& source, SqlDialect dialect) {
  const std::string sql = utf8(source);
  if (!startsAsQuery(sql.c_str()))
    refuseSource(source, u"it is neither the name of a table or view nor a SELECT statement.");
  // A dialect we do not know may be any of those we do: every reading must pass.
  const bool postgres = dialect.kind == SqlDialect::Kind::PostgreSQL || dialect.kind == SqlDialect::Kind::Unknown;
  for (const LexRules& rules : rulesOf(dialect.kind)) {
    std::u16string why = refusal(sql, rules, postgres);
    if (!why.empty()) refuseSource(source, why);
  }
}

std::u16string postgresCursorCheck(std::u16string_view source) {
  auto tag = [](std::u16string_view text, std::u16string_view stem) {
    for (unsigned n = 0;; ++n) {
      std::u16string t = u"$" + std::u16string(stem) + u16(std::to_string(n)) + u"$";
      if (text.find(t) == std::u16string_view::npos) return t;
    }
  };
  const std::u16string inner = tag(source, u"gp_source_");
  const std::u16string outer = tag(std::u16string(source) + inner, u"gp_check_");
  // The line end keeps a closing "--" comment from reaching the closing quote.
  return u"DO " + outer + u" DECLARE c refcursor; BEGIN OPEN c FOR EXECUTE " + inner + std::u16string(source) +
         u"\n" + inner + u"; CLOSE c; END " + outer;
}

void checkStatementBeforeConnecting(const std::u16string& source) {
  const std::string sql = utf8(source);
  if (!startsAsQuery(sql.c_str()))
    refuseSource(source, u"it is neither the name of a table or view nor a SELECT statement.");
  // The quoting most dialects share: "" `` [] names, E'' and $$ strings, nested comments.
  LexRules common;
  common.bracketNames = common.backtickNames = common.eStrings = common.dollarQuotes = common.nestedComments = true;
  std::u16string why = refusal(sql, common, false);
  if (!why.empty()) refuseSource(source, why);
}

}  // namespace gp
