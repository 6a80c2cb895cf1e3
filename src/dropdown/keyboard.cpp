// STUB: to be written. Key and mouse handlers and the choice of a row.
#include "control/gridpick.h"
namespace gp {
void GridPick::Text2_KeyDown(int16_t& k, int16_t& s) { raiseKey(event::KeyDown, k, s); }
void GridPick::Text2_KeyPress(int16_t& a) { raiseKeyPress(a); }
void GridPick::Text2_Click() { raise(event::Click); }
void GridPick::Text2_DblClick() { raise(event::DblClick); }
void GridPick::Text2_MouseDown(int16_t& b, int16_t& s, float& x, float& y) { raiseMouse(event::MouseDown, b, s, x, y); }
void GridPick::Text2_MouseMove(int16_t& b, int16_t& s, float& x, float& y) { raiseMouse(event::MouseMove, b, s, x, y); }
void GridPick::Text2_MouseUp(int16_t& b, int16_t& s, float& x, float& y) { raiseMouse(event::MouseUp, b, s, x, y); }
void GridPick::Command1_MouseDown(int16_t& b, int16_t& s, float& x, float& y) { raiseMouse(event::MouseDown, b, s, x, y); }
void GridPick::Command1_MouseMove(int16_t& b, int16_t& s, float& x, float& y) { raiseMouse(event::MouseMove, b, s, x, y); }
void GridPick::Command1_MouseUp(int16_t& b, int16_t& s, float& x, float& y) { raiseMouse(event::MouseUp, b, s, x, y); }
void GridPick::DBGrid1_KeyDown(int16_t&, int16_t&) {}
void GridPick::DBGrid1_MouseDown(int16_t& b, int16_t& s, float& x, float& y) { raiseMouse(event::MouseDown, b, s, x, y); }
void GridPick::DBGrid1_MouseMove(int16_t& b, int16_t& s, float& x, float& y) { raiseMouse(event::MouseMove, b, s, x, y); }
void GridPick::DBGrid1_MouseUp(int16_t& b, int16_t& s, float& x, float& y) { raiseMouse(event::MouseUp, b, s, x, y); }
void GridPick::SurfaceMouseDown(int16_t& b, int16_t& s, float& x, float& y) { raiseMouse(event::MouseDown, b, s, x, y); }
void GridPick::SurfaceMouseMove(int16_t& b, int16_t& s, float& x, float& y) { raiseMouse(event::MouseMove, b, s, x, y); }
void GridPick::SurfaceMouseUp(int16_t& b, int16_t& s, float& x, float& y) { raiseMouse(event::MouseUp, b, s, x, y); }
void GridPick::chooseRow(int16_t) {}
}  // namespace gp
