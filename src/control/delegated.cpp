// The pass-through properties: each reads and writes one property of a single owner (the
// visible text box Text2, the list grid DBGrid1 or the control surface through the site)
// and keeps no state of its own. A setter hands the value to the owner first and sends
// its property-change notice only when the owner took it, so a refused value reaches the
// caller as the owner's error with no notice. Nothing else happens here: no layout, no
// repaint, no data source work; a change of Text2's text runs Text2's own change handler.
// Fonts and pictures are handed over by reference, never copied.
#include "control/gridpick_p.h"

namespace gp {

namespace {
// An object property of a child cannot be left without an object: the renderers and the
// layout read its attributes at any time.
void requireFont(const std::shared_ptr<Font>& f) {
  if (!f) throw Error(err::InvalidPropertyValue, u"A font object is required");
}
}  // namespace

// --- Text2

uint32_t GridPick::getBackColor() const { return Text2.backColor; }
void GridPick::letBackColor(uint32_t v) { setAndNotify(Text2.backColor, v, u"BackColor", Text2.onLayoutChanged); }

uint32_t GridPick::getForeColor() const { return Text2.foreColor; }
void GridPick::letForeColor(uint32_t v) { setAndNotify(Text2.foreColor, v, u"ForeColor", Text2.onLayoutChanged); }

std::shared_ptr<Font> GridPick::getFont() const { return Text2.font; }
void GridPick::setFont(std::shared_ptr<Font> f) {
  requireFont(f);
  setAndNotify(Text2.font, std::move(f), u"Font", Text2.onLayoutChanged);
}

int16_t GridPick::getBorderStyle() const { return Text2.borderStyle; }

int16_t GridPick::getLocked() const { return Text2.locked(); }
void GridPick::letLocked(int16_t v) { notifyAfter(u"Locked", [&] { Text2.setLocked(v); }); }

int32_t GridPick::getSelStart() const { return Text2.selStart(); }
void GridPick::letSelStart(int32_t v) { notifyAfter(u"SelStart", [&] { Text2.setSelStart(v); }); }

int32_t GridPick::getSelLength() const { return Text2.selLength(); }
void GridPick::letSelLength(int32_t v) { notifyAfter(u"SelLength", [&] { Text2.setSelLength(v); }); }

std::u16string GridPick::getSelText() const { return Text2.selText(); }
void GridPick::letSelText(const std::u16string& v) { notifyAfter(u"SelText", [&] { Text2.setSelText(v); }); }

std::u16string GridPick::getText() const { return Text2.text(); }
void GridPick::letText(const std::u16string& v) { notifyAfter(u"Text", [&] { Text2.setText(v); }); }

int16_t GridPick::getAlignment() const { return Text2.alignment; }
int16_t GridPick::getAppearance() const { return Text2.appearance; }

int32_t GridPick::getMaxLength() const { return Text2.maxLength(); }
void GridPick::letMaxLength(int32_t v) { notifyAfter(u"MaxLength", [&] { Text2.setMaxLength(v); }); }

// --- DBGrid1

int32_t GridPick::getMarqueeStyle() const { return DBGrid1.marqueeStyle; }
void GridPick::letMarqueeStyle(int32_t v) {
  setAndNotify(DBGrid1.marqueeStyle, v, u"MarqueeStyle", DBGrid1.onLayoutChanged);
}

float GridPick::getDefColWidth() const { return DBGrid1.defColWidth; }
void GridPick::letDefColWidth(float v) { setAndNotify(DBGrid1.defColWidth, v, u"DefColWidth"); }

int32_t GridPick::getScrollBars() const { return DBGrid1.scrollBars; }
void GridPick::letScrollBars(int32_t v) { setAndNotify(DBGrid1.scrollBars, v, u"ScrollBars", DBGrid1.onLayoutChanged); }

std::shared_ptr<Font> GridPick::getListBodyFont() const { return DBGrid1.font; }
void GridPick::setListBodyFont(std::shared_ptr<Font> f) {
  requireFont(f);
  setAndNotify(DBGrid1.font, std::move(f), u"ListBodyFont", DBGrid1.onLayoutChanged);
}

std::shared_ptr<Font> GridPick::getListHeadFont() const { return DBGrid1.headFont; }
void GridPick::setListHeadFont(std::shared_ptr<Font> f) {
  requireFont(f);
  setAndNotify(DBGrid1.headFont, std::move(f), u"ListHeadFont", DBGrid1.onLayoutChanged);
}

uint32_t GridPick::getListForeColor() const { return DBGrid1.foreColor; }
void GridPick::letListForeColor(uint32_t v) {
  setAndNotify(DBGrid1.foreColor, v, u"ListForeColor", DBGrid1.onLayoutChanged);
}

uint32_t GridPick::getListBackColor() const { return DBGrid1.backColor; }
void GridPick::letListBackColor(uint32_t v) {
  setAndNotify(DBGrid1.backColor, v, u"ListBackColor", DBGrid1.onLayoutChanged);
}

// --- The control surface

int16_t GridPick::getEnabled() const { return site_.surfaceEnabled(); }
void GridPick::letEnabled(int16_t v) { notifyAfter(u"Enabled", [&] { site_.setSurfaceEnabled(v); }); }

float GridPick::getCurrentX() const { return site_.surfaceCurrentX(); }
void GridPick::letCurrentX(float v) { notifyAfter(u"CurrentX", [&] { site_.setSurfaceCurrentX(v); }); }

float GridPick::getCurrentY() const { return site_.surfaceCurrentY(); }
void GridPick::letCurrentY(float v) { notifyAfter(u"CurrentY", [&] { site_.setSurfaceCurrentY(v); }); }

int16_t GridPick::getAutoRedraw() const { return site_.surfaceAutoRedraw(); }
void GridPick::letAutoRedraw(int16_t v) { notifyAfter(u"AutoRedraw", [&] { site_.setSurfaceAutoRedraw(v); }); }

std::shared_ptr<Picture> GridPick::getMouseIcon() const { return site_.surfaceMouseIcon(); }
void GridPick::setMouseIcon(std::shared_ptr<Picture> p) {
  // No picture is a valid setting: the surface then uses the pointer alone.
  notifyAfter(u"MouseIcon", [&] { site_.setSurfaceMouseIcon(std::move(p)); });
}

int16_t GridPick::getMousePointer() const { return site_.surfaceMousePointer(); }
void GridPick::letMousePointer(int16_t v) { notifyAfter(u"MousePointer", [&] { site_.setSurfaceMousePointer(v); }); }

int32_t GridPick::getHwnd() const { return site_.surfaceHwnd(); }

}  // namespace gp
