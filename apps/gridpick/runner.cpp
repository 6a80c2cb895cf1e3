// The script runner: one headless form, the commands applied to it in order, the host's
// event handlers, form files, and the play entry points. Errors that a host call or a
// notification lets out are printed as `error` lines and the script goes on; anything
// else is a failure of the program and stops the run.
#include "runner.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

#include "control/events.h"
#include "output.h"
#include "formfile/store_file.h"
#include "hosts/headless/text_drawing.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/tempfolder.h"

namespace gp::cli {

namespace {

// The script's folder is the current folder while it runs, so that relative names in
// the script, in the control's settings and in form files all mean files beside it.
class ScopedCurrentDir {
 public:
  explicit ScopedCurrentDir(const std::filesystem::path& dir) {
    // With no folder given nothing changes, and active_ stays false so that the destructor leaves
    // the current folder alone too. The current folder belongs to the whole process, so two runs
    // with different folders must not overlap in time.
    if (dir.empty()) return;
    std::error_code ec;
    // The old folder is read before the change; failing at either step throws with the process
    // still in the folder it started in.
    saved_ = std::filesystem::current_path(ec);
    if (ec) throw std::runtime_error("cannot read the current folder: " + ec.message());
    std::filesystem::current_path(dir, ec);
    if (ec) throw std::runtime_error("cannot enter the folder " + dir.string() + ": " + ec.message());
    active_ = true;
  }
  ~ScopedCurrentDir() {
    if (!active_) return;
    // The form with an error code is used because a destructor must not throw, least of all while
    // another exception is passing; a failed return is ignored.
    std::error_code ec;
    std::filesystem::current_path(saved_, ec);
  }
  // A copy would go back to the saved folder a second time, at a moment of its own.
  ScopedCurrentDir(const ScopedCurrentDir&) = delete;
  ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

 private:
  std::filesystem::path saved_;
  bool active_ = false;
};


// This is an Error, so run() prints it as an error line and goes on with the next command.
const Error kNoControl(err::ObjectRequired, u"There is no control on the form (its load failed)");

// Commands go in through exec(), and what the control does comes back through the callbacks while
// the command is still running. Events and notices raised by a call are therefore printed before
// the line with its result.
class Runner {
 public:
  Runner(std::ostream& out, bool json) : out_(out, json) {
    // Each entry is printed as it comes and not kept: a run's memory does not grow with
    // its trace.
    form_.keepTrace = false;
    form_.onTrace = [this](const headless::TraceEntry& e) { out_.entry(e); };
    form_.onPlaced = [this](headless::Instance& inst) { placed(inst); };
  }
  ~Runner() {
    // Members are destroyed in reverse order, so handlers_ and names_ are gone before form_ is.
    // Removing the callbacks first keeps a closing form from reaching them through placed().
    form_.onTrace = nullptr;
    form_.onPlaced = nullptr;
  }
  Output& output() { return out_; }

  void run(const Script& script) {
    for (const Command& c : script.commands) {
      // The line is set before the command runs, so that entries arriving through the callbacks
      // carry it as well.
      out_.setLine(c.line);
      // An Error ends this one command, and what it printed or changed before failing stays.
      // Another exception is wrapped with the script's file and line and ends the run.
      // errorInstance() is asked after the failure, so it sees the focus and the current control
      // as the command left them.
      try {
        exec(c);
      } catch (const Error& e) {
        out_.error(errorInstance(c), e.number(), e.description());
      } catch (const std::exception& e) {
        throw RunFailure(script.file, c.line, std::string("internal failure: ") + e.what());
      }
    }
    // Entries that come after the last command, if there are any, are not to be ascribed to it.
    out_.setLine(0);
  }

 private:
  // The control an error line is about: the current one for host calls, the focused one
  // for the user's input, none for the form's own commands.
  int errorInstance(const Command& c) const {
    switch (c.op) {
      case Op::Build: case Op::Locale: case Op::Container: case Op::Load: case Op::Save:
      case Op::Echo: case Op::On: case Op::OnClear: case Op::EditRequest: case Op::AutoPump: case Op::Use:
      case Op::About:
        return -1;
      case Op::Type: case Op::Key: case Op::KeyDown: case Op::KeyUp: case Op::Pump:
        return form_.focusedInstance();
      // Giving the focus concerns the current control; taking it away concerns the form.
      case Op::Focus:
        return c.flag ? current_ : -1;
      default:
        return current_;
    }
  }

  // Every control gets the host's handlers before its first notification.
  void placed(headless::Instance& inst) {
    // A control becomes the current one as soon as it is placed, so the commands after "new" or
    // "load" apply to the newest.
    current_ = inst.id();
    // names_ runs parallel to the form's ids, and a new place starts out empty. This relies on ids
    // being handed out in rising order, since a lower one would shrink the list.
    names_.resize(size_t(inst.id()) + 1);
    out_.setInstanceCount(form_.size());
    // The id is captured by value; handle() needs no more than that to say which control an error
    // line is about.
    inst.onEvent = [this, id = inst.id()](int32_t dispid, std::span<Variant> args) { handle(id, dispid, args); };
  }

  void handle(int id, int32_t dispid, std::span<Variant> args) {
    const EventInfo* info = findEvent(dispid);
    if (!info) return;
    // Handlers are shared by all controls and run in the order the script gave them. When two set
    // the same argument, the later one wins.
    for (const Handler& h : handlers_) {
      if (h.event != info->name) continue;
      for (size_t i = 0; i < info->params.size() && i < args.size(); ++i) {
        if (info->params[i] != h.arg) continue;
        try {
          Variant v = h.value.make();
          // The result is written into the caller's own arguments, which is how the control learns
          // the handler's answer. It is converted to the parameter's declared type first, under
          // the form's locale; if making or converting the value throws, the argument keeps what
          // it had.
          args[i] = i < info->paramTypes.size() ? v.convertTo(info->paramTypes[i], form_.locale) : v;
        } catch (const Error& e) {
          // The host's handler failed: its error stays in the host.
          out_.error(id, e.number(), e.description());
        }
      }
    }
  }

  headless::Instance& current() {
    // Before the first control current_ is -1, so the sign is tested before the conversion to an
    // unsigned type.
    if (current_ < 0 || size_t(current_) >= form_.size()) throw kNoControl;
    return form_.at(current_);
  }

  // Values are made anew for every call, in the script's order, so what a call does to them cannot
  // reach the script's literals.
  std::vector<Variant> made(const std::vector<Literal>& args) {
    std::vector<Variant> out;
    out.reserve(args.size());
    for (const Literal& l : args) out.push_back(l.make());
    return out;
  }

  void exec(const Command& c) {
    switch (c.op) {
      // This affects later "new" commands, and "about" when there is no control. Controls already
      // on the form keep their build, and loaded ones take theirs from the file or the load
      // options.
      case Op::Build: build_ = c.build; break;
      case Op::Locale: form_.locale = *Locale::byName(c.locale); break;
      case Op::Container:
        // Only the settings named in the command change. Removing the scale height comes before
        // setting it, so if both were given the number would win.
        if (c.width) form_.width = *c.width;
        if (c.height) form_.height = *c.height;
        if (c.noScaleHeight) form_.scaleHeight.reset();
        if (c.scaleHeight) form_.scaleHeight = *c.scaleHeight;
        if (c.backColor) form_.backColor = *c.backColor;
        break;
      case Op::New:
        // A control without a given place goes to 120, 120. A size of -1 tells the form that none
        // was given.
        form_.add(build_, c.left.value_or(120), c.top.value_or(120), c.width.value_or(-1), c.height.value_or(-1));
        break;
      case Op::Load: load(c); break;
      case Op::Save: save(c); break;
      case Op::Set: {
        GridPick& g = current().control();
        const MemberInfo* m = findMember(c.name);
        int32_t id = memberId(c.name, g.build());
        std::vector<Variant> args = made(c.args);
        // Set is used when the member is known and takes it; other members, and names findMember()
        // does not know, are assigned with Let.
        invoke(g, id, m && m->takesSet() ? InvokeKind::Set : InvokeKind::Let, args);
        break;
      }
      case Op::Get:
      case Op::Call: {
        GridPick& g = current().control();
        // The id is noted before the call, so the result is printed under the control that was
        // asked, whatever happens during the call.
        int id = current_;
        int32_t dispid = memberId(c.name, g.build());
        std::vector<Variant> args = made(c.args);
        Variant r = invoke(g, dispid, c.op == Op::Get ? InvokeKind::Get : InvokeKind::Method, args);
        const MemberInfo* m = findMember(dispid, g.build());
        // A "get" always prints its value, under the script's own spelling if the member is not
        // found. A "call" prints a result just for a known method that has one.
        if (c.op == Op::Get || (m && m->type != TypeCode::Void)) out_.value(id, m ? m->name : c.name, r);
        break;
      }
      case Op::Invoke: {
        GridPick& g = current().control();
        int id = current_;
        std::vector<Variant> args = made(c.args);
        Variant r = invoke(g, c.dispid, c.kind, args);
        const MemberInfo* m = findMember(c.dispid, g.build());
        // Calls by number may also assign, and those print nothing. Reads print when the number
        // belongs to a known member with a result.
        bool reads = c.kind == InvokeKind::Get || c.kind == InvokeKind::Method;
        if (reads && m && m->type != TypeCode::Void) out_.value(id, m->name, r);
        break;
      }
      case Op::Focus:
        if (c.flag) form_.focusIn(current());
        else form_.focusOut();
        break;
      case Op::Type: form_.type(c.name); break;
      case Op::Key: form_.pressKey(c.keyCode, c.shift); break;
      case Op::KeyDown: form_.keyDown(c.keyCode, c.shift); break;
      case Op::KeyUp: form_.keyUp(c.keyCode, c.shift); break;
      // Scripts count rows from 1 and the form from 0, so row 3 in the script is passed as 2;
      // "gridrow" does the same.
      case Op::Click: form_.click(current(), c.where, c.row - 1, c.button, c.x, c.y); break;
      case Op::DblClick: form_.dblClick(current()); break;
      case Op::GridRow: form_.gridRow(current(), c.row - 1); break;
      // Both sizes are read without a test, as both coordinates are for "move" below, so a command
      // that reaches this point must hold them.
      case Op::Resize: current().resize(*c.width, *c.height); break;
      case Op::Move: current().move(*c.left, *c.top); break;
      case Op::Paint: form_.paint(current()); break;
      case Op::AutoPump: form_.autoPump = c.flag; break;
      case Op::Pump: form_.pump(); break;
      case Op::EditRequest: form_.allowEdits = c.flag; break;
      // The handler is added behind the earlier ones and replaces none of them. A command without
      // a value would throw from at(), which is not an Error and so would end the run.
      case Op::On: handlers_.push_back({c.name, c.argName, c.args.at(0)}); break;
      case Op::OnClear:
        // This removes all handlers of the event, whichever argument they set, and for all
        // controls.
        std::erase_if(handlers_, [&](const Handler& h) { return h.event == c.name; });
        break;
      case Op::Show: {
        headless::Instance& inst = current();
        out_.state(inst.id(), stateSnapshot(form_, inst));
        break;
      }
      case Op::Draw: {
        headless::Instance& inst = current();
        out_.drawing(inst.id(), headless::drawControl(inst.control()));
        break;
      }
      case Op::Echo: out_.echo(c.name); break;
      case Op::About: {
        // The build named in the command comes first, then that of the current control, and last
        // the one set for new controls.
        Build b = build_;
        if (c.buildGiven) b = c.build;
        else if (current_ >= 0 && size_t(current_) < form_.size()) b = current().control().build();
        out_.about(aboutJson(b));
        break;
      }
      case Op::DataError: {
        headless::Instance& inst = current();
        const int16_t response = inst.control().Data1.reportDataError(c.dataErr);
        out_.value(inst.id(), u"Response", Variant::i2(response));
        break;
      }
      case Op::Use:
        // Controls are numbered from 1 here, so "use 2" makes id 1 current. After a refused number
        // the current control stays as it was.
        if (size_t(c.index) > form_.size())
          throw Error(err::SubscriptOutOfRange, u16("There is no control " + std::to_string(c.index) +
                                                    " on the form (it holds " + std::to_string(form_.size()) + ")"));
        current_ = c.index - 1;
        break;
    }
  }

  // Every control of the file, or the one the options name, in the file's order. The
  // whole file is checked before the first control is made.
  void load(const Command& c) {
    FormFile file = loadFormControls(c.name, c.argName);
    for (FormControl& fc : file.controls) {
      if (c.buildGiven) fc.build = c.build;
      // An option of the command goes before the file's value, and that before the default: with
      // 300 in the file and 50 in the command, the control goes to 50. Options apply to each
      // control loaded, so several controls with a given left and top land on one spot.
      double left = c.left.value_or(fc.left.value_or(120));
      double top = c.top.value_or(fc.top.value_or(120));
      double width = c.width.value_or(fc.width.value_or(-1));
      double height = c.height.value_or(fc.height.value_or(-1));
      // The form calls placed() during this, which makes room in names_ for the assignment below.
      // If one control fails to load, those before it stay on the form.
      headless::Instance& inst = form_.load(fc.build, fc.properties, left, top, width, height);
      names_[size_t(inst.id())] = fc.name;
    }
  }

  // The whole form, each control with its build, place and settings; nothing is written
  // when any control fails to write its settings.
  void save(const Command& c) {
    if (form_.size() == 0) throw kNoControl;
    FormFile file;
    std::vector<std::u16string> taken;
    // A usable name is not empty and differs from the names already taken by more than upper and
    // lower case.
    auto free = [&](const std::u16string& n) {
      if (n.empty()) return false;
      for (const auto& t : taken)
        if (equalsIgnoreAsciiCase(t, n)) return false;
      return true;
    };
    for (size_t i = 0; i < form_.size(); ++i) {
      headless::Instance& inst = form_.at(int(i));
      FormControl fc;
      std::u16string name = u16(names_[i]);
      // A control keeps its name if it can; otherwise numbering starts at its own position. The
      // second control without a name tries GridPick2, then GridPick3. Earlier controls choose
      // first, so a later one that was loaded as GridPick2 may be given another name.
      for (int k = int(i) + 1; !free(name); ++k) name = u"GridPick" + u16(std::to_string(k));
      taken.push_back(name);
      fc.name = utf8(name);
      fc.build = inst.control().build();
      fc.left = inst.left();
      fc.top = inst.top();
      fc.width = inst.surfaceWidth();
      fc.height = inst.surfaceHeight();
      inst.control().WriteProperties(fc.properties);
      file.controls.push_back(std::move(fc));
    }
    saveFormFile(pathFromUtf16(c.name), file);
  }

  struct Handler {
    std::u16string event;
    std::u16string arg;
    Literal value;
  };

  Output out_;  // outlives the form, which may still report while it closes
  headless::Form form_;
  Build build_ = Build::V196;
  // The id of the control that commands apply to, or -1 before the first one; placed() and "use"
  // change it.
  int current_ = -1;
  // Indexed by control id. Controls made by "new" have an empty name here, and save() finds one
  // for them without storing it back.
  std::vector<std::string> names_;
  std::vector<Handler> handlers_;
};

}  // namespace

void runScript(const Script& script, std::ostream& out, const RunOptions& options, const Substitutions& masks) {
  // Declared before the runner so that it is destroyed after it: relative names keep their meaning
  // until the form has closed.
  ScopedCurrentDir here(options.dir);
  Runner runner(out, options.json);
  runner.output().setMasks(masks.sample, masks.temp);
  runner.run(script);
}

std::optional<std::string> readScriptStream(std::istream& in, const std::string& name, std::ostream& err) {
  std::string text;
  char chunk[65536];
  while (in) {
    in.read(chunk, sizeof chunk);
    // The read that meets the end of the input fails yet may still have delivered bytes, so
    // gcount() is appended before the loop tests the stream again.
    text.append(chunk, size_t(in.gcount()));
    // Checking after each chunk means at most 64 KiB beyond the limit are held before the input is
    // refused. A script of exactly the limit is accepted.
    if (text.size() > kLargestScript) {
      err << "gridpick: " << name << ": the script is longer than " << (kLargestScript >> 20)
          << " MiB, the most a script read from a stream may hold\n";
      return std::nullopt;
    }
  }
  // Reaching the end leaves the stream in a failed state as well, so only bad() tells a real read
  // error from a normal end.
  if (in.bad()) {
    err << "gridpick: " << name << ": cannot be read\n";
    return std::nullopt;
  }
  return text;
}

namespace {

// The script's text, or a message on `err`.
std::optional<std::string> readScript(const std::string& path, std::ostream& err) {
  if (path == "-") return readScriptStream(std::cin, "<stdin>", err);
  const std::filesystem::path file = pathFromUtf8(path);
  std::error_code ec;
  auto st = std::filesystem::status(file, ec);
  // A status that cannot be obtained, for whatever reason, is reported as a missing file. Links
  // are followed, so a link to a script is read like the script itself.
  if (ec || !std::filesystem::exists(st)) {
    err << "gridpick: " << path << ": no such script file\n";
    return std::nullopt;
  }
  if (std::filesystem::is_directory(st)) {
    err << "gridpick: " << path << ": is a folder, not a script\n";
    return std::nullopt;
  }
  if (!std::filesystem::is_regular_file(st)) {
    // A pipe or a device has no size to go by: read as a stream, within the limit.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      err << "gridpick: " << path << ": cannot be read\n";
      return std::nullopt;
    }
    return readScriptStream(in, path, err);
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream buf;
  // For an empty file this marks buf as failed, because nothing was inserted, but not in. The test
  // below looks at in alone, so an empty script is read as an empty text.
  if (in) buf << in.rdbuf();
  if (!in || in.bad()) {
    err << "gridpick: " << path << ": cannot be read\n";
    return std::nullopt;
  }
  return buf.str();
}

void printErrors(const Script& script, std::ostream& err) {
  for (const auto& e : script.errors) err << e.text() << '\n';
  err << script.file << ": " << script.errors.size() << (script.errors.size() == 1 ? " error" : " errors")
      << "; nothing was run\n";
}

std::string displayName(const std::string& path) { return path == "-" ? "<stdin>" : path; }

}  // namespace

int playText(const std::string& text, const std::string& file, std::ostream& out, std::ostream& err,
             RunOptions options) {
  // The first parse finds the errors and tells whether the script uses the sample or the temporary
  // folder, so a script with errors creates neither.
  Script script = parseScript(text, file);
  if (!script.ok()) {
    printErrors(script, err);
    return kBadScript;
  }
  try {
    Substitutions subs;
    if (script.usesSample) {
      // A missing source for the database is a failure of the program, not an error of the script,
      // and gets that status.
      if (!options.sample) throw std::runtime_error("no sample database is available here");
      subs.sample = utf16Path(options.sample());
    }
    // Declared outside the test so that the folder lasts through the run. By the time it is
    // destroyed, runScript() has closed the form and left the script's folder, whether it returned
    // or threw.
    std::optional<TempFolder> temp;
    if (script.usesTemp) {
      temp.emplace("gridpick-");
      subs.temp = utf16Path(temp->path());
    }
    // The second parse puts the real paths into the strings. The same paths go to runScript() as
    // masks, which turn them back into $SAMPLE and $TEMP in the trace.
    if (script.usesSample || script.usesTemp) script = parseScript(text, file, subs);
    runScript(script, out, options, subs);
    return kRanToEnd;
  } catch (const std::exception& e) {
    // The trace is flushed first so that the message comes after it when both streams go to the
    // same place.
    out.flush();
    err << "gridpick: " << e.what() << '\n';
    return kProgramFailure;
  }
}

int playFile(const std::string& path, std::ostream& out, std::ostream& err, RunOptions options) {
  auto text = readScript(path, err);
  if (!text) return kBadScript;
  // A folder set by the caller is kept, and standard input has none. The path is made absolute
  // because "a.txt" has an empty parent, which would count as no folder at all. The script has
  // already been read by now, so its own path is not affected by the change of folder.
  if (path != "-" && options.dir.empty()) {
    std::error_code ec;
    options.dir = std::filesystem::absolute(pathFromUtf8(path), ec).parent_path();
  }
  return playText(*text, displayName(path), out, err, std::move(options));
}

int checkFile(const std::string& path, std::ostream& err) {
  auto text = readScript(path, err);
  if (!text) return kBadScript;
  // Parsing without substitutions is enough to find the errors, so a check makes neither the
  // sample database nor a temporary folder.
  Script script = parseScript(*text, displayName(path));
  if (script.ok()) return kRanToEnd;
  printErrors(script, err);
  return kBadScript;
}

}  // namespace gp::cli
