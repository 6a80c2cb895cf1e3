// STUB: to be written. Reposition handler, Text1 change handler, BoundText, OnListOnly,
// FastMode.
#include "control/gridpick.h"
namespace gp {
void GridPick::Data1_Reposition() {}
void GridPick::Text1_Change() {}
std::u16string GridPick::getBoundText() const { return Text1.text(); }
void GridPick::letBoundText(const std::u16string& v) { Text1.setText(v); }
void GridPick::letOnListOnly(int16_t v) { props_.OnListOnly = v; }
void GridPick::letFastMode(int16_t v) { props_.FastMode = v; }
}  // namespace gp
