// The headless host: a form in memory that implements every container service and
// records, in order, every event raised, property-change notice, edit request, message
// box and queued keystroke. It delivers user input the way a desktop platform does:
// key down, key press (for keys that produce a character), the edit, then key up to
// whichever child has the focus at release. Tests and the command-line tool drive the
// control only through this host.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/gridpick.h"
#include "control/literal.h"
#include "platform/container.h"
#include "platform/memory_store.h"

namespace gp::headless {

struct TraceEntry {
  enum class Kind { Event, Notice, Request, MessageBox, Keys };
  Kind kind;
  std::u16string name;                                   // event or property name
  std::vector<std::pair<std::u16string, Variant>> args;  // event arguments as passed in
  std::u16string text;                                   // message box text, keys
  bool allowed = true;                                   // edit requests
  int instance = 0;                                      // which control on the form
};

class Form;

// One placed control: its site (the container services) and the control itself.
class Instance : public Site {
 public:
  Instance(Form& form, int id, Build build);
  ~Instance() override;

  GridPick& control() { return *control_; }
  int id() const { return id_; }

  // Host handler for the control's events: may change the by-reference arguments.
  std::function<void(int32_t dispid, std::span<Variant> args)> onEvent;

  // --- Site
  const Locale& locale() const override;
  double left() const override { return left_; }
  void setLeft(double v) override { left_ = v; }
  double top() const override { return top_; }
  void setTop(double v) override { top_ = v; }
  void zOrder(int position) override;
  double containerWidth() const override;
  double containerHeight() const override;
  double containerScaleHeight() const override;
  Variant containerBackColor() const override;
  double surfaceWidth() const override { return width_; }
  double surfaceHeight() const override { return height_; }
  void setSurfaceWidth(float v) override;
  void setSurfaceHeight(float v) override;
  uint32_t surfaceBackColor() const override { return backColor_; }
  void setSurfaceBackColor(uint32_t c) override { backColor_ = c; }
  int16_t surfaceEnabled() const override { return enabled_; }
  void setSurfaceEnabled(int16_t v) override { enabled_ = v; }
  float surfaceCurrentX() const override { return currentX_; }
  void setSurfaceCurrentX(float v) override { currentX_ = v; }
  float surfaceCurrentY() const override { return currentY_; }
  void setSurfaceCurrentY(float v) override { currentY_ = v; }
  int16_t surfaceAutoRedraw() const override { return autoRedraw_; }
  void setSurfaceAutoRedraw(int16_t v) override { autoRedraw_ = v; }
  std::shared_ptr<Picture> surfaceMouseIcon() const override { return mouseIcon_; }
  void setSurfaceMouseIcon(std::shared_ptr<Picture> p) override { mouseIcon_ = std::move(p); }
  int16_t surfaceMousePointer() const override { return mousePointer_; }
  void setSurfaceMousePointer(int16_t v) override;
  int32_t surfaceHwnd() const override { return 0x10000 + id_ * 16; }
  void repaint() override;
  std::shared_ptr<Font> ambientFont() const override;
  void propertyChanged(const std::u16string& name) override;
  bool canPropertyChange(const std::u16string& name) override;
  void raiseEvent(int32_t dispid, std::span<Variant> args) override;
  void messageBox(const std::u16string& text) override;
  void sendKeys(const std::u16string& keys) override;
  void setFocus(ChildId child) override;
  ChildId focus() const override;

  // The host sizes the control: Resize (and Paint) arrive inside, as a real container
  // delivers them. `move` only changes the position (a Paint follows when asked).
  void resize(double width, double height);
  void move(double left, double top);

 private:
  friend class Form;
  Form& form_;
  int id_;
  double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  uint32_t backColor_ = 0x8000000F;
  int16_t enabled_ = -1, autoRedraw_ = 0, mousePointer_ = 0;
  float currentX_ = 0, currentY_ = 0;
  std::shared_ptr<Picture> mouseIcon_;
  std::unique_ptr<GridPick> control_;
};

class Form {
 public:
  Form();
  ~Form();

  // --- The container.
  double width = 9000, height = 6000;
  std::optional<double> scaleHeight = 5600;  // nullopt: the container has none
  uint32_t backColor = 0x8000000F;
  Locale locale = Locale::enUS();
  std::shared_ptr<Font> ambientFont = std::make_shared<Font>();
  bool allowEdits = true;   // the answer to edit requests
  // When set, asked in place of allowEdits (a host whose own container answers them).
  std::function<bool(Instance&, const std::u16string& property)> onEditRequest;
  bool autoPump = true;     // process queued keystrokes after each input call
  // When set, offered the keys a control sends before the form queues them (a window host
  // posts them to the focused window); true: taken, the form's queue stays as it was.
  std::function<bool(Instance&, const std::u16string& keys)> onSendKeys;
  // Called for each new instance before its first notification (InitProperties or
  // ReadProperties), so a host can install its event handlers in time.
  std::function<void(Instance&)> onPlaced;

  // Places a new instance: InitProperties, then the container sizes it (Resize).
  Instance& add(Build build, double left = 120, double top = 120, double width = -1,
                double height = -1);
  // Creates an instance from a property store: ReadProperties, then Resize.
  Instance& load(Build build, PropertyStore& store, double left = 120, double top = 120,
                 double width = -1, double height = -1);
  Instance& at(int id);
  size_t size() const { return instances_.size(); }
  // Stacking order, front first.
  const std::vector<int>& zOrder() const { return zorder_; }
  int zIndexOf(int id) const;

  // --- Focus: which instance and child have it.
  int focusedInstance() const { return focusInstance_; }
  ChildId focusedChild() const { return focusChild_; }
  void focusIn(Instance& inst);  // into Text2, from outside
  void focusOut();               // leaves every control

  // --- User input, delivered to the focused instance.
  void type(const std::u16string& text);  // each character as a key press
  void pressKey(int16_t keyCode, int16_t shift = 0);
  void keyDown(int16_t keyCode, int16_t shift = 0);
  void keyUp(int16_t keyCode, int16_t shift = 0);
  // The character of the last key down, where that key went down (a window host's WM_CHAR).
  void keyPress(int16_t ascii) { deliverKeyPress(ascii); }
  // A click in a child of `inst`: mouse down (with the platform's own effect: focus,
  // and for the grid the clicked 0-based row becomes current), mouse up, and for the
  // text box and the button their Click.
  void click(Instance& inst, ChildId where, int32_t row = -1, int16_t button = 1, float x = 0,
             float y = 0);
  void dblClick(Instance& inst);
  // The user moves the grid's current row (0-based).
  void gridRow(Instance& inst, int32_t row);
  // Processes queued keystrokes now.
  void pump();
  void paint(Instance& inst);

  // --- Trace.
  std::vector<TraceEntry> trace;
  std::function<void(const TraceEntry&)> onTrace;  // called as each entry is recorded
  // Off: entries only reach onTrace, so a long run holds none of them (a host that
  // prints each entry as it comes).
  bool keepTrace = true;
  void record(TraceEntry e);
  void clearTrace();
  // Whether anything takes the trace's entries: a form that neither keeps them nor has
  // onTrace builds none.
  bool listening() const { return keepTrace || onTrace; }
  // One line per entry: "event KeyUp KeyCode=65 Shift=0", "notice BoundText",
  // "request BoundText allowed", "msgbox \"...\"", "keys \"{ENTER}\"".
  std::vector<std::string> traceLines() const;
  static std::string formatEntry(const TraceEntry& e);  // one line of traceLines
  static std::string formatValue(const Variant& v) { return writeLiteral(v); }  // control/literal.h
  static std::string quote(const std::u16string& text);  // a string literal

 private:
  friend class Instance;
  // add and load: a new instance placed and announced, its properties new (no store) or
  // read, then sized.
  Instance& place(Build build, PropertyStore* store, double left, double top, double width, double height);
  void setFocusTo(int instance, ChildId child);
  void deliverKeyDown(int16_t keyCode, int16_t shift);
  void deliverKeyPress(int16_t ascii);
  void deliverKeyUp(int16_t keyCode, int16_t shift);
  // Debug builds: each control's checkInvariants once a user action has been handled.
  void checkSettled() const;
  std::vector<std::unique_ptr<Instance>> instances_;
  std::vector<int> zorder_;
  int focusInstance_ = -1;
  ChildId focusChild_ = ChildId::None;
  int keyDownInstance_ = -1;
  ChildId keyDownChild_ = ChildId::None;
  std::deque<std::pair<int, std::u16string>> keyQueue_;
  // An entry built in place at the trace's end (keepTrace only); recordBuilt records
  // an entry built by nextEntry or in `local` (when the trace is not kept).
  TraceEntry& nextEntry();
  void recordBuilt(TraceEntry& e, TraceEntry& local);
  // Entries cleared from the trace, kept for their buffers.
  static constexpr size_t kSpareEntries = 64;
  std::vector<TraceEntry> spare_;
};


}  // namespace gp::headless
