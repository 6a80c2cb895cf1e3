// Font and picture objects of the container's kinds. Both are shared by reference:
// setting a font property hands over the object itself, so a later change to the
// object shows wherever it is used.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/variant.h"

namespace gp {

class Font : public Object {
 public:
  std::u16string name = u"MS Sans Serif";
  double size = 8.25;        // points
  int16_t weight = 400;      // 700 is bold
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
  int16_t charset = 0;

  bool bold() const { return weight >= 600; }
  void setBold(bool b) { weight = b ? 700 : 400; }
  std::shared_ptr<Font> clone() const { return std::make_shared<Font>(*this); }
  bool sameAs(const Font& o) const;  // every attribute equal
  std::u16string typeName() const override { return u"Font"; }
};

// A bitmap picture; pixels are 0xAARRGGBB, row by row from the top. Alpha 0 is
// transparent ground.
class Picture : public Object {
 public:
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
  int16_t pictureType = 1;  // 1 bitmap, 3 icon

  Picture() = default;
  Picture(int32_t w, int32_t h, uint32_t fill = 0);
  uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  void set(int32_t x, int32_t y, uint32_t argb) { pixels[size_t(y) * size_t(width) + size_t(x)] = argb; }
  std::u16string typeName() const override { return u"Picture"; }

  // Uncompressed 32-bit BMP bytes and back (for the property-store file); fromBmp
  // throws Error 380 for data that is not such a bitmap.
  std::vector<uint8_t> toBmp() const;
  static std::shared_ptr<Picture> fromBmp(const std::vector<uint8_t>& bytes);
};

// Pictures drawn by our own code.
std::shared_ptr<Picture> dropButtonPicture();  // 13 x 22: black up and down triangles
std::shared_ptr<Picture> toolboxPicture();     // 16 x 15, 24-bit colour
std::shared_ptr<Picture> aboutPicture();       // 31 x 28, 16 colours

}  // namespace gp
