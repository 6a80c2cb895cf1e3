// System colours: the RGB each index stands for, for hosts that paint with plain RGB.
// The table is the classic light-grey scheme; a host with a live desktop theme may look
// its colours up itself and use this only as the fallback.
#include "platform/colors.h"

namespace gp {

uint32_t systemColorRgb(uint32_t index) {
  static constexpr uint32_t kTable[] = {
      0xC0C0C0,  // 0 scroll bar
      0x008080,  // 1 desktop
      0x000080,  // 2 active title bar
      0x808080,  // 3 inactive title bar
      0xC0C0C0,  // 4 menu bar
      0xFFFFFF,  // 5 window background
      0x000000,  // 6 window frame
      0x000000,  // 7 menu text
      0x000000,  // 8 window text
      0xFFFFFF,  // 9 active title bar text
      0xC0C0C0,  // 10 active border
      0xC0C0C0,  // 11 inactive border
      0x808080,  // 12 application workspace
      0x000080,  // 13 highlight
      0xFFFFFF,  // 14 highlight text
      0xC0C0C0,  // 15 button face
      0x808080,  // 16 button shadow
      0x808080,  // 17 disabled text
      0x000000,  // 18 button text
      0xC0C0C0,  // 19 inactive title bar text
      0xFFFFFF,  // 20 button highlight
      0x000000,  // 21 button dark shadow
      0xDFDFDF,  // 22 button light shadow
      0x000000,  // 23 tooltip text
      0xFFFFE1,  // 24 tooltip background
      0xC0C0C0,  // 25 (unused)
      0x0000FF,  // 26 hot-tracked item
      0x1084D0,  // 27 active title bar gradient
      0xB5B5B5,  // 28 inactive title bar gradient
      0x000080,  // 29 menu highlight
      0xC0C0C0,  // 30 menu bar
  };
  return index < sizeof kTable / sizeof kTable[0] ? kTable[index] : 0x000000;
}

uint32_t colorToRgb(uint32_t c) {
  if (c & 0x80000000u) return systemColorRgb(c & 0x7FFFFFFFu);
  // The top byte (palette flags) does not change the colour itself.
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

}  // namespace gp
