// STUB: to be written. The layout routine (Resize) and the Paint check.
#include "control/gridpick.h"
namespace gp {
void GridPick::Resize() {}
void GridPick::Paint() {}
}  // namespace gp
