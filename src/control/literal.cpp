// The literal language of values: the writer, then the reader (literal.h).
#include "control/literal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "data/recordset.h"
#include "grid/listgrid.h"
#include "platform/error.h"
#include "platform/flags.h"
#include "platform/font.h"
#include "platform/locale.h"
#include "platform/strings.h"

namespace gp {

// ================================================================== writing

namespace {

// NaN and the infinities as the script language writes them inside a typed literal.
std::string nonFiniteText(double v) { return std::isnan(v) ? "NaN" : v > 0 ? "Infinity" : "-Infinity"; }

// Day numbers of 1 January 100 and 31 December 9999.
constexpr double kFirstDay = -657434, kLastDay = 2958465;

// Shortest text that reads back as the same double; NaN, Infinity, -Infinity as named.
std::string writeNumber(double v) {
  // std::to_chars would write an infinity as "inf", a word the reader's nonFinite does not know,
  // so these values take their own spelling first.
  if (!std::isfinite(v)) return nonFiniteText(v);
  char buf[64];
  // Without a format or precision, to_chars picks the shortest digits that round-trip, whatever
  // the C locale. It may choose an exponent, as in 1e+300, which numberWord accepts. It writes no
  // terminator, so the text ends at r.ptr.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Shortest text that reads back as the same single.
std::string writeSingle(float v) {
  if (!std::isfinite(v)) return nonFiniteText(v);
  char buf[64];
  // This must stay the float overload: widened to a double first, the Single 0.1 would be written
  // 0.10000000149011612.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// A double where the script reads a number (an attribute of an object literal): the
// non-finite ones only as typed literals.
std::string doubleValue(double v) { return std::isfinite(v) ? writeNumber(v) : "R8(" + nonFiniteText(v) + ")"; }

// A currency amount written exactly: the scaled integer with its four decimals, trailing
// zeros dropped.
std::string currencyLiteral(int64_t scaled) {
  bool neg = scaled < 0;
  // The magnitude is taken in unsigned arithmetic because the lowest int64 has no positive
  // counterpart: -9223372036854775808 gives m = 9223372036854775808, where negating it as signed
  // would overflow.
  uint64_t m = neg ? uint64_t(0) - uint64_t(scaled) : uint64_t(scaled);
  std::string out = (neg ? "-" : "") + std::to_string(m / 10000);
  std::string frac = std::to_string(m % 10000);
  // The remainder loses its leading zeros in to_string and gets them back here. For scaled = 10005
  // the remainder is "5", padded to "0005", and the result is 1.0005; for 12500 it is "2500",
  // trimmed below to give 1.25.
  frac.insert(0, 4 - frac.size(), '0');
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (!frac.empty()) out += "." + frac;
  return out;
}

// A string literal of the script language. Surrogate pairs pass as their character; a
// lone surrogate and control characters are written as \uXXXX so the text reads back
// unit for unit.
std::string quotedText(const std::u16string& s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    switch (c) {
      case u'"': out += "\\\""; break;
      case u'\\': out += "\\\\"; break;
      case u'\n': out += "\\n"; break;
      case u'\t': out += "\\t"; break;
      default: {
        bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF;
        if (pair) {
          out += utf8(std::u16string_view(s.data() + i, 2));
          ++i;
        } else if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF)) {
          // Six characters and the terminator fit: a char16_t has at most four hexadecimal digits.
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
          out += buf;
        } else {
          out += utf8(std::u16string_view(&c, 1));
        }
      }
    }
  }
  return out + "\"";
}
}  // namespace

// The text has to carry the type as well as the value. A bare whole number in the 16-bit range
// reads as an Integer, so the Integer 5 is written 5 but the Long 5 is written I4(5). The forms
// chosen here and the ones wordValue and numberWord accept must be changed together.
std::string writeLiteral(const Variant& v) {
  switch (v.type()) {
    case VarType::Empty: return "Empty";
    case VarType::Null: return "Null";
    case VarType::Missing: return "Missing";
    // A Boolean that is non-zero yet does not pass isTrue keeps its raw 16-bit value as
    // Boolean(n), which wordValue hands back through booleanRaw.
    case VarType::Boolean: return !nonZero(v.rawI2()) ? "False" : (isTrue(v.rawI2()) ? "True" : "Boolean(" + std::to_string(v.rawI2()) + ")");
    case VarType::Integer: return std::to_string(v.rawI2());
    case VarType::Long: return "I4(" + std::to_string(v.rawI4()) + ")";
    case VarType::Single: return "R4(" + writeSingle(v.rawR4()) + ")";
    case VarType::Double: {
      double d = v.rawR8();
      // A whole double needs the wrapper because to_chars writes 3.0 as "3", which would read back
      // as an Integer. With a fraction, as in 2.5, the bare text already reads as a Double.
      if (!std::isfinite(d) || d == std::floor(d)) return "R8(" + writeNumber(d) + ")";
      return writeNumber(d);
    }
    case VarType::Currency: return "CY(" + currencyLiteral(v.rawCurrency()) + ")";
    case VarType::Date: {
      // The # form holds the years 100 to 9999; other day numbers as Date(N).
      const double d = v.rawR8();
      // The test is written as a negation so that NaN, which fails both comparisons, also takes
      // the Date(N) form. The upper bound is exclusive at kLastDay + 1 so that times during the
      // last day still pass.
      if (!(d >= kFirstDay && d < kLastDay + 1)) return "Date(" + writeNumber(d) + ")";
      DateParts p = splitDate(d);
      // So is a time the # form's whole seconds would not give back exactly.
      if (p.year > 9999 || makeDate(p.year, p.month, p.day, p.hour, p.minute, p.second) != d)
        return "Date(" + writeNumber(d) + ")";
      char buf[64];
      if (p.hour || p.minute || p.second)
        std::snprintf(buf, sizeof buf, "#%02d/%02d/%04d %02d:%02d:%02d#", p.month, p.day, p.year, p.hour, p.minute, p.second);
      else
        std::snprintf(buf, sizeof buf, "#%02d/%02d/%04d#", p.month, p.day, p.year);
      return buf;
    }
    case VarType::String: return quotedText(v.rawString());
    case VarType::Object: {
      const auto& o = v.rawObject();
      if (!o) return "Nothing";
      // The casts are tried in turn and the first match decides the text. Only the Font and
      // Picture forms have a reader in objectValue; the texts for recordsets, columns and other
      // objects describe them and are refused when read.
      if (auto f = std::dynamic_pointer_cast<Font>(o))
        return "<Font Name=" + quotedText(f->name) + " Size=" + doubleValue(f->size) +
               " Bold=" + (f->bold() ? "True" : "False") + " Italic=" + (f->italic ? "True" : "False") + ">";
      if (auto p = std::dynamic_pointer_cast<Picture>(o))
        return "<Picture Width=" + std::to_string(p->width) + " Height=" + std::to_string(p->height) + ">";
      if (auto r = std::dynamic_pointer_cast<Recordset>(o))
        return "<Recordset RecordCount=" + std::to_string(r->recordCount()) + " Fields=" + std::to_string(r->fieldCount()) + ">";
      if (auto cs = std::dynamic_pointer_cast<GridColumns>(o))
        return "<Columns Count=" + std::to_string(cs->count()) + ">";
      if (auto c = std::dynamic_pointer_cast<GridColumn>(o))
        return "<Column DataField=" + quotedText(c->dataField) + " Caption=" + quotedText(c->caption) +
               " Width=" + doubleValue(double(c->width)) + " NumberFormat=" + quotedText(c->numberFormat) +
               " Alignment=" + std::to_string(c->alignment) + ">";
      return "<" + utf8(o->typeName()) + ">";
    }
  }
  return "?";
}

std::string quoteLiteral(const std::u16string& text) { return quotedText(text); }

// ================================================================== reading

namespace {

// The reader's own refusals go through here as a LiteralError with a finished message. Because it
// does not return, callers go on after a check as if the value were good.
[[noreturn]] void bad(std::string message) { throw LiteralError{std::move(message)}; }

// Only ASCII letters change, so the bytes of a UTF-8 sequence pass untouched and the result does
// not depend on the C locale.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

bool iequals(std::string_view a, std::string_view b) { return lower(a) == lower(b); }

// A line break is not a blank here: readLiteral takes it as part of a word or as a second value.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// ------------------------------------------------------------------ numbers

// Whole numbers keep their exact value; others are doubles.
struct Number {
  bool whole = false;
  int64_t i = 0;
  double d = 0;
  double asDouble() const { return whole ? double(i) : d; }
};

// Exact scaled currency from decimal text: sign, digits, optional point and digits;
// rounded to four decimals, halves to even.
int64_t currencyFromText(std::string_view t) {
  const std::string overflow = "CY(" + std::string(t) + ") is too large: overflow";
  bool neg = false;
  size_t p = 0;
  if (p < t.size() && (t[p] == '+' || t[p] == '-')) neg = t[p++] == '-';
  // Magnitude in ten-thousandths, checked at each step against the range of its sign
  // (the negative one is one larger).
  const uint64_t limit = neg ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
  uint64_t scaled = 0;
  int digits = 0;
  // Appends a digit: the magnitude becomes scaled * factor + d. The test divides instead of
  // multiplying so that it cannot overflow itself. With the positive limit 9223372036854775807 and
  // scaled = 922337203685477580, the digit 7 still fits and the digit 8 is refused.
  auto push = [&](uint64_t factor, int d) {
    if (scaled > (limit - uint64_t(d)) / factor) bad(overflow);
    scaled = scaled * factor + uint64_t(d);
  };
  for (; p < t.size() && std::isdigit(static_cast<unsigned char>(t[p])); ++p, ++digits) push(10, t[p] - '0');
  std::string frac;
  if (p < t.size() && t[p] == '.')
    for (++p; p < t.size() && std::isdigit(static_cast<unsigned char>(t[p])); ++p) frac += t[p];
  if (p != t.size() || (digits == 0 && frac.empty()))
    bad("\"" + std::string(t) + "\" is not a currency amount (write it as 1.25)");
  // Exactly four decimals are pushed, missing ones as zeros, which brings the digits to
  // ten-thousandths: 1.25 goes 1, 12, 125, 1250, 12500.
  for (size_t k = 0; k < 4; ++k) push(10, k < frac.size() ? frac[k] - '0' : 0);
  if (frac.size() > 4) {
    // The rest rounds half to even.
    int first = frac[4] - '0';
    // Digits after the fifth matter only when the fifth is 5, where they tell an exact half from
    // more than a half. 1.00005 stays 10000 (even), 1.00015 goes from 10001 to 10002, and 1.000051
    // goes up to 10001.
    bool more = std::any_of(frac.begin() + 5, frac.end(), [](char c) { return c != '0'; });
    if (first > 5 || (first == 5 && (more || (scaled % 2) != 0))) push(1, 1);
  }
  // The negation is unsigned for the same reason as in currencyLiteral: a magnitude of 2^63 is
  // allowed with a minus sign and has no positive int64.
  return neg ? int64_t(uint64_t(0) - scaled) : int64_t(scaled);
}

// A double as a Single: beyond the largest Single by less than half its last step it
// rounds to the largest, as the shortest text of the largest Single reads; further is an
// overflow. NaN and the infinities stay what they are.
float toSingle(double d, const std::string& word) {
  constexpr double largest = double(std::numeric_limits<float>::max());
  constexpr double halfStepBeyond = 3.4028235677973366e38;
  // writeSingle gives the largest Single as 3.4028235e+38, which as a double lies slightly above
  // the exact maximum. Without this branch the writer's own text for that value would have to be
  // refused.
  if (std::isfinite(d) && std::fabs(d) > largest) {
    if (std::fabs(d) >= halfStepBeyond) bad(word + " does not fit a Single: overflow");
    return d > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
  }
  return float(d);
}

// NaN, Infinity and -Infinity, which only typed literals hold: R8(NaN), R4(-Infinity),
// Date(NaN).
std::optional<double> nonFinite(std::string_view w) {
  std::string l = lower(w);
  if (l == "nan") return std::numeric_limits<double>::quiet_NaN();
  if (l == "infinity" || l == "+infinity") return std::numeric_limits<double>::infinity();
  if (l == "-infinity") return -std::numeric_limits<double>::infinity();
  return std::nullopt;
}

// A numeric literal: decimal with optional fraction and exponent, or &H / &O whole
// numbers, with an optional type suffix (% Integer, & Long, ! Single, # Double,
// @ Currency). Returns nullopt when the word does not look like a number at all.
std::optional<Variant> numberWord(std::string_view w) {
  // There are two kinds of refusal. nullopt means that what follows the sign is no digit, point,
  // &H or &O, and the caller words the message. Once the word has started like a number, a mistake
  // in it throws, so 12x is reported as a bad number and not as an unknown word.
  std::string_view t = w;
  bool neg = false;
  size_t p = 0;
  if (p < t.size() && (t[p] == '+' || t[p] == '-')) neg = t[p++] == '-';
  if (p >= t.size()) return std::nullopt;
  std::string word(w);

  auto fitI2 = [&](int64_t v) -> Variant {
    if (v < -32768 || v > 32767) bad(word + " does not fit a 16-bit integer: overflow");
    return Variant::i2(int16_t(v));
  };
  auto fitI4 = [&](int64_t v) -> Variant {
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
      bad(word + " does not fit a 32-bit integer: overflow");
    return Variant::i4(int32_t(v));
  };

  if (t[p] == '&') {
    if (p + 1 >= t.size()) return std::nullopt;
    char base = char(std::toupper(static_cast<unsigned char>(t[p + 1])));
    if (base != 'H' && base != 'O') return std::nullopt;
    int radix = base == 'H' ? 16 : 8;
    size_t q = p + 2;
    char suffix = 0;
    std::string_view digits = t.substr(q);
    if (!digits.empty() && (digits.back() == '&' || digits.back() == '%')) {
      suffix = digits.back();
      digits.remove_suffix(1);
    }
    uint64_t v = 0;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, radix);
    // The shape is tested before the range: on overflow from_chars still moves its pointer past
    // all the digits, so too long a number passes this test and gets the overflow message below. A
    // sign after the prefix, as in &H-1, is refused here because from_chars takes none for an
    // unsigned value.
    if (digits.empty() || r.ptr != digits.data() + digits.size())
      bad(word + " is not a " + (radix == 16 ? "hexadecimal" : "octal") + " number");
    if (r.ec != std::errc() || v > 0xFFFFFFFFull) bad(word + " does not fit a 32-bit integer: overflow");
    // As the platform reads them: up to 16 bits is an Integer, up to 32 a Long, both in
    // two's complement (&HFFFF is -1, &H80000005 a system colour).
    int64_t value;
    // The suffix can override the size rule: &HFFFF is the Integer -1, &HFFFF& is the Long 65535,
    // and &H10000 is a Long without any suffix.
    bool isLong;
    if (suffix == '%') {
      if (v > 0xFFFF) bad(word + " does not fit a 16-bit integer: overflow");
      value = int16_t(uint16_t(v));
      isLong = false;
    } else if (suffix == '&' || v > 0xFFFF) {
      value = int32_t(uint32_t(v));
      isLong = true;
    } else {
      value = int16_t(uint16_t(v));
      isLong = false;
    }
    // The sign applies after the two's complement reading, so the result is checked again: -&H8000
    // turns -32768 into 32768, which fitI2 refuses.
    if (neg) value = -value;
    return isLong ? fitI4(value) : fitI2(value);
  }

  if (!std::isdigit(static_cast<unsigned char>(t[p])) && t[p] != '.') return std::nullopt;
  char suffix = 0;
  if (std::string_view("%&!#@").find(t.back()) != std::string_view::npos) {
    suffix = t.back();
    t.remove_suffix(1);
  }
  std::string_view body = t.substr(p);
  bool hasPoint = false, hasExp = false;
  // The word is checked by hand before any conversion, because from_chars stops quietly at the
  // first character it cannot use. Digits on either side of the point count together, so 5. and .5
  // pass while a lone point does not.
  size_t q = 0, digits = 0;
  for (; q < body.size() && std::isdigit(static_cast<unsigned char>(body[q])); ++q) ++digits;
  if (q < body.size() && body[q] == '.') {
    hasPoint = true;
    for (++q; q < body.size() && std::isdigit(static_cast<unsigned char>(body[q])); ++q) ++digits;
  }
  if (digits == 0) bad(word + " is not a number");
  if (q < body.size() && (body[q] == 'e' || body[q] == 'E')) {
    hasExp = true;
    ++q;
    if (q < body.size() && (body[q] == '+' || body[q] == '-')) ++q;
    size_t e = q;
    for (; q < body.size() && std::isdigit(static_cast<unsigned char>(body[q])); ++q) {}
    if (q == e) bad(word + " is not a number (the exponent has no digits)");
  }
  if (q != body.size()) bad(word + " is not a number");

  // Currency is read from the text and not through a double, which cannot hold all 19 digits of
  // 922337203685477.5807. An exponent, though accepted above, is refused by currencyFromText.
  if (suffix == '@') return Variant::currency(currencyFromText(std::string(neg ? "-" : "") + std::string(body)));

  // The text is rebuilt with a minus sign only, since from_chars does not accept a leading plus.
  std::string text = (neg ? "-" : "") + std::string(body);
  if (!text.empty() && text[neg ? 1 : 0] == '.') text.insert(neg ? 1 : 0, "0");
  double d = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), d);
  if (r.ec != std::errc() || !std::isfinite(d)) bad(word + " is too large: overflow");
  bool whole = !hasPoint && !hasExp;
  switch (suffix) {
    case '%':
    case '&':
      if (!whole) bad(word + ": the suffix " + suffix + " takes a whole number");
      // This bound lies just below 2^63 and keeps the casts to int64_t defined. The real 16-bit or
      // 32-bit limit is then checked by fitI2 or fitI4.
      if (std::fabs(d) > 9.2e18) bad(word + " is too large: overflow");
      return suffix == '%' ? fitI2(int64_t(d)) : fitI4(int64_t(d));
    case '!': return Variant::r4(toSingle(d, word));
    case '#': return Variant::r8(d);
    default: break;
  }
  // Without a suffix the size picks the type: 32767 is an Integer, 32768 a Long, 2147483648 a
  // Double. A number too long even for int64_t fails the second from_chars and keeps the double
  // read above.
  if (whole) {
    int64_t v = 0;
    auto ri = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ri.ec == std::errc()) {
      if (v >= -32768 && v <= 32767) return Variant::i2(int16_t(v));
      if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
        return Variant::i4(int32_t(v));
    }
    return Variant::r8(d);  // larger than a Long: a Double, as the platform reads it
  }
  return Variant::r8(d);
}

// ------------------------------------------------------------------ dates

int readInt(std::string_view s, const std::string& what) {
  int v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // An empty piece, trailing characters and a value beyond int all get the caller's message.
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) bad(what);
  return v;
}

// Empty pieces are kept, so 1//2020 gives three pieces and the empty middle one fails in readInt.
// The result has at least one piece, and the pieces are views into the caller's text, which must
// outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    size_t end = s.find(sep, start);
    out.push_back(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// #m/d/yyyy#, #m/d/yyyy h:mm[:ss] [AM|PM]#, #h:mm[:ss] [AM|PM]#: always month first.
Variant dateInside(std::string_view inside) {
  const std::string whole = "#" + std::string(inside) + "#";
  const std::string form = whole + " is not a date (write #12/25/2020# or #12/25/2020 10:30:00#, month first)";
  std::vector<std::string_view> parts;
  // Runs of spaces leave empty pieces, dropped here. Tabs are trimmed at the ends but do not
  // separate a date from its time.
  for (std::string_view w : split(trimmed(inside), ' '))
    if (!w.empty()) parts.push_back(w);
  if (parts.empty()) bad(form);
  // The defaults are day zero of the date numbering, so a literal with just a time, as in #10:30#,
  // holds only the fraction of a day.
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
  size_t k = 0;
  if (parts[0].find('/') != std::string_view::npos) {
    auto d = split(parts[0], '/');
    if (d.size() != 3) bad(form);
    month = readInt(d[0], form);
    day = readInt(d[1], form);
    year = readInt(d[2], form);
    // How the year is written decides, not its value: 29 becomes 2029 and 30 becomes 1930, while
    // 0029 stays the year 29 for validDate to judge.
    if (d[2].size() <= 2) year += year < 30 ? 2000 : 1900;
    if (!validDate(year, month, day)) bad(whole + " is no day of the calendar");
    ++k;
  }
  if (k < parts.size()) {
    auto tm = split(parts[k], ':');
    if (tm.size() < 2 || tm.size() > 3) bad(form);
    hour = readInt(tm[0], form);
    minute = readInt(tm[1], form);
    second = tm.size() == 3 ? readInt(tm[2], form) : 0;
    ++k;
    if (k < parts.size()) {
      bool pm = iequals(parts[k], "PM");
      if (!pm && !iequals(parts[k], "AM")) bad(form);
      if (hour < 1 || hour > 12) bad(whole + ": with AM or PM the hour is 1 to 12");
      // The remainder handles twelve o'clock: 12 AM gives 0, 12 PM gives 0 + 12 = 12, and 1 PM
      // gives 13.
      hour = hour % 12 + (pm ? 12 : 0);
      ++k;
    }
    if (hour > 23 || minute > 59 || second > 59) bad(whole + " is no time of day");
  }
  // Parts left over here were not consumed as date, time or AM/PM, for instance a word after the
  // time.
  if (k != parts.size()) bad(form);
  return Variant::date(makeDate(year, month, day, hour, minute, second));
}

// ------------------------------------------------------------------ words and objects

Variant wordValue(const std::string& w) {
  // Named words come first, then the Type(...) form, then plain numbers. The order inside the
  // Type(...) branch matters too: CY and the non-finite names must be dealt with before
  // numberWord, which would round or reject them.
  Variant value;
  std::string l = lower(w);
  if (l == "true") value = Variant::boolean(true);
  else if (l == "false") value = Variant::boolean(false);
  else if (l == "null") value = Variant::null();
  else if (l == "empty") value = Variant();
  else if (l == "nothing") value = Variant::nothing();
  else if (l == "missing") value = Variant::missing();
  else if (auto open = w.find('('); open != std::string::npos && w.back() == ')') {
    std::string type = lower(w.substr(0, open));
    std::string inner = w.substr(open + 1, w.size() - open - 2);
    // The amount goes straight to the exact decimal reader, so a suffix, an exponent or &H is not
    // accepted inside CY( ).
    if (type == "cy") {
      value = Variant::currency(currencyFromText(inner));
      return value;
    }
    const Locale& loc = Locale::enUS();
    if (auto special = nonFinite(inner)) {
      if (type == "r4") value = Variant::r4(float(*special));
      else if (type == "r8") value = Variant::r8(*special);
      else if (type == "date") value = Variant::date(*special);
      else bad(w + ": " + inner + " is only an R4, R8 or Date");
      return value;
    }
    // The inner number follows the usual rules before it is converted to the named type:
    // I4(&HFFFF) is -1, because &HFFFF alone is an Integer, while I4(&HFFFF&) is 65535.
    auto n = numberWord(inner);
    if (!n) bad(w + ": " + inner + " is not a number");
    // A whole zero reads as the Integer 0, which has no sign: R8(-0) keeps it.
    auto real = [&](const Variant& v) {
      const double d = v.toR8(loc);
      return d == 0 && !inner.empty() && inner[0] == '-' ? -0.0 : d;
    };
    auto whole = [&](const Variant& v) -> int64_t {
      // The number arrives as a double, which is exact far beyond the 32-bit range, so the
      // callers' range checks see the true value. The bound on the magnitude keeps the cast to
      // int64_t defined.
      double d = v.toR8(loc);
      if (d != std::floor(d)) bad(w + " takes a whole number");
      if (std::fabs(d) > 9.2e18) bad(w + ": overflow");
      return int64_t(d);
    };
    if (type == "i2") {
      int64_t v = whole(*n);
      if (v < -32768 || v > 32767) bad(w + " does not fit a 16-bit integer: overflow");
      value = Variant::i2(int16_t(v));
    } else if (type == "i4") {
      int64_t v = whole(*n);
      if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        bad(w + " does not fit a 32-bit integer: overflow");
      value = Variant::i4(int32_t(v));
    } else if (type == "r4") {
      value = Variant::r4(toSingle(real(*n), w));
    } else if (type == "r8") {
      value = Variant::r8(real(*n));
    } else if (type == "date") {
      // A day number (days since 30 December 1899, the time as the fraction), for dates
      // the # form cannot write.
      value = Variant::date(real(*n));
    } else if (type == "boolean") {
      int64_t v = whole(*n);
      if (v < -32768 || v > 32767) bad(w + " does not fit a 16-bit integer: overflow");
      value = Variant::booleanRaw(int16_t(v));
    } else {
      bad("unknown type " + w.substr(0, open) + " (use I2, I4, R4, R8, CY, Boolean or Date)");
    }
  } else if (auto n = numberWord(w)) {
    value = *n;
  } else {
    bad("\"" + w + "\" is not a value (strings are written in double quotes)");
  }
  return value;
}

// The attributes of an object literal: Name=value pairs, a value a string, a date or a
// word.
std::map<std::string, Variant> attributesOf(std::string_view inside, std::string& cls) {
  const std::string whole = "<" + std::string(inside) + ">";
  size_t pos = 0;
  auto skip = [&] {
    while (pos < inside.size() && isBlank(inside[pos])) ++pos;
  };
  // Stops at a blank, an equals sign or a quote and may return an empty string, so each caller
  // tests for that. All the helpers here share pos.
  auto word = [&] {
    size_t start = pos;
    while (pos < inside.size() && !isBlank(inside[pos]) && inside[pos] != '=' && inside[pos] != '"') ++pos;
    return std::string(inside.substr(start, pos - start));
  };
  skip();
  cls = word();
  if (cls.empty()) bad(whole + " is not an object literal");
  std::map<std::string, Variant> attrs;
  // Each round starts on a non-blank character and either consumes a whole Name=value pair or
  // throws, so the loop ends. Blanks around the equals sign are allowed.
  for (skip(); pos < inside.size(); skip()) {
    std::string name = word();
    skip();
    if (name.empty() || pos >= inside.size() || inside[pos] != '=') bad(whole + ": attributes are written Name=value");
    ++pos;
    skip();
    if (pos >= inside.size()) bad(whole + ": attributes are written Name=value");
    Variant value;
    if (inside[pos] == '"') {
      value = Variant(readStringLiteral(inside, pos));
    } else if (inside[pos] == '#') {
      size_t end = inside.find('#', pos + 1);
      if (end == std::string_view::npos) bad("the date literal has no closing #");
      value = dateInside(inside.substr(pos + 1, end - pos - 1));
      pos = end + 1;
    } else {
      std::string w = word();
      if (w.empty()) bad(whole + ": attributes are written Name=value");
      value = wordValue(w);
    }
    // Names are stored in lower case, the form objectValue looks them up in. A repeated attribute
    // replaces the earlier one.
    attrs[lower(name)] = value;
  }
  return attrs;
}

Variant objectValue(std::string_view inside) {
  std::string clsWritten;
  std::map<std::string, Variant> attrs = attributesOf(inside, clsWritten);
  const std::string cls = lower(clsWritten);
  const Locale& loc = Locale::enUS();
  // Taking an attribute also removes it, so whatever is left at the end is an attribute the class
  // does not know.
  auto take = [&](const char* name) -> std::optional<Variant> {
    auto it = attrs.find(name);
    if (it == attrs.end()) return std::nullopt;
    Variant v = it->second;
    attrs.erase(it);
    return v;
  };
  // An absent attribute leaves the object's default in place. A conversion Error becomes a
  // LiteralError that names the attribute.
  auto convert = [&](const char* name, auto fn) {
    auto v = take(name);
    if (!v) return;
    try {
      fn(*v);
    } catch (const Error&) {
      bad(std::string("<") + clsWritten + ">: " + name + " has a value of the wrong type");
    }
  };
  std::shared_ptr<Object> object;
  if (cls == "font") {
    auto f = std::make_shared<Font>();
    convert("name", [&](const Variant& v) {
      // Thrown for convert to catch: Name=5 is refused instead of being turned into text.
      if (!v.isString()) throw Error(err::TypeMismatch);
      f->name = v.rawString();
    });
    convert("size", [&](const Variant& v) { f->size = v.toR8(loc); });
    // The attributes are applied in the order of these calls, not as written, so Bold comes after
    // Weight whenever both are given.
    convert("weight", [&](const Variant& v) { f->weight = v.toI2(loc); });
    convert("bold", [&](const Variant& v) { f->setBold(nonZero(v.toBoolean(loc))); });
    convert("italic", [&](const Variant& v) { f->italic = nonZero(v.toBoolean(loc)); });
    convert("underline", [&](const Variant& v) { f->underline = nonZero(v.toBoolean(loc)); });
    convert("strikethrough", [&](const Variant& v) { f->strikethrough = nonZero(v.toBoolean(loc)); });
    convert("charset", [&](const Variant& v) { f->charset = v.toI2(loc); });
    object = f;
  } else if (cls == "picture") {
    auto p = std::make_shared<Picture>();
    int32_t w = 0, h = 0;
    convert("width", [&](const Variant& v) { w = v.toI4(loc); });
    convert("height", [&](const Variant& v) { h = v.toI4(loc); });
    // An absent Width or Height counts as 0. The limits are checked before the picture is built
    // from them.
    if (w < 0 || h < 0 || w > 4096 || h > 4096) bad("<Picture>: Width and Height are 0 to 4096 pixels");
    *p = Picture(w, h, 0);
    object = p;
  } else {
    bad("a " + clsWritten + " cannot be written in a script (only <Font ...> and <Picture ...>)");
  }
  // The map is sorted, so with several unknown attributes the message names the alphabetically
  // first, in lower case.
  if (!attrs.empty()) bad("<" + clsWritten + "> has no attribute " + attrs.begin()->first);
  return Variant::object(object);
}

}  // namespace

// Expects pos on the backslash and leaves it after the escape, ready for the caller to go on.
void readEscape(std::string_view s, size_t& pos, std::u16string& value) {
  if (pos + 1 >= s.size()) bad("the string has no closing quote");
  char e = s[pos + 1];
  pos += 2;
  switch (e) {
    case '"': value += u'"'; break;
    case '\\': value += u'\\'; break;
    case 'n': value += u'\n'; break;
    case 't': value += u'\t'; break;
    case 'u': {
      if (pos + 4 > s.size()) bad("\\u takes four hexadecimal digits");
      unsigned v = 0;
      auto r = std::from_chars(s.data() + pos, s.data() + pos + 4, v, 16);
      if (r.ec != std::errc() || r.ptr != s.data() + pos + 4) bad("\\u takes four hexadecimal digits");
      value += char16_t(v);
      pos += 4;
      break;
    }
    default:
      bad(std::string("unknown escape \\") + e + " (use \\\" \\\\ \\n \\t or \\uXXXX)");
  }
}

// Expects pos on the opening quote, which it skips without testing, and leaves it just after the
// closing one.
std::u16string readStringLiteral(std::string_view s, size_t& pos) {
  ++pos;  // the opening quote
  std::u16string value;
  size_t run = pos;  // start of the raw UTF-8 not yet converted
  for (;;) {
    if (pos >= s.size()) bad("the string has no closing quote");
    // Scanning byte by byte is enough in UTF-8: the bytes of a multi-byte character are all above
    // 0x7F, so neither a quote nor a backslash can appear inside one and no run splits a
    // character.
    const char c = s[pos];
    if (c == '"' || c == '\\') {
      value += u16(s.substr(run, pos - run));
      if (c == '"') break;
      readEscape(s, pos, value);
      run = pos;
      continue;
    }
    ++pos;
  }
  ++pos;  // the closing quote
  return value;
}

// These entry points serve callers that have already cut out the text; for dates and objects,
// inside excludes the delimiters.
Variant readDateLiteral(std::string_view inside) { return dateInside(inside); }
Variant readObjectLiteral(std::string_view inside) { return objectValue(inside); }
Variant readWordLiteral(std::string_view word) { return wordValue(std::string(word)); }
std::optional<Variant> readNumberLiteral(std::string_view word) { return numberWord(word); }

// Reads exactly one value, with blanks allowed around it. The first character picks the reader,
// and each branch leaves pos just after the value.
Variant readLiteral(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size() && isBlank(text[pos])) ++pos;
  if (pos >= text.size()) bad("a value is missing");
  Variant value;
  const char c = text[pos];
  if (c == '"') {
    value = Variant(readStringLiteral(text, pos));
  } else if (c == '#' || c == '<') {
    const char close = c == '#' ? '#' : '>';
    // An object literal's strings may hold a '>'.
    size_t end = pos + 1;
    for (bool inString = false; end < text.size(); ++end) {
      // Inside a string a backslash hides the next character, so \" does not end the string. If
      // the text stops there, end runs past the size and the missing > is reported. For a date
      // inString stays false and the next # closes it.
      if (close == '>' && inString && text[end] == '\\') ++end;
      else if (close == '>' && text[end] == '"') inString = !inString;
      else if (!inString && text[end] == close) break;
    }
    if (end >= text.size())
      bad(c == '#' ? "the date literal has no closing #" : "the object literal has no closing >");
    const std::string_view inside = text.substr(pos + 1, end - pos - 1);
    value = c == '#' ? dateInside(inside) : objectValue(inside);
    pos = end + 1;
  } else {
    size_t start = pos;
    while (pos < text.size() && !isBlank(text[pos])) ++pos;
    value = wordValue(std::string(text.substr(start, pos - start)));
  }
  while (pos < text.size() && isBlank(text[pos])) ++pos;
  // Text directly behind a closing quote counts as well: "a"b is refused with b as the second
  // value.
  if (pos != text.size()) bad("more than one value: " + std::string(text.substr(pos)));
  return value;
}

}  // namespace gp
