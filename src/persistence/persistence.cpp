// STUB: to be written. InitProperties, ReadProperties, WriteProperties.
#include "control/gridpick.h"
namespace gp {
void GridPick::InitProperties() {
  props_.DropDownAuto = True;
  props_.OnListOnly = True;
  props_.BringToFront = True;
  props_.ListHeight = 2055;
  props_.BoundField = Variant::i2(0);
  props_.ListSearchField = Variant::i2(0);
  props_.About = Variant::i2(0);
}
void GridPick::ReadProperties(PropertyStore&) {}
void GridPick::WriteProperties(PropertyStore&) {}
}  // namespace gp
