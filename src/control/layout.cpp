// The layout routine (the surface's Resize) and the Paint check. The layout sizes the
// children for the closed state and computes, once for both states, where the control
// and its children stand while the list is closed and while it is open; ListaApri and
// ListaChiudi (openclose.cpp) only apply what is stored here. Paint draws nothing: it
// starts a layout when the control moved or its container changed size.
// Assumes the container's positions and sizes are twips and that resizing the surface
// delivers Resize and Paint inside the call; the column widths come from AssettaGrid.
#include <cmath>
#include <limits>

#include "control/gridpick_p.h"

namespace gp {

namespace {

constexpr double kRightMargin = 300;   // kept free at the container's right edge
constexpr double kGridExtra = 255;     // added to the sum of the column widths
constexpr double kLeastLeft = 100;     // least Left of a control moved left to fit
constexpr double kGridGap = 20;        // between the text box and the grid
constexpr double kBelowGrid = 10;

// A measurement as it is stored: the nearest 32-bit integer, halves to even.
int32_t toLong(double v) {
  double r = roundHalfEven(v);
  if (!(r >= double(std::numeric_limits<int32_t>::min()) &&
        r <= double(std::numeric_limits<int32_t>::max())))
    throw Error(err::Overflow);
  return int32_t(r);
}

}  // namespace

void GridPick::Resize() {
  if (isTrue(st_.mLayingOut)) return;
  // An open state restored from the property store has never been shown: lay out as
  // closed, then open it (below) with real geometry.
  bool restoredOpen = false;
  if (!nonZero(st_.mMovingList) && nonZero(props_.DropDown) && !nonZero(st_.mListShown)) {
    props_.DropDown = False;
    restoredOpen = true;
  }
  bool laidOut = false;
  {
    // Cleared on every way out, after the report: a paint behind the box starts no layout.
    FlagScope layingOut(st_.mLayingOut);
    if (!nonZero(st_.mMovingList) && !isTrue(props_.DropDown)) {
      try {
        const Build b = build_;
        auto innerHeight = [this, b] {
          if (b == Build::V180) return site_.containerScaleHeight();
          double h = site_.containerHeight();
          try {
            h = site_.containerScaleHeight();
          } catch (const Error&) {
            // A container without ScaleHeight: its Height stands in.
          }
          return h;
        };
        st_.mLayoutLeft = toLong(site_.left());
        st_.mLayoutTop = toLong(site_.top());
        st_.mLayoutContainerWidth = toLong(site_.containerWidth());
        st_.mLayoutContainerHeight = toLong(innerHeight());

        st_.mClosedLeft = st_.mLayoutLeft;
        st_.mOpenLeft = st_.mLayoutLeft;
        st_.mClosedTextLeft = toLong(Text2.placement.left);
        st_.mOpenTextLeft = st_.mClosedTextLeft;

        const double w = site_.surfaceWidth() - Command1.placement.width;
        if (Text2.placement.width != w) Text2.setWidth(w);
        if (Text2.placement.height != site_.surfaceHeight()) Text2.setHeight(site_.surfaceHeight());
        if (DBGrid1.placement.height != double(props_.ListHeight)) DBGrid1.setHeight(props_.ListHeight);

        st_.mClosedHeight = toLong(site_.surfaceHeight());
        st_.mOpenHeight = toLong(DBGrid1.placement.height + (site_.surfaceHeight() + kGridGap) + kBelowGrid);
        st_.mClosedWidth = toLong(site_.surfaceWidth());

        st_.mClosedButtonLeft = toLong(Text2.placement.width + st_.mClosedTextLeft);
        if (Command1.placement.left != double(st_.mClosedButtonLeft)) Command1.setLeft(st_.mClosedButtonLeft);
        if (Command1.placement.height != Text2.placement.height) Command1.setHeight(Text2.placement.height);

        AssettaGrid();

        // Summed in the member itself: a sum that fails keeps the width summed so far.
        st_.mOpenWidth = 0;
        const GridColumns& cols = *DBGrid1.columns;
        for (int16_t i = 0; i < cols.count(); ++i)
          st_.mOpenWidth = toLong(double(st_.mOpenWidth) + double(cols.item(i)->width));
        st_.mOpenWidth = toLong(double(st_.mOpenWidth) + kGridExtra);
        if (st_.mOpenWidth > st_.mLayoutContainerWidth - kRightMargin)
          st_.mOpenWidth = toLong(st_.mLayoutContainerWidth - kRightMargin);
        // Never narrower than the closed text box and button: wins over the margin.
        const double closedRow = Text2.placement.width + Command1.placement.width;
        if (closedRow > st_.mOpenWidth) st_.mOpenWidth = toLong(closedRow);

        if (double(st_.mOpenWidth) + st_.mLayoutLeft > st_.mLayoutContainerWidth - kRightMargin) {
          // Move left so the open control ends where the closed one ends, keeping the
          // text box in its place on the screen.
          st_.mOpenLeft = toLong(double(st_.mLayoutLeft) + st_.mClosedWidth - st_.mOpenWidth);
          if (st_.mOpenLeft < kLeastLeft) st_.mOpenLeft = toLong(kLeastLeft);
          st_.mOpenTextLeft = toLong(double(st_.mClosedTextLeft) + st_.mClosedLeft - st_.mOpenLeft);
        }
        st_.mOpenButtonLeft = toLong(Text2.placement.width + st_.mOpenTextLeft);
        if (DBGrid1.placement.width != double(st_.mOpenWidth)) DBGrid1.setWidth(st_.mOpenWidth);

        st_.mClosedTop = st_.mLayoutTop;
        st_.mClosedTextTop = 0;
        st_.mClosedButtonTop = 0;
        st_.mOpenTop = st_.mLayoutTop;
        st_.mOpenTextTop = 0;
        st_.mOpenButtonTop = 0;
        st_.mClosedGridTop = toLong(site_.surfaceHeight() + kGridGap);
        st_.mOpenGridTop = st_.mClosedGridTop;

        const double textHeight = Text2.placement.height;
        if (double(st_.mLayoutTop) + st_.mOpenHeight > st_.mLayoutContainerHeight &&
            textHeight + st_.mLayoutTop - st_.mOpenHeight >= 0) {
          // No room below but room above: open upward, ending where the text box ends.
          st_.mOpenTop = toLong(textHeight + st_.mLayoutTop - st_.mOpenHeight);
          st_.mOpenTextTop = toLong(st_.mOpenHeight - textHeight);
          st_.mOpenButtonTop = st_.mOpenTextTop;
          st_.mOpenGridTop = toLong(site_.surfaceHeight() - kGridGap - textHeight);
        }
        if (DBGrid1.placement.top != double(st_.mClosedGridTop)) DBGrid1.setTop(st_.mClosedGridTop);

        const uint32_t back = site_.containerBackColor().toColor(locale());
        if (site_.surfaceBackColor() != back) site_.setSurfaceBackColor(back);
        laidOut = true;
        ++d_->layouts;
      } catch (const Error& e) {
        report(ReportSite::Resize, e);
      }
    }
  }

  if (restoredOpen) {
    if (laidOut) ListaApri();
    // An unavailable list, a failed layout or a failed opening leave the list closed,
    // and the member says so.
    if (!nonZero(props_.DropDown)) site_.propertyChanged(u"DropDown");
  }
}

void GridPick::Paint() {
  if (isTrue(st_.mLayingOut) || isTrue(st_.mMovingList)) return;
  if (isTrue(props_.DropDown) && nonZero(st_.mListShown)) return;
  try {
    if (site_.left() != double(st_.mOpenLeft) && site_.left() != double(st_.mClosedLeft)) Resize();
    if (site_.top() != double(st_.mLayoutTop)) Resize();
    if (site_.containerWidth() != double(st_.mLayoutContainerWidth)) Resize();
    double h;
    if (build_ == Build::V180) {
      h = site_.containerScaleHeight();
    } else {
      h = site_.containerHeight();
      try {
        h = site_.containerScaleHeight();
      } catch (const Error&) {
      }
    }
    if (h != double(st_.mLayoutContainerHeight)) Resize();
  } catch (const std::exception&) {
    // Paint only watches; a failed read waits for the next paint.
  }
}

}  // namespace gp
