// The About property (held, never interpreted) and the About page model of both builds.
// The maker's lines are this project's own placeholder texts; the picture is drawn by the
// platform layer (aboutPicture).
#include "control/gridpick_p.h"
#include "control/aboutpage.h"

#include "platform/strings.h"

namespace gp {

// Stores the About value before telling the site, so a listener that reads it back sees the new
// one. The rest supplies what a host shows: aboutPage builds a fresh page by value for a build,
// and label searches that page by name. propertyPageFor is a separate fixed lookup and shares no
// state with them.
void GridPick::letAbout(const Variant& v) {
  props_.About = v;
  site().propertyChanged(u"About");
}

// The result points into labels, so it holds only while this page lives and its labels are not
// added to or replaced. Case matters in the match.
const AboutLabel* AboutPage::label(std::u16string_view name) const {
  for (const auto& l : labels)
    if (l.name == name) return &l;
  return nullptr;
}

namespace {

AboutLabel makeLabel(const char16_t* name, const char16_t* text, int32_t top, int32_t height,
                     LabelAlignment alignment, double fontSize) {
  AboutLabel l;
  l.name = name;
  l.text = text;
  l.left = 1560;
  l.top = top;
  l.width = 2655;
  l.height = height;
  l.alignment = alignment;
  l.font.size = fontSize;
  return l;
}

}  // namespace

AboutPage aboutPage(Build build) {
  const bool v180 = build == Build::V180;
  using A = LabelAlignment;
  AboutPage page;
  if (!v180) page.backColor = 0x00C0FFC0;  // light green
  page.labels = {
      makeLabel(u"Label1", u"GridPick", 480, 375, A::Centre, v180 ? 14.25 : 18),
      makeLabel(u"Label7", v180 ? u"V. 1.80" : u"V. 1.96", 840, 255, A::Right, 8.25),
      makeLabel(u"Label6", v180 ? u"1999" : u"1999-2000", 1080, 255, A::Centre, 8.25),
      makeLabel(u"Label2", u"GridPick developers", 1320, 375, A::Centre, 9.75),
      makeLabel(u"Label3", u"Fernhollow", 1800, 375, A::Centre, 9.75),
      makeLabel(u"Label4", u"Lakemere Vale, Examplia", 2280, 375, A::Centre, 9.75),
      makeLabel(u"Label5", u"www.example.org/gridpick", 2640, v180 ? 375 : 255,
                v180 ? A::Centre : A::Left, 9.75),
  };
  // This must come before the loop that sets transparency. Label5 is 255 high in this build and
  // ends at 2895, clear of this label's top at 3000; at 375 it would end at 3015 and overlap.
  if (!v180) page.labels.push_back(makeLabel(u"Label8", u"gridpick@example.org", 3000, 255, A::Left, 9.75));
  // The earlier build's labels paint their own default ground.
  for (auto& l : page.labels) l.transparent = !v180;
  page.picture.picture = aboutPicture();
  return page;
}

// The match is copied into a string the caller owns. For example, "listbackcolor" gives
// "StandardColor", while "Text" matches no entry and gives an empty string.
std::u16string propertyPageFor(std::u16string_view property) {
  struct Entry { std::u16string_view property, page; };
  static constexpr Entry table[] = {
      {u"About", u"About"},
      {u"BackColor", u"StandardColor"},     {u"ForeColor", u"StandardColor"},
      {u"ListBackColor", u"StandardColor"}, {u"ListForeColor", u"StandardColor"},
      {u"Font", u"StandardFont"},           {u"ListBodyFont", u"StandardFont"},
      {u"ListHeadFont", u"StandardFont"},   {u"MouseIcon", u"StandardPicture"},
  };
  for (const auto& e : table)
    if (equalsIgnoreAsciiCase(e.property, property)) return std::u16string(e.page);
  return u"";
}

}  // namespace gp
