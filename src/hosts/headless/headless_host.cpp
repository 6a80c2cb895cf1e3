// The in-memory form: container services, focus, input delivery and the trace.
#include "hosts/headless/headless_host.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "control/events.h"
#include "platform/strings.h"

namespace gp::headless {

// ---------------------------------------------------------------- Instance

Instance::Instance(Form& form, int id, Build build) : form_(form), id_(id) {
  control_ = std::make_unique<GridPick>(*this, build);
}

Instance::~Instance() = default;

const Locale& Instance::locale() const { return form_.locale; }

void Instance::zOrder(int position) {
  if (position != 0) return;
  auto& z = form_.zorder_;
  z.erase(std::remove(z.begin(), z.end(), id_), z.end());
  z.insert(z.begin(), id_);
}

double Instance::containerWidth() const { return form_.width; }
double Instance::containerHeight() const { return form_.height; }
double Instance::containerScaleHeight() const {
  if (!form_.scaleHeight) throw Error(err::ObjectDoesNotSupport);
  return *form_.scaleHeight;
}
Variant Instance::containerBackColor() const { return Variant::i4(int32_t(form_.backColor)); }

void Instance::setSurfaceWidth(float v) {
  if (double(v) == width_) return;
  width_ = v;
  control_->Resize();
  control_->Paint();
}

void Instance::setSurfaceHeight(float v) {
  if (double(v) == height_) return;
  height_ = v;
  control_->Resize();
  control_->Paint();
}

void Instance::setSurfaceMousePointer(int16_t v) {
  if ((v < 0 || v > 15) && v != 99) throw Error(err::InvalidPropertyValue);
  mousePointer_ = v;
}

void Instance::repaint() { control_->Paint(); }

std::shared_ptr<Font> Instance::ambientFont() const { return form_.ambientFont; }

void Instance::propertyChanged(const std::u16string& name) {
  form_.record({TraceEntry::Kind::Notice, name, {}, {}, true, id_});
}

bool Instance::canPropertyChange(const std::u16string& name) {
  bool ok = form_.onEditRequest ? form_.onEditRequest(*this, name) : form_.allowEdits;
  form_.record({TraceEntry::Kind::Request, name, {}, {}, ok, id_});
  return ok;
}

void Instance::raiseEvent(int32_t dispid, std::span<Variant> args) {
  TraceEntry e{TraceEntry::Kind::Event, u"", {}, {}, true, id_};
  const EventInfo* info = findEvent(dispid);
  e.name = info ? info->name : u16(std::to_string(dispid));
  for (size_t i = 0; i < args.size(); ++i) {
    std::u16string pname = (info && i < info->params.size()) ? info->params[i] : u16("Arg" + std::to_string(i));
    e.args.emplace_back(pname, args[i]);
  }
  form_.record(std::move(e));
  if (onEvent) onEvent(dispid, args);
}

void Instance::messageBox(const std::u16string& text) {
  form_.record({TraceEntry::Kind::MessageBox, u"", {}, text, true, id_});
}

void Instance::sendKeys(const std::u16string& keys) {
  form_.record({TraceEntry::Kind::Keys, u"", {}, keys, true, id_});
  form_.keyQueue_.emplace_back(id_, keys);
}

void Instance::setFocus(ChildId child) { form_.setFocusTo(id_, child); }

ChildId Instance::focus() const {
  return form_.focusInstance_ == id_ ? form_.focusChild_ : ChildId::None;
}

void Instance::resize(double width, double height) {
  width_ = width;
  height_ = height;
  control_->Resize();
  control_->Paint();
}

void Instance::move(double left, double top) {
  left_ = left;
  top_ = top;
}

// ---------------------------------------------------------------- Form

Form::Form() = default;
Form::~Form() {
  // Controls go first: their destructors may still ask the form for focus.
  instances_.clear();
}

namespace {
double defaultWidth(Build b) { return b == Build::V180 ? 2745 : 2580; }
double defaultHeight(Build b) { return b == Build::V180 ? 525 : 300; }
}  // namespace

Instance& Form::place(Build build, PropertyStore* store, double left, double top, double width, double height) {
  int id = int(instances_.size());
  instances_.push_back(std::make_unique<Instance>(*this, id, build));
  zorder_.insert(zorder_.begin(), id);
  Instance& inst = *instances_.back();
  inst.left_ = left;
  inst.top_ = top;
  if (onPlaced) onPlaced(inst);
  if (store) inst.control().ReadProperties(*store);
  else inst.control().InitProperties();
  inst.resize(width < 0 ? defaultWidth(build) : width, height < 0 ? defaultHeight(build) : height);
  return inst;
}

Instance& Form::add(Build build, double left, double top, double width, double height) {
  return place(build, nullptr, left, top, width, height);
}

Instance& Form::load(Build build, PropertyStore& store, double left, double top, double width,
                     double height) {
  return place(build, &store, left, top, width, height);
}

Instance& Form::at(int id) { return *instances_.at(size_t(id)); }

int Form::zIndexOf(int id) const {
  auto it = std::find(zorder_.begin(), zorder_.end(), id);
  return it == zorder_.end() ? -1 : int(it - zorder_.begin());
}

void Form::setFocusTo(int instance, ChildId child) {
  if (instance == focusInstance_) {
    focusChild_ = child;
    return;
  }
  int old = focusInstance_;
  focusInstance_ = -1;
  focusChild_ = ChildId::None;
  if (old >= 0) at(old).control().ExitFocus();
  if (instance < 0 || child == ChildId::None) return;
  focusInstance_ = instance;
  focusChild_ = child;
  at(instance).control().EnterFocus();
}

void Form::focusIn(Instance& inst) { setFocusTo(inst.id(), ChildId::Text2); }

void Form::focusOut() { setFocusTo(-1, ChildId::None); }

namespace {
// The character a key produces, or 0.
int16_t characterOf(int16_t keyCode, int16_t shift) {
  if (keyCode >= 'A' && keyCode <= 'Z') return (shift & shiftbit::Shift) ? keyCode : int16_t(keyCode + 32);
  if (keyCode >= '0' && keyCode <= '9' && !(shift & shiftbit::Shift)) return keyCode;
  if (keyCode == key::Space || keyCode == key::Enter || keyCode == key::Back || keyCode == key::Escape)
    return keyCode;
  return 0;
}
}  // namespace

void Form::deliverKeyDown(int16_t keyCode, int16_t shift) {
  keyDownInstance_ = focusInstance_;
  keyDownChild_ = focusChild_;
  if (focusInstance_ < 0) return;
  GridPick& g = at(focusInstance_).control();
  switch (focusChild_) {
    case ChildId::Text2: g.Text2.userKeyDown(keyCode, shift); break;
    case ChildId::DBGrid1: g.DBGrid1.keyDown(keyCode, shift); break;
    default: break;
  }
}

void Form::deliverKeyPress(int16_t ascii) {
  // The character goes where its key went down, as the platform's translation does.
  if (keyDownInstance_ < 0 || ascii == 0) return;
  if (keyDownChild_ == ChildId::Text2) at(keyDownInstance_).control().Text2.userKeyPress(ascii);
}

void Form::deliverKeyUp(int16_t keyCode, int16_t shift) {
  if (focusInstance_ < 0) return;
  if (focusChild_ == ChildId::Text2) at(focusInstance_).control().Text2.userKeyUp(keyCode, shift);
}

void Form::keyDown(int16_t keyCode, int16_t shift) { deliverKeyDown(keyCode, shift); }

void Form::keyUp(int16_t keyCode, int16_t shift) {
  deliverKeyUp(keyCode, shift);
  if (autoPump) pump();
}

void Form::pressKey(int16_t keyCode, int16_t shift) {
  if (keyCode == key::Tab) {
    // Tab moves the focus to the next control on the form, or out of the last one.
    int next = focusInstance_ + 1;
    if (focusInstance_ >= 0 && next < int(instances_.size())) setFocusTo(next, ChildId::Text2);
    else if (focusInstance_ >= 0) focusOut();
    else if (!instances_.empty()) setFocusTo(0, ChildId::Text2);
    return;
  }
  deliverKeyDown(keyCode, shift);
  deliverKeyPress(characterOf(keyCode, shift));
  deliverKeyUp(keyCode, shift);
  if (autoPump) pump();
}

void Form::type(const std::u16string& text) {
  for (char16_t c : text) {
    TypedKey k = keyForCharacter(c);
    deliverKeyDown(k.keyCode, k.shift);
    deliverKeyPress(int16_t(k.ch));
    deliverKeyUp(k.keyCode, k.shift);
    if (autoPump) pump();
  }
}

void Form::click(Instance& inst, ChildId where, int32_t row, int16_t btn, float x, float y) {
  GridPick& g = inst.control();
  int16_t b = btn, s = 0;
  float fx = x, fy = y;
  switch (where) {
    case ChildId::Text2:
      setFocusTo(inst.id(), ChildId::Text2);
      if (g.Text2.mouse.mouseDown) g.Text2.mouse.mouseDown(b, s, fx, fy);
      b = btn, s = 0, fx = x, fy = y;
      if (g.Text2.mouse.mouseUp) g.Text2.mouse.mouseUp(b, s, fx, fy);
      if (btn == button::Left && g.Text2.onClick) g.Text2.onClick();
      break;
    case ChildId::Command1:
      setFocusTo(inst.id(), ChildId::Command1);
      if (g.Command1.mouse.mouseDown) g.Command1.mouse.mouseDown(b, s, fx, fy);
      b = btn, s = 0, fx = x, fy = y;
      if (g.Command1.mouse.mouseUp) g.Command1.mouse.mouseUp(b, s, fx, fy);
      if (btn == button::Left) g.Command1.click();
      break;
    case ChildId::DBGrid1:
      setFocusTo(inst.id(), ChildId::DBGrid1);
      if (row >= 0) g.DBGrid1.moveToRow(row);
      if (g.DBGrid1.mouse.mouseDown) g.DBGrid1.mouse.mouseDown(b, s, fx, fy);
      b = btn, s = 0, fx = x, fy = y;
      if (g.DBGrid1.mouse.mouseUp) g.DBGrid1.mouse.mouseUp(b, s, fx, fy);
      break;
    case ChildId::Surface:
      g.SurfaceMouseDown(b, s, fx, fy);
      b = btn, s = 0, fx = x, fy = y;
      g.SurfaceMouseUp(b, s, fx, fy);
      break;
    default:
      break;
  }
  if (autoPump) pump();
}

void Form::dblClick(Instance& inst) {
  GridPick& g = inst.control();
  setFocusTo(inst.id(), ChildId::Text2);
  int16_t b = 1, s = 0;
  float x = 0, y = 0;
  if (g.Text2.mouse.mouseDown) g.Text2.mouse.mouseDown(b, s, x, y);
  b = 1, s = 0, x = 0, y = 0;
  if (g.Text2.mouse.mouseUp) g.Text2.mouse.mouseUp(b, s, x, y);
  if (g.Text2.onClick) g.Text2.onClick();
  if (g.Text2.onDblClick) g.Text2.onDblClick();
  b = 1, s = 0, x = 0, y = 0;
  if (g.Text2.mouse.mouseUp) g.Text2.mouse.mouseUp(b, s, x, y);
  if (autoPump) pump();
}

void Form::gridRow(Instance& inst, int32_t row) {
  inst.control().DBGrid1.moveToRow(row);
  if (autoPump) pump();
}

void Form::pump() {
  static thread_local bool pumping = false;
  if (pumping) return;
  pumping = true;
  while (!keyQueue_.empty()) {
    auto [id, keys] = keyQueue_.front();
    keyQueue_.pop_front();
    if (keys == u"{ENTER}" || keys == u"~") {
      deliverKeyDown(key::Enter, 0);
      deliverKeyPress(key::Enter);
      deliverKeyUp(key::Enter, 0);
    }
  }
  pumping = false;
}

void Form::paint(Instance& inst) { inst.control().Paint(); }

void Form::record(TraceEntry e) {
  if (!keepTrace) {
    if (onTrace) onTrace(e);
    return;
  }
  trace.push_back(std::move(e));
  if (onTrace) onTrace(trace.back());
}

namespace {
// NaN and the infinities as the script language writes them inside a typed literal.
std::string nonFiniteText(double v) { return std::isnan(v) ? "NaN" : v > 0 ? "Infinity" : "-Infinity"; }

// Day numbers of 1 January 100 and 31 December 9999.
constexpr double kFirstDay = -657434, kLastDay = 2958465;

// Shortest text that reads back as the same double; NaN, Infinity, -Infinity as named.
std::string numberLiteral(double v) {
  if (!std::isfinite(v)) return nonFiniteText(v);
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Shortest text that reads back as the same single.
std::string singleLiteral(float v) {
  if (!std::isfinite(v)) return nonFiniteText(v);
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// A double where the script reads a number (an attribute of an object literal): the
// non-finite ones only as typed literals.
std::string doubleValue(double v) { return std::isfinite(v) ? numberLiteral(v) : "R8(" + nonFiniteText(v) + ")"; }

// A currency amount written exactly: the scaled integer with its four decimals, trailing
// zeros dropped.
std::string currencyLiteral(int64_t scaled) {
  bool neg = scaled < 0;
  uint64_t m = neg ? uint64_t(0) - uint64_t(scaled) : uint64_t(scaled);
  std::string out = (neg ? "-" : "") + std::to_string(m / 10000);
  std::string frac = std::to_string(m % 10000);
  frac.insert(0, 4 - frac.size(), '0');
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (!frac.empty()) out += "." + frac;
  return out;
}

// A string literal of the script language. Surrogate pairs pass as their character; a
// lone surrogate and control characters are written as \uXXXX so the text reads back
// unit for unit.
std::string quoted(const std::u16string& s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    switch (c) {
      case u'"': out += "\\\""; break;
      case u'\\': out += "\\\\"; break;
      case u'\n': out += "\\n"; break;
      case u'\t': out += "\\t"; break;
      default: {
        bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF;
        if (pair) {
          out += utf8(std::u16string_view(s.data() + i, 2));
          ++i;
        } else if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF)) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
          out += buf;
        } else {
          out += utf8(std::u16string_view(&c, 1));
        }
      }
    }
  }
  return out + "\"";
}
}  // namespace

std::string Form::formatValue(const Variant& v) {
  switch (v.type()) {
    case VarType::Empty: return "Empty";
    case VarType::Null: return "Null";
    case VarType::Missing: return "Missing";
    case VarType::Boolean: return !nonZero(v.rawI2()) ? "False" : (isTrue(v.rawI2()) ? "True" : "Boolean(" + std::to_string(v.rawI2()) + ")");
    case VarType::Integer: return std::to_string(v.rawI2());
    case VarType::Long: return "I4(" + std::to_string(v.rawI4()) + ")";
    case VarType::Single: return "R4(" + singleLiteral(v.rawR4()) + ")";
    case VarType::Double: {
      double d = v.rawR8();
      if (!std::isfinite(d) || d == std::floor(d)) return "R8(" + numberLiteral(d) + ")";
      return numberLiteral(d);
    }
    case VarType::Currency: return "CY(" + currencyLiteral(v.rawCurrency()) + ")";
    case VarType::Date: {
      // The # form holds the years 100 to 9999; other day numbers as Date(N).
      const double d = v.rawR8();
      if (!(d >= kFirstDay && d < kLastDay + 1)) return "Date(" + numberLiteral(d) + ")";
      DateParts p = splitDate(d);
      if (p.year > 9999) return "Date(" + numberLiteral(d) + ")";
      char buf[64];
      if (p.hour || p.minute || p.second)
        std::snprintf(buf, sizeof buf, "#%02d/%02d/%04d %02d:%02d:%02d#", p.month, p.day, p.year, p.hour, p.minute, p.second);
      else
        std::snprintf(buf, sizeof buf, "#%02d/%02d/%04d#", p.month, p.day, p.year);
      return buf;
    }
    case VarType::String: return quoted(v.rawString());
    case VarType::Object: {
      const auto& o = v.rawObject();
      if (!o) return "Nothing";
      if (auto f = std::dynamic_pointer_cast<Font>(o))
        return "<Font Name=" + quoted(f->name) + " Size=" + doubleValue(f->size) +
               " Bold=" + (f->bold() ? "True" : "False") + " Italic=" + (f->italic ? "True" : "False") + ">";
      if (auto p = std::dynamic_pointer_cast<Picture>(o))
        return "<Picture Width=" + std::to_string(p->width) + " Height=" + std::to_string(p->height) + ">";
      if (auto r = std::dynamic_pointer_cast<Recordset>(o))
        return "<Recordset RecordCount=" + std::to_string(r->recordCount()) + " Fields=" + std::to_string(r->fieldCount()) + ">";
      if (auto cs = std::dynamic_pointer_cast<GridColumns>(o))
        return "<Columns Count=" + std::to_string(cs->count()) + ">";
      if (auto c = std::dynamic_pointer_cast<GridColumn>(o))
        return "<Column DataField=" + quoted(c->dataField) + " Caption=" + quoted(c->caption) +
               " Width=" + doubleValue(double(c->width)) + " NumberFormat=" + quoted(c->numberFormat) +
               " Alignment=" + std::to_string(c->alignment) + ">";
      return "<" + utf8(o->typeName()) + ">";
    }
  }
  return "?";
}

std::string Form::formatEntry(const TraceEntry& e) {
  std::string line;
  switch (e.kind) {
    case TraceEntry::Kind::Event:
      line = "event " + utf8(e.name);
      for (const auto& [n, v] : e.args) line += " " + utf8(n) + "=" + formatValue(v);
      break;
    case TraceEntry::Kind::Notice: line = "notice " + utf8(e.name); break;
    case TraceEntry::Kind::Request: line = "request " + utf8(e.name) + (e.allowed ? " allowed" : " denied"); break;
    case TraceEntry::Kind::MessageBox: line = "msgbox " + quoted(e.text); break;
    case TraceEntry::Kind::Keys: line = "keys " + quoted(e.text); break;
  }
  return line;
}

std::string Form::quote(const std::u16string& text) { return quoted(text); }

std::vector<std::string> Form::traceLines() const {
  std::vector<std::string> lines;
  for (const auto& e : trace) lines.push_back(formatEntry(e));
  return lines;
}

// ---------------------------------------------------------------- MemoryStore

Variant MemoryStore::read(const std::u16string& key, const Variant& def) {
  for (const auto& [k, v] : entries) {
    if (k != key) continue;
    // Each read hands out its own font, as a store read from a file would: two controls
    // loaded from one store must not share one font object.
    if (auto f = v.objectAs<Font>()) return Variant::object(f->clone());
    return v;
  }
  return def;
}

void MemoryStore::write(const std::u16string& key, const Variant& value, const Variant& def) {
  auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; });
  if (omitDefaults && value == def) {
    if (it != entries.end()) entries.erase(it);
    return;
  }
  if (it != entries.end()) it->second = value;
  else entries.emplace_back(key, value);
}

// ---------------------------------------------------------------- keys

TypedKey keyForCharacter(char16_t c) {
  if (c >= u'a' && c <= u'z') return {int16_t(c - 32), 0, c};
  if (c >= u'A' && c <= u'Z') return {int16_t(c), shiftbit::Shift, c};
  if (c >= u'0' && c <= u'9') return {int16_t(c), 0, c};
  switch (c) {
    case u' ': return {key::Space, 0, c};
    case u'\n': case u'\r': return {key::Enter, 0, u'\r'};
    case u'.': return {190, 0, c};
    case u',': return {188, 0, c};
    case u'-': return {189, 0, c};
    case u'=': return {187, 0, c};
    case u';': return {186, 0, c};
    case u'/': return {191, 0, c};
    case u'`': return {192, 0, c};
    case u'[': return {219, 0, c};
    case u'\\': return {220, 0, c};
    case u']': return {221, 0, c};
    case u'\'': return {222, 0, c};
    case u'!': return {'1', shiftbit::Shift, c};
    case u'@': return {'2', shiftbit::Shift, c};
    case u'#': return {'3', shiftbit::Shift, c};
    case u'$': return {'4', shiftbit::Shift, c};
    case u'%': return {'5', shiftbit::Shift, c};
    case u'^': return {'6', shiftbit::Shift, c};
    case u'&': return {'7', shiftbit::Shift, c};
    case u'*': return {'8', shiftbit::Shift, c};
    case u'(': return {'9', shiftbit::Shift, c};
    case u')': return {'0', shiftbit::Shift, c};
    case u'_': return {189, shiftbit::Shift, c};
    case u'+': return {187, shiftbit::Shift, c};
    case u':': return {186, shiftbit::Shift, c};
    case u'?': return {191, shiftbit::Shift, c};
    case u'~': return {192, shiftbit::Shift, c};
    case u'{': return {219, shiftbit::Shift, c};
    case u'|': return {220, shiftbit::Shift, c};
    case u'}': return {221, shiftbit::Shift, c};
    case u'"': return {222, shiftbit::Shift, c};
    case u'<': return {188, shiftbit::Shift, c};
    case u'>': return {190, shiftbit::Shift, c};
    default: return {231, 0, c};  // a character injected as such (no key of its own)
  }
}

}  // namespace gp::headless
