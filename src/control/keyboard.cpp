// Keys and clicks that reach the children: Enter, Ctrl, Up and Down in the text box act
// on the list (Up and Down open a closed list before they move the focus into it, so
// what the next arrow key changes is in view), Enter and Ctrl in the list choose its
// current row, a release in the list queues an Enter that chooses the clicked row, and
// every other key and mouse event goes to the host as the control's own, by reference
// and untranslated.
// Assumes the grid makes a clicked row current by itself and that the queued keystroke
// reaches whichever child has the focus once the handler has returned. The key release
// (the incremental search) is search.cpp's; opening and closing are openclose.cpp's.
#include "control/gridpick_p.h"

namespace gp {

void GridPick::Text2_KeyDown(int16_t& keyCode, int16_t& shift) {
  st_.mButtonFocusPress = 0;
  switch (keyCode) {
    case key::Enter: {
      keyCode = 0;
      shift = 0;
      int16_t k = key::Ctrl, s = shiftbit::Shift;
      DBGrid1_KeyDown(k, s);
      return;
    }
    case key::Ctrl:
      keyCode = 0;
      shift = 0;
      Command1_Click();
      return;
    case key::Up:
    case key::Down:
      keyCode = 0;
      shift = 0;
      // The list opens first: the focus goes only where the user sees the rows that
      // the next arrow key moves through. Without a list it stays here.
      if (!nonZero(props_.DropDown)) ListaApri();
      if (nonZero(props_.DropDown)) {
        DBGrid1.setFocus();
        // The row the keys act on is in view, also when the user scrolled it away (a
        // wheel): the scroll a find or lookup made first, then as little as needed.
        DBGrid1.shownTopRow();
        DBGrid1.scrollToCurrent();
      }
      return;
    default:
      raiseKey(event::KeyDown, keyCode, shift);
  }
}

void GridPick::Text2_KeyPress(int16_t& keyAscii) { raiseKeyPress(keyAscii); }

void GridPick::Text2_Click() {
  raise(event::Click);
  if (isTrue(props_.DropDownAuto)) ListaApri();
}

void GridPick::Text2_DblClick() { raise(event::DblClick); }

void GridPick::DBGrid1_KeyDown(int16_t& keyCode, int16_t& shift) {
  st_.mButtonFocusPress = 0;
  // Other keys are the grid's own (navigation); they reach the host as nothing.
  if (keyCode != key::Enter && keyCode != key::Ctrl) return;
  chooseRow(keyCode);
  keyCode = 0;
  shift = 0;
}

void GridPick::chooseRow(int16_t keyCode) {
  // Without an open source or a current row there is nothing to choose: the texts and
  // the list stay as they are.
  auto rs = Data1.recordset();
  if (!rs || rs->absolutePosition() < 0) return;
  // Both values are read before either box is written, so a bad field name changes
  // nothing.
  const std::u16string bound = currentFieldText(st_.mBoundFieldName);
  const std::u16string shown = currentFieldText(st_.mSearchFieldName);
  st_.mIgnoreBoundChange = True;  // consumed by Text1_Change
  Text1.setText(bound);
  st_.mIgnoreKeyUp = True;  // consumed by Text2_KeyUp
  Text2.setText(shown);
  raise(event::BeenChosen);
  if (keyCode == key::Ctrl || isTrue(props_.DropDownAuto)) {
    Command1_Click();
  } else if (keyCode == key::Enter) {
    Text2.setFocus();
    caretToEnd();
  }
}

void GridPick::Text2_MouseDown(int16_t& b, int16_t& s, float& x, float& y) { raiseMouse(event::MouseDown, b, s, x, y); }
void GridPick::Text2_MouseMove(int16_t& b, int16_t& s, float& x, float& y) { raiseMouse(event::MouseMove, b, s, x, y); }
void GridPick::Text2_MouseUp(int16_t& b, int16_t& s, float& x, float& y) { raiseMouse(event::MouseUp, b, s, x, y); }
void GridPick::Command1_MouseDown(int16_t& b, int16_t& s, float& x, float& y) {
  // The press that brought the focus in is the first one after it; any later one is a
  // click of its own.
  st_.mButtonFocusPress = st_.mButtonFocusPress == 1 ? 2 : 0;
  raiseMouse(event::MouseDown, b, s, x, y);
}
void GridPick::Command1_MouseMove(int16_t& b, int16_t& s, float& x, float& y) { raiseMouse(event::MouseMove, b, s, x, y); }
void GridPick::Command1_MouseUp(int16_t& b, int16_t& s, float& x, float& y) { raiseMouse(event::MouseUp, b, s, x, y); }
void GridPick::DBGrid1_MouseDown(int16_t& b, int16_t& s, float& x, float& y) { raiseMouse(event::MouseDown, b, s, x, y); }
void GridPick::DBGrid1_MouseMove(int16_t& b, int16_t& s, float& x, float& y) { raiseMouse(event::MouseMove, b, s, x, y); }

void GridPick::DBGrid1_MouseUp(int16_t& b, int16_t& s, float& x, float& y) {
  raiseMouse(event::MouseUp, b, s, x, y);
  // The click made a row current; the queued Enter, handled once the platform is idle
  // again by the grid that took the focus, chooses it. Any button does.
  site_.sendKeys(u"{ENTER}");
}

void GridPick::SurfaceMouseDown(int16_t& b, int16_t& s, float& x, float& y) { raiseMouse(event::MouseDown, b, s, x, y); }
void GridPick::SurfaceMouseMove(int16_t& b, int16_t& s, float& x, float& y) { raiseMouse(event::MouseMove, b, s, x, y); }
void GridPick::SurfaceMouseUp(int16_t& b, int16_t& s, float& x, float& y) { raiseMouse(event::MouseUp, b, s, x, y); }

}  // namespace gp
