// Opening and closing the list: ListaApri and ListaChiudi apply the geometry that the
// layout routine (layout.cpp) stored, the drop button toggles, the focus notifications
// open and close with the focus, and the DropDown, DropDownAuto, ListHeight and
// BringToFront properties. The list is no window of its own: opening enlarges the
// control in its container so the grid below the text box becomes visible.
// Assumes that resizing the surface makes the container deliver Resize and Paint inside
// the call (mMovingList keeps both idle then). The search and the bound-value handlers
// that focus entry and exit run belong to search.cpp and boundsync.cpp.
#include "control/gridpick_p.h"

namespace gp {

void GridPick::ListaApri() {
  if (isTrue(st_.mListUnavailable) || isTrue(props_.DropDown)) return;
  FlagScope movingList(st_.mMovingList);
  try {
    Command1.setVisible(false);
    Text2.setVisible(false);
    DBGrid1.setTop(st_.mOpen.gridTop);
    Command1.setTop(st_.mOpen.buttonTop);
    Text2.setTop(st_.mOpen.textTop);
    Command1.setLeft(st_.mOpen.buttonLeft);
    Text2.setLeft(st_.mOpen.textLeft);
    site_.setTop(st_.mOpen.top);
    site_.setLeft(st_.mOpen.left);
    site_.setSurfaceWidth(float(st_.mOpen.width));
    site_.setSurfaceHeight(float(st_.mOpen.height));
    if (isTrue(props_.BringToFront)) site_.zOrder(0);
    DBGrid1.leftCol = 0;  // the grid's property 6 (listgrid.h): back to the first column
    Command1.setVisible(true);
    Text2.setVisible(true);
    // A nudge of the width makes the platform redraw the text box over the grid.
    Text2.setWidth(Text2.placement.width + 10);
    Text2.setWidth(Text2.placement.width - 10);
    props_.DropDown = True;
    st_.mListShown = True;
    site_.propertyChanged(u"DropDown");
    raise(event::Drop);
  } catch (const Error& e) {
    report(ReportSite::ListaApri, e);
  }
}

void GridPick::ListaChiudi() {
  if (isTrue(st_.mListUnavailable)) return;
  if (!nonZero(props_.DropDown)) return;
  FlagScope movingList(st_.mMovingList);
  if (!nonZero(st_.mListShown)) {
    // An open state that was restored but never shown: nothing stands in the open
    // places, so there is nothing to move back; only the member changes.
    props_.DropDown = False;
    site_.propertyChanged(u"DropDown");
    raise(event::Drop);
    return;
  }
  try {
    Command1.setVisible(false);
    Text2.setVisible(false);
    site_.setSurfaceHeight(float(st_.mClosed.height));
    site_.setSurfaceWidth(float(st_.mClosed.width));
    site_.setLeft(st_.mClosed.left);
    site_.setTop(st_.mClosed.top);
    DBGrid1.setTop(st_.mClosed.gridTop);
    Command1.setTop(st_.mClosed.buttonTop);
    Text2.setTop(st_.mClosed.textTop);
    Text2.setLeft(st_.mClosed.textLeft);
    Command1.setLeft(st_.mClosed.buttonLeft);
    Command1.setVisible(true);
    Text2.setVisible(true);
    props_.DropDown = False;
    st_.mListShown = False;
    site_.propertyChanged(u"DropDown");
    raise(event::Drop);
  } catch (const Error& e) {
    report(ReportSite::ListaChiudi, e);
  }
}

void GridPick::Command1_Click() {
  // The click whose press brought the focus in has seen the list open with the focus:
  // toggling would close it again at once.
  const bool focusingClick = nonZero(st_.mButtonFocusPress);
  st_.mButtonFocusPress = 0;
  if (!focusingClick) {
    if (nonZero(props_.DropDown)) ListaChiudi();
    else ListaApri();
  }
  Text2.setFocus();
  caretToEnd();
}

void GridPick::caretToEnd() {
  Variant text(Text2.text());
  const auto n = UnNull(text).toString(locale()).size();
  if (n > 0) Text2.setSelStart(int32_t(n));
}

void GridPick::letDropDown(int16_t v) {
  // Any non-zero value means open, as for a Boolean property. Only a change of value
  // moves the list, and the member never says the opposite of what is shown: an
  // opening that cannot happen (no list) leaves it false.
  const int16_t wanted = flag(nonZero(v));
  const bool open = nonZero(props_.DropDown);
  if (open != nonZero(wanted)) {
    if (open) ListaChiudi();
    else ListaApri();
  }
  if (nonZero(st_.mListShown) == nonZero(wanted)) props_.DropDown = wanted;
  site_.propertyChanged(u"DropDown");
}

void GridPick::letDropDownAuto(int16_t v) { setAndNotify(props_.DropDownAuto, v, u"DropDownAuto"); }

void GridPick::letListHeight(int32_t v) { setAndNotify(props_.ListHeight, v, u"ListHeight"); }

void GridPick::letBringToFront(int16_t v) { setAndNotify(props_.BringToFront, v, u"BringToFront"); }

void GridPick::EnterFocus() {
  if (build_ == Build::V180) {
    if (isTrue(props_.FastMode)) {
      if (isTrue(props_.OnListOnly)) {
        Text1_Change();
      } else {
        int16_t k = 0, s = 0;
        Text2_KeyUp(k, s);
      }
    }
  } else if (isTrue(props_.FastMode) && isTrue(st_.mTextIsBound)) {
    // In fast mode the typed text was never searched; position the list on it now.
    int16_t k = 0, s = 0;
    Text2_KeyUp(k, s);
  }
  if (isTrue(props_.DropDownAuto) && !nonZero(props_.DropDown)) {
    // Only a press on the drop button puts the focus there from outside.
    const bool byButton = site_.focus() == ChildId::Command1;
    ListaApri();
    if (byButton && nonZero(props_.DropDown)) st_.mButtonFocusPress = 1;
    Text2.setFocus();
  }
}

void GridPick::ExitFocus() {
  st_.mButtonFocusPress = 0;
  const bool takeRow = build_ == Build::V180 ? isTrue(props_.OnListOnly) : !nonZero(st_.mTextIsBound);
  if (takeRow) Data1_Reposition();
  if (isTrue(props_.DropDownAuto)) ListaChiudi();
}

}  // namespace gp
