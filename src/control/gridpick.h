// The GridPick control object: its five children, its state members, the properties it
// stores itself, the one-shot flags, and the routing of child notifications to handlers.
//
// The handlers' bodies live in the file of the subsystem that owns them:
//   control/gridpick.cpp        construction, routing, events, error report, diagnostics
//   listsource/valuehelpers.cpp UnNull, UnNull2, UnNullxSQL, Val2, ValxSQL
//   listsource/setup.cpp        ImpostaDataControl, list-source properties, Error/Validate
//   listsource/search.cpp       SearchCriterion, Text2 KeyUp and Change, SearchDisable
//   listsource/boundsync.cpp    Reposition, Text1 Change, BoundText, OnListOnly, FastMode
//   dropdown/columns.cpp        AssettaGrid, AssettaGridDefault, Cols*, Columns
//   dropdown/layout.cpp         Resize (layout routine), Paint
//   dropdown/openclose.cpp      ListaApri, ListaChiudi, drop button, focus, DropDown...
//   dropdown/keyboard.cpp       key and mouse handlers, the choice of a row
//   persistence/persistence.cpp InitProperties, ReadProperties, WriteProperties
//   persistence/delegated.cpp   the pass-through properties
//   aboutpage/aboutpage.cpp     the About property and page model
//   control/interface.cpp       the member table and late-bound calls
//
// Everything runs on the host's UI thread. Re-entrancy is the hazard: child
// notifications arrive inside the control's own writes, finds and moves, and host event
// handlers may call back in. The one-shot flags below are the only guard.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "control/error_report.h"
#include "dropdown/listgrid.h"
#include "listsource/datacontrol.h"
#include "platform/container.h"
#include "platform/textbox.h"
#include "platform/variant.h"

namespace gp {

enum class Build { V196, V180 };

inline constexpr int16_t True = -1;
inline constexpr int16_t False = 0;
inline int16_t flag(bool b) { return b ? True : False; }

// Dispatch identifiers of the event interface.
namespace event {
inline constexpr int32_t Drop = 1, Click = 2, DblClick = 3, BeenChosen = 4, MouseDown = 5,
                         MouseMove = 6, MouseUp = 7, KeyDown = 8, KeyPress = 9, KeyUp = 10,
                         Change = 11, Error = 12, ListValidate = 13;
}

// State members. All start false, 0 or empty when the object is created. Flags are
// 16-bit booleans (True -1, False 0); tests compare with -1 or 0 as each handler says.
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
  int32_t mLayoutLeft = 0, mLayoutTop = 0;
  int32_t mLayoutContainerWidth = 0, mLayoutContainerHeight = 0;
  int32_t mClosedHeight = 0, mOpenHeight = 0;
  int32_t mClosedWidth = 0, mOpenWidth = 0;
  int32_t mClosedTop = 0, mOpenTop = 0;
  int32_t mClosedLeft = 0, mOpenLeft = 0;
  int32_t mClosedTextTop = 0, mOpenTextTop = 0;
  int32_t mClosedTextLeft = 0, mOpenTextLeft = 0;
  int32_t mClosedButtonTop = 0, mOpenButtonTop = 0;
  int32_t mClosedButtonLeft = 0, mOpenButtonLeft = 0;
  int32_t mClosedGridTop = 0, mOpenGridTop = 0;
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

class GridPick {
 public:
  GridPick(Site& site, Build build);
  GridPick(const GridPick&) = delete;
  GridPick& operator=(const GridPick&) = delete;
  ~GridPick();

  Build build() const { return build_; }
  Site& site() { return site_; }
  const Locale& locale() const { return site_.locale(); }

  // --- Children (never replaced).
  TextBox Text1, Text2;
  CommandButton Command1;
  DataControl Data1;
  ListGrid DBGrid1;

  const State& state() const { return st_; }
  const StoredProperties& stored() const { return props_; }
  // Property pages, in order.
  static std::vector<std::u16string> propertyPages();

  // ===== Container notifications (the host calls these) =====
  void InitProperties();
  void ReadProperties(PropertyStore& store);
  void WriteProperties(PropertyStore& store);
  void Resize();   // the layout routine
  void Paint();
  void EnterFocus();
  void ExitFocus();
  void SurfaceMouseDown(int16_t& button, int16_t& shift, float& x, float& y);
  void SurfaceMouseMove(int16_t& button, int16_t& shift, float& x, float& y);
  void SurfaceMouseUp(int16_t& button, int16_t& shift, float& x, float& y);

  // ===== Public members, in interface order =====
  void ImpostaDataControl();
  void ListaApri();
  void AssettaGrid();
  void AssettaGridDefault();
  uint32_t getBackColor() const;
  void letBackColor(uint32_t v);
  void ListaChiudi();
  uint32_t getForeColor() const;
  void letForeColor(uint32_t v);
  std::shared_ptr<Font> getFont() const;
  void setFont(std::shared_ptr<Font> f);
  int16_t getBorderStyle() const;
  std::u16string getColsCaption() const { return props_.ColsCaption; }
  void letColsCaption(const std::u16string& v);
  std::u16string getColsField() const { return props_.ColsField; }
  void letColsField(const std::u16string& v);
  std::u16string getColsFormat() const { return props_.ColsFormat; }
  void letColsFormat(const std::u16string& v);
  std::u16string getColsSize() const { return props_.ColsSize; }
  void letColsSize(const std::u16string& v);
  std::u16string getBoundText() const;
  void letBoundText(const std::u16string& v);
  Variant UnNull(Variant& che);
  Variant UnNull2(Variant& che2);
  Variant UnNullxSQL(Variant& che3);
  Variant Val2(Variant& Cosa);
  std::u16string ValxSQL(Variant& Cosa);
  int16_t getLocked() const;
  void letLocked(int16_t v);
  int32_t getMarqueeStyle() const;
  void letMarqueeStyle(int32_t v);
  int32_t getSelStart() const;
  void letSelStart(int32_t v);
  int32_t getSelLength() const;
  void letSelLength(int32_t v);
  std::u16string getSelText() const;
  void letSelText(const std::u16string& v);
  std::u16string getText() const;
  void letText(const std::u16string& v);
  Variant getBoundField() const { return props_.BoundField; }
  void letBoundField(const Variant& v);
  int16_t getAlignment() const;
  Variant getListSearchField() const { return props_.ListSearchField; }
  void letListSearchField(const Variant& v);
  int16_t getDropDown() const { return props_.DropDown; }
  void letDropDown(int16_t v);
  int16_t getEnabled() const;
  void letEnabled(int16_t v);
  float getCurrentX() const;
  void letCurrentX(float v);
  float getCurrentY() const;
  void letCurrentY(float v);
  int16_t getAutoRedraw() const;
  void letAutoRedraw(int16_t v);
  int16_t getAppearance() const;
  float getDefColWidth() const;
  void letDefColWidth(float v);
  int32_t getMaxLength() const;
  void letMaxLength(int32_t v);
  std::shared_ptr<Picture> getMouseIcon() const;
  void setMouseIcon(std::shared_ptr<Picture> p);
  int16_t getMousePointer() const;
  void letMousePointer(int16_t v);
  int32_t getScrollBars() const;
  void letScrollBars(int32_t v);
  int16_t getDropDownAuto() const { return props_.DropDownAuto; }
  void letDropDownAuto(int16_t v);
  int16_t getOnListOnly() const { return props_.OnListOnly; }
  void letOnListOnly(int16_t v);
  int32_t getHwnd() const;
  int32_t getListHeight() const { return props_.ListHeight; }
  void letListHeight(int32_t v);
  std::u16string getListDataBaseName() const;
  void letListDataBaseName(const std::u16string& v);
  std::u16string getListRecordSource() const;
  void letListRecordSource(const std::u16string& v);
  std::u16string getConnect() const;
  void letConnect(const std::u16string& v);
  int16_t getDefaultCursorType() const;
  void letDefaultCursorType(int16_t v);
  int16_t getDefaultType() const;
  void letDefaultType(int16_t v);
  int16_t getOptions() const;
  void letOptions(int16_t v);
  int16_t getListRecordsetType() const;
  void letListRecordsetType(int16_t v);
  std::u16string getColsAlignment() const { return props_.ColsAlignment; }
  void letColsAlignment(const std::u16string& v);
  std::shared_ptr<Font> getListBodyFont() const;
  void setListBodyFont(std::shared_ptr<Font> f);
  std::shared_ptr<Font> getListHeadFont() const;
  void setListHeadFont(std::shared_ptr<Font> f);
  uint32_t getListForeColor() const;
  void letListForeColor(uint32_t v);
  void Refresh();
  void ListRefresh();
  int16_t getFastMode() const { return props_.FastMode; }
  void letFastMode(int16_t v);
  // Index: optional (Missing gives the collection), by reference, handed on unchanged.
  Variant getColumns(Variant& Index);
  uint32_t getListBackColor() const;
  void letListBackColor(uint32_t v);
  int16_t getBringToFront() const { return props_.BringToFront; }
  void letBringToFront(int16_t v);
  Variant getAbout() const { return props_.About; }
  void letAbout(const Variant& v);
  std::shared_ptr<Recordset> getListRecordset() const;
  // Accepts a recordset of the data control's kind or none; Error 13 for anything else.
  void setListRecordset(const Variant& v);
  int16_t getSearchDisable() const { return props_.SearchDisable; }
  void letSearchDisable(int16_t v);

  // ===== Internal rule shared by the search and the bound-value lookup =====
  // Empty optional: no criterion (the text is not a value of that field type).
  std::optional<std::u16string> SearchCriterion(const std::u16string& text,
                                                const std::u16string& fieldName,
                                                int16_t fieldType, const std::u16string& op);
  // " >= " or " Like " for a typed text.
  static std::u16string SearchOperator(const std::u16string& typed);

 private:
  // ----- Handlers of the routing table -----
  void Command1_Click();
  void Data1_Error(int16_t& dataErr, int16_t& response);
  void Data1_Reposition();
  void Data1_Validate(int16_t& action, int16_t& save);
  void DBGrid1_KeyDown(int16_t& keyCode, int16_t& shift);
  void DBGrid1_MouseDown(int16_t& button, int16_t& shift, float& x, float& y);
  void DBGrid1_MouseMove(int16_t& button, int16_t& shift, float& x, float& y);
  void DBGrid1_MouseUp(int16_t& button, int16_t& shift, float& x, float& y);
  void Command1_MouseDown(int16_t& button, int16_t& shift, float& x, float& y);
  void Command1_MouseMove(int16_t& button, int16_t& shift, float& x, float& y);
  void Command1_MouseUp(int16_t& button, int16_t& shift, float& x, float& y);
  void Text1_Change();
  void Text2_Change();
  void Text2_KeyUp(int16_t& keyCode, int16_t& shift);
  void Text2_KeyDown(int16_t& keyCode, int16_t& shift);
  void Text2_KeyPress(int16_t& keyAscii);
  void Text2_Click();
  void Text2_DblClick();
  void Text2_MouseDown(int16_t& button, int16_t& shift, float& x, float& y);
  void Text2_MouseMove(int16_t& button, int16_t& shift, float& x, float& y);
  void Text2_MouseUp(int16_t& button, int16_t& shift, float& x, float& y);

  // ----- Helpers -----
  void wireChildren();
  // Shows the error report for `site` (a modal box) unless the site swallows the number.
  void report(ReportSite site, const Error& e);
  // The choice of a row (the grid key handler for 13 and 17).
  void chooseRow(int16_t keyCode);
  // Caret after the last character of Text2 when it is not empty.
  void caretToEnd();
  // The text of a field of the current row through UnNull.
  std::u16string currentFieldText(const std::u16string& fieldName);

  // Raising the control's events; by-reference arguments are read back.
  void raise(int32_t dispid);
  void raiseKey(int32_t dispid, int16_t& keyCode, int16_t& shift);
  void raiseKeyPress(int16_t& keyAscii);
  void raiseMouse(int32_t dispid, int16_t& button, int16_t& shift, float& x, float& y);
  void raiseTwoI2(int32_t dispid, int16_t& a, int16_t& b);

  Site& site_;
  Build build_;
  State st_;
  StoredProperties props_;

  friend class GridPickTestAccess;  // tests reach the handlers through it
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
