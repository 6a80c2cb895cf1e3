// The GridPick control object: its five children, its members in interface order, and the
// handlers that child notifications are routed to.
//
// The handlers' bodies live in this folder, one file a behaviour (setup.cpp, search.cpp,
// boundsync.cpp, valuehelpers.cpp, columns.cpp, layout.cpp with its pure functions in
// layout.h, openclose.cpp, keyboard.cpp, persistence.cpp, delegated.cpp, aboutpage.cpp,
// interface.cpp, typelib.cpp, error_report.cpp; construction, routing and events in
// gridpick.cpp). The state and the stored properties are private (gridpick_p.h).
//
// Everything runs on the host's UI thread. Re-entrancy is the hazard: child
// notifications arrive inside the control's own writes, finds and moves, and host event
// handlers may call back in. The one-shot flags of the state (gridpick_p.h) are the only
// guard.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "control/error_report.h"
#include "data/datacontrol.h"
#include "grid/listgrid.h"
#include "platform/build.h"
#include "platform/container.h"
#include "platform/flags.h"
#include "platform/textbox.h"
#include "platform/variant.h"

namespace gp {

// Dispatch identifiers of the event interface.
namespace event {
inline constexpr int32_t Drop = 1, Click = 2, DblClick = 3, BeenChosen = 4, MouseDown = 5,
                         MouseMove = 6, MouseUp = 7, KeyDown = 8, KeyPress = 9, KeyUp = 10,
                         Change = 11, Error = 12, ListValidate = 13;
}

struct State;
struct StoredProperties;

// The keys of the control's settings in a property store, in the order the restore step
// (ReadProperties) reads them (46).
const std::vector<std::u16string>& propertyStoreKeys();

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

  // Property pages, in order.
  static std::vector<std::u16string> propertyPages();

  // ===== Queries for hosts =====
  // Where the control stands in its container while the list is closed (twips). While the
  // list is open the site's rectangle is the one the opening enlarged for the moment.
  struct Rect {
    double left = 0, top = 0, width = 0, height = 0;
  };
  Rect closedRect() const;
  // Layouts run so far: a host that places the children itself places them again when
  // this changes.
  uint64_t layoutCount() const;
  // Whether the typed text matches no row of the list: the last search of this text
  // found no row that holds it (none that begins with it, for a text field), or the
  // text is no value of the search field's type; and neither the text nor the list has
  // changed since. An empty text matches. Nothing the control does depends on it.
  bool textMatchesNoRow() const;
  // The resolved fields and the one-shot flags, for diagnostic dumps.
  struct Diagnostics {
    std::u16string boundFieldName, searchFieldName;
    int16_t boundFieldType = 0, searchFieldType = 0;
    int16_t textIsBound = 0, listUnavailable = 0;
    int16_t ignoreReposition = 0, ignoreBoundChange = 0, ignoreKeyUp = 0;
  };
  Diagnostics diagnostics() const;
  // Debug builds: asserts that the flags that must not outlive a user action
  // (mIgnoreReposition, mQuietSync) are clear and that no layout or list move is still
  // running. Hosts call it once a user action
  // (a key, a click, a typed text) has been handled in full; nothing in a release build.
  void checkInvariants() const;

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
  std::u16string getColsCaption() const;
  void letColsCaption(const std::u16string& v);
  std::u16string getColsField() const;
  void letColsField(const std::u16string& v);
  std::u16string getColsFormat() const;
  void letColsFormat(const std::u16string& v);
  std::u16string getColsSize() const;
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
  Variant getBoundField() const;
  void letBoundField(const Variant& v);
  int16_t getAlignment() const;
  Variant getListSearchField() const;
  void letListSearchField(const Variant& v);
  int16_t getDropDown() const;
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
  int16_t getDropDownAuto() const;
  void letDropDownAuto(int16_t v);
  int16_t getOnListOnly() const;
  void letOnListOnly(int16_t v);
  int32_t getHwnd() const;
  int32_t getListHeight() const;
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
  std::u16string getColsAlignment() const;
  void letColsAlignment(const std::u16string& v);
  std::shared_ptr<Font> getListBodyFont() const;
  void setListBodyFont(std::shared_ptr<Font> f);
  std::shared_ptr<Font> getListHeadFont() const;
  void setListHeadFont(std::shared_ptr<Font> f);
  uint32_t getListForeColor() const;
  void letListForeColor(uint32_t v);
  void Refresh();
  void ListRefresh();
  int16_t getFastMode() const;
  void letFastMode(int16_t v);
  // Index: optional (Missing gives the collection), by reference, handed on unchanged.
  Variant getColumns(Variant& Index);
  uint32_t getListBackColor() const;
  void letListBackColor(uint32_t v);
  int16_t getBringToFront() const;
  void letBringToFront(int16_t v);
  Variant getAbout() const;
  void letAbout(const Variant& v);
  std::shared_ptr<Recordset> getListRecordset() const;
  // Accepts a recordset of the data control's kind or none; Error 13 for anything else.
  void setListRecordset(const Variant& v);
  int16_t getSearchDisable() const;
  void letSearchDisable(int16_t v);

  // ===== Internal rule shared by the search and the bound-value lookup =====
  // Empty optional: no criterion (the text is not a value of that field type).
  std::optional<std::u16string> SearchCriterion(const std::u16string& text,
                                                const std::u16string& fieldName,
                                                int16_t fieldType, FindShape::Op op);
  // AtLeast or Like for a typed text.
  static FindShape::Op SearchOperator(const std::u16string& typed);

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
  // A setter's whole work for a value kept in a member: stores it, tells the child
  // (`changed`, a child's onLayoutChanged) when the child draws it, then sends the
  // property's change notice.
  template <class T, class V>
  void setAndNotify(T& member, V&& v, const char16_t* property, const std::function<void()>& changed = {}) {
    member = std::forward<V>(v);
    if (changed) changed();
    site_.propertyChanged(property);
  }
  // A setter's whole work for a value an owner keeps (Text2, the surface): `set` hands it
  // over, and the notice follows only when the owner took it (did not throw).
  template <class F>
  void notifyAfter(const char16_t* property, F&& set) {
    set();
    site_.propertyChanged(property);
  }
  // The setters of the five Cols lists: store, notify, rebuild the columns.
  void letColsList(std::u16string& list, const std::u16string& v, const char16_t* property);
  // The body of Resize: reads the inputs, computes and applies the layout (layout.h);
  // false when it failed and was reported.
  bool runLayout();
  // Shows the error report for `site` (a modal box) unless the site swallows the number.
  void report(ReportSite site, const Error& e);
  // The choice of a row (the grid key handler for 13 and 17).
  void chooseRow(int16_t keyCode);
  // Caret after the last character of Text2 when it is not empty.
  void caretToEnd();
  // Whether two rows of `rs` hold the same search-field text (false without the field).
  bool sameSearchText(const Recordset& rs, int32_t a, int32_t b);
  // The search field's text of a row, as currentFieldText gives it for the current row.
  std::u16string searchTextAt(const Recordset& rs, int field, int32_t row);
  // The text of a field of the current row through UnNull.
  std::u16string currentFieldText(const std::u16string& fieldName);
  // A criterion's value before it is written: the text literal's text, the date
  // literal's text between the "#" signs, or the number.
  struct SearchValue {
    FindShape::Kind kind = FindShape::Kind::Text;
    std::u16string text;
    double number = 0;
  };
  std::optional<SearchValue> searchValue(const std::u16string& text, int16_t fieldType, FindShape::Op op);
  static std::u16string criterionText(const std::u16string& fieldName, FindShape::Op op, const SearchValue& v);
  // Whether the row a successful find of `typed` stands on holds what was typed.
  bool foundRowHolds(const std::u16string& typed, FindShape::Op op, const SearchValue& v);
  // After a restore: the list onto the first row holding the bound value, the texts
  // untouched; silent (the list stays where it is) when it cannot.
  void standOnBoundRow();
  // FindFirst of the criterion `fieldName op v`.
  void findFirstBy(Recordset& rs, const std::u16string& fieldName, FindShape::Op op, const SearchValue& v);

  // Raising the control's events; by-reference arguments are read back.
  void raise(int32_t dispid);
  void raiseKey(int32_t dispid, int16_t& keyCode, int16_t& shift);
  void raiseKeyPress(int16_t& keyAscii);
  void raiseMouse(int32_t dispid, int16_t& button, int16_t& shift, float& x, float& y);
  void raiseTwoI2(int32_t dispid, int16_t& a, int16_t& b);

  Site& site_;
  Build build_;
  struct Private;
  std::unique_ptr<Private> d_;
  State& st_;               // d_'s, under the names every member uses
  StoredProperties& props_;

  friend class GridPickTestAccess;  // tests reach the handlers through it
};

}  // namespace gp
