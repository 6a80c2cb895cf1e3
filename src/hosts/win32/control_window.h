// The Win32 host: a placed control (a headless form's instance, whose models and site it
// shares) shown as windows on a container's window. The control's surface is one child
// window of the container; the text box, the drop button and the list are its child
// windows, so the platform's focus is always one of them, and each is painted from its
// model with GDI (paint.h).
//
// Input arrives in the platform's order and goes to the form as the other hosts send it:
// key down to the child that has the focus, the character (WM_CHAR) to where its key went
// down, key up to whichever child has the focus at release; a button down sets the focus
// (and for the list the row under the pointer) before the mouse events, a release in the
// text box or on the button clicks it. After each input and each change from outside
// (sync), the windows follow the models: the surface's place and size (the control grows
// and shifts while its list is open, and tells its container), the children's places,
// the focus, the caret and a repaint. The keys a control sends (SendKeys) are posted to
// the focused part and delivered through the message loop in the same order. An input
// method composes at the text box's caret, in its font.
//
// Sizes in twips follow the window's own dots per inch (per-monitor aware). In design mode
// (userMode false) the control draws itself but takes no input and never shows its list.
#pragma once
#include <windows.h>

#include <functional>

#include "hosts/headless/headless_host.h"

namespace gp::win32 {

// What the window asks of its container.
struct ContainerLink {
  // The control's rectangle changed (pixels in the parent's client area): the container
  // moves its site and answers with setRects.
  std::function<void(const RECT&)> posRectChanged;
  // Tab (or Shift+Tab) went down in the control: the container moves the focus; true when
  // it took the key.
  std::function<bool(const MSG&)> tabKey;
  std::function<void(bool)> focusChanged;  // the control got or lost the focus
};

// The children's control identifiers (GetDlgItem on the surface finds them).
enum : int { kTextId = 2, kButtonId = 3, kListId = 4 };

class ControlWindow {
 public:
  ControlWindow(headless::Form& form, headless::Instance& inst);
  ~ControlWindow();
  ControlWindow(const ControlWindow&) = delete;
  ControlWindow& operator=(const ControlWindow&) = delete;

  // Creates the windows on `parent`; `pos` is where the container puts the control. A
  // place that differs from the control's own (beyond a pixel's rounding) moves or sizes it.
  bool create(HWND parent, const RECT& pos);
  HWND hwnd() const { return surface_; }
  HWND part(ChildId child) const;
  // The container's new place for the control.
  void setRects(const RECT& pos);
  // The windows follow the models.
  void sync();
  // Keys the control needs for itself (arrows, Enter, Escape, Home, End, page keys,
  // Delete) go straight to the focused child: true when taken.
  bool translateAccelerator(const MSG& m);
  UINT dpi() const;
  double twipsPerPixel() const;

  ContainerLink container;
  bool userMode = true;

 private:
  static LRESULT CALLBACK surfaceProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT CALLBACK partProc(HWND, UINT, WPARAM, LPARAM);
  LRESULT surfaceMessage(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT partMessage(HWND w, ChildId child, UINT msg, WPARAM wp, LPARAM lp);
  void key(ChildId child, UINT msg, WPARAM wp, LPARAM lp);
  void mouse(ChildId child, UINT msg, WPARAM wp, LPARAM lp);
  void sentKey(HWND w, int16_t code, int stage);  // a SendKeys key's stage (kSentKey)
  void focusIn(ChildId child);
  void focusOut(HWND next);
  void updateCaret();
  void placeComposition();  // the input method's composition window at the caret
  bool ours(HWND w) const;
  ChildId childOf(HWND w) const;

  // Marks the handling of a window message's input (keys the control sends then are
  // posted; see create).
  struct WindowInput {
    explicit WindowInput(ControlWindow& w) : w_(w), was_(w.inWindowInput_) { w.inWindowInput_ = true; }
    ~WindowInput() { w_.inWindowInput_ = was_; }
    ControlWindow& w_;
    bool was_;
  };

  headless::Form& form_;
  headless::Instance& inst_;
  HWND parent_ = nullptr, surface_ = nullptr, text_ = nullptr, button_ = nullptr, list_ = nullptr;
  RECT rect_{};              // the surface's rectangle as last placed (parent pixels)
  bool syncing_ = false;     // inside sync: focus moves it makes are not the user's
  bool caret_ = false;       // the text box shows a caret
  bool buttonDown_ = false;  // the drop button is held down (drawn pressed)
  bool doubleClicked_ = false;  // the press was a double click's second: its release clicks not
  bool inWindowInput_ = false;  // inside a window message's input (WindowInput)
};

}  // namespace gp::win32
