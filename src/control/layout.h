// The layout as values: what the layout routine reads, the geometry it computes for the
// closed and the open list, and how far it got. The two functions here are pure;
// GridPick::Resize (layout.cpp) reads the inputs, runs them and applies their results.
//
// The layout comes in two halves because the grid's columns are rebuilt between them
// (AssettaGrid): the closed half sizes the children, the open half sums the widths of the
// columns as the rebuild left them. A conversion that fails (a value beyond the 32-bit
// range: Error 6) stops the layout where it stands: the values computed before it are
// new, the rest keep the previous layout's, and only the children's sizes reached before
// it are applied. Private to the control; tests may include it.
#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "control/gridpick_p.h"

namespace gp {

// The site and the children as the layout finds them (twips).
struct LayoutInputs {
  double left = 0, top = 0;       // the control in its container
  double containerWidth = 0;
  double innerHeight = 0;         // the container's inner height (containerInnerHeight)
  std::optional<Error> innerHeightError;  // why it could not be read (438 in build 1.80)
  double surfaceWidth = 0, surfaceHeight = 0;
  double textLeft = 0, textWidth = 0, textHeight = 0;  // Text2
  double buttonWidth = 0;                              // Command1
  int32_t listHeight = 0;                              // the ListHeight property
};

// Everything a layout stores: where it found the control and the two geometries.
struct Layout {
  int32_t left = 0, top = 0, containerWidth = 0, containerHeight = 0;
  Geometry closed, open;
};

// How far a layout got; each step's children's sizes are applied once it is reached.
enum class LayoutReach {
  None,          // failed before the children were sized
  TextSized,     // Text2's width and height and the grid's height
  ButtonPlaced,  // Command1's left and height: the closed half is complete
  GridWidened,   // the grid as wide as the open control
  Done,          // the grid's top: the open half is complete
};

struct LayoutResult {
  Layout layout;
  LayoutReach reached = LayoutReach::None;
  std::optional<Error> error;  // what stopped it, for the Resize report
  // The sizes asked of the children (the box refuses a negative one).
  double textWidth = 0, textHeight = 0, gridHeight = 0;
};

// The closed half, from the inputs and the previous layout.
LayoutResult layOutClosed(const LayoutInputs& in, const Layout& previous);
// The open half, from a closed half that reached ButtonPlaced and the columns' widths.
LayoutResult layOutOpen(LayoutResult closed, const LayoutInputs& in, std::span<const float> columnWidths);

}  // namespace gp
