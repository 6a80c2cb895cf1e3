// Variant conversions: the platform's coercion rules between the legal states of
// variant.h. Texts are read and written through the Locale the caller passes (number and
// date tests, the text of a number or date, truth-value words); nothing here reads
// process-wide settings. Objects count as their default value when they have one.
#include "platform/variant.h"

#include <cmath>
#include <limits>

#include "platform/strings.h"

namespace gp {

namespace {

[[noreturn]] void mismatch() { throw Error(err::TypeMismatch); }
[[noreturn]] void overflow() { throw Error(err::Overflow); }
[[noreturn]] void nullUse() { throw Error(err::InvalidUseOfNull); }

// What an object converts as: its value; one without a value is a type mismatch.
Variant objectValue(const Variant& v) {
  Variant r = v.resolved();
  if (r.isObject()) mismatch();
  return r;
}

// The value an object holding one stands for, for the number and date tests, which
// answer false rather than fail for an object without one.
std::optional<Variant> testedValue(const Variant& v) {
  const auto& o = v.rawObject();
  if (!o || !o->hasValue()) return std::nullopt;
  Variant r = v.resolved();
  if (r.isObject()) return std::nullopt;
  return r;
}

// Dates the platform can hold: 1 January 100 to 31 December 9999.
constexpr double kMinDate = -657434.0;
constexpr double kMaxDate = 2958465.99999999;

// -1 / 0 for a truth-value word (English or the locale's, any case, blanks around).
std::optional<int16_t> truthWord(std::u16string_view s, const Locale& loc) {
  std::u16string t = trimBlanks(s);
  if (equalsIgnoreLatin1Case(t, u"True") || equalsIgnoreLatin1Case(t, loc.trueText)) return int16_t(-1);
  if (equalsIgnoreLatin1Case(t, u"False") || equalsIgnoreLatin1Case(t, loc.falseText)) return int16_t(0);
  return std::nullopt;
}

// A text read as a number for a numeric target: truth words, then the number test.
double stringToNumber(const std::u16string& s, const Locale& loc) {
  if (auto w = truthWord(s, loc)) return *w;
  if (auto n = loc.parseNumber(s)) return *n;
  if (loc.numberOutOfRange(s)) overflow();
  mismatch();
}

// The value as a double, for every numeric target; `what` fails on strings that do
// not read as numbers.
double numericValue(const Variant& v, const Locale& loc) {
  switch (v.type()) {
    case VarType::Empty: return 0;
    case VarType::Null: nullUse();
    case VarType::Boolean:
    case VarType::Integer: return v.rawI2();
    case VarType::Long: return v.rawI4();
    case VarType::Single: return v.rawR4();
    case VarType::Double:
    case VarType::Date: return v.rawR8();
    case VarType::Currency: return double(v.rawCurrency()) / 10000.0;
    case VarType::String: return stringToNumber(v.rawString(), loc);
    default: mismatch();
  }
}

int64_t roundToInteger(double d, double lo, double hi) {
  if (std::isnan(d)) overflow();
  double r = roundHalfEven(d);
  if (r < lo || r > hi) overflow();
  return int64_t(r);
}

}  // namespace

Variant Object::value() const { throw Error(err::ObjectDoesNotSupport); }

std::u16string varTypeName(VarType type) {
  switch (type) {
    case VarType::Empty: return u"Empty";
    case VarType::Null: return u"Null";
    case VarType::Integer: return u"Integer";
    case VarType::Long: return u"Long";
    case VarType::Single: return u"Single";
    case VarType::Double: return u"Double";
    case VarType::Currency: return u"Currency";
    case VarType::Date: return u"Date";
    case VarType::String: return u"String";
    case VarType::Object: return u"Object";
    case VarType::Missing: return u"Error";  // an omitted argument is an error value
    case VarType::Boolean: return u"Boolean";
  }
  return u"Unknown";
}

bool Variant::isNull() const {
  if (type_ == VarType::Null) return true;
  if (type_ == VarType::Object) {
    const auto& o = rawObject();
    if (o && o->hasValue()) return o->value().isNull();
  }
  return false;
}

bool Variant::isNumberType() const {
  switch (type_) {
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Boolean: return true;
    default: return false;
  }
}

Variant Variant::resolved() const {
  Variant v = *this;
  // An object's value may itself be an object with a value; a short chain at most.
  for (int depth = 0; depth < 8 && v.isObject(); ++depth) {
    const auto& o = v.rawObject();
    if (!o || !o->hasValue()) return v;
    v = o->value();
  }
  if (v.isObject() && v.rawObject() && v.rawObject()->hasValue()) mismatch();
  return v;
}

std::u16string Variant::toString(const Locale& loc) const {
  if (isObject()) return objectValue(*this).toString(loc);
  switch (type_) {
    case VarType::Empty: return u"";
    case VarType::Null: nullUse();
    case VarType::Boolean: return loc.boolText(rawI2() != 0);
    case VarType::Integer: return u16(std::to_string(rawI2()));
    case VarType::Long: return u16(std::to_string(rawI4()));
    case VarType::Single: return loc.singleText(rawR4());
    case VarType::Double: return loc.numberText(rawR8());
    case VarType::Currency: return loc.currencyText(rawCurrency());
    case VarType::Date: return loc.dateText(rawR8());
    case VarType::String: return rawString();
    default: mismatch();
  }
}

int16_t Variant::toBoolean(const Locale& loc) const {
  if (isObject()) return objectValue(*this).toBoolean(loc);
  switch (type_) {
    case VarType::Empty: return 0;
    case VarType::Null: nullUse();
    case VarType::String: {
      if (auto w = truthWord(rawString(), loc)) return *w;
      if (auto n = loc.parseNumber(rawString())) return *n != 0 ? -1 : 0;
      mismatch();
    }
    default: {
      double d = numericValue(*this, loc);
      return d != 0 ? -1 : 0;
    }
  }
}

int16_t Variant::toI2(const Locale& loc) const {
  if (isObject()) return objectValue(*this).toI2(loc);
  if (type_ == VarType::Integer || type_ == VarType::Boolean) return rawI2();
  return int16_t(roundToInteger(numericValue(*this, loc), -32768.0, 32767.0));
}

int32_t Variant::toI4(const Locale& loc) const {
  if (isObject()) return objectValue(*this).toI4(loc);
  if (type_ == VarType::Long) return rawI4();
  if (type_ == VarType::Currency) {
    // Exact on the scaled integer, so large amounts do not lose their halves.
    int64_t c = rawCurrency();
    int64_t q = c / 10000, rem = c % 10000;
    if (rem > 5000 || (rem == 5000 && (q & 1))) ++q;
    if (rem < -5000 || (rem == -5000 && (q & 1))) --q;
    if (q < std::numeric_limits<int32_t>::min() || q > std::numeric_limits<int32_t>::max()) overflow();
    return int32_t(q);
  }
  return int32_t(roundToInteger(numericValue(*this, loc), -2147483648.0, 2147483647.0));
}

float Variant::toR4(const Locale& loc) const {
  if (isObject()) return objectValue(*this).toR4(loc);
  if (type_ == VarType::Single) return rawR4();
  double d = numericValue(*this, loc);
  if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max())) overflow();
  return float(d);
}

double Variant::toR8(const Locale& loc) const {
  if (isObject()) return objectValue(*this).toR8(loc);
  return numericValue(*this, loc);
}

int64_t Variant::toCurrency(const Locale& loc) const {
  if (isObject()) return objectValue(*this).toCurrency(loc);
  switch (type_) {
    case VarType::Currency: return rawCurrency();
    case VarType::Boolean:
    case VarType::Integer: return int64_t(rawI2()) * 10000;
    case VarType::Long: return int64_t(rawI4()) * 10000;
    default: break;
  }
  double d = numericValue(*this, loc);
  // Four decimals kept; the fifth rounds half to even.
  constexpr double kLimit = 922337203685477.5807;
  if (!std::isfinite(d) || std::fabs(d) > kLimit) overflow();
  double scaled = roundHalfEven(d * 10000.0);
  if (scaled >= 9.2233720368547758e18 || scaled < -9.2233720368547758e18) overflow();
  return int64_t(scaled);
}

double Variant::toDate(const Locale& loc) const {
  if (isObject()) return objectValue(*this).toDate(loc);
  switch (type_) {
    case VarType::Date: return rawR8();
    case VarType::Null: nullUse();
    case VarType::String: {
      if (auto d = loc.parseDate(rawString())) return *d;
      mismatch();
    }
    default: break;
  }
  double d = numericValue(*this, loc);
  if (!std::isfinite(d) || d < kMinDate || d > kMaxDate) overflow();
  return d;
}

uint32_t Variant::toColor(const Locale& loc) const {
  if (isObject()) return objectValue(*this).toColor(loc);
  switch (type_) {
    case VarType::Long: return uint32_t(rawI4());
    case VarType::Integer: return uint32_t(int32_t(rawI2()));
    default: break;
  }
  // System colours stored as unsigned numbers (0x80000005 as 2147483653) are accepted
  // as well as their signed 32-bit form.
  double d = numericValue(*this, loc);
  if (std::isnan(d)) overflow();
  double r = roundHalfEven(d);
  if (r < -2147483648.0 || r > 4294967295.0) overflow();
  return r < 0 ? uint32_t(int32_t(r)) : uint32_t(r);
}

Variant Variant::convertTo(VarType target, const Locale& loc) const {
  if (target == type_ && target != VarType::Object) return *this;
  switch (target) {
    case VarType::Empty:
    case VarType::Null:
    case VarType::Missing: mismatch();
    case VarType::Object:
      if (isObject()) return *this;
      mismatch();
    case VarType::Boolean: return booleanRaw(toBoolean(loc));
    case VarType::Integer: return i2(toI2(loc));
    case VarType::Long: return i4(toI4(loc));
    case VarType::Single: return r4(toR4(loc));
    case VarType::Double: return r8(toR8(loc));
    case VarType::Currency: return currency(toCurrency(loc));
    case VarType::Date: return date(toDate(loc));
    case VarType::String: return string(toString(loc));
  }
  mismatch();
}

bool Variant::isNumeric(const Locale& loc) const {
  switch (type_) {
    case VarType::Empty: return true;
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Boolean: return true;
    case VarType::String: return loc.parseNumber(rawString()).has_value();
    case VarType::Object: {
      auto r = testedValue(*this);
      return r && r->isNumeric(loc);
    }
    default: return false;
  }
}

bool Variant::isDate(const Locale& loc) const {
  switch (type_) {
    case VarType::Date: return true;
    case VarType::String: return loc.parseDate(rawString()).has_value();
    case VarType::Object: {
      auto r = testedValue(*this);
      return r && r->isDate(loc);
    }
    default: return false;
  }
}

bool Variant::operator==(const Variant& o) const { return type_ == o.type_ && v_ == o.v_; }

}  // namespace gp
