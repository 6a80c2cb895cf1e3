// The control's private state: the state members, the properties it keeps itself, and
// the access tests and the command-line tool's diagnostics use. Hosts never include this.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "control/gridpick.h"

namespace gp {

// Where the control stands in its container and its children inside it (twips), in one
// state of the list.
struct Geometry {
  int32_t top = 0, left = 0, width = 0, height = 0;  // the control
  int32_t textTop = 0, textLeft = 0;                  // Text2
  int32_t buttonTop = 0, buttonLeft = 0;              // Command1
  int32_t gridTop = 0;                                // DBGrid1 (always at left 0)
  bool operator==(const Geometry&) const = default;
};

// State members. All start false, 0 or empty when the object is created. Flags are
// 16-bit booleans (platform/flags.h); each handler reads them with isTrue or nonZero as
// it always has.
struct State {
  std::u16string mBoundFieldName;  // set: ImpostaDataControl; read: Reposition, choice, Text1 change
  int16_t mBoundFieldType = 0;     // set: ImpostaDataControl; read: Text1 change
  std::u16string mSearchFieldName; // set: ImpostaDataControl; read: Reposition, choice, text handlers
  int16_t mSearchFieldType = 0;    // set: ImpostaDataControl; read: Text2 key-up
  int16_t mTextIsBound = 0;        // search field is bound field and OnListOnly false; set: ImpostaDataControl
  int16_t mListUnavailable = 0;    // the source failed to open (3024/91); set: ImpostaDataControl, restore
  // One-shot: the next record move was the control's own. Set by the Text1 change
  // handler and the Text2 key-up handler before each find or move; consumed by the
  // Reposition handler (skips copying the row); cleared at the end of both setters.
  int16_t mIgnoreReposition = 0;
  // One-shot: the next change of Text1 was written by the control. Set by Reposition,
  // the choice of a row, Text2 change, BoundText setter, restore step; consumed by the
  // Text1 change handler (skips the lookup); cleared by the end of Reposition, the
  // Text2 change handler and BoundText setter after their write, the end of the restore
  // step, and the FastMode setter before it re-synchronises.
  int16_t mIgnoreBoundChange = 0;
  // One-shot: the next key release in Text2 starts no search. Set by Reposition, the
  // choice of a row, the Text1 change handler (around its copy), the restore step;
  // consumed by the Text2 key-up handler; cleared by the end of Reposition, the Text1
  // change handler after its copy, the end of the restore step.
  int16_t mIgnoreKeyUp = 0;
  // The search has shown once that the list has no recordset (error 91); later key
  // releases say nothing. Set by the Text2 key-up handler; cleared by each opening of the
  // list (ImpostaDataControl, ListRefresh, the ListRecordset setter).
  int16_t mNoListReported = 0;
  // One-shot, not a flag: 1 when the focus entered with a press on the drop button and
  // opened the list (set by EnterFocus), 2 once that press has reached the button
  // (Command1_MouseDown); the click that follows leaves the list open and sets it to 0
  // (Command1_Click). Any later press of the button, a key down in the text box or the
  // list, and ExitFocus set it to 0.
  int16_t mButtonFocusPress = 0;
  // The last search: whether it found no row (mUnmatched), the text it searched for and
  // the list it searched. Set by the Text2 key-up handler; read by textMatchesNoRow.
  int16_t mUnmatched = 0;
  std::u16string mSearchedText;
  std::weak_ptr<Recordset> mSearchedList;
  // Not one-shot: the FastMode setter is re-synchronising; the Text1 change handler then
  // raises no Change and sends no BoundText notice. Build 1.96 only.
  int16_t mQuietSync = 0;

  // Layout (set by the layout routine, applied by ListaApri / ListaChiudi); twips.
  int16_t mLayingOut = 0;   // the layout routine is running
  int16_t mMovingList = 0;  // an opening or closing is running
  // The open geometry is applied (set at the end of an opening, cleared at the end of a
  // closing). DropDown true while this is false is an open state not yet shown, as
  // restored from the property store; the next layout shows it.
  int16_t mListShown = 0;
  // Where the layout found the control and the container (read by Paint to tell a move
  // or a resize of the container), and where the control and its children stand while
  // the list is closed and while it is open.
  int32_t mLayoutLeft = 0, mLayoutTop = 0;
  int32_t mLayoutContainerWidth = 0, mLayoutContainerHeight = 0;
  Geometry mClosed, mOpen;
};

// Properties whose value the control keeps itself (zero values until InitProperties or
// ReadProperties).
struct StoredProperties {
  int16_t DropDown = 0;
  int16_t DropDownAuto = 0;
  int16_t OnListOnly = 0;
  int16_t FastMode = 0;
  int16_t BringToFront = 0;
  int16_t SearchDisable = 0;
  int32_t ListHeight = 0;
  std::u16string ColsCaption, ColsField, ColsFormat, ColsSize, ColsAlignment;
  Variant BoundField;
  Variant ListSearchField;
  Variant About;
};

struct GridPick::Private {
  State st;
  StoredProperties props;
  uint64_t layouts = 0;  // layouts that ran to their end
};

// Tests and the command-line tool drive handlers directly through this.
class GridPickTestAccess {
 public:
  static State& state(GridPick& g) { return g.st_; }
  static StoredProperties& stored(GridPick& g) { return g.props_; }
  static void text2KeyUp(GridPick& g, int16_t& k, int16_t& s) { g.Text2_KeyUp(k, s); }
  static void reposition(GridPick& g) { g.Data1_Reposition(); }
  static void text1Change(GridPick& g) { g.Text1_Change(); }
};

}  // namespace gp
