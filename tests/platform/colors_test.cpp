// System and plain colours as hosts paint them.
#include "platform/colors.h"

#include <gtest/gtest.h>

namespace gp {
namespace {

TEST(Colours, SystemAndPlainValues) {
  EXPECT_EQ(colorToRgb(kWindowBackground), 0xFFFFFFu);
  EXPECT_EQ(colorToRgb(kWindowText), 0x000000u);
  EXPECT_EQ(colorToRgb(kButtonFace), 0xC0C0C0u);
  EXPECT_EQ(systemColorRgb(13), 0x000080u);
  EXPECT_EQ(systemColorRgb(14), 0xFFFFFFu);
  EXPECT_EQ(systemColorRgb(999), 0x000000u);
  EXPECT_EQ(colorToRgb(0x00332211u), 0x112233u);  // stored blue-green-red
  EXPECT_EQ(colorToRgb(0x02332211u), 0x112233u);  // palette flags ignored
}

}  // namespace
}  // namespace gp
