// Automation variant: the value type of properties, arguments and field values.
//
// Legal states (type(), payload):
//   Empty, Null, Missing      no payload; Missing marks an omitted optional argument
//   Boolean                   int16_t, normally -1 (True) or 0 (False); other values are
//                             kept as stored because some callers test for -1 exactly
//   Integer / Long            int16_t / int32_t
//   Single / Double           float / double
//   Currency                  int64_t scaled by 10 000
//   Date                      double: days since 30 December 1899, time as the fraction
//   String                    std::u16string
//   Object                    shared reference to an Object, or none ("Nothing")
// Conversions are explicit, take the Locale where regional settings matter, and throw
// gp::Error: 13 (type mismatch) for a value with no such form, 6 (overflow) out of range.
// Integer conversions round halves to even.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "platform/error.h"
#include "platform/locale.h"

namespace gp {

class Variant;

// Base of every object a variant can hold by reference: font, picture, recordset,
// column, columns.
class Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object() = default;
  virtual std::u16string typeName() const = 0;
  // Objects with a default value (a recordset field) answer true and give it; such an
  // object counts as its value in conversions.
  virtual bool hasValue() const { return false; }
  virtual Variant value() const;
};

enum class VarType : uint16_t {
  Empty = 0, Null = 1, Integer = 2, Long = 3, Single = 4, Double = 5,
  Currency = 6, Date = 7, String = 8, Object = 9, Missing = 10, Boolean = 11,
};

std::u16string varTypeName(VarType type);  // "Empty", "Integer", "String", ...

class Variant {
 public:
  Variant() = default;  // Empty
  Variant(const char16_t* s) : type_(VarType::String), v_(std::u16string(s)) {}
  Variant(std::u16string s) : type_(VarType::String), v_(std::move(s)) {}

  static Variant null() { return Variant(VarType::Null, std::monostate{}); }
  static Variant missing() { return Variant(VarType::Missing, std::monostate{}); }
  static Variant boolean(bool b) { return Variant(VarType::Boolean, int16_t(b ? -1 : 0)); }
  static Variant booleanRaw(int16_t b) { return Variant(VarType::Boolean, b); }
  static Variant i2(int16_t v) { return Variant(VarType::Integer, v); }
  static Variant i4(int32_t v) { return Variant(VarType::Long, v); }
  static Variant r4(float v) { return Variant(VarType::Single, v); }
  static Variant r8(double v) { return Variant(VarType::Double, v); }
  static Variant currency(int64_t scaled) { return Variant(VarType::Currency, scaled); }
  static Variant date(double d) { return Variant(VarType::Date, d); }
  static Variant string(std::u16string s) { return Variant(std::move(s)); }
  static Variant object(std::shared_ptr<Object> o) { return Variant(VarType::Object, std::move(o)); }
  static Variant nothing() { return object(nullptr); }

  VarType type() const { return type_; }
  bool isEmpty() const { return type_ == VarType::Empty; }
  bool isNull() const;  // Null, or an object whose value is Null
  bool isMissing() const { return type_ == VarType::Missing; }
  bool isObject() const { return type_ == VarType::Object; }
  bool isString() const { return type_ == VarType::String; }
  bool isNumberType() const;  // Integer, Long, Single, Double, Currency, Boolean

  // Raw payloads; valid only for the matching type().
  int16_t rawI2() const { return std::get<int16_t>(v_); }   // Integer and Boolean
  int32_t rawI4() const { return std::get<int32_t>(v_); }
  float rawR4() const { return std::get<float>(v_); }
  double rawR8() const { return std::get<double>(v_); }     // Double and Date
  int64_t rawCurrency() const { return std::get<int64_t>(v_); }
  const std::u16string& rawString() const { return std::get<std::u16string>(v_); }
  const std::shared_ptr<Object>& rawObject() const { return std::get<std::shared_ptr<Object>>(v_); }
  template <class T> std::shared_ptr<T> objectAs() const {
    return isObject() ? std::dynamic_pointer_cast<T>(rawObject()) : nullptr;
  }

  // An object with a value is replaced by its value; anything else is returned as is.
  Variant resolved() const;

  // Conversions. Null converts to nothing (error 94, "Invalid use of Null"), Empty to
  // 0 / "" / False. An object with a value converts as its value.
  std::u16string toString(const Locale& loc) const;
  int16_t toBoolean(const Locale& loc) const;  // -1 or 0; texts "True"/"False" (any case,
                                               // English or the locale's) or numbers
  int16_t toI2(const Locale& loc) const;
  int32_t toI4(const Locale& loc) const;
  float toR4(const Locale& loc) const;
  double toR8(const Locale& loc) const;
  int64_t toCurrency(const Locale& loc) const;
  double toDate(const Locale& loc) const;
  uint32_t toColor(const Locale& loc) const;  // colour value: a Long taken as 32 unsigned bits
  // Convert to the given type (Empty, Null and Object targets are identity or error 13).
  Variant convertTo(VarType target, const Locale& loc) const;

  // The platform's number test: a number type, or a text that reads as a number in the
  // locale. Empty counts as numeric; Null, dates and objects without value do not.
  bool isNumeric(const Locale& loc) const;
  // The date test: a Date, or a text that reads as a date in the locale.
  bool isDate(const Locale& loc) const;

  // Same type and same payload (objects: the same reference).
  bool operator==(const Variant& other) const;

 private:
  using Payload = std::variant<std::monostate, int16_t, int32_t, float, double, int64_t,
                               std::u16string, std::shared_ptr<Object>>;
  template <class T> Variant(VarType t, T v) : type_(t), v_(std::move(v)) {}
  VarType type_ = VarType::Empty;
  Payload v_;
};

}  // namespace gp
