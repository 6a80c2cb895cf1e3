// Colour values: 0x00BBGGRR, or 0x80000000 plus an index for a system colour.
#pragma once
#include <cstdint>

namespace gp {
inline constexpr uint32_t SystemColor(uint32_t index) { return 0x80000000u | index; }
inline constexpr uint32_t kWindowBackground = SystemColor(5);
inline constexpr uint32_t kWindowText = SystemColor(8);
inline constexpr uint32_t kButtonFace = SystemColor(15);
inline constexpr uint32_t kButtonText = SystemColor(18);
// The RGB a system colour stands for, for hosts that paint; 0xRRGGBB.
uint32_t systemColorRgb(uint32_t index);
// 0xRRGGBB to paint with, for any colour value.
uint32_t colorToRgb(uint32_t oleColor);
}  // namespace gp
