// STUB: to be written. Fonts, pictures and the pictures drawn by our own code.
#include "platform/font.h"
namespace gp {
bool Font::sameAs(const Font& o) const {
  return name == o.name && size == o.size && weight == o.weight && italic == o.italic &&
         underline == o.underline && strikethrough == o.strikethrough && charset == o.charset;
}
Picture::Picture(int32_t w, int32_t h, uint32_t fill) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
std::vector<uint8_t> Picture::toBmp() const { return {}; }
std::shared_ptr<Picture> Picture::fromBmp(const std::vector<uint8_t>&) { return std::make_shared<Picture>(); }
std::shared_ptr<Picture> dropButtonPicture() { return std::make_shared<Picture>(13, 22); }
std::shared_ptr<Picture> toolboxPicture() { return std::make_shared<Picture>(16, 15); }
std::shared_ptr<Picture> aboutPicture() { return std::make_shared<Picture>(31, 28); }
}  // namespace gp
