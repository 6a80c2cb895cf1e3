// STUB: to be written. The About property and the About page model.
#include "control/gridpick.h"
namespace gp {
void GridPick::letAbout(const Variant& v) { props_.About = v; }
}  // namespace gp
