// The 16-bit booleans of the control's properties and state: True is -1, False is 0, and
// a stored value may be any other number too. Two rules read them, and each place keeps
// the one it has always used: isTrue (exactly -1) and nonZero (anything but 0). A value
// of 1, say, is nonZero but not isTrue; the handlers differ on purpose, so never swap one
// rule for the other.
//
// FlagScope sets a flag for the length of a scope and clears it on every way out, a
// thrown error included.
#pragma once
#include <cstdint>

namespace gp {

inline constexpr int16_t True = -1;
inline constexpr int16_t False = 0;
inline constexpr int16_t flag(bool b) { return b ? True : False; }

inline constexpr bool isTrue(int16_t v) { return v == True; }
inline constexpr bool nonZero(int16_t v) { return v != 0; }

class FlagScope {
 public:
  explicit FlagScope(int16_t& f) : flag_(f) { flag_ = True; }
  ~FlagScope() { flag_ = False; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  int16_t& flag_;
};

}  // namespace gp
