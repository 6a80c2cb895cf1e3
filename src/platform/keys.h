// The platform's keys: key codes, the shift-state bits, mouse buttons, and the key a
// typed character comes from on a US keyboard (what a host that is handed characters,
// not keys, raises as KeyDown and KeyUp: the headless host, a script's "type", a Qt key
// event without a virtual key).
#pragma once
#include <cstdint>

namespace gp {

// Key codes of the platform.
namespace key {
inline constexpr int16_t Back = 8, Tab = 9, Enter = 13, Shift = 16, Ctrl = 17, Alt = 18,
                         Escape = 27, Space = 32, PageUp = 33, PageDown = 34, End = 35,
                         Home = 36, Left = 37, Up = 38, Right = 39, Down = 40, Delete = 46,
                         F1 = 112;
}
// Shift-state bits of key and mouse events.
namespace shiftbit { inline constexpr int16_t Shift = 1, Ctrl = 2, Alt = 4; }
// Mouse buttons.
namespace button { inline constexpr int16_t Left = 1, Right = 2, Middle = 4; }

// Key code, shift state and character for a typed character ('a' -> 65 with 'a'; 'A' ->
// 65 with Shift; a character with no key of its own -> 231, as injected characters come).
struct TypedKey { int16_t keyCode; int16_t shift; char16_t ch; };
TypedKey keyForCharacter(char16_t c);

}  // namespace gp
