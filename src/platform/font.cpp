// Fonts and pictures: font comparison, the bitmap picture with its BMP form (the
// property-store file keeps pictures as BMP bytes), and the three pictures this system
// draws itself. The decoder treats its input as untrusted: every header field is checked
// against the buffer before a byte is read. Rendering pictures is left to the hosts.
#include "platform/font.h"

#include <algorithm>
#include <initializer_list>

#include "platform/error.h"

namespace gp {

bool Font::sameAs(const Font& o) const {
  return name == o.name && size == o.size && weight == o.weight && italic == o.italic &&
         underline == o.underline && strikethrough == o.strikethrough && charset == o.charset;
}

Picture::Picture(int32_t w, int32_t h, uint32_t fill)
    : width(std::max(0, w)), height(std::max(0, h)), pixels(size_t(width) * size_t(height), fill) {}

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kV4HeaderSize = 108;
constexpr uint32_t kBiRgb = 0, kBiBitfields = 3;
// Larger pictures are refused rather than allocated: no icon or button picture comes
// near this.
constexpr int64_t kMaxSide = 16384;
constexpr int64_t kMaxPixels = int64_t(1) << 26;

void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

[[noreturn]] void badPicture() { throw Error(err::InvalidPropertyValue); }

struct Reader {
  const std::vector<uint8_t>& b;
  uint32_t u16(size_t at) const {
    if (at + 2 > b.size()) badPicture();
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8;
  }
  uint32_t u32(size_t at) const {
    if (at + 4 > b.size()) badPicture();
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
  }
};

// A channel of a bit-field pixel, scaled to 8 bits. Masks must be contiguous.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  explicit Channel(uint32_t m) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
    if ((m >> shift) != ((bits == 32) ? 0xFFFFFFFFu : ((1u << bits) - 1))) badPicture();
  }
  uint32_t get(uint32_t px) const {
    if (!mask) return 0;
    uint32_t v = (px & mask) >> shift;
    uint32_t max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    return uint32_t((uint64_t(v) * 255 + max / 2) / max);
  }
};

}  // namespace

std::vector<uint8_t> Picture::toBmp() const {
  const uint32_t w = uint32_t(std::max(0, width));
  const uint32_t h = uint32_t(std::max(0, height));
  // What fromBmp would refuse is not written.
  if (w > kMaxSide || h > kMaxSide || int64_t(w) * h > kMaxPixels) badPicture();
  const uint32_t dataSize = w * h * 4;
  const uint32_t offset = kFileHeaderSize + kV4HeaderSize;
  std::vector<uint8_t> b;
  b.reserve(offset + dataSize);
  // File header.
  b.push_back('B');
  b.push_back('M');
  put32(b, offset + dataSize);
  put32(b, 0);
  put32(b, offset);
  // Version 4 info header: bit fields so that alpha survives the round trip.
  put32(b, kV4HeaderSize);
  put32(b, w);
  put32(b, h);  // bottom-up rows
  put16(b, 1);
  put16(b, 32);
  put32(b, kBiBitfields);
  put32(b, dataSize);
  put32(b, 2835);  // 72 dpi
  put32(b, 2835);
  put32(b, 0);
  put32(b, 0);
  put32(b, 0x00FF0000);
  put32(b, 0x0000FF00);
  put32(b, 0x000000FF);
  put32(b, 0xFF000000);
  put32(b, 0x73524742);  // "sRGB"
  for (int i = 0; i < 9 + 3; ++i) put32(b, 0);  // endpoints and gamma, unused for sRGB
  for (uint32_t y = h; y-- > 0;) {
    for (uint32_t x = 0; x < w; ++x) {
      size_t i = size_t(y) * w + x;
      put32(b, i < pixels.size() ? pixels[i] : 0);
    }
  }
  return b;
}

std::shared_ptr<Picture> Picture::fromBmp(const std::vector<uint8_t>& bytes) {
  Reader r{bytes};
  if (bytes.size() < kFileHeaderSize + 40 || bytes[0] != 'B' || bytes[1] != 'M') badPicture();
  const uint32_t offset = r.u32(10);
  const uint32_t infoSize = r.u32(14);
  if (infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124)
    badPicture();
  if (uint64_t(kFileHeaderSize) + infoSize > bytes.size()) badPicture();
  const int32_t w = int32_t(r.u32(18));
  const int32_t hRaw = int32_t(r.u32(22));
  const uint32_t planes = r.u16(26);
  const uint32_t bitCount = r.u16(28);
  const uint32_t compression = r.u32(30);
  if (planes != 1 || w < 0 || hRaw == INT32_MIN) badPicture();
  const bool topDown = hRaw < 0;
  const int64_t h = topDown ? -int64_t(hRaw) : int64_t(hRaw);
  if (w > kMaxSide || h > kMaxSide || int64_t(w) * h > kMaxPixels) badPicture();

  uint32_t rMask = 0x00FF0000, gMask = 0x0000FF00, bMask = 0x000000FF, aMask = 0;
  bool rgbAlpha = false;  // BI_RGB 32-bit: the fourth byte is alpha when any is non-zero
  if (bitCount == 32 && compression == kBiBitfields) {
    // Masks follow a 40-byte header, or sit inside the longer ones.
    size_t at = kFileHeaderSize + 40;
    if (infoSize == 40 && uint64_t(at) + 12 > offset) badPicture();
    rMask = r.u32(at);
    gMask = r.u32(at + 4);
    bMask = r.u32(at + 8);
    aMask = infoSize >= 56 ? r.u32(at + 12) : 0;
    if (!rMask || !gMask || !bMask || (rMask & gMask) || (rMask & bMask) || (gMask & bMask) ||
        (aMask & (rMask | gMask | bMask)))
      badPicture();
  } else if (bitCount == 32 && compression == kBiRgb) {
    rgbAlpha = true;
  } else if (!(bitCount == 24 && compression == kBiRgb)) {
    badPicture();
  }
  const Channel cr(rMask), cg(gMask), cb(bMask), ca(aMask);

  const uint64_t rowSize = ((uint64_t(w) * bitCount + 31) / 32) * 4;
  if (offset < kFileHeaderSize + infoSize) badPicture();
  if (uint64_t(offset) + rowSize * uint64_t(h) > bytes.size()) badPicture();

  auto pic = std::make_shared<Picture>(w, int32_t(h));
  bool anyAlpha = false;
  for (int64_t row = 0; row < h; ++row) {
    const int64_t y = topDown ? row : h - 1 - row;
    const uint8_t* p = bytes.data() + offset + size_t(row) * size_t(rowSize);
    for (int32_t x = 0; x < w; ++x) {
      uint32_t argb;
      if (bitCount == 24) {
        const uint8_t* q = p + size_t(x) * 3;
        argb = 0xFF000000u | uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
      } else {
        const uint8_t* q = p + size_t(x) * 4;
        uint32_t px = uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16 | uint32_t(q[3]) << 24;
        if (rgbAlpha) {
          argb = px;
          anyAlpha = anyAlpha || (px >> 24) != 0;
        } else {
          uint32_t a = aMask ? ca.get(px) : 0xFF;
          argb = a << 24 | cr.get(px) << 16 | cg.get(px) << 8 | cb.get(px);
        }
      }
      pic->set(x, int32_t(y), argb);
    }
  }
  // Plain 32-bit files usually leave the fourth byte zero: they are opaque.
  if (rgbAlpha && !anyAlpha)
    for (auto& px : pic->pixels) px |= 0xFF000000u;
  return pic;
}

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;
uint32_t opaque(uint32_t rgb) { return kOpaque | rgb; }

void fillRect(Picture& p, int x0, int y0, int x1, int y1, uint32_t argb) {
  for (int y = std::max(0, y0); y <= std::min(p.height - 1, y1); ++y)
    for (int x = std::max(0, x0); x <= std::min(p.width - 1, x1); ++x) p.set(x, y, argb);
}
void frameRect(Picture& p, int x0, int y0, int x1, int y1, uint32_t argb) {
  fillRect(p, x0, y0, x1, y0, argb);
  fillRect(p, x0, y1, x1, y1, argb);
  fillRect(p, x0, y0, x0, y1, argb);
  fillRect(p, x1, y0, x1, y1, argb);
}
// A triangle pointing up (rows widening downwards) or down, centred on column cx.
void triangle(Picture& p, int cx, int top, int rows, bool up, uint32_t argb) {
  for (int i = 0; i < rows; ++i) {
    int half = up ? i : rows - 1 - i;
    fillRect(p, cx - half, top + i, cx + half, top + i, argb);
  }
}

}  // namespace

std::shared_ptr<Picture> dropButtonPicture() {
  auto p = std::make_shared<Picture>(13, 22, 0u);
  const uint32_t black = opaque(0x000000);
  triangle(*p, 6, 5, 5, true, black);    // rows 5..9
  triangle(*p, 6, 12, 5, false, black);  // rows 12..16
  return p;
}

std::shared_ptr<Picture> toolboxPicture() {
  // A small text box with its drop button above a grid with a header row.
  const uint32_t ground = opaque(0xC0C0C0), white = opaque(0xFFFFFF), dark = opaque(0x808080),
                 black = opaque(0x000000), header = opaque(0xD4D0C8), pick = opaque(0x000080);
  auto p = std::make_shared<Picture>(16, 15, ground);
  // Text box with a caret and drop button.
  fillRect(*p, 0, 0, 15, 4, white);
  frameRect(*p, 0, 0, 15, 4, dark);
  fillRect(*p, 2, 1, 2, 3, black);
  fillRect(*p, 11, 1, 14, 3, header);
  fillRect(*p, 11, 1, 11, 3, dark);
  fillRect(*p, 12, 2, 14, 2, black);
  p->set(13, 3, black);
  // Grid: header row, two columns, one row picked.
  fillRect(*p, 0, 6, 15, 14, white);
  frameRect(*p, 0, 6, 15, 14, dark);
  fillRect(*p, 1, 7, 14, 8, header);
  for (int y : {9, 11, 13}) fillRect(*p, 1, y, 14, y, dark);
  fillRect(*p, 6, 7, 6, 13, dark);
  fillRect(*p, 1, 10, 14, 10, pick);
  return p;
}

std::shared_ptr<Picture> aboutPicture() {
  // The same motif drawn larger, in the sixteen standard colours only.
  const uint32_t teal = opaque(0x008080), silver = opaque(0xC0C0C0), gray = opaque(0x808080),
                 white = opaque(0xFFFFFF), black = opaque(0x000000), navy = opaque(0x000080),
                 yellow = opaque(0xFFFF00), blue = opaque(0x0000FF);
  auto p = std::make_shared<Picture>(31, 28, teal);
  // Window with a title bar.
  fillRect(*p, 1, 1, 29, 26, silver);
  frameRect(*p, 1, 1, 29, 26, black);
  fillRect(*p, 2, 2, 28, 4, navy);
  fillRect(*p, 25, 3, 27, 3, white);
  // Text box and drop button.
  fillRect(*p, 3, 6, 27, 10, white);
  frameRect(*p, 3, 6, 27, 10, gray);
  fillRect(*p, 5, 8, 12, 8, black);
  fillRect(*p, 22, 7, 26, 9, silver);
  frameRect(*p, 21, 6, 27, 10, gray);
  triangle(*p, 24, 7, 2, false, black);
  // The list grid below it, with a picked row.
  fillRect(*p, 3, 12, 27, 24, white);
  frameRect(*p, 3, 12, 27, 24, gray);
  fillRect(*p, 4, 13, 26, 14, silver);
  for (int y : {15, 18, 21}) fillRect(*p, 4, y, 26, y, gray);
  fillRect(*p, 12, 13, 12, 23, gray);
  fillRect(*p, 4, 16, 26, 17, blue);
  fillRect(*p, 5, 19, 10, 19, black);
  fillRect(*p, 14, 19, 24, 19, black);
  fillRect(*p, 5, 22, 9, 22, black);
  fillRect(*p, 14, 22, 20, 22, black);
  p->set(28, 25, yellow);
  return p;
}

}  // namespace gp
