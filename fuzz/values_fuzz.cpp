// Variant conversions and the control's value helpers under each regional setting: any
// value either converts or gives an error of the platform, never anything else; a text a
// locale writes for a number reads back, in that locale, as a number; what the literal
// writer writes reads back as the same value.
#include <cmath>

#include "control/literal.h"
#include "hosts/headless/headless_host.h"
#include "platform/error.h"
#include "variant_gen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gp::fuzz::Input in(data, size);
  static const gp::VarType kTargets[] = {gp::VarType::Empty, gp::VarType::Null, gp::VarType::Integer,
                                         gp::VarType::Long, gp::VarType::Single, gp::VarType::Double,
                                         gp::VarType::Currency, gp::VarType::Date, gp::VarType::String,
                                         gp::VarType::Object, gp::VarType::Boolean};
  const gp::Locale& loc = gp::fuzz::anyLocale(in);
  gp::headless::Form form;
  form.locale = loc;
  form.autoPump = false;
  gp::GridPick& g = form.add(gp::Build::V196).control();
  for (int k = 0; k < 8 && !in.empty(); ++k) {
    gp::Variant v = gp::fuzz::anyVariant(in);
    try {
      gp::Variant c = v.convertTo(kTargets[in.below(std::size(kTargets))], loc);
      if (c.type() == gp::VarType::Double && std::isfinite(c.rawR8()) && in.chance(50)) {
        // The locale's text of a number is a number in that locale.
        if (!gp::Variant(c.toString(loc)).isNumeric(loc)) __builtin_trap();
      }
    } catch (const gp::Error&) {
    }
    try {
      switch (in.below(5)) {
        case 0: g.UnNull(v); break;
        case 1: g.UnNull2(v); break;
        case 2: g.UnNullxSQL(v); break;
        case 3: g.Val2(v); break;
        default: g.ValxSQL(v); break;
      }
    } catch (const gp::Error&) {
    }
    if (!v.isObject() || !v.rawObject() || v.objectAs<gp::Font>() || v.objectAs<gp::Picture>()) {
      const std::string text = gp::writeLiteral(v);
      gp::Variant back;
      try {
        back = gp::readLiteral(text);
      } catch (const gp::LiteralError&) {
        __builtin_trap();
      }
      // A NaN is equal to nothing: its text stands for it.
      if (back.type() != v.type() || gp::writeLiteral(back) != text) __builtin_trap();
      if (!v.isObject() && !(back == v) && text.find("NaN") == std::string::npos) __builtin_trap();
    }
    (void)v.isNumeric(loc);
    (void)v.isDate(loc);
  }
  return 0;
}
