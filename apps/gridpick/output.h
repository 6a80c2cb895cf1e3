// How the command-line host prints what happens: one line per trace entry, either as
// text (the script language's own literals) or as one JSON object per line. Paths of the
// sample database and of the run's temporary folder are written back as $SAMPLE and
// $TEMP, so a trace reads the same on every machine and its strings read back as the
// same values. The state snapshot of `show` is built here too.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hosts/headless/headless_host.h"

namespace gp::cli {

using Json = nlohmann::ordered_json;

class Output {
 public:
  Output(std::ostream& out, bool json) : out_(out), json_(json) {}

  // Texts written back as $SAMPLE and $TEMP (empty: none).
  void setMasks(std::u16string sample, std::u16string temp);
  // The script line the next entries come from (JSON only); 0 for none.
  void setLine(int line) { line_ = line; }
  // The control a line is about is named ("[2] ...", "instance": 2) once the form holds
  // more than one; ids are the form's (0-based), printed from 1.
  void setInstanceCount(size_t n) { instances_ = n; }

  void entry(const headless::TraceEntry& e);
  void value(int instance, const std::u16string& name, const Variant& v);
  void error(int instance, int32_t number, const std::u16string& text);
  void state(int instance, const Json& snapshot);
  void about(const Json& page);
  void echo(const std::u16string& text);
  // A drawing of the control: each line as a trace line of its own ("draw ...").
  void drawing(int instance, const std::vector<std::string>& lines);

  // A value as a script literal, with the masks applied to strings.
  std::string literal(const Variant& v) const;
  // {"type": ..., "value": ...}
  Json valueJson(const Variant& v) const;

 private:
  std::u16string mask(const std::u16string& s) const;
  std::string prefix(int instance) const;
  Json head(const char* kind) const;
  void emit(Json& j, int instance);
  void line(const std::string& text);

  std::ostream& out_;
  bool json_;
  std::u16string sample_, temp_;
  int line_ = 0;
  size_t instances_ = 0;
};

// The state snapshot of one control: texts, record position, list state, focus, the
// state members, the control's geometry and stacking place, each child's placement and
// the grid's columns.
Json stateSnapshot(headless::Form& form, headless::Instance& inst);

// The About page model of a build: caption, size and colour, each label with its text,
// place, alignment, font and colours, and the picture box.
Json aboutJson(Build build);

// A number as JSON: integral values as integers, others as doubles.
Json number(double v);

}  // namespace gp::cli
