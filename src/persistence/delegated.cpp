// STUB: to be written. The pass-through properties.
#include "control/gridpick.h"
namespace gp {
// Spreads the control's properties over three holders: Text2 for the edit part, DBGrid1 for the
// list, and site_ for the surface the control sits on. Nothing is cached here, so a getter also
// shows changes made directly on the holder. Some properties are plain fields of the holder and
// others go through its methods; a new accessor should use whichever its holder offers.
uint32_t GridPick::getBackColor() const { return Text2.backColor; }
void GridPick::letBackColor(uint32_t v) { Text2.backColor = v; }
uint32_t GridPick::getForeColor() const { return Text2.foreColor; }
void GridPick::letForeColor(uint32_t v) { Text2.foreColor = v; }
std::shared_ptr<Font> GridPick::getFont() const { return Text2.font; }
// The pointer is shared rather than the font copied, so a later change to that Font object is seen
// by Text2 as well.
void GridPick::setFont(std::shared_ptr<Font> f) { Text2.font = f; }
int16_t GridPick::getBorderStyle() const { return Text2.borderStyle; }
int16_t GridPick::getLocked() const { return Text2.locked(); }
// Goes through Text2's setter, unlike the plain fields above, so Text2 gets to handle the change
// itself.
void GridPick::letLocked(int16_t v) { Text2.setLocked(v); }
int32_t GridPick::getMarqueeStyle() const { return DBGrid1.marqueeStyle; }
void GridPick::letMarqueeStyle(int32_t v) { DBGrid1.marqueeStyle = v; }
int32_t GridPick::getSelStart() const { return Text2.selStart(); }
void GridPick::letSelStart(int32_t v) { Text2.setSelStart(v); }
int32_t GridPick::getSelLength() const { return Text2.selLength(); }
void GridPick::letSelLength(int32_t v) { Text2.setSelLength(v); }
std::u16string GridPick::getSelText() const { return Text2.selText(); }
void GridPick::letSelText(const std::u16string& v) { Text2.setSelText(v); }
std::u16string GridPick::getText() const { return Text2.text(); }
void GridPick::letText(const std::u16string& v) { Text2.setText(v); }
int16_t GridPick::getAlignment() const { return Text2.alignment; }
// Enabled belongs to the site's surface, so neither Text2 nor DBGrid1 is touched directly here.
int16_t GridPick::getEnabled() const { return site_.surfaceEnabled(); }
void GridPick::letEnabled(int16_t v) { site_.setSurfaceEnabled(v); }
float GridPick::getCurrentX() const { return site_.surfaceCurrentX(); }
void GridPick::letCurrentX(float v) { site_.setSurfaceCurrentX(v); }
float GridPick::getCurrentY() const { return site_.surfaceCurrentY(); }
void GridPick::letCurrentY(float v) { site_.setSurfaceCurrentY(v); }
int16_t GridPick::getAutoRedraw() const { return site_.surfaceAutoRedraw(); }
void GridPick::letAutoRedraw(int16_t v) { site_.setSurfaceAutoRedraw(v); }
int16_t GridPick::getAppearance() const { return Text2.appearance; }
float GridPick::getDefColWidth() const { return DBGrid1.defColWidth; }
void GridPick::letDefColWidth(float v) { DBGrid1.defColWidth = v; }
int32_t GridPick::getMaxLength() const { return Text2.maxLength(); }
void GridPick::letMaxLength(int32_t v) { Text2.setMaxLength(v); }
std::shared_ptr<Picture> GridPick::getMouseIcon() const { return site_.surfaceMouseIcon(); }
void GridPick::setMouseIcon(std::shared_ptr<Picture> p) { site_.setSurfaceMouseIcon(p); }
int16_t GridPick::getMousePointer() const { return site_.surfaceMousePointer(); }
void GridPick::letMousePointer(int16_t v) { site_.setSurfaceMousePointer(v); }
// This concerns the grid alone; Text2 has no part in it.
int32_t GridPick::getScrollBars() const { return DBGrid1.scrollBars; }
void GridPick::letScrollBars(int32_t v) { DBGrid1.scrollBars = v; }
int32_t GridPick::getHwnd() const { return site_.surfaceHwnd(); }
std::shared_ptr<Font> GridPick::getListBodyFont() const { return DBGrid1.font; }
// The list has its own body and heading fonts, both separate from Text2's, so setFont changes
// neither of them. To restyle the whole control a caller must set all three.
void GridPick::setListBodyFont(std::shared_ptr<Font> f) { DBGrid1.font = f; }
std::shared_ptr<Font> GridPick::getListHeadFont() const { return DBGrid1.headFont; }
void GridPick::setListHeadFont(std::shared_ptr<Font> f) { DBGrid1.headFont = f; }
// The list colours are independent of getForeColor and getBackColor, which read Text2: setting one
// pair leaves the other as it was.
uint32_t GridPick::getListForeColor() const { return DBGrid1.foreColor; }
void GridPick::letListForeColor(uint32_t v) { DBGrid1.foreColor = v; }
uint32_t GridPick::getListBackColor() const { return DBGrid1.backColor; }
void GridPick::letListBackColor(uint32_t v) { DBGrid1.backColor = v; }
}  // namespace gp
