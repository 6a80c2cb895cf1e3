// The About property page as a model a host renders: its caption, size and colours, its
// labels and its picture, for each build. The page is static: it reads nothing from the
// control and changes nothing when it closes. The About property itself (a variant the
// control holds and whose value has no effect) is GridPick::getAbout / letAbout.
// Positions and sizes are twips from the page's top-left corner; drawing is the host's.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/gridpick.h"
#include "platform/font.h"

namespace gp {

enum class LabelAlignment { Left, Right, Centre };

struct AboutFont {
  std::u16string name = u"Tahoma";
  double size = 8.25;  // points
  bool bold = true;
};

struct AboutLabel {
  std::u16string name;  // "Label1" ...
  std::u16string text;
  int32_t left = 0, top = 0, width = 0, height = 0;
  LabelAlignment alignment = LabelAlignment::Left;
  AboutFont font;
  uint32_t foreColor = 0x000000FF;  // red
  // Transparent labels show the page behind them; the others paint backColor.
  bool transparent = true;
  uint32_t backColor = kButtonFace;
};

struct AboutPictureBox {
  std::u16string name = u"Picture1";
  int32_t left = 5040, top = 360, width = 525, height = 480;  // sized to the picture
  std::shared_ptr<Picture> picture;  // 31 x 28, 16 colours
};

struct AboutPage {
  std::u16string caption = u"About";
  int32_t width = 5925, height = 3495;
  // None: the container's default colour for property pages.
  std::optional<uint32_t> backColor;
  std::vector<AboutLabel> labels;  // in tab order, Label1 first
  AboutPictureBox picture;

  // The label of that name, or none.
  const AboutLabel* label(std::u16string_view name) const;
};

// The page as the given build shows it.
AboutPage aboutPage(Build build);

// The property page a property's entry opens in a host's property browser: "About" for
// the About property, the container's standard pages for colour, font and picture
// properties, and "" for properties without a page. Names are matched without regard to
// ASCII case.
std::u16string propertyPageFor(std::u16string_view property);

}  // namespace gp
