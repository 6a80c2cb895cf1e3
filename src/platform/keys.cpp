// The key a typed character comes from (keys.h).
#include "platform/keys.h"

namespace gp {

// Turns one character into the key code, shift bits and character of a key event by pure lookup:
// letters and digits are computed from their ranges, and the switch lists the rest one by one. No
// state is kept and every input gets a result, so callers need no failure check.
TypedKey keyForCharacter(char16_t c) {
  // Letter keys carry the capital's code whatever the case, so 'a' (97) gives 97 - 32 = 65 while
  // ch stays 'a'. The cast is required, since braces reject narrowing the int result.
  if (c >= u'a' && c <= u'z') return {int16_t(c - 32), 0, c};
  if (c >= u'A' && c <= u'Z') return {int16_t(c), shiftbit::Shift, c};
  if (c >= u'0' && c <= u'9') return {int16_t(c), 0, c};
  switch (c) {
    case u' ': return {key::Space, 0, c};
    // Both line endings come out as a carriage return, so a "\r\n" pair passed one character at a
    // time gives two Enters.
    case u'\n': case u'\r': return {key::Enter, 0, u'\r'};
    case u'.': return {190, 0, c};
    case u',': return {188, 0, c};
    case u'-': return {189, 0, c};
    case u'=': return {187, 0, c};
    case u';': return {186, 0, c};
    case u'/': return {191, 0, c};
    case u'`': return {192, 0, c};
    case u'[': return {219, 0, c};
    case u'\\': return {220, 0, c};
    case u']': return {221, 0, c};
    case u'\'': return {222, 0, c};
    // The key code is that of the unshifted digit: '!' gives 49, the code '1' gives, told apart by
    // the Shift bit and ch.
    case u'!': return {'1', shiftbit::Shift, c};
    case u'@': return {'2', shiftbit::Shift, c};
    case u'#': return {'3', shiftbit::Shift, c};
    case u'$': return {'4', shiftbit::Shift, c};
    case u'%': return {'5', shiftbit::Shift, c};
    case u'^': return {'6', shiftbit::Shift, c};
    case u'&': return {'7', shiftbit::Shift, c};
    case u'*': return {'8', shiftbit::Shift, c};
    case u'(': return {'9', shiftbit::Shift, c};
    case u')': return {'0', shiftbit::Shift, c};
    // Must match the code of the unshifted partner above: '_' and '-' both give 189.
    case u'_': return {189, shiftbit::Shift, c};
    case u'+': return {187, shiftbit::Shift, c};
    case u':': return {186, shiftbit::Shift, c};
    case u'?': return {191, shiftbit::Shift, c};
    case u'~': return {192, shiftbit::Shift, c};
    case u'{': return {219, shiftbit::Shift, c};
    case u'|': return {220, shiftbit::Shift, c};
    case u'}': return {221, shiftbit::Shift, c};
    case u'"': return {222, shiftbit::Shift, c};
    case u'<': return {188, shiftbit::Shift, c};
    case u'>': return {190, shiftbit::Shift, c};
    default: return {231, 0, c};  // a character injected as such (no key of its own)
  }
}

}  // namespace gp
