// Pictures: the BMP round trip, rejection of malformed files, and the pictures this
// system draws itself; font comparison.
#include "platform/font.h"

#include <gtest/gtest.h>

#include <set>

namespace gp {
namespace {

int errorOf(const std::vector<uint8_t>& bytes) {
  try {
    Picture::fromBmp(bytes);
  } catch (const Error& e) {
    return e.number();
  }
  return 0;
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST(Bmp, RoundTripKeepsEveryPixelAndAlpha) {
  Picture p(5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) p.set(x, y, uint32_t(x * 0x10203 + y * 0x40000000u) | 0x0F000000u);
  p.set(0, 0, 0);  // transparent
  auto back = Picture::fromBmp(p.toBmp());
  EXPECT_EQ(back->width, 5);
  EXPECT_EQ(back->height, 3);
  EXPECT_EQ(back->pixels, p.pixels);

  auto empty = Picture::fromBmp(Picture().toBmp());
  EXPECT_EQ(empty->width, 0);
  EXPECT_TRUE(empty->pixels.empty());
}

TEST(Bmp, ReadsPlainFilesOfOtherWriters) {
  // 2 x 2, 24-bit, bottom-up, padded rows: blue, green / red, white.
  std::vector<uint8_t> b(54 + 16, 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, uint32_t(b.size()));
  put32(b, 10, 54);
  put32(b, 14, 40);
  put32(b, 18, 2);
  put32(b, 22, 2);
  b[26] = 1;
  b[28] = 24;
  const uint8_t rows[16] = {0, 0, 255, 255, 255, 255, 0, 0,   // bottom row: red, white
                            255, 0, 0, 0, 255, 0, 0, 0};      // top row: blue, green
  std::copy(rows, rows + 16, b.begin() + 54);
  auto p = Picture::fromBmp(b);
  EXPECT_EQ(p->at(0, 0), 0xFF0000FFu);
  EXPECT_EQ(p->at(1, 0), 0xFF00FF00u);
  EXPECT_EQ(p->at(0, 1), 0xFFFF0000u);
  EXPECT_EQ(p->at(1, 1), 0xFFFFFFFFu);
}

TEST(Bmp, RejectsMalformedData) {
  const std::vector<uint8_t> good = Picture(4, 4, 0xFF112233u).toBmp();
  ASSERT_EQ(errorOf(good), 0);
  std::vector<std::vector<uint8_t>> bad;
  bad.push_back({});
  bad.push_back({'B', 'M'});
  auto mutate = [&](size_t at, uint32_t v) {
    auto b = good;
    put32(b, at, v);
    bad.push_back(b);
  };
  mutate(10, 0xFFFFFFF0u);          // pixel data past the end
  mutate(10, 20);                   // pixel data inside the header
  mutate(14, 77);                   // unknown header size
  mutate(18, 0x7FFFFFFFu);          // absurd width
  mutate(22, 0x80000000u);          // absurd height
  mutate(22, 100);                  // more rows than the data holds
  mutate(30, 1);                    // run-length compressed
  mutate(54, 0x00FF00FFu);          // overlapping channel masks
  mutate(54, 0x00F0F000u);          // a mask with a hole
  {
    auto b = good;
    b[28] = 8;  // palette images are not ours
    bad.push_back(b);
  }
  {
    auto b = good;
    b[0] = 'X';
    bad.push_back(b);
  }
  bad.push_back(std::vector<uint8_t>(good.begin(), good.end() - 1));  // truncated
  for (size_t i = 0; i < bad.size(); ++i) EXPECT_EQ(errorOf(bad[i]), err::InvalidPropertyValue) << i;
}

TEST(OwnPictures, SizesAndColours) {
  auto drop = dropButtonPicture();
  ASSERT_EQ(drop->width, 13);
  ASSERT_EQ(drop->height, 22);
  // Black triangles pointing away from each other on a transparent ground.
  std::set<uint32_t> colours(drop->pixels.begin(), drop->pixels.end());
  EXPECT_EQ(colours, (std::set<uint32_t>{0x00000000u, 0xFF000000u}));
  auto rowWidth = [&](int y) {
    int n = 0;
    for (int x = 0; x < 13; ++x) n += drop->at(x, y) != 0;
    return n;
  };
  int firstRow = -1, lastRow = -1;
  for (int y = 0; y < 22; ++y)
    if (rowWidth(y)) (firstRow < 0 ? firstRow : lastRow) = y, lastRow = y;
  ASSERT_GE(firstRow, 0);
  EXPECT_EQ(rowWidth(firstRow), 1);  // apex on top
  EXPECT_EQ(rowWidth(lastRow), 1);   // apex at the bottom
  EXPECT_EQ(drop->at(0, 0), 0u);

  auto tool = toolboxPicture();
  EXPECT_EQ(tool->width, 16);
  EXPECT_EQ(tool->height, 15);
  for (uint32_t px : tool->pixels) EXPECT_EQ(px >> 24, 0xFFu);  // no alpha

  auto about = aboutPicture();
  EXPECT_EQ(about->width, 31);
  EXPECT_EQ(about->height, 28);
  const std::set<uint32_t> vga = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                  0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                  0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  for (uint32_t px : about->pixels) {
    EXPECT_EQ(px >> 24, 0xFFu);
    EXPECT_TRUE(vga.count(px & 0xFFFFFF)) << std::hex << px;
  }
}

TEST(FontObject, SameAsComparesEveryAttribute) {
  Font a;
  auto b = a.clone();
  EXPECT_TRUE(a.sameAs(*b));
  b->setBold(true);
  EXPECT_FALSE(a.sameAs(*b));
  b = a.clone();
  b->charset = 1;
  EXPECT_FALSE(a.sameAs(*b));
}

}  // namespace
}  // namespace gp
