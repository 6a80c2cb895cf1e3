// STUB: to be written. ListaApri, ListaChiudi, the drop button, focus, DropDown...
#include "control/gridpick.h"
namespace gp {
void GridPick::ListaApri() {}
void GridPick::ListaChiudi() {}
void GridPick::Command1_Click() {}
void GridPick::letDropDown(int16_t v) { props_.DropDown = v; }
void GridPick::letDropDownAuto(int16_t v) { props_.DropDownAuto = v; }
void GridPick::letListHeight(int32_t v) { props_.ListHeight = v; }
void GridPick::letBringToFront(int16_t v) { props_.BringToFront = v; }
void GridPick::EnterFocus() {}
void GridPick::ExitFocus() {}
void GridPick::caretToEnd() {}
}  // namespace gp
