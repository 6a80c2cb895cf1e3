// STUB: to be written. Variant conversions.
#include "platform/variant.h"
namespace gp {
Variant Object::value() const { throw Error(err::ObjectDoesNotSupport); }
std::u16string varTypeName(VarType) { return u"?"; }
bool Variant::isNull() const { return type_ == VarType::Null; }
bool Variant::isNumberType() const { return false; }
Variant Variant::resolved() const { return *this; }
std::u16string Variant::toString(const Locale&) const { return isString() ? rawString() : u""; }
int16_t Variant::toBoolean(const Locale&) const { return 0; }
int16_t Variant::toI2(const Locale&) const { return type_ == VarType::Integer ? rawI2() : 0; }
int32_t Variant::toI4(const Locale&) const { return 0; }
float Variant::toR4(const Locale&) const { return type_ == VarType::Single ? rawR4() : 0; }
double Variant::toR8(const Locale&) const { return 0; }
int64_t Variant::toCurrency(const Locale&) const { return 0; }
double Variant::toDate(const Locale&) const { return 0; }
uint32_t Variant::toColor(const Locale&) const { return 0; }
Variant Variant::convertTo(VarType, const Locale&) const { return *this; }
bool Variant::isNumeric(const Locale&) const { return false; }
bool Variant::isDate(const Locale&) const { return false; }
bool Variant::operator==(const Variant& o) const { return type_ == o.type_ && v_ == o.v_; }
}  // namespace gp
