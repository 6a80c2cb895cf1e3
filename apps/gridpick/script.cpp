// The script parser: a line tokenizer, the literal forms of the control's platform
// (typed numbers, hexadecimal, dates between # signs, font and picture literals) and one
// parse rule per command. It also checks what can be checked before running: member and
// event names, key names, option names, and that a command that needs a control comes
// after one is placed.
#include "script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>

#include "control/events.h"
#include "control/literal.h"
#include "platform/font.h"
#include "platform/locale.h"
#include "platform/strings.h"

namespace gp::cli {

// Turns script text into a list of commands, collecting a message for each bad line instead of
// stopping at the first. parseScript cuts the text into lines; Tokenizer splits a line, and
// parseCommand picks a CommandLine parser by the first word to fill a Command. Echo lines leave
// this path early and keep their text. A broken rule throws Bad, which parseScript catches per
// line. Context carries the count of placed controls forward, so lines must be parsed in order. A
// literal keeps its object as a prototype, from which make gives a fresh font or picture at each
// use.
Variant Literal::make() const {
  if (auto f = std::dynamic_pointer_cast<Font>(prototype)) return Variant::object(f->clone());
  if (auto p = std::dynamic_pointer_cast<Picture>(prototype))
    return Variant::object(std::make_shared<Picture>(*p));
  return value;
}

namespace {

// A failure of one line; caught per line by the parser. The literal readers throw the
// same.
using Bad = LiteralError;

[[noreturn]] void bad(std::string message) { throw Bad{std::move(message)}; }

// Changes only A to Z, so the bytes of other UTF-8 characters pass through and the result does not
// depend on the C locale. Command words, option keys and key names are looked up in this form.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

bool iequals(std::string_view a, std::string_view b) { return lower(a) == lower(b); }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// ------------------------------------------------------------------ tokens

struct Token {
  // A parser must check the kind before it reads a field: a String fills str and leaves text
  // empty, and the other kinds do the reverse.
  enum class Kind { Word, String, Date, Equals, Object } kind;
  std::string text;     // a word as written; the inside of a date or object literal
  std::u16string str;   // a string's value
};

// Works on one line and keeps references to the substitutions and the script, so it must not
// outlive them. Besides giving tokens it sets usesSample and usesTemp in the script.
class Tokenizer {
 public:
  Tokenizer(std::string_view line, const Substitutions& subs, Script& script)
      : s_(line), subs_(subs), script_(script) {}

  std::vector<Token> all() {
    std::vector<Token> out;
    for (;;) {
      while (pos_ < s_.size() && isBlank(s_[pos_])) ++pos_;
      if (pos_ >= s_.size()) break;
      out.push_back(next());
    }
    return out;
  }

 private:
  // Expects pos_ on a character that is not blank, which all() sees to, and leaves it just past
  // the token. An = needs no blanks around it: left=10 gives the word left, an Equals and the word
  // 10.
  Token next() {
    char c = s_[pos_];
    if (c == '"') {
      Token t = string();
      // A quote meant inside the string ended it: say so, rather than what the pieces
      // make of the line.
      if (pos_ < s_.size() && !isBlank(s_[pos_]) && s_[pos_] != '=') unescapedQuote("\"" + utf8(t.str) + "\"");
      return t;
    }
    if (c == '#') return enclosed('#', Token::Kind::Date, "date literal");
    if (c == '<') return object();
    if (c == '=') {
      ++pos_;
      return {Token::Kind::Equals, "=", {}};
    }
    size_t start = pos_;
    while (pos_ < s_.size() && !isBlank(s_[pos_]) && s_[pos_] != '=' && s_[pos_] != '"') ++pos_;
    // A quoted value must follow a blank or an =, so ab"c" is refused here rather than read as a
    // word and a string.
    if (pos_ < s_.size() && s_[pos_] == '"') unescapedQuote(std::string(s_.substr(start, pos_ - start)));
    return {Token::Kind::Word, std::string(s_.substr(start, pos_ - start)), {}};
  }

  [[noreturn]] void unescapedQuote(const std::string& before) {
    bad("a \" right after " + before + " (a quote inside a string is written \\\")");
  }

  Token string() {
    ++pos_;  // opening quote
    std::u16string value;
    std::string run;  // raw UTF-8 not yet converted
    // Plain bytes are gathered and converted together, because converting them one at a time would
    // break up characters of several bytes. It has to run before an escape is appended to value,
    // or the text before the escape would end up after it.
    auto flush = [&] {
      value += u16(run);
      run.clear();
    };
    for (;;) {
      if (pos_ >= s_.size()) bad("the string has no closing quote");
      char c = s_[pos_];
      if (c == '"') {
        ++pos_;
        break;
      }
      if (c == '\\') {
        flush();
        // The escape is read as a unit, so the quote of \" never reaches the test for the closing
        // quote above.
        readEscape(s_, pos_, value);
        continue;
      }
      // On a match variable() has already moved pos_ past the name, hence the continue. A $ that
      // starts neither name is an ordinary character.
      if (c == '$' && variable("$SAMPLE", subs_.sample, script_.usesSample, run)) continue;
      if (c == '$' && variable("$TEMP", subs_.temp, script_.usesTemp, run)) continue;
      run += c;
      ++pos_;
    }
    flush();
    return {Token::Kind::String, {}, std::move(value)};
  }

  // $NAME at pos_: appends its replacement (or the name itself when there is none yet).
  bool variable(std::string_view name, const std::u16string& replacement, bool& used,
                std::string& run) {
    if (s_.substr(pos_, name.size()) != name) return false;
    char after = pos_ + name.size() < s_.size() ? s_[pos_ + name.size()] : ' ';
    // The name must end here: $TEMP/x is replaced, but $TEMPO and $TEMP_1 stay ordinary text. At
    // the end of the line the blank chosen above stands for the next character, so a name there
    // counts as ended.
    if (std::isalnum(static_cast<unsigned char>(after)) || after == '_') return false;
    // The use is recorded even when there is no replacement yet, so a caller can parse once to
    // learn what the script needs and parse again with the real paths.
    used = true;
    run += replacement.empty() ? std::string(name) : utf8(replacement);
    pos_ += name.size();
    return true;
  }

  // There are no escapes in this form: the first closing character ends the literal. The token
  // keeps what lies between the two signs, and pos_ ends after the second.
  Token enclosed(char close, Token::Kind kind, const char* what) {
    size_t start = ++pos_;
    size_t end = s_.find(close, start);
    if (end == std::string_view::npos) bad(std::string("the ") + what + " has no closing " + close);
    pos_ = end + 1;
    return {kind, std::string(s_.substr(start, end - start)), {}};
  }

  // A > inside a quoted part does not end the literal, so the scan has to follow strings and their
  // escapes. The inside is kept raw for readObjectLiteral, and $SAMPLE and $TEMP are not replaced
  // in it.
  Token object() {
    size_t start = ++pos_;
    bool inString = false;
    for (; pos_ < s_.size(); ++pos_) {
      char c = s_[pos_];
      if (inString) {
        // Steps over the escaped character too, so \" does not end the string. A backslash at the
        // end of the line moves pos_ past the end; the loop then stops and the missing > is
        // reported.
        if (c == '\\') ++pos_;
        else if (c == '"') inString = false;
      } else if (c == '"') {
        inString = true;
      } else if (c == '>') {
        Token t{Token::Kind::Object, std::string(s_.substr(start, pos_ - start)), {}};
        ++pos_;
        return t;
      }
    }
    bad("the object literal has no closing >");
  }

  std::string_view s_;
  size_t pos_ = 0;
  const Substitutions& subs_;
  Script& script_;
};

std::vector<Token> tokenize(std::string_view line, const Substitutions& subs, Script& script) {
  return Tokenizer(line, subs, script).all();
}

// ------------------------------------------------------------------ text helpers

std::vector<std::string_view> split(std::string_view s, char sep) {
  // Empty parts are kept: a++b split at + gives a, an empty part and b, and an empty text gives
  // one empty part. The views point into the text of s, which must outlive them.
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    size_t end = s.find(sep, start);
    out.push_back(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// ------------------------------------------------------------------ literals

// The literal forms are control/literal.h's; the script adds $SAMPLE and $TEMP inside
// strings (the tokenizer's) and makes objects afresh at each use (Literal::make).
Literal valueOf(const Token& t) {
  switch (t.kind) {
    case Token::Kind::String: return Literal{Variant(t.str), nullptr};
    case Token::Kind::Date: return Literal{readDateLiteral(t.text), nullptr};
    case Token::Kind::Object: {
      Variant v = readObjectLiteral(t.text);
      // The object read here becomes the prototype that Literal::make copies when it is a font or
      // a picture. The other forms leave the prototype null, and make returns their value itself.
      return Literal{v, v.rawObject()};
    }
    case Token::Kind::Word: return Literal{readWordLiteral(t.text), nullptr};
    case Token::Kind::Equals: break;
  }
  bad("a value is missing before =");
}

// ------------------------------------------------------------------ commands

struct Options {
  // The keys are in lower case. The tokens stay unread because each option takes its own kind of
  // value, which the command's parser checks.
  std::map<std::string, Token> values;
};

// key=value pairs from tokens[from]; every key must be one of `allowed`.
Options options(const std::vector<Token>& toks, size_t from, std::initializer_list<const char*> allowed,
                const std::string& command) {
  Options o;
  // An option is three tokens, hence the step. In load f left=10 the tokens from index 2 are left,
  // = and 10; a lone word, or an = where the value belongs, is refused with the list of keys.
  for (size_t i = from; i < toks.size(); i += 3) {
    if (toks[i].kind != Token::Kind::Word || i + 2 >= toks.size() || toks[i + 1].kind != Token::Kind::Equals ||
        toks[i + 2].kind == Token::Kind::Equals) {
      std::string names;
      for (const char* a : allowed) names += std::string(names.empty() ? "" : ", ") + a + "=";
      bad(command + ": expected " + (allowed.size() ? names : std::string("nothing more")) + " here");
    }
    std::string key = lower(toks[i].text);
    // The key is already in lower case, so the names in `allowed` must be written that way or they
    // would never match.
    if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return key == a; })) {
      std::string names;
      for (const char* a : allowed) names += std::string(names.empty() ? "" : ", ") + a;
      bad(command + " takes no option " + toks[i].text +
          (allowed.size() ? " (it takes " + names + ")" : std::string()));
    }
    if (o.values.count(key)) bad(command + ": " + toks[i].text + " is given twice");
    o.values.emplace(key, toks[i + 2]);
  }
  return o;
}

// Only a bare word will do: "10" in quotes is refused. The conversion is fixed to en-US, so a
// number in a script means the same whatever the locale command has chosen.
double numberOf(const Token& t, const std::string& what) {
  if (t.kind != Token::Kind::Word) bad(what + " takes a number");
  auto n = readNumberLiteral(t.text);
  if (!n) bad(what + " takes a number, not " + t.text);
  return n->toR8(Locale::enUS());
}

int64_t wholeOf(const Token& t, const std::string& what, int64_t lo = INT32_MIN, int64_t hi = INT32_MAX) {
  double d = numberOf(t, what);
  // The range is tested on the double, before the cast, because casting a value that does not fit
  // is undefined. With the default bounds both 2.5 and 3000000000 are refused.
  if (d != std::floor(d) || d < double(lo) || d > double(hi))
    bad(what + " takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
  return int64_t(d);
}

// An option that is not given leaves its field empty, which is not the same as 0. Left and top may
// be negative; width and height may be 0 but not less.
void placement(Command& c, const Options& o, const std::string& cmd) {
  auto get = [&](const char* k, std::optional<double>& into) {
    if (auto it = o.values.find(k); it != o.values.end()) into = numberOf(it->second, cmd + " " + k);
  };
  get("left", c.left);
  get("top", c.top);
  get("width", c.width);
  get("height", c.height);
  if ((c.width && *c.width < 0) || (c.height && *c.height < 0)) bad(cmd + ": sizes are not negative");
}

// A bare word serves for names without blanks, quotes or =. Only the quoted form can hold $SAMPLE
// or $TEMP, since the tokenizer replaces them in strings alone.
std::u16string fileName(const Token& t, const std::string& cmd) {
  if (t.kind == Token::Kind::String) return t.str;
  if (t.kind == Token::Kind::Word) return u16(t.text);
  bad(cmd + " takes a file name");
}

// Matches without regard to ASCII case and returns null for an unknown name. The pointer leads
// into the event table, so parseOn can store the table's spelling instead of the script's.
const EventInfo* eventNamed(const std::string& name) {
  for (const auto& e : eventTable())
    if (equalsIgnoreAsciiCase(e.name, u16(name))) return &e;
  return nullptr;
}

int16_t shiftOf(const Token& t) {
  if (t.kind == Token::Kind::Word) {
    // A number is tried first and taken as the bits themselves. Otherwise the names are combined:
    // Shift+Ctrl sets two bits, and naming one twice changes nothing. Blanks around the + would
    // end the word, so the names must be joined without them; a trailing + leaves an empty part,
    // which is refused.
    if (auto n = readNumberLiteral(t.text)) {
      double d = n->toR8(Locale::enUS());
      if (d != std::floor(d) || d < -32768 || d > 32767) bad("shift takes a whole number");
      return int16_t(d);
    }
    int16_t s = 0;
    for (std::string_view part : split(t.text, '+')) {
      if (iequals(part, "shift")) s |= shiftbit::Shift;
      else if (iequals(part, "ctrl")) s |= shiftbit::Ctrl;
      else if (iequals(part, "alt")) s |= shiftbit::Alt;
      else bad("shift takes a number or Shift, Ctrl, Alt joined with +");
    }
    return s;
  }
  bad("shift takes a number or Shift, Ctrl, Alt joined with +");
}

// The count includes the command word itself, so 1 means that the command takes no arguments.
void expectCount(const std::vector<Token>& toks, size_t n, const std::string& usage) {
  if (toks.size() != n) bad("usage: " + usage);
}

const std::string& wordAt(const std::vector<Token>& toks, size_t i, const std::string& usage) {
  if (i >= toks.size() || toks[i].kind != Token::Kind::Word) bad("usage: " + usage);
  return toks[i].text;
}

Build buildNamed(const std::string& b) {
  if (b == "1.96") return Build::V196;
  if (b == "1.80" || b == "1.8") return Build::V180;
  bad("unknown build " + b + " (use 1.96 or 1.80)");
}

// One Context serves the whole script. Only new and load raise the count, as their last step, so a
// line that fails adds nothing and later commands may then report a missing control too.
struct Context {
  int placed = 0;  // controls placed by the lines before
};

void needControl(const Context& ctx, const std::string& cmd) {
  if (ctx.placed == 0) bad(cmd + " needs a control on the form: place one first with new or load");
}

// One command line being parsed: its tokens, what the lines before it placed, and the
// command it becomes. Each command word has its parser (commandParsers); a parser shared
// by several words tells them apart by `cmd`.
struct CommandLine {
  // These references belong to the caller of parseCommand; a CommandLine lives only for that one
  // call.
  const std::vector<Token>& toks;
  Context& ctx;
  const Substitutions& subs;
  Script& script;
  const std::string cmd;  // the command word, lower case
  Command c;

  // Reads all tokens from `from` to the end of the line as values. An empty list is valid, which
  // lets get, call and invoke go without arguments.
  std::vector<Literal> values(size_t from) {
    std::vector<Literal> out;
    for (size_t i = from; i < toks.size(); ++i) {
      if (toks[i].kind == Token::Kind::Equals) bad(cmd + ": unexpected =");
      out.push_back(valueOf(toks[i]));
    }
    return out;
  }
  // Never returns null, since an unknown name throws; the callers use the result at once to store
  // the name as the member table has it.
  const MemberInfo* member(const std::string& name) {
    const MemberInfo* m = findMember(u16(name));
    if (!m) bad("\"" + name + "\" is no property or method of the control");
    return m;
  }

  void parseBuild() {
    expectCount(toks, 2, "build 1.96 | build 1.80");
    c.build = buildNamed(toks[1].text);
    c.op = Op::Build;
  }

  void parseLocale() {
    expectCount(toks, 2, "locale en-US | it-IT | de-DE");
    if (!Locale::byName(toks[1].text)) bad("unknown locale " + toks[1].text + " (use en-US, it-IT or de-DE)");
    c.locale = toks[1].text;
    c.op = Op::Locale;
  }

  void parseContainer() {
    Options o = options(toks, 1, {"width", "height", "scaleheight", "backcolor"}, "container");
    placement(c, o, "container");
    if (auto it = o.values.find("scaleheight"); it != o.values.end()) {
      // The word none is a choice of its own: it sets noScaleHeight, while leaving the option out
      // sets neither field.
      if (it->second.kind == Token::Kind::Word && iequals(it->second.text, "none")) c.noScaleHeight = true;
      else c.scaleHeight = numberOf(it->second, "container scaleheight");
    }
    if (auto it = o.values.find("backcolor"); it != o.values.end()) {
      // The range covers signed and unsigned spellings of the same 32 bits: -1 and 4294967295 both
      // end as 4294967295 after the cast.
      c.backColor = uint32_t(wholeOf(it->second, "container backcolor", INT32_MIN, UINT32_MAX));
    }
    c.op = Op::Container;
  }

  void parseNew() {
    placement(c, options(toks, 1, {"left", "top", "width", "height"}, "new"), "new");
    c.op = Op::New;
    ++ctx.placed;
  }

  void parseLoad() {
    if (toks.size() < 2) bad("usage: load FILE [control=NAME] [build=1.96|1.80] [left=L] [top=T] [width=W] [height=H]");
    c.name = fileName(toks[1], "load");
    Options o = options(toks, 2, {"control", "build", "left", "top", "width", "height"}, "load");
    placement(c, o, "load");
    if (auto it = o.values.find("control"); it != o.values.end()) c.argName = fileName(it->second, "load control");
    if (auto it = o.values.find("build"); it != o.values.end()) {
      c.build = buildNamed(it->second.text);
      // Records that the line itself named a build, which the value in c.build alone could not
      // show.
      c.buildGiven = true;
    }
    c.op = Op::Load;
    ++ctx.placed;
  }

  // about [build=1.96|1.80]: the About page of that build, else of the current control's
  // build, else of the build new controls get.
  void parseAbout() {
    Options o = options(toks, 1, {"build"}, "about");
    if (auto it = o.values.find("build"); it != o.values.end()) {
      c.build = buildNamed(it->second.text);
      c.buildGiven = true;
    }
    c.op = Op::About;
  }

  // dataerror N: the list's data control reports data error N, as it does for an error
  // outside any call; the control raises Error with DataErr and Response.
  void parseDataError() {
    expectCount(toks, 2, "dataerror NUMBER");
    c.dataErr = int16_t(wholeOf(toks[1], "dataerror", -32768, 32767));
    needControl(ctx, "dataerror");
    c.op = Op::DataError;
  }

  void parseSave() {
    expectCount(toks, 2, "save FILE");
    c.name = fileName(toks[1], "save");
    needControl(ctx, "save");
    c.op = Op::Save;
  }

  void parseSet() {
    const std::string usage = "set NAME = VALUE";
    // The four tokens are set, NAME, = and VALUE, so values(3) below gives exactly one literal.
    if (toks.size() != 4 || toks[1].kind != Token::Kind::Word || toks[2].kind != Token::Kind::Equals)
      bad("usage: " + usage);
    c.name = member(toks[1].text)->name;
    c.args = values(3);
    needControl(ctx, "set");
    c.op = Op::Set;
  }

  void parseGetOrCall() {
    c.name = member(wordAt(toks, 1, cmd + " NAME [ARG...]"))->name;
    c.args = values(2);
    needControl(ctx, cmd);
    c.op = cmd == "get" ? Op::Get : Op::Call;
  }

  void parseInvoke() {
    const std::string usage = "invoke ID get|let|set|method [ARG...]";
    if (toks.size() < 3 || toks[1].kind != Token::Kind::Word || toks[2].kind != Token::Kind::Word) bad("usage: " + usage);
    auto id = readNumberLiteral(toks[1].text);
    // The type decides here, so 1.5 is refused before any conversion could round it. The number is
    // not looked up in the member table, which lets a script pass an identifier that no member
    // has.
    if (!id || (id->type() != VarType::Integer && id->type() != VarType::Long))
      bad("invoke: the identifier is a whole number, decimal or &H...");
    c.dispid = id->toI4(Locale::enUS());
    std::string k = lower(toks[2].text);
    if (k == "get") c.kind = InvokeKind::Get;
    else if (k == "let") c.kind = InvokeKind::Let;
    else if (k == "set") c.kind = InvokeKind::Set;
    else if (k == "method") c.kind = InvokeKind::Method;
    else bad("usage: " + usage);
    c.args = values(3);
    needControl(ctx, "invoke");
    c.op = Op::Invoke;
  }

  void parseFocus() {
    expectCount(toks, 2, "focus in | focus out");
    std::string w = lower(toks[1].text);
    if (w != "in" && w != "out") bad("usage: focus in | focus out");
    c.flag = w == "in";
    // Only taking the focus needs a control; focus out is accepted on an empty form.
    if (c.flag) needControl(ctx, "focus in");
    c.op = Op::Focus;
  }

  void parseType() {
    // The text must be in quotes, even a single word. No control is asked for here, nor in
    // parseKey.
    if (toks.size() != 2 || toks[1].kind != Token::Kind::String) bad("usage: type \"TEXT\"");
    c.name = toks[1].str;
    c.op = Op::Type;
  }

  void parseKey() {
    const std::string usage = cmd + " NAME [shift=N]";
    if (toks.size() < 2) bad("usage: " + usage);
    std::u16string keyName;
    if (toks[1].kind == Token::Kind::Word) keyName = u16(toks[1].text);
    else if (toks[1].kind == Token::Kind::String) keyName = toks[1].str;
    else bad("usage: " + usage);
    auto code = keyCodeForName(keyName);
    if (!code) bad("unknown key " + utf8(keyName) + " (a key name such as Enter, Down or F2, a letter, a digit or a key code)");
    c.keyCode = *code;
    c.name = keyName;
    Options o = options(toks, 2, {"shift"}, cmd);
    if (auto it = o.values.find("shift"); it != o.values.end()) c.shift = shiftOf(it->second);
    // The last choice is a fallback that relies on the table sending only key, keydown and keyup
    // here.
    c.op = cmd == "key" ? Op::Key : cmd == "keydown" ? Op::KeyDown : Op::KeyUp;
  }

  void parseClick() {
    const std::string usage = "click text|button|grid|surface [row=N] [button=left|right|middle] [x=X] [y=Y]";
    std::string w = lower(wordAt(toks, 1, usage));
    if (w == "text") c.where = ChildId::Text2;
    else if (w == "button") c.where = ChildId::Command1;
    else if (w == "grid") c.where = ChildId::DBGrid1;
    else if (w == "surface") c.where = ChildId::Surface;
    else bad("usage: " + usage);
    Options o = options(toks, 2, {"row", "button", "x", "y"}, "click");
    if (auto it = o.values.find("row"); it != o.values.end()) {
      if (c.where != ChildId::DBGrid1) bad("click: row= is for a click in the grid");
      c.row = int32_t(wholeOf(it->second, "click row"));
      if (c.row < 1) bad("click: rows are counted from 1");
    }
    if (auto it = o.values.find("button"); it != o.values.end()) {
      std::string b = lower(it->second.text);
      // The three names count only as bare words. Anything else must be a 16-bit whole number, so
      // button="left" in quotes is refused by numberOf.
      if (it->second.kind == Token::Kind::Word && b == "left") c.button = button::Left;
      else if (it->second.kind == Token::Kind::Word && b == "right") c.button = button::Right;
      else if (it->second.kind == Token::Kind::Word && b == "middle") c.button = button::Middle;
      else c.button = int16_t(wholeOf(it->second, "click button", -32768, 32767));
    }
    if (auto it = o.values.find("x"); it != o.values.end()) c.x = float(numberOf(it->second, "click x"));
    if (auto it = o.values.find("y"); it != o.values.end()) c.y = float(numberOf(it->second, "click y"));
    needControl(ctx, "click");
    c.op = Op::Click;
  }

  void parseDblClick() {
    expectCount(toks, 2, "dblclick text");
    if (!iequals(toks[1].text, "text")) bad("usage: dblclick text");
    c.where = ChildId::Text2;
    needControl(ctx, "dblclick");
    c.op = Op::DblClick;
  }

  void parseGridRow() {
    expectCount(toks, 2, "gridrow N");
    // Any 32-bit whole number passes here, zero and negative ones included, unlike row= of click,
    // which starts at 1.
    c.row = int32_t(wholeOf(toks[1], "gridrow"));
    needControl(ctx, "gridrow");
    c.op = Op::GridRow;
  }

  void parseResizeOrMove() {
    const std::string usage = cmd == "resize" ? "resize WIDTH HEIGHT" : "move LEFT TOP";
    expectCount(toks, 3, usage);
    double a = numberOf(toks[1], cmd), b = numberOf(toks[2], cmd);
    if (cmd == "resize") {
      // The check is for sizes alone; the positions that move takes may be negative.
      if (a < 0 || b < 0) bad("resize: sizes are not negative");
      c.width = a, c.height = b;
      c.op = Op::Resize;
    } else {
      c.left = a, c.top = b;
      c.op = Op::Move;
    }
    needControl(ctx, cmd);
  }

  void parseNoArguments() {
    expectCount(toks, 1, cmd);
    // Draw is the fallback, so another word sent here by the table would need its own case or it
    // would draw.
    c.op = cmd == "paint" ? Op::Paint : cmd == "pump" ? Op::Pump : cmd == "show" ? Op::Show : Op::Draw;
    if (cmd != "pump") needControl(ctx, cmd);
  }

  void parseSwitch() {
    // Both words must be in lower case because the script's word is lowered before the comparison:
    // autopump ON sets the flag, editrequest DENY clears it.
    const char* yes = cmd == "autopump" ? "on" : "allow";
    const char* no = cmd == "autopump" ? "off" : "deny";
    const std::string usage = cmd + " " + yes + " | " + cmd + " " + no;
    expectCount(toks, 2, usage);
    std::string w = lower(toks[1].text);
    if (w != yes && w != no) bad("usage: " + usage);
    c.flag = w == yes;
    c.op = cmd == "autopump" ? Op::AutoPump : Op::EditRequest;
  }

  void parseOn() {
    const std::string usage = "on EVENT set ARG = VALUE | on EVENT clear";
    const EventInfo* e = eventNamed(wordAt(toks, 1, usage));
    if (!e) bad("\"" + toks[1].text + "\" is no event of the control");
    c.name = e->name;
    std::string w = lower(wordAt(toks, 2, usage));
    if (w == "clear") {
      // Exactly three tokens, so clear works on the event as a whole and takes no argument name.
      // Neither form of on asks for a control, so handlers can be set before the first new or
      // load.
      expectCount(toks, 3, usage);
      c.op = Op::OnClear;
    } else if (w == "set") {
      // The six tokens are on, EVENT, set, ARG, = and VALUE; values(5) below therefore gives
      // exactly one literal.
      if (toks.size() != 6 || toks[3].kind != Token::Kind::Word || toks[4].kind != Token::Kind::Equals)
        bad("usage: " + usage);
      auto p = std::find_if(e->params.begin(), e->params.end(),
                            [&](const std::u16string& n) { return equalsIgnoreAsciiCase(n, u16(toks[3].text)); });
      if (p == e->params.end()) {
        std::string names;
        for (const auto& n : e->params) names += (names.empty() ? "" : ", ") + utf8(n);
        bad("the event " + utf8(e->name) + (names.empty() ? " has no arguments" : " has the arguments " + names));
      }
      c.argName = *p;
      c.args = values(5);
      c.op = Op::On;
    } else {
      bad("usage: " + usage);
    }
  }

  void parseUse() {
    expectCount(toks, 2, "use N");
    // N is not compared with the number of controls placed so far. The parser asks only that N is
    // at least 1 and that something was placed.
    c.index = int(wholeOf(toks[1], "use"));
    if (c.index < 1) bad("use: controls are counted from 1");
    needControl(ctx, "use");
    c.op = Op::Use;
  }
};

using CommandParser = void (CommandLine::*)();

const std::map<std::string, CommandParser>& commandParsers() {
  // Built once, at the first call. The keys must be in lower case, as the lookup uses the lowered
  // command word, and a word that shares a parser must also be told apart inside it.
  static const std::map<std::string, CommandParser> table = {
      {"build", &CommandLine::parseBuild},
      {"locale", &CommandLine::parseLocale},
      {"container", &CommandLine::parseContainer},
      {"new", &CommandLine::parseNew},
      {"load", &CommandLine::parseLoad},
      {"save", &CommandLine::parseSave},
      {"about", &CommandLine::parseAbout},
      {"dataerror", &CommandLine::parseDataError},
      {"set", &CommandLine::parseSet},
      {"get", &CommandLine::parseGetOrCall},
      {"call", &CommandLine::parseGetOrCall},
      {"invoke", &CommandLine::parseInvoke},
      {"focus", &CommandLine::parseFocus},
      {"type", &CommandLine::parseType},
      {"key", &CommandLine::parseKey},
      {"keydown", &CommandLine::parseKey},
      {"keyup", &CommandLine::parseKey},
      {"click", &CommandLine::parseClick},
      {"dblclick", &CommandLine::parseDblClick},
      {"gridrow", &CommandLine::parseGridRow},
      {"resize", &CommandLine::parseResizeOrMove},
      {"move", &CommandLine::parseResizeOrMove},
      {"paint", &CommandLine::parseNoArguments},
      {"pump", &CommandLine::parseNoArguments},
      {"show", &CommandLine::parseNoArguments},
      {"draw", &CommandLine::parseNoArguments},
      {"autopump", &CommandLine::parseSwitch},
      {"editrequest", &CommandLine::parseSwitch},
      {"on", &CommandLine::parseOn},
      {"use", &CommandLine::parseUse},
  };
  return table;
}

Command parseCommand(const std::vector<Token>& toks, Context& ctx,
                     const Substitutions& subs, Script& script) {
  // Needs at least one token, which parseScript makes sure of. The initializers follow the order
  // of the fields, and the line number is left for parseScript to fill in.
  CommandLine line{toks, ctx, subs, script, lower(toks[0].text), {}};
  const auto& parsers = commandParsers();
  auto it = parsers.find(line.cmd);
  if (it == parsers.end()) bad("unknown command \"" + toks[0].text + "\"");
  (line.*it->second)();
  return line.c;
}

// echo takes the rest of its line as written, or the value of one string literal.
bool isEcho(std::string_view t) {
  // A blank or the end must follow the word, so echoes is not an echo line. Neither is echo"x",
  // which goes to the tokenizer and is refused there.
  return t.size() >= 4 && iequals(t.substr(0, 4), "echo") && (t.size() == 4 || isBlank(t[4]));
}

Command echoCommand(std::string_view t, int lineNo, const Substitutions& subs, Script& script) {
  Command c;
  c.op = Op::Echo;
  c.line = lineNo;
  std::string_view rest = trimmed(t.substr(4));
  c.name = u16(rest);
  if (!rest.empty() && rest.front() == '"') {
    try {
      // The flags go to a scratch script first and are merged only when the rest is one string. So
      // echo "$TEMP" counts as a use, while echo $TEMP and echo "$TEMP" "b" are printed as written
      // and ask for nothing.
      Script scratch;
      auto toks = tokenize(rest, subs, scratch);
      if (toks.size() == 1 && toks[0].kind == Token::Kind::String) {
        c.name = toks[0].str;
        script.usesSample |= scratch.usesSample;
        script.usesTemp |= scratch.usesTemp;
      }
    } catch (const Bad&) {
      // Not one string: the text as written.
    }
  }
  return c;
}

}  // namespace

Script parseScript(std::string_view text, const std::string& file, const Substitutions& subs) {
  Script script;
  script.file = file;
  // Drops the UTF-8 byte order mark, which would otherwise become part of the first word.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Context ctx;
  int lineNo = 0;
  size_t start = 0;
  // With <= a text that is empty or ends in a newline gets one more pass over an empty line, which
  // adds nothing. The loop really ends at the break taken when no newline is left.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view t = trimmed(line);
    // A # makes a comment only as the first character that is not blank; further along the line it
    // opens a date literal.
    if (!t.empty() && t.front() != '#') {
      try {
        if (isEcho(t)) {
          script.commands.push_back(echoCommand(t, lineNo, subs, script));
          if (end == std::string_view::npos) break;
          start = end + 1;
          continue;
        }
        if (t.find('\0') != std::string_view::npos) bad("the line holds a NUL character");
        auto toks = tokenize(t, subs, script);
        // The line is trimmed and not empty, so there is always a first token to look at.
        if (toks[0].kind != Token::Kind::Word) bad("a line starts with a command");
        Command c = parseCommand(toks, ctx, subs, script);
        c.line = lineNo;
        script.commands.push_back(std::move(c));
      } catch (const Bad& b) {
        // Parsing goes on with the next line, so one pass gathers the errors of the whole script.
        // The commands of the good lines are kept too, so a caller must look at errors before
        // running them.
        script.errors.push_back({file, lineNo, b.message});
      }
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return script;
}

std::optional<Literal> parseLiteral(std::string_view text, std::string* error) {
  Script scratch;
  try {
    // No substitutions are given, so $SAMPLE and $TEMP stay in a string as written, and the flags
    // they set are dropped with the scratch script. An empty text gives no token and fails the
    // count below.
    auto toks = tokenize(trimmed(text), {}, scratch);
    if (toks.size() != 1) bad("one value expected");
    return valueOf(toks[0]);
  } catch (const Bad& b) {
    if (error) *error = b.message;
    return std::nullopt;
  }
}

std::optional<int16_t> keyCodeForName(std::u16string_view name16) {
  std::string name = lower(utf8(name16));
  static const std::map<std::string, int16_t> names = {
      {"enter", key::Enter},     {"return", key::Enter},    {"ctrl", key::Ctrl},
      {"control", key::Ctrl},    {"shift", key::Shift},     {"alt", key::Alt},
      {"up", key::Up},           {"down", key::Down},       {"left", key::Left},
      {"right", key::Right},     {"home", key::Home},       {"end", key::End},
      {"pageup", key::PageUp},   {"pagedown", key::PageDown}, {"escape", key::Escape},
      {"esc", key::Escape},      {"tab", key::Tab},         {"backspace", key::Back},
      {"back", key::Back},       {"delete", key::Delete},   {"del", key::Delete},
      {"space", key::Space},     {"insert", 45},
  };
  if (auto it = names.find(name); it != names.end()) return it->second;
  if (name.size() >= 2 && name[0] == 'f' && std::all_of(name.begin() + 1, name.end(), ::isdigit)) {
    int n = std::atoi(name.c_str() + 1);
    // f1 gives F1 itself and f12 gives F1 + 11; f0 and f13 are no keys. A lone f is too short for
    // this branch and is read as a letter below.
    if (n >= 1 && n <= 12) return int16_t(key::F1 + n - 1);
    return std::nullopt;
  }
  // The name is already in lower case, so a and A both give 65, the code of the capital letter.
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return int16_t(name[0] - 'a' + 'A');
  // Must come before the numeric form: 5 means the digit key, code 53, and not key code 5. Codes
  // from 10 up can be written as plain numbers, so 13 gives 13.
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return int16_t(name[0]);
  // At most three digits, which keeps the number small before the range test; 0 and 255 are
  // refused there.
  if (!name.empty() && std::all_of(name.begin(), name.end(), ::isdigit) && name.size() <= 3) {
    int n = std::atoi(name.c_str());
    if (n >= 1 && n <= 254) return int16_t(n);
  }
  return std::nullopt;
}

}  // namespace gp::cli
