// STUB: to be written. System colour table.
#include "platform/colors.h"
namespace gp {
uint32_t systemColorRgb(uint32_t) { return 0xFFFFFF; }
uint32_t colorToRgb(uint32_t c) { return (c & 0x80000000u) ? systemColorRgb(c & 0xFF) : (((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)); }
}  // namespace gp
