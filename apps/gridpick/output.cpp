// Trace lines as text or JSON, the masks for machine-dependent paths, and the state
// snapshot.
#include "output.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "control/aboutpage.h"
#include "control/gridpick.h"
#include "data/connect_text.h"
#include "platform/strings.h"

namespace gp::cli {

namespace {

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The early return is needed too: an empty text is found at every position,
// and the loop would insert without end. Masks that are not in use are empty and rely on this.
std::u16string replaceAll(std::u16string s, const std::u16string& what, const std::u16string& with) {
  if (what.empty()) return s;
  for (size_t p = s.find(what); p != std::u16string::npos; p = s.find(what, p + with.size()))
    s.replace(p, what.size(), with);
  return s;
}

// The shortest double that reads back as the same single.
double singleAsDouble(float f) {
  // A plain conversion would show digits the single never had: 0.1f widens to 0.10000000149011612.
  // Writing it as "0.1" and reading that text as a double gives 0.1. The shortest form of a single
  // fits well within 32 characters.
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  double d = 0;
  std::from_chars(buf, r.ptr, d);
  return d;
}

// The time is written even at midnight, as in 1999-12-31T00:00:00. That takes 19 characters;
// should a part be wider than its field, snprintf cuts the text at the buffer's end instead of
// writing past it.
std::string isoDate(double date) {
  DateParts p = splitDate(date);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                p.second);
  return buf;
}

const char* childName(ChildId c) {
  // There is no default label, so a compiler can warn when a new ChildId has no name here. None
  // leaves the switch and gets the text below it.
  switch (c) {
    case ChildId::Text1: return "Text1";
    case ChildId::Text2: return "Text2";
    case ChildId::Command1: return "Command1";
    case ChildId::DBGrid1: return "DBGrid1";
    case ChildId::Surface: return "surface";
    case ChildId::None: break;
  }
  return "none";
}

Json placementJson(const Placement& p) {
  // Keys of the ordered JSON type are printed in the order they are first assigned, so moving
  // these lines changes the output.
  Json j;
  j["Left"] = number(p.left);
  j["Top"] = number(p.top);
  j["Width"] = number(p.width);
  j["Height"] = number(p.height);
  j["Visible"] = p.visible;
  return j;
}

}  // namespace

Json number(double v) {
  // The limit lies just below 2^53, about 9.007e15, up to which a double holds each integer
  // exactly, and it keeps the cast within int64_t. So 120.0 is printed as 120, while 0.5 and 1e300
  // stay doubles.
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9e15) return Json(int64_t(v));
  // JSON has no notation for these values, and the library would write null for them, so they are
  // given as strings.
  if (!std::isfinite(v)) return Json(std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity"));
  return Json(v);
}

void Output::setMasks(std::u16string sample, std::u16string temp) {
  sample_ = std::move(sample);
  temp_ = std::move(temp);
}

// With the temporary folder /tmp/g and the sample /tmp/g/s.mdb, replacing the folder first would
// give $TEMP/s.mdb, and the sample's own path would no longer be found. The comparison is exact,
// including upper and lower case.
std::u16string Output::mask(const std::u16string& s) const {
  // The sample may lie in the temporary folder: the longer name goes first.
  if (sample_.size() >= temp_.size()) return replaceAll(replaceAll(s, sample_, u"$SAMPLE"), temp_, u"$TEMP");
  return replaceAll(replaceAll(s, temp_, u"$TEMP"), sample_, u"$SAMPLE");
}

std::string Output::literal(const Variant& v) const {
  // Masking comes before formatting because the masks are compared with the raw string, not with
  // its quoted form.
  if (v.isString()) return headless::Form::formatValue(Variant(mask(v.rawString())));
  return headless::Form::formatValue(v);
}

Json Output::valueJson(const Variant& v) const {
  Json j;
  // Empty, Null and Missing, like an object variable that holds nothing, have a type and no
  // "value" key, so a reader must test the type first.
  switch (v.type()) {
    case VarType::Empty: j["type"] = "Empty"; break;
    case VarType::Null: j["type"] = "Null"; break;
    case VarType::Missing: j["type"] = "Missing"; break;
    case VarType::Boolean:
      j["type"] = "Boolean";
      j["value"] = nonZero(v.rawI2());
      // A Boolean can hold a nonzero number that isTrue() does not accept. The value alone would
      // show it as plain true, so the stored number is added as "raw".
      if (nonZero(v.rawI2()) && !isTrue(v.rawI2())) j["raw"] = v.rawI2();
      break;
    case VarType::Integer: j["type"] = "I2"; j["value"] = v.rawI2(); break;
    case VarType::Long: j["type"] = "I4"; j["value"] = v.rawI4(); break;
    case VarType::Single: j["type"] = "R4"; j["value"] = number(singleAsDouble(v.rawR4())); break;
    case VarType::Double: j["type"] = "R8"; j["value"] = number(v.rawR8()); break;
    case VarType::Currency: {
      // Exact decimal text inside the literal; the number for convenience.
      j["type"] = "CY";
      // The text is the literal without its first three characters and its last one: of ten
      // characters, the six from index 3 to 8 remain. A change to the literal's form in
      // formatValue() has to be followed here.
      std::string lit = headless::Form::formatValue(v);
      // The raw value counts ten-thousandths, so 12500 becomes 1.25. A double cannot hold every
      // large amount exactly, which is why the text goes with it.
      j["value"] = number(double(v.rawCurrency()) / 10000.0);
      j["text"] = lit.substr(3, lit.size() - 4);
      break;
    }
    case VarType::Date: j["type"] = "Date"; j["value"] = isoDate(v.rawR8()); break;
    case VarType::String: j["type"] = "String"; j["value"] = utf8(mask(v.rawString())); break;
    case VarType::Object: {
      const auto& o = v.rawObject();
      // This test must come before typeName(), which would otherwise be called through a null
      // pointer.
      if (!o) {
        j["type"] = "Nothing";
        break;
      }
      j["type"] = utf8(o->typeName());
      Json a = Json::object();
      // The first class that fits supplies the details. An object of another class still gets its
      // type name, with an empty object as its value.
      if (auto f = std::dynamic_pointer_cast<Font>(o)) {
        a["Name"] = utf8(f->name);
        a["Size"] = number(f->size);
        a["Bold"] = f->bold();
        a["Italic"] = f->italic;
        a["Underline"] = f->underline;
        a["Strikethrough"] = f->strikethrough;
        a["Weight"] = f->weight;
        a["Charset"] = f->charset;
      } else if (auto p = std::dynamic_pointer_cast<Picture>(o)) {
        a["Width"] = p->width;
        a["Height"] = p->height;
        a["Type"] = p->pictureType;
      } else if (auto r = std::dynamic_pointer_cast<Recordset>(o)) {
        a["RecordCount"] = r->recordCount();
        a["Fields"] = r->fieldCount();
        a["AbsolutePosition"] = r->absolutePosition();
      } else if (auto cs = std::dynamic_pointer_cast<GridColumns>(o)) {
        a["Count"] = cs->count();
      } else if (auto c = std::dynamic_pointer_cast<GridColumn>(o)) {
        a["DataField"] = utf8(c->dataField);
        a["Caption"] = utf8(c->caption);
        a["Width"] = number(double(c->width));
        a["NumberFormat"] = utf8(c->numberFormat);
        a["Alignment"] = c->alignment;
        a["Visible"] = nonZero(c->visible);
      }
      j["value"] = a;
      break;
    }
  }
  return j;
}

// In a form with two controls, id 1 gives "[2] ". With a single control, or an id below 0 for
// lines about no control, nothing is added.
std::string Output::prefix(int instance) const {
  if (instances_ <= 1 || instance < 0) return "";
  return "[" + std::to_string(instance + 1) + "] ";
}

Json Output::head(const char* kind) const {
  Json j;
  j["t"] = kind;
  return j;
}

// Where the line comes from goes last, after what it says.
void Output::emit(Json& j, int instance) {
  // A line number of 0 and a negative instance are left out. Unlike prefix(), this names the
  // instance even when the form holds a single control.
  if (line_ > 0) j["line"] = line_;
  if (instance >= 0) j["instance"] = instance + 1;
  line(j.dump());
}

// Each line of output, text or JSON, ends up here. It is flushed at once so that a reader at the
// other end of a pipe sees it as it happens, and so that it is not lost if the program ends
// abruptly.
void Output::line(const std::string& text) {
  out_ << text << '\n';
  out_.flush();
}

void Output::entry(const headless::TraceEntry& e) {
  using K = headless::TraceEntry::Kind;
  if (!json_) {
    // The entry belongs to the caller and is const, so the mask is applied to a copy.
    headless::TraceEntry masked = e;
    masked.text = mask(e.text);
    line(prefix(e.instance) + headless::Form::formatEntry(masked));
    return;
  }
  Json j;
  switch (e.kind) {
    case K::Event: {
      j = head("event");
      j["name"] = utf8(e.name);
      // Arguments get an object of their own, so one called "name" or "t" cannot overwrite the
      // line's own keys.
      Json args = Json::object();
      for (const auto& [n, v] : e.args) args[utf8(n)] = valueJson(v);
      j["args"] = args;
      break;
    }
    case K::Notice:
      j = head("notice");
      j["name"] = utf8(e.name);
      break;
    case K::Request:
      j = head("request");
      j["name"] = utf8(e.name);
      j["allowed"] = e.allowed;
      break;
    case K::MessageBox:
      j = head("msgbox");
      j["text"] = utf8(mask(e.text));
      break;
    case K::Keys:
      j = head("keys");
      j["text"] = utf8(e.text);
      break;
  }
  emit(j, e.instance);
}

void Output::value(int instance, const std::u16string& name, const Variant& value) {
  // A connection string's password is never printed.
  const Variant v = equalsIgnoreAsciiCase(name, u"Connect") && value.isString()
                        ? Variant::string(maskPasswords(value.rawString()))
                        : value;
  if (!json_) {
    line(prefix(instance) + utf8(name) + " = " + literal(v));
    return;
  }
  Json j = head("value");
  j["name"] = utf8(name);
  j["value"] = valueJson(v);
  emit(j, instance);
}

// Within this method the parameter hides the function number(); the code is stored as the plain
// integer it is.
void Output::error(int instance, int32_t number, const std::u16string& text) {
  if (!json_) {
    line(prefix(instance) + "error " + std::to_string(number) + " " + headless::Form::quote(mask(text)));
    return;
  }
  Json j = head("error");
  j["number"] = number;
  j["text"] = utf8(mask(text));
  emit(j, instance);
}

void Output::state(int instance, const Json& snapshot) {
  Json masked = snapshot;
  // These are the snapshot's masked keys. The snapshot holds UTF-8 and mask() works on UTF-16, so
  // each text is converted there and back. The test for the key matters because indexing a missing
  // one would add a null, which cannot be read as a string.
  for (const char* k : {"Text1", "Text2", "BoundText"})
    if (masked.contains(k)) masked[k] = utf8(mask(u16(masked[k].get<std::string>())));
  if (!json_) {
    line(prefix(instance) + "state " + masked.dump());
    return;
  }
  Json j = head("state");
  // The snapshot's keys are placed beside "t", not nested. A new key in stateSnapshot() must
  // therefore not be called "t", "line" or "instance", or one would overwrite the other.
  for (auto& [k, v] : masked.items()) j[k] = v;
  emit(j, instance);
}

void Output::about(const Json& page) {
  if (!json_) {
    line("about " + page.dump());
    return;
  }
  Json j = head("about");
  for (auto& [k, v] : page.items()) j[k] = v;
  emit(j, -1);
}

Json aboutJson(Build build) {
  const AboutPage page = aboutPage(build);
  // A page without a colour of its own gets null, so the key is present either way.
  auto colour = [](std::optional<uint32_t> c) { return c ? Json(*c) : Json(nullptr); };
  Json j;
  j["build"] = build == Build::V180 ? "1.80" : "1.96";
  j["Caption"] = utf8(page.caption);
  j["Width"] = page.width;
  j["Height"] = page.height;
  j["BackColor"] = colour(page.backColor);
  Json labels = Json::array();
  for (const AboutLabel& l : page.labels) {
    Json a;
    a["Name"] = utf8(l.name);
    a["Caption"] = utf8(l.text);
    a["Left"] = l.left;
    a["Top"] = l.top;
    a["Width"] = l.width;
    a["Height"] = l.height;
    a["Alignment"] = l.alignment == LabelAlignment::Left ? "Left" : l.alignment == LabelAlignment::Right ? "Right" : "Centre";
    a["Font"] = Json{{"Name", utf8(l.font.name)}, {"Size", number(l.font.size)}, {"Bold", l.font.bold}};
    a["ForeColor"] = l.foreColor;
    a["Transparent"] = l.transparent;
    a["BackColor"] = l.backColor;
    labels.push_back(a);
  }
  j["labels"] = labels;
  // The box is described even when it holds no picture; the picture's width and height are then 0.
  const AboutPictureBox& p = page.picture;
  j["picture"] = Json{{"Name", utf8(p.name)}, {"Left", p.left}, {"Top", p.top}, {"Width", p.width}, {"Height", p.height},
                      {"PictureWidth", p.picture ? p.picture->width : 0},
                      {"PictureHeight", p.picture ? p.picture->height : 0}};
  return j;
}

void Output::echo(const std::u16string& text) {
  if (!json_) {
    line(utf8(text));
    return;
  }
  Json j = head("echo");
  j["text"] = utf8(text);
  emit(j, -1);
}

void Output::drawing(int instance, const std::vector<std::string>& lines) {
  // Every line carries the control's number, so a drawing can be told apart from others in the
  // trace; an empty drawing prints nothing.
  for (const std::string& l : lines) {
    if (!json_) {
      line(prefix(instance) + "draw " + l);
      continue;
    }
    Json j = head("draw");
    j["text"] = l;
    emit(j, instance);
  }
}

Json stateSnapshot(headless::Form& form, headless::Instance& inst) {
  GridPick& g = inst.control();
  const GridPick::Diagnostics st = g.diagnostics();
  Json j;
  j["Text1"] = utf8(g.Text1.text());
  j["Text2"] = utf8(g.Text2.text());
  j["BoundText"] = utf8(g.getBoundText());
  j["SelStart"] = g.Text2.selStart();
  j["SelLength"] = g.Text2.selLength();
  auto rs = g.Data1.recordset();
  // Rows are printed from 1, while the recordset counts positions from 0: position 4 is row 5. A
  // position of -1 or less gives row 0, and without a recordset both numbers stay 0.
  int32_t row = 0, rows = 0;
  if (rs) {
    rows = rs->recordCount();
    row = rs->absolutePosition() + 1;
    if (row < 0) row = 0;
  }
  j["row"] = row;
  j["rows"] = rows;
  j["DropDown"] = g.getDropDown();
  j["focus"] = childName(inst.focus());
  j["mBoundFieldName"] = utf8(st.boundFieldName);
  j["mBoundFieldType"] = st.boundFieldType;
  j["mSearchFieldName"] = utf8(st.searchFieldName);
  j["mSearchFieldType"] = st.searchFieldType;
  j["mTextIsBound"] = st.textIsBound;
  j["mListUnavailable"] = st.listUnavailable;
  j["mIgnoreReposition"] = st.ignoreReposition;
  j["mIgnoreBoundChange"] = st.ignoreBoundChange;
  j["mIgnoreKeyUp"] = st.ignoreKeyUp;
  j["Left"] = number(inst.left());
  j["Top"] = number(inst.top());
  j["Width"] = number(inst.surfaceWidth());
  j["Height"] = number(inst.surfaceHeight());
  // Stacking is a relation between controls, so the form is asked and not the instance.
  j["ZOrder"] = form.zIndexOf(inst.id());
  Json children;
  children["Text2"] = placementJson(g.Text2.placement);
  children["Command1"] = placementJson(g.Command1.placement);
  children["Text1"] = placementJson(g.Text1.placement);
  children["DBGrid1"] = placementJson(g.DBGrid1.placement);
  j["children"] = children;
  // The array is made explicitly so that a grid without columns prints [] and not null, which is
  // what an unassigned JSON value would print.
  Json cols = Json::array();
  for (const auto& c : g.DBGrid1.columns->items) {
    // Empty slots are skipped, so a place in this list need not be the column's index in the grid.
    if (!c) continue;
    Json col;
    col["DataField"] = utf8(c->dataField);
    col["Caption"] = utf8(c->caption);
    col["Width"] = number(double(c->width));
    col["NumberFormat"] = utf8(c->numberFormat);
    col["Alignment"] = c->alignment;
    cols.push_back(col);
  }
  j["columns"] = cols;
  return j;
}

}  // namespace gp::cli
