// The script language of the command-line host: literals, commands and the parser that
// turns a whole script into commands before anything runs. A script is checked as a
// whole: every bad line is reported with its file and line, and a script with any error
// runs nothing. Running the commands is runner.h's business; this file knows nothing of
// the form they drive beyond the names it checks (members, events, keys).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/gridpick.h"
#include "control/interface.h"
#include "platform/container.h"
#include "platform/variant.h"

namespace gp::cli {

// A value written in a script. Objects (fonts, pictures) are made afresh each time the
// literal is used, because the control keeps the very object it is handed.
struct Literal {
  Variant value;
  std::shared_ptr<Object> prototype;  // a font or picture literal
  Variant make() const;
};

enum class Op {
  Build, Locale, Container, New, Load, Save, Set, Get, Call, Invoke, Focus, Type, Key,
  KeyDown, KeyUp, Click, DblClick, GridRow, Resize, Move, Paint, AutoPump, Pump,
  EditRequest, On, OnClear, Show, Draw, Echo, Use, About, DataError,
};

struct Command {
  Op op = Op::Echo;
  int line = 0;
  // Member, event, key or file name; the text of `type` and `echo`.
  std::u16string name;
  std::u16string argName;       // `on EVENT set ARG = VALUE`
  std::vector<Literal> args;    // get, call, invoke arguments; set / on: the value
  int32_t dispid = 0;           // invoke
  InvokeKind kind = InvokeKind::Get;
  Build build = Build::V196;
  bool buildGiven = false;      // load build=...: instead of the file's
  std::string locale;
  // Placement and container settings given with key=value.
  std::optional<double> left, top, width, height;
  std::optional<double> scaleHeight;
  bool noScaleHeight = false;
  std::optional<uint32_t> backColor;
  int16_t keyCode = 0, shift = 0;
  ChildId where = ChildId::None;
  int32_t row = 0;              // 1-based; 0 when not given
  int16_t button = 1;
  float x = 0, y = 0;
  bool flag = false;            // focus in, autopump on, editrequest allow
  int index = 0;                // use N (1-based)
  int16_t dataErr = 0;          // dataerror N
};

struct ScriptError {
  std::string file;
  int line = 0;
  std::string message;
  std::string text() const { return file + ":" + std::to_string(line) + ": " + message; }
};

struct Script {
  std::string file;  // as named on the command line, for messages
  std::vector<Command> commands;
  std::vector<ScriptError> errors;
  bool usesSample = false;  // a string holds $SAMPLE
  bool usesTemp = false;    // a string holds $TEMP
  bool ok() const { return errors.empty(); }
};

// Text put in place of $SAMPLE and $TEMP inside strings; when a name is empty the
// variable is left as written (and the script records that it is used).
struct Substitutions {
  std::u16string sample;
  std::u16string temp;
};

// Parses a whole script. Never throws for bad input: errors are collected in
// Script::errors, one per bad line, in line order.
Script parseScript(std::string_view text, const std::string& file, const Substitutions& subs = {});

// One literal on its own ("5", "I4(5)", "#12/25/2020#", "<Font Name=\"Arial\">"), for
// tests and tools; nullopt with a message when it is not a literal.
std::optional<Literal> parseLiteral(std::string_view text, std::string* error = nullptr);

// Key code for a key name (Enter, F5, a, 7, 65...); nullopt for an unknown name.
std::optional<int16_t> keyCodeForName(std::u16string_view name);

}  // namespace gp::cli
