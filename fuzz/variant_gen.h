// Variants of every type, taken from a fuzzer's bytes.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/font.h"
#include "platform/variant.h"

namespace gp::fuzz {

// Turns fuzzer bytes into variants and a locale for conversion tests. anyVariant spends one draw
// on the type and further draws on the value, so the same input gives the same variant. Its text
// cases use either this list or free units. The list mixes number, date and Boolean spellings of
// several locales with values just past a range, such as 2147483648, one above the largest 32-bit
// signed integer.
inline const std::vector<std::u16string> kWords = {
    u"", u"0", u"-1", u"1.5", u"1,5", u"1.234,5", u"1,234.5", u"1E308", u"1E309", u"-0", u"  7 ", u"&H10", u"&O17",
    u"True", u"false", u"Vero", u"Falso", u"Wahr", u"Nein", u"12/25/2020", u"25.12.2020", u"25/12/2020",
    u"2020-12-25", u"10:30 PM", u"31/02/2020", u"#1/1/100#", u"1/1/10000", u"$5", u"5 €", u"1e", u"NaN", u"inf",
    u"2147483648", u"-32769", u"922337203685477.5808", u"a", u"\U0001F600"};

inline Variant anyVariant(Input& in) {
  switch (in.below(14)) {
    case 0: return Variant();
    case 1: return Variant::null();
    case 2: return Variant::booleanRaw(int16_t(in.u16()));
    case 3: return Variant::i2(int16_t(in.u16()));
    case 4: return Variant::i4(int32_t(in.u32()));
    // Copying the bits, not converting the number, lets NaNs, infinities and denormals through.
    case 5: {
      float f;
      uint32_t bits = in.u32();
      std::memcpy(&f, &bits, sizeof f);
      return Variant::r4(f);
    }
    case 6: return Variant::r8(in.real());
    case 7: return Variant::currency(int64_t(in.u64()));
    // The remainder keeps whole days within 2999999 either side of zero, and the byte adds 256ths
    // of a day: 128 adds 0.5.
    case 8: return Variant::date(in.chance(50) ? double(int32_t(in.u32()) % 3000000) + in.byte() / 256.0 : in.real());
    case 9: return Variant(in.pick(kWords));
    case 10: return Variant(in.units(6));
    case 11: return Variant::missing();
    case 12: return Variant::nothing();
    default: {
      auto f = std::make_shared<Font>();
      return Variant::object(f);
    }
  }
}

inline const Locale& anyLocale(Input& in) {
  switch (in.below(3)) {
    case 0: return Locale::enUS();
    case 1: return Locale::itIT();
    default: return Locale::deDE();
  }
}

}  // namespace gp::fuzz
