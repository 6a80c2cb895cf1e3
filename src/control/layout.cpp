// The layout routine (the surface's Resize) and the Paint check. The layout sizes the
// children for the closed state and computes, once for both states, where the control
// and its children stand while the list is closed and while it is open; ListaApri and
// ListaChiudi (openclose.cpp) only apply what is stored here. Paint draws nothing: it
// starts a layout when the control moved or its container changed size.
// Resize reads the inputs, runs the two pure halves of layout.h with the column rebuild
// between them, and applies each half's sizes as far as it got.
// Assumes the container's positions and sizes are twips and that resizing the surface
// delivers Resize and Paint inside the call; the column widths come from AssettaGrid.
#include "control/layout.h"

#include <cmath>
#include <limits>
#include <vector>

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

// The container's inner height: its ScaleHeight; build 1.96 takes its Height when it has
// none, build 1.80 fails (Error 438).
double containerInnerHeight(const Site& site, Build build) {
  if (build == Build::V180) return site.containerScaleHeight();
  double h = site.containerHeight();
  try {
    h = site.containerScaleHeight();
  } catch (const Error&) {
    // A container without ScaleHeight: its Height stands in.
  }
  return h;
}

// Text2's size once the closed half has asked for `asked`: a size already held stays.
double textSizeAfter(double held, double asked) { return held != asked ? placedSize(asked) : held; }

}  // namespace

LayoutResult layOutClosed(const LayoutInputs& in, const Layout& previous) {
  LayoutResult r;
  r.layout = previous;
  Layout& l = r.layout;
  Geometry& closed = l.closed;
  Geometry& open = l.open;
  try {
    l.left = toLong(in.left);
    l.top = toLong(in.top);
    l.containerWidth = toLong(in.containerWidth);
    if (in.innerHeightError) throw *in.innerHeightError;
    l.containerHeight = toLong(in.innerHeight);

    closed.left = l.left;
    open.left = l.left;
    closed.textLeft = toLong(in.textLeft);
    open.textLeft = closed.textLeft;

    r.textWidth = in.surfaceWidth - in.buttonWidth;
    r.textHeight = in.surfaceHeight;
    r.gridHeight = in.listHeight;
    r.reached = LayoutReach::TextSized;
    const double textWidth = textSizeAfter(in.textWidth, r.textWidth);

    closed.height = toLong(in.surfaceHeight);
    open.height = toLong(r.gridHeight + (in.surfaceHeight + kGridGap) + kBelowGrid);
    closed.width = toLong(in.surfaceWidth);
    closed.buttonLeft = toLong(textWidth + closed.textLeft);
    r.reached = LayoutReach::ButtonPlaced;
  } catch (const Error& e) {
    r.error = e;
  }
  return r;
}

LayoutResult layOutOpen(LayoutResult r, const LayoutInputs& in, std::span<const float> columnWidths) {
  Layout& l = r.layout;
  Geometry& closed = l.closed;
  Geometry& open = l.open;
  const double textWidth = textSizeAfter(in.textWidth, r.textWidth);
  const double textHeight = textSizeAfter(in.textHeight, r.textHeight);
  try {
    // Summed in the stored width itself: a sum that fails keeps the width summed so far.
    open.width = 0;
    for (float w : columnWidths) open.width = toLong(double(open.width) + double(w));
    open.width = toLong(double(open.width) + kGridExtra);
    if (open.width > l.containerWidth - kRightMargin) open.width = toLong(l.containerWidth - kRightMargin);
    // Never narrower than the closed text box and button: wins over the margin.
    const double closedRow = textWidth + in.buttonWidth;
    if (closedRow > open.width) open.width = toLong(closedRow);

    if (double(open.width) + l.left > l.containerWidth - kRightMargin) {
      // Move left so the open control ends where the closed one ends, keeping the text
      // box in its place on the screen.
      open.left = toLong(double(l.left) + closed.width - open.width);
      if (open.left < kLeastLeft) open.left = toLong(kLeastLeft);
      open.textLeft = toLong(double(closed.textLeft) + closed.left - open.left);
    }
    open.buttonLeft = toLong(textWidth + open.textLeft);
    r.reached = LayoutReach::GridWidened;

    closed.top = l.top;
    closed.textTop = 0;
    closed.buttonTop = 0;
    open.top = l.top;
    open.textTop = 0;
    open.buttonTop = 0;
    closed.gridTop = toLong(in.surfaceHeight + kGridGap);
    open.gridTop = closed.gridTop;

    if (double(l.top) + open.height > l.containerHeight && textHeight + l.top - open.height >= 0) {
      // No room below but room above: open upward, ending where the text box ends.
      open.top = toLong(textHeight + l.top - open.height);
      open.textTop = toLong(open.height - textHeight);
      open.buttonTop = open.textTop;
      open.gridTop = toLong(in.surfaceHeight - kGridGap - textHeight);
    }
    r.reached = LayoutReach::Done;
  } catch (const Error& e) {
    r.error = e;
  }
  return r;
}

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
      laidOut = runLayout();
      if (laidOut) ++d_->layouts;
    }
  }

  if (restoredOpen) {
    if (laidOut) ListaApri();
    // An unavailable list, a failed layout or a failed opening leave the list closed,
    // and the member says so.
    if (!nonZero(props_.DropDown)) site_.propertyChanged(u"DropDown");
  }
}

bool GridPick::runLayout() {
  // Each half's result is stored before its children move, failed or not: a failed
  // layout keeps the values it computed and the previous ones after them.
  auto store = [this](const Layout& l) {
    st_.mLayoutLeft = l.left;
    st_.mLayoutTop = l.top;
    st_.mLayoutContainerWidth = l.containerWidth;
    st_.mLayoutContainerHeight = l.containerHeight;
    st_.mClosed = l.closed;
    st_.mOpen = l.open;
  };
  try {
    LayoutInputs in;
    in.left = site_.left();
    in.top = site_.top();
    in.containerWidth = site_.containerWidth();
    try {
      in.innerHeight = containerInnerHeight(site_, build_);
    } catch (const Error& e) {
      in.innerHeightError = e;
    }
    in.surfaceWidth = site_.surfaceWidth();
    in.surfaceHeight = site_.surfaceHeight();
    in.textLeft = Text2.placement.left;
    in.textWidth = Text2.placement.width;
    in.textHeight = Text2.placement.height;
    in.buttonWidth = Command1.placement.width;
    in.listHeight = props_.ListHeight;

    const Layout previous{st_.mLayoutLeft, st_.mLayoutTop, st_.mLayoutContainerWidth,
                          st_.mLayoutContainerHeight, st_.mClosed, st_.mOpen};
    LayoutResult r = layOutClosed(in, previous);
    store(r.layout);
    if (r.reached >= LayoutReach::TextSized) {
      if (Text2.placement.width != r.textWidth) Text2.setWidth(r.textWidth);
      if (Text2.placement.height != r.textHeight) Text2.setHeight(r.textHeight);
      if (DBGrid1.placement.height != r.gridHeight) DBGrid1.setHeight(r.gridHeight);
    }
    if (r.error) throw *r.error;
    if (Command1.placement.left != double(r.layout.closed.buttonLeft)) Command1.setLeft(r.layout.closed.buttonLeft);
    if (Command1.placement.height != Text2.placement.height) Command1.setHeight(Text2.placement.height);

    AssettaGrid();
    std::vector<float> widths;
    const GridColumns& cols = *DBGrid1.columns;
    for (int16_t i = 0; i < cols.count(); ++i) widths.push_back(cols.item(i)->width);

    r = layOutOpen(std::move(r), in, widths);
    store(r.layout);
    if (r.reached >= LayoutReach::GridWidened && DBGrid1.placement.width != double(r.layout.open.width))
      DBGrid1.setWidth(r.layout.open.width);
    if (r.error) throw *r.error;
    if (DBGrid1.placement.top != double(r.layout.closed.gridTop)) DBGrid1.setTop(r.layout.closed.gridTop);

    const uint32_t back = site_.containerBackColor().toColor(locale());
    if (site_.surfaceBackColor() != back) site_.setSurfaceBackColor(back);
    return true;
  } catch (const Error& e) {
    report(ReportSite::Resize, e);
    return false;
  }
}

void GridPick::Paint() {
  if (isTrue(st_.mLayingOut) || isTrue(st_.mMovingList)) return;
  if (isTrue(props_.DropDown) && nonZero(st_.mListShown)) return;
  try {
    if (site_.left() != double(st_.mOpen.left) && site_.left() != double(st_.mClosed.left)) Resize();
    if (site_.top() != double(st_.mLayoutTop)) Resize();
    if (site_.containerWidth() != double(st_.mLayoutContainerWidth)) Resize();
    if (containerInnerHeight(site_, build_) != double(st_.mLayoutContainerHeight)) Resize();
  } catch (const Error&) {
    // Paint only watches; a failed read (no ScaleHeight in build 1.80) waits for the
    // next paint.
  }
}

}  // namespace gp
