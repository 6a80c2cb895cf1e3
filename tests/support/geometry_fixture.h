// The control's place and size and its children's, as the layout stored them for the
// closed and the open list and as they actually stand, in one value the drop-down tests
// compare and print.
#pragma once
#include <cstdint>
#include <ostream>

#include "control/gridpick_p.h"
#include "control/gridpick.h"
#include "hosts/headless/headless_host.h"

namespace gp {
inline std::ostream& operator<<(std::ostream& os, const Geometry& g) {
  return os << "{top " << g.top << ", left " << g.left << ", width " << g.width << ", height "
            << g.height << ", text " << g.textTop << "/" << g.textLeft << ", button "
            << g.buttonTop << "/" << g.buttonLeft << ", grid top " << g.gridTop << "}";
}
}  // namespace gp

namespace gp::test {

using gp::Geometry;

inline Geometry openOf(const State& s) { return s.mOpen; }
inline Geometry closedOf(const State& s) { return s.mClosed; }
// Where the control and its children actually stand.
inline Geometry shownOf(headless::Instance& inst) {
  GridPick& g = inst.control();
  auto i = [](double v) { return int32_t(v); };
  return {i(inst.top()), i(inst.left()), i(inst.surfaceWidth()), i(inst.surfaceHeight()),
          i(g.Text2.placement.top), i(g.Text2.placement.left), i(g.Command1.placement.top),
          i(g.Command1.placement.left), i(g.DBGrid1.placement.top)};
}

}  // namespace gp::test
