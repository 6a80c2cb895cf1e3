// Text box and command button models, shared by every host: hosts render them and feed
// them input; the control reads and writes them and receives their notifications.
//
// Text box contract: a write of Text that changes the text raises Change synchronously,
// before the write returns; a write of the same text raises nothing. Editing input
// (typed characters, Backspace, Delete, arrows) goes through the same rule.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/colors.h"
#include "platform/font.h"
#include "platform/keys.h"

namespace gp {

// Handlers a child's owner installs; every argument is by reference.
struct KeyHandlers {
  std::function<void(int16_t& keyCode, int16_t& shift)> keyDown, keyUp;
  std::function<void(int16_t& keyAscii)> keyPress;
};
struct MouseHandlers {
  std::function<void(int16_t& button, int16_t& shift, float& x, float& y)> mouseDown, mouseMove,
      mouseUp;
};

// The size a text box, a button or the grid takes when asked for `v`: a negative size,
// from a layout that does not fit, is drawn as empty.
inline double placedSize(double v) { return 0.0 < v ? v : 0.0; }  // NaN too is empty

// Position and size on the control's surface, in twips, and visibility. The one setter
// of every child's placement: each stores the value (a size through placedSize) and
// says whether it changed, so that a child tells its host only of a real change.
struct Placement {
  double left = 0, top = 0, width = 0, height = 0;
  bool visible = true;

  bool setLeft(double v) { return assign(left, v); }
  bool setTop(double v) { return assign(top, v); }
  bool setWidth(double v) { return assign(width, placedSize(v)); }
  bool setHeight(double v) { return assign(height, placedSize(v)); }
  bool setVisible(bool v) {
    if (visible == v) return false;
    visible = v;
    return true;
  }

 private:
  static bool assign(double& member, double v) {
    if (member == v) return false;
    member = v;
    return true;
  }
};

class TextBox {
 public:
  TextBox() = default;
  TextBox(const TextBox&) = delete;
  TextBox& operator=(const TextBox&) = delete;

  // --- Notifications (installed by the owner).
  std::function<void()> onChange, onClick, onDblClick;
  KeyHandlers keys;
  MouseHandlers mouse;
  std::function<void()> onSetFocus;   // SetFocus asks the host to focus this box
  std::function<void()> onLayoutChanged;  // position, size, visibility or look changed

  // --- Text. setText raises onChange only when the text changes.
  const std::u16string& text() const { return text_; }
  void setText(const std::u16string& t);
  int32_t selStart() const { return selStart_; }
  void setSelStart(int32_t v);        // Error 380 below 0; past the end goes to the end; clears SelLength
  int32_t selLength() const { return selLength_; }
  void setSelLength(int32_t v);       // Error 380 below 0; clipped to the text
  std::u16string selText() const;
  void setSelText(const std::u16string& t);  // replaces the selection (Change when it differs)
  int16_t locked() const { return locked_; }
  void setLocked(int16_t v) { locked_ = v; }
  int32_t maxLength() const { return maxLength_; }
  void setMaxLength(int32_t v);       // Error 380 below 0; 0 is no limit

  // --- Appearance.
  uint32_t backColor = kWindowBackground;
  uint32_t foreColor = kWindowText;
  std::shared_ptr<Font> font = std::make_shared<Font>();
  int16_t borderStyle = 1;
  int16_t alignment = 0;
  int16_t appearance = 1;

  Placement placement;
  void setLeft(double v);
  void setTop(double v);
  void setWidth(double v);
  void setHeight(double v);
  void setVisible(bool v);
  void setFocus() { if (onSetFocus) onSetFocus(); }

  // --- Input from a host (the user). These run the platform's own editing: a typed
  // character replaces the selection unless Locked or MaxLength forbids it; Backspace
  // and Delete remove; Left, Right, Home, End move the caret (with Shift they select).
  void typeCharacter(char16_t c);
  void editKey(int16_t keyCode, int16_t shift);  // a key down that edits (after the event)
  void selectAll();
  // One key press as the platform delivers it: KeyDown to the handlers (by reference),
  // then, when the handlers left a non-zero code, the box's own edit (Delete, arrows);
  // KeyPress for keys that produce a character, then the character is typed (Backspace
  // for 8) when the handlers left it non-zero; KeyUp goes to whichever child has the
  // focus at release, so the host calls userKeyUp on that one.
  void userKeyDown(int16_t keyCode, int16_t shift);
  void userKeyPress(int16_t keyAscii);
  void userKeyUp(int16_t keyCode, int16_t shift);

 private:
  std::u16string text_;
  int32_t selStart_ = 0;
  int32_t selLength_ = 0;
  int16_t locked_ = 0;
  int32_t maxLength_ = 0;
  int32_t anchor_ = 0;  // selection anchor for Shift+arrows
  void layoutChanged() { if (onLayoutChanged) onLayoutChanged(); }
};

class CommandButton {
 public:
  std::function<void()> onClick;
  MouseHandlers mouse;
  std::function<void()> onSetFocus;
  std::function<void()> onLayoutChanged;

  int16_t style = 1;  // graphical
  std::shared_ptr<Picture> picture = dropButtonPicture();
  uint32_t backColor = kButtonFace;
  Placement placement;
  void setLeft(double v);
  void setTop(double v);
  void setWidth(double v);
  void setHeight(double v);
  void setVisible(bool v);
  void click() { if (onClick) onClick(); }

 private:
  void layoutChanged() { if (onLayoutChanged) onLayoutChanged(); }
};

}  // namespace gp
