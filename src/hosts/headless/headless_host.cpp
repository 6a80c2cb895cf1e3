// The in-memory form: container services, focus, input delivery and the trace.
#include "hosts/headless/headless_host.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "control/events.h"
#include "control/literal.h"
#include "platform/strings.h"

namespace gp::headless {

// ---------------------------------------------------------------- Instance

Instance::Instance(Form& form, int id, Build build) : form_(form), id_(id) {
  // The control is built before place stores this instance in instances_, so Form::at cannot find
  // this id while the control's constructor runs.
  control_ = std::make_unique<GridPick>(*this, build);
}

Instance::~Instance() = default;

const Locale& Instance::locale() const { return form_.locale; }

// Only position 0, the front, has an effect; other positions are ignored. Erasing before inserting
// keeps each id in zorder_ once, which zIndexOf relies on.
void Instance::zOrder(int position) {
  if (position != 0) return;
  auto& z = form_.zorder_;
  z.erase(std::remove(z.begin(), z.end(), id_), z.end());
  z.insert(z.begin(), id_);
}

double Instance::containerWidth() const { return form_.width; }
double Instance::containerHeight() const { return form_.height; }
double Instance::containerScaleHeight() const {
  // An empty scaleHeight stands for a container without that property, so the control gets an
  // error to handle instead of a number.
  if (!form_.scaleHeight) throw Error(err::ObjectDoesNotSupport);
  return *form_.scaleHeight;
}
Variant Instance::containerBackColor() const { return Variant::i4(int32_t(form_.backColor)); }

// The new width is stored before Resize runs, so a Resize that sets the same width again returns
// at once instead of recursing. The comparison is in double: a stored width of 100.1 equals no
// float, so setting 100.1f counts as a change.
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
  // Accepts 0 to 15 and 99. The check comes before the store, so a refused value leaves the old
  // pointer in place.
  if ((v < 0 || v > 15) && v != 99) throw Error(err::InvalidPropertyValue);
  mousePointer_ = v;
}

void Instance::repaint() { control_->Paint(); }

std::shared_ptr<Font> Instance::ambientFont() const { return form_.ambientFont; }

void Instance::propertyChanged(const std::u16string& name) {
  if (!form_.listening()) return;
  TraceEntry local;
  // The reference binds either to a new entry already in the trace or to the local one;
  // recordBuilt later tells the two apart by address.
  TraceEntry& e = form_.keepTrace ? form_.nextEntry() : local;
  e.kind = TraceEntry::Kind::Notice;
  e.name.assign(name);
  e.instance = id_;
  form_.recordBuilt(e, local);
}

bool Instance::canPropertyChange(const std::u16string& name) {
  // A handler, when set, decides alone and allowEdits is not consulted. The request is recorded
  // after the answer is known, so the trace can show it as allowed or denied.
  bool ok = form_.onEditRequest ? form_.onEditRequest(*this, name) : form_.allowEdits;
  if (form_.listening()) form_.record({TraceEntry::Kind::Request, name, {}, {}, ok, id_});
  return ok;
}

void Instance::raiseEvent(int32_t dispid, std::span<Variant> args) {
  if (form_.listening()) {
    // A kept entry is built in place at the trace's end, reusing the buffers of entries
    // clearTrace removed: once warm, an event costs no allocation.
    TraceEntry local;
    // The entry is completed before onEvent runs. The trace therefore holds the arguments as the
    // control raised them, not as a handler may change them through the span, and events raised
    // inside the handler come after this one.
    TraceEntry& e = form_.keepTrace ? form_.nextEntry() : local;
    e.kind = TraceEntry::Kind::Event;
    e.instance = id_;
    const EventInfo* info = findEvent(dispid);
    if (info) e.name.assign(info->name);
    else e.name = u16(std::to_string(dispid));
    e.args.resize(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
      // An argument without a known parameter name is named by its zero-based index: the third one
      // becomes Arg2.
      if (info && i < info->params.size()) e.args[i].first.assign(info->params[i]);
      else e.args[i].first = u16("Arg" + std::to_string(i));
      e.args[i].second = args[i];
    }
    form_.recordBuilt(e, local);
  }
  if (onEvent) onEvent(dispid, args);
}

void Instance::messageBox(const std::u16string& text) {
  form_.record({TraceEntry::Kind::MessageBox, u"", {}, text, true, id_});
}

void Instance::sendKeys(const std::u16string& keys) {
  form_.record({TraceEntry::Kind::Keys, u"", {}, keys, true, id_});
  // A handler that returns true has consumed the keys. Otherwise they wait in keyQueue_ until
  // pump, so they are not delivered in the middle of the control's own code.
  if (form_.onSendKeys && form_.onSendKeys(*this, keys)) return;
  form_.keyQueue_.emplace_back(id_, keys);
}

void Instance::setFocus(ChildId child) { form_.setFocusTo(id_, child); }

ChildId Instance::focus() const {
  return form_.focusInstance_ == id_ ? form_.focusChild_ : ChildId::None;
}

// Both dimensions are stored before the single Resize, so the control never lays itself out with
// one new and one old value. Unlike the setters, this runs Resize and Paint even when the size is
// unchanged.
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
  // The id is the instance's index in instances_, which at relies on; taking out or reordering
  // single instances would make the stored ids point elsewhere.
  int id = int(instances_.size());
  instances_.push_back(std::make_unique<Instance>(*this, id, build));
  zorder_.insert(zorder_.begin(), id);
  Instance& inst = *instances_.back();
  inst.left_ = left;
  inst.top_ = top;
  // Called before the properties are read or initialised, so a handler attached here also receives
  // events raised during that step.
  if (onPlaced) onPlaced(inst);
  if (store) inst.control().ReadProperties(*store);
  else inst.control().InitProperties();
  // A negative size asks for the build's default: -1 by -1 with V180 gives 2745 by 525, while 0 is
  // kept as given. Sizing comes last so that the control lays itself out with its settings in
  // place.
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

// A negative id turns into a huge index and throws std::out_of_range, as one past the end does.
Instance& Form::at(int id) { return *instances_.at(size_t(id)); }

int Form::zIndexOf(int id) const {
  auto it = std::find(zorder_.begin(), zorder_.end(), id);
  return it == zorder_.end() ? -1 : int(it - zorder_.begin());
}

void Form::setFocusTo(int instance, ChildId child) {
  // Moving between children of one control changes only the child; ExitFocus and EnterFocus mark
  // the control as a whole gaining or losing the focus.
  if (instance == focusInstance_) {
    focusChild_ = child;
    return;
  }
  int old = focusInstance_;
  // The focus is cleared before ExitFocus, so the control being left already sees focus() as None.
  // Going from instance 0 to 1, focusInstance_ runs 0, -1, ExitFocus on 0, then 1, EnterFocus on
  // 1.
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
  // Key codes of letters equal their capitals: 65 gives 97 ('a') without Shift and stays 65 with
  // it. A shifted digit falls through to 0, which deliverKeyPress drops.
  if (keyCode >= 'A' && keyCode <= 'Z') return (shift & shiftbit::Shift) ? keyCode : int16_t(keyCode + 32);
  if (keyCode >= '0' && keyCode <= '9' && !(shift & shiftbit::Shift)) return keyCode;
  if (keyCode == key::Space || keyCode == key::Enter || keyCode == key::Back || keyCode == key::Escape)
    return keyCode;
  return 0;
}
}  // namespace

void Form::deliverKeyDown(int16_t keyCode, int16_t shift) {
  // Noted before delivery because the key-down handler may move the focus. Without a focus this
  // stores -1, and the key press that follows is dropped.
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
  // Key up follows the present focus, unlike the key press. If key down moves the focus from Text2
  // to DBGrid1, Text2 still gets the character but no key up.
  if (focusInstance_ < 0) return;
  if (focusChild_ == ChildId::Text2) at(focusInstance_).control().Text2.userKeyUp(keyCode, shift);
}

// Neither pumps nor checks the invariants, since the keystroke is still open; keyUp does both.
void Form::keyDown(int16_t keyCode, int16_t shift) { deliverKeyDown(keyCode, shift); }

void Form::keyUp(int16_t keyCode, int16_t shift) {
  deliverKeyUp(keyCode, shift);
  if (autoPump) pump();
  checkSettled();
}

void Form::pressKey(int16_t keyCode, int16_t shift) {
  if (keyCode == key::Tab) {
    // Tab moves the focus to the next control on the form, or out of the last one.
    int next = focusInstance_ + 1;
    // The order is that of placement, not the z-order. With three controls, Tab goes from 0 to 1
    // to 2, then out of the form, and from no focus back to 0.
    if (focusInstance_ >= 0 && next < int(instances_.size())) setFocusTo(next, ChildId::Text2);
    else if (focusInstance_ >= 0) focusOut();
    else if (!instances_.empty()) setFocusTo(0, ChildId::Text2);
    return;
  }
  deliverKeyDown(keyCode, shift);
  deliverKeyPress(characterOf(keyCode, shift));
  deliverKeyUp(keyCode, shift);
  if (autoPump) pump();
  checkSettled();
}

void Form::type(const std::u16string& text) {
  for (char16_t c : text) {
    TypedKey k = keyForCharacter(c);
    deliverKeyDown(k.keyCode, k.shift);
    deliverKeyPress(int16_t(k.ch));
    deliverKeyUp(k.keyCode, k.shift);
    // Pumping after every character delivers keys queued by one before the next is typed.
    if (autoPump) pump();
    checkSettled();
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
      // The values are reset so that changes the mouse-down handler makes to them do not reach
      // mouse-up.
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
      // The row is zero-based, and a negative one leaves the current row alone. The move comes
      // first, so the mouse handlers already see the clicked row.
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
  checkSettled();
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
  // The second press arrives as the double click itself, so it has a mouse-up but no mouse-down of
  // its own.
  if (g.Text2.mouse.mouseUp) g.Text2.mouse.mouseUp(b, s, x, y);
  if (autoPump) pump();
  checkSettled();
}

void Form::gridRow(Instance& inst, int32_t row) {
  inst.control().DBGrid1.moveToRow(row);
  if (autoPump) pump();
  checkSettled();
}

void Form::pump() {
  static thread_local bool pumping = false;
  // A handler that calls pump during delivery returns here; keys it queues are taken by the outer
  // loop, in order. The flag is shared by all forms on the thread.
  if (pumping) return;
  pumping = true;
  while (!keyQueue_.empty()) {
    auto [id, keys] = keyQueue_.front();
    keyQueue_.pop_front();
    // Only the two spellings of Enter produce keystrokes; other strings leave the queue without
    // effect.
    if (keys == u"{ENTER}" || keys == u"~") {
      deliverKeyDown(key::Enter, 0);
      deliverKeyPress(key::Enter);
      deliverKeyUp(key::Enter, 0);
    }
  }
  pumping = false;
}

void Form::paint(Instance& inst) { inst.control().Paint(); }

void Form::checkSettled() const {
  // Keys still queued belong to the action; its flags clear once they are delivered.
  if (!keyQueue_.empty()) return;
  for (const auto& inst : instances_) inst->control().checkInvariants();
}

void Form::record(TraceEntry e) {
  if (!keepTrace) {
    if (onTrace) onTrace(e);
    return;
  }
  // Stored before onTrace is called, so a handler that looks at the trace finds the entry there.
  trace.push_back(std::move(e));
  if (onTrace) onTrace(trace.back());
}

TraceEntry& Form::nextEntry() {
  // clearTrace kept some of the entries it cleared, buffers and all.
  if (spare_.empty()) {
    trace.emplace_back();
  } else {
    trace.push_back(std::move(spare_.back()));
    spare_.pop_back();
  }
  TraceEntry& e = trace.back();
  e.args.clear();
  e.text.clear();
  // A reused entry may carry a denied request's false. Kind, name and instance are not reset here,
  // so the caller must set them.
  e.allowed = true;
  return e;
}

void Form::recordBuilt(TraceEntry& e, TraceEntry& local) {
  // A kept entry is already in the trace, and passing it to record would store it twice; only the
  // handler remains to be told.
  if (&e == &local) {
    record(std::move(local));
  } else if (onTrace) {
    onTrace(e);
  }
}

void Form::clearTrace() {
  // The entries' strings keep their buffers for the next ones (nextEntry).
  if (spare_.size() < kSpareEntries)
    for (auto& e : trace) {
      // At most kSpareEntries entries are held back, so a long trace does not keep all its memory;
      // the rest go with trace.clear.
      if (spare_.size() >= kSpareEntries) break;
      spare_.push_back(std::move(e));
    }
  trace.clear();
}

// Gives one line an entry, such as "request NAME denied"; event arguments follow as name=value
// pairs, with values written as literals.
std::string Form::formatEntry(const TraceEntry& e) {
  std::string line;
  switch (e.kind) {
    case TraceEntry::Kind::Event:
      line = "event " + utf8(e.name);
      for (const auto& [n, v] : e.args) line += " " + utf8(n) + "=" + writeLiteral(v);
      break;
    case TraceEntry::Kind::Notice: line = "notice " + utf8(e.name); break;
    case TraceEntry::Kind::Request: line = "request " + utf8(e.name) + (e.allowed ? " allowed" : " denied"); break;
    case TraceEntry::Kind::MessageBox: line = "msgbox " + quoteLiteral(e.text); break;
    case TraceEntry::Kind::Keys: line = "keys " + quoteLiteral(e.text); break;
  }
  return line;
}

std::string Form::quote(const std::u16string& text) { return quoteLiteral(text); }

std::vector<std::string> Form::traceLines() const {
  std::vector<std::string> lines;
  for (const auto& e : trace) lines.push_back(formatEntry(e));
  return lines;
}

}  // namespace gp::headless
