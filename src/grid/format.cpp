// How the list grid shows a value under a column's NumberFormat: the named formats, and
// custom number, date and text patterns with up to four sections (positive; negative;
// zero; null). Numbers are rounded as decimal digits taken from the value's shortest
// exact text, so 2.675 shows as 2.68 and halves go away from zero. The regional texts
// (separators, names, the short and long date forms) come from the Locale passed in;
// month and day names fall back to English when a locale has none. Nothing here throws:
// a value the pattern cannot take shows as its own text.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "grid/listgrid.h"
#include "platform/strings.h"

namespace gp {

namespace {

// ---------------------------------------------------------------- decimal digits

// A magnitude as decimal digits: value = 0.d1d2d3... x 10^point, so `point` digits
// stand before the decimal point. No leading or trailing zeros; zero has no digits.
struct Decimal {
  std::string digits;
  // Zero or negative for small fractions: 0.005 is digits "5" with point -2.
  int point = 0;

  bool zero() const { return digits.empty(); }

  // Restores the form the other methods rely on after digits have been changed. Each leading zero
  // removed lowers `point` by one so the value stays the same, while trailing zeros go without
  // touching it: "0050" with point 4 becomes "5" with point 2, still 50.
  void normalise() {
    size_t lead = digits.find_first_not_of('0');
    if (lead == std::string::npos) {
      digits.clear();
      point = 0;
      return;
    }
    digits.erase(0, lead);
    point -= int(lead);
    digits.erase(digits.find_last_not_of('0') + 1);
  }

  // Rounds to `decimals` places, halves away from zero.
  void roundTo(int decimals) {
    if (zero()) return;
    // `keep` is how many stored digits survive, and the digit at that index decides the rounding.
    // 2.675 to two places is "2675" with point 1, so keep is 3, the digit looked at is the final
    // 5, and "267" goes up to "268".
    long keep = long(point) + decimals;
    if (keep >= long(digits.size())) return;
    // A negative keep means the first digit lies at least one place beyond the one that decides,
    // so the value is under half a unit: 0.0004 at two places has point -3 and keep -1. With keep
    // at exactly 0 the first digit still decides, so that case goes on below.
    if (keep < 0) {
      digits.clear();
      point = 0;
      return;
    }
    const bool up = digits[size_t(keep)] >= '5';
    digits.resize(size_t(keep));
    if (up) {
      long i = keep - 1;
      for (; i >= 0; --i) {
        if (digits[size_t(i)] == '9') {
          digits[size_t(i)] = '0';
        } else {
          ++digits[size_t(i)];
          break;
        }
      }
      // The carry ran off the front, so a new leading 1 is needed and the point moves right. 9.99
      // to one place turns "99" into "00", then "100" with point 2, which is 10. With keep at 0
      // the loop does not run at all: 0.006 at two places ends as "1" with point -1, which is
      // 0.01.
      if (i < 0) {
        digits.insert(digits.begin(), '1');
        ++point;
      }
    }
    normalise();
  }

  // Digits before the decimal point. Zeros dropped by normalise() are put back on the right, so
  // "5" with point 3 gives "500"; a value below one gives an empty string, not "0", and leaves it
  // to the pattern whether a zero shows.
  std::string integerDigits() const {
    if (point <= 0) return {};
    std::string s = digits.substr(0, std::min(digits.size(), size_t(point)));
    s.append(size_t(point) - s.size(), '0');
    return s;
  }

  // The first n digits after the decimal point, cut and not rounded, so roundTo() has to run
  // first. Positions before the first stored digit or past the last one read as 0: 0.05 is "5"
  // with point -1 and gives "050" for n = 3.
  std::string fractionDigits(int n) const {
    std::string s;
    for (int i = 0; i < n; ++i) {
      long at = long(point) + i;
      s += at >= 0 && at < long(digits.size()) ? digits[size_t(at)] : '0';
    }
    return s;
  }
};

Decimal fromScientific(const char* first, const char* last) {
  // "d.dddde[+-]xx" as written by to_chars in scientific form.
  Decimal d;
  const char* p = first;
  int exp = 0;
  for (; p < last && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') d.digits += *p;
  // from_chars takes a minus sign but not a plus, so a plus is stepped over.
  if (p < last) std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), last, exp);
  // The mantissa has one digit before its point, while Decimal puts the point before the first
  // digit, hence the extra one: 2.675e+00 becomes "2675" with point 1.
  d.point = exp + 1;
  d.normalise();
  return d;
}

// to_chars without a precision writes the shortest digits that read back as the same double, which
// is what lets 2.675 round as written and not as its binary neighbour. The sign is dropped here;
// numberOf() keeps it in Number::negative.
Decimal fromDouble(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  return fromScientific(buf, r.ptr);
}

// Kept apart from fromDouble() because the shortest text depends on the type: 0.1f gives the
// single digit 1 here, but widened to double first it would bring along the digits of
// 0.10000000149.
Decimal fromFloat(float v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  return fromScientific(buf, r.ptr);
}

// The value is v / 10^scale, worked out without floating point: 12345 with scale 4 has five digits
// and point 1, so 1.2345.
Decimal fromInteger(int64_t v, int scale = 0) {
  // Negating as unsigned also works for the smallest int64_t, whose positive counterpart does not
  // fit in the signed type.
  uint64_t m = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
  Decimal d;
  d.digits = std::to_string(m);
  d.point = int(d.digits.size()) - scale;
  d.normalise();
  return d;
}

// A value as a signed number, when it is one (numbers, Booleans, dates as their serial,
// texts that read as numbers in the locale).
struct Number {
  Decimal magnitude;
  bool negative = false;
  // The signed value as a double, for date serials and the locale's general number text. Patterns
  // use `magnitude` instead, which holds the decimal digits.
  double value = 0;
};

// Fills both forms of the value, the digits and the double. Infinities, NaN, texts the locale
// cannot read and types not listed give nullopt, upon which the callers show the value's own text.
std::optional<Number> numberOf(const Variant& v, const Locale& loc) {
  Number n;
  switch (v.type()) {
    case VarType::Integer:
    case VarType::Boolean:
      n.value = v.rawI2();
      n.magnitude = fromInteger(v.rawI2());
      break;
    case VarType::Long:
      n.value = v.rawI4();
      n.magnitude = fromInteger(v.rawI4());
      break;
    case VarType::Single:
      if (!std::isfinite(v.rawR4())) return std::nullopt;
      n.value = v.rawR4();
      n.magnitude = fromFloat(v.rawR4());
      break;
    case VarType::Double:
    case VarType::Date:
      if (!std::isfinite(v.rawR8())) return std::nullopt;
      n.value = v.rawR8();
      n.magnitude = fromDouble(v.rawR8());
      break;
    case VarType::Currency:
      n.value = double(v.rawCurrency()) / 10000.0;
      // The digits come straight from the integer scaled by 10000, so they are exact even where
      // the double above has to round.
      n.magnitude = fromInteger(v.rawCurrency(), 4);
      break;
    case VarType::String: {
      auto parsed = loc.parseNumber(v.rawString());
      if (!parsed || !std::isfinite(*parsed)) return std::nullopt;
      n.value = *parsed;
      n.magnitude = fromDouble(*parsed);
      break;
    }
    default:
      return std::nullopt;
  }
  n.negative = n.value < 0 && !n.magnitude.zero();
  return n;
}

// A value as a date serial, when it is one (dates, numbers, texts that read as a date or
// a number).
// Serials of 1 January 100 and 31 December 9999, the dates the platform can write.
constexpr double kFirstDate = -657434, kLastDate = 2958465.99999;

// Passes an empty optional through, so a parse result can be handed in unchecked. Dates reach the
// formatting code through this check, so the serials there are finite and within the two limits.
std::optional<double> inDateRange(std::optional<double> d) {
  if (!d || !std::isfinite(*d) || *d < kFirstDate || *d > kLastDate) return std::nullopt;
  return d;
}

std::optional<double> dateOf(const Variant& v, const Locale& loc) {
  if (v.type() == VarType::Date) return inDateRange(v.rawR8());
  if (v.type() == VarType::String) {
    // The date reading goes first, and the number reading is tried only when it fails. A text that
    // reads as a date outside the range gives nullopt and is not tried again as a number.
    if (auto d = loc.parseDate(v.rawString())) return inDateRange(d);
    return inDateRange(loc.parseNumber(v.rawString()));
  }
  if (auto n = numberOf(v, loc)) return inDateRange(n->value);
  return std::nullopt;
}

// Widens char by char, so it is right for 7-bit text only: digits and the English names.
std::u16string ascii(std::string_view s) { return std::u16string(s.begin(), s.end()); }

// The fallback for values a format cannot take. It turns a conversion error into an empty text
// because formatValue() also calls it outside its try block.
std::u16string plainText(const Variant& v, const Locale& loc) {
  if (v.isNull() || v.isEmpty() || v.isMissing()) return u"";
  try {
    return v.toString(loc);
  } catch (const Error&) {
    return u"";
  }
}

// ---------------------------------------------------------------- pattern scanning

bool isQuote(char16_t c) { return c == u'"' || c == u'\''; }

// A quoted text or a backslash-escaped character at s[i], shown as it stands: hands its
// text to `add` and moves i onto its last character. False when s[i] starts neither.
template <class Add> bool takeLiteral(const std::u16string& s, size_t& i, Add&& add) {
  const char16_t c = s[i];
  if (isQuote(c)) {
    // Only the same quote character closes the text, so an apostrophe may stand inside double
    // quotes. Without a closing quote the literal runs to the end and i lands on s.size(), which
    // ends the caller's loop.
    size_t end = s.find(c, i + 1);
    if (end == std::u16string::npos) end = s.size();
    add(s.substr(i + 1, end - i - 1));
    i = end;
    return true;
  }
  if (c != u'\\') return false;
  // A backslash at the very end has nothing to escape; it is consumed and shows nothing.
  if (i + 1 < s.size()) add(std::u16string(1, s[++i]));
  return true;
}

// Splits at semicolons outside quotes and escapes.
std::vector<std::u16string> splitSections(const std::u16string& f) {
  // Starts with one empty section, so the result always has a sections[0]. Quotes and backslashes
  // are copied along with their text because each section is scanned again later. Empty sections
  // are kept: "0;;" gives three.
  std::vector<std::u16string> out(1);
  for (size_t i = 0; i < f.size(); ++i) {
    char16_t c = f[i];
    if (isQuote(c)) {
      size_t end = f.find(c, i + 1);
      if (end == std::u16string::npos) end = f.size() - 1;
      out.back() += f.substr(i, end - i + 1);
      i = end;
    } else if (c == u'\\' && i + 1 < f.size()) {
      out.back() += f.substr(i, 2);
      ++i;
    } else if (c == u';') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

// The section's characters outside quotes and escapes, lower-cased.
std::u16string bareText(const std::u16string& s) {
  // Used only to look for pattern characters, so that a letter in a literal does not count.
  // Positions in the result do not match positions in the section.
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (isQuote(c)) {
      size_t end = s.find(c, i + 1);
      i = end == std::u16string::npos ? s.size() : end;
    } else if (c == u'\\') {
      ++i;
    } else {
      out += (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    }
  }
  return out;
}

enum class Kind { Number, Date, Text };

// The order of the tests settles mixed patterns: @ and & win over digits, and digits win over date
// letters, so "#,##0 d" is a number pattern with a literal d. A run of t counts only at five, as
// in scanDate(). The case marks < and > come last, and a section of literals alone is a number
// pattern.
Kind kindOf(const std::u16string& section) {
  const std::u16string b = bareText(section);
  if (b.find_first_of(u"@&") != std::u16string::npos) return Kind::Text;
  if (b.find_first_of(u"0#") != std::u16string::npos) return Kind::Number;
  if (b.find_first_of(u"dmyhnswqc") != std::u16string::npos || b.find(u"am/pm") != std::u16string::npos ||
      b.find(u"a/p") != std::u16string::npos || b.find(u"ttttt") != std::u16string::npos)
    return Kind::Date;
  if (b.find_first_of(u"<>") != std::u16string::npos) return Kind::Text;
  return Kind::Number;
}

// ---------------------------------------------------------------- number patterns

struct NumToken {
  // Point and Exp occur at most once each in a scanned section, with Point before Exp; later marks
  // of that kind become literals.
  enum Type { Zero, Hash, Point, Comma, Percent, Exp, Literal } type;
  std::u16string text;    // Literal; Exp: "E" or "e"
  bool expPlus = false;   // Exp: "E+" shows the sign of positive exponents too
};

std::vector<NumToken> scanNumber(const std::u16string& s) {
  std::vector<NumToken> t;
  // Joins neighbouring literal characters into one token.
  auto literal = [&](std::u16string text) {
    if (!t.empty() && t.back().type == NumToken::Literal) t.back().text += text;
    else t.push_back({NumToken::Literal, std::move(text)});
  };
  bool point = false, exp = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (takeLiteral(s, i, literal)) continue;
    char16_t c = s[i];
    if (c == u'_') {
      ++i;  // room the width of the next character
      literal(u" ");
    } else if (c == u'*') {
      ++i;  // fill characters need a known width; the cell has none
    } else if (c == u'0') {
      t.push_back({NumToken::Zero, {}});
    } else if (c == u'#') {
      t.push_back({NumToken::Hash, {}});
    } else if (c == u'.' && !point && !exp) {
      point = true;
      t.push_back({NumToken::Point, {}});
    } else if (c == u',' && !exp) {
      t.push_back({NumToken::Comma, {}});
    } else if (c == u'%') {
      t.push_back({NumToken::Percent, {}});
    } else if ((c == u'E' || c == u'e') && !exp && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
      exp = true;
      t.push_back({NumToken::Exp, std::u16string(1, c), s[i + 1] == u'+'});
      ++i;
    } else {
      literal(std::u16string(1, c));
    }
  }
  return t;
}

bool isDigitToken(const NumToken& t) { return t.type == NumToken::Zero || t.type == NumToken::Hash; }

// Formats the magnitude `d` with one section; `roundedToZero` tells whether nothing but
// zeros was shown.
std::u16string formatNumberSection(Decimal d, const std::u16string& section, const Locale& loc,
                                   bool& roundedToZero) {
  // The order matters: find where the integer, fraction and exponent parts lie, count places and
  // scaling, shift and round the digits, and only then write them out. Writing needs the rounded
  // digits, since a carry can add a digit in front.
  const std::vector<NumToken> t = scanNumber(section);
  const size_t n = t.size();
  size_t pointAt = n, expAt = n;
  for (size_t i = 0; i < n; ++i) {
    if (t[i].type == NumToken::Point && pointAt == n) pointAt = i;
    if (t[i].type == NumToken::Exp) expAt = i;
  }
  // With no point or exponent their index is n, so the integer part takes all the tokens. Without
  // a point fracBegin equals intEnd, and the fraction loops do not run.
  const size_t intEnd = std::min(pointAt, expAt);
  const size_t fracBegin = pointAt < expAt ? pointAt + 1 : intEnd;

  // Grouping: a comma with digit placeholders on both sides in the integer part.
  // Scaling: commas after the last integer placeholder divide by a thousand each.
  size_t firstDigit = n, lastDigit = n;
  int intPlaces = 0;
  for (size_t i = 0; i < intEnd; ++i)
    if (isDigitToken(t[i])) {
      if (firstDigit == n) firstDigit = i;
      lastDigit = i;
      ++intPlaces;
    }
  // Commas after the last placeholder of the fraction ("0.0,,") scale as well.
  size_t lastAnyDigit = n;
  for (size_t i = 0; i < expAt; ++i)
    if (isDigitToken(t[i])) lastAnyDigit = i;
  bool grouping = false;
  int scale = 0;
  // In "#,##0" the comma stands between placeholders and turns grouping on. In "0,," both commas
  // follow the last placeholder, so scale is 2 and 1234567 shows as 1. A comma before the first
  // integer placeholder does neither.
  for (size_t i = 0; i < expAt; ++i) {
    if (t[i].type != NumToken::Comma || (firstDigit == n && lastAnyDigit == n)) continue;
    if (i < intEnd && firstDigit != n && i > firstDigit && i < lastDigit) grouping = true;
    else if ((i < intEnd && firstDigit != n && i > lastDigit) || (i > intEnd && i > lastAnyDigit)) ++scale;
  }
  int percents = 0;
  for (const auto& tok : t)
    if (tok.type == NumToken::Percent) ++percents;
  // lastFracZero is the index of the last 0 among the fraction places. Up to it digits show even
  // when they are zero; # places after it show only as far as a nonzero digit needs them.
  int fracPlaces = 0, lastFracZero = -1;
  for (size_t i = fracBegin; i < expAt; ++i)
    if (isDigitToken(t[i])) {
      if (t[i].type == NumToken::Zero) lastFracZero = fracPlaces;
      ++fracPlaces;
    }

  // Moving the point multiplies or divides by powers of ten without touching the digits, and it
  // comes before rounding so that the places count on the shown value: 0.125 under "0.0%" becomes
  // 12.5.
  d.point += 2 * percents - 3 * scale;
  int exponent = 0;
  // Scientific form moves the point so that the digits fill the integer places, and the exponent
  // takes the difference: 12345 under "0.00E+00" has point 5 and one place, so the exponent is 4
  // and 1.2345 rounds to 1.23.
  if (expAt < n) {
    if (!d.zero()) {
      exponent = d.point - intPlaces;
      d.point = intPlaces;
    }
    d.roundTo(fracPlaces);
    // Rounding can carry into one more integer digit: 9.996 under "0.00E+00" rounds to 10, so the
    // point goes back to 1 and the exponent rises to 1, giving 1.00E+01.
    if (!d.zero() && d.point > intPlaces) {
      exponent += d.point - intPlaces;
      d.point = intPlaces;
    }
  } else {
    d.roundTo(fracPlaces);
  }
  roundedToZero = d.zero();

  // Integer part, built from the right so surplus digits land at the leftmost place.
  const std::string digits = d.integerDigits();
  std::u16string rev;
  long left = long(digits.size());
  int emitted = 0;
  // Counts digits from the right, so a separator goes in before the fourth, the seventh and so on,
  // zeros from 0 places included.
  auto emitDigit = [&](char ch) {
    if (grouping && emitted > 0 && emitted % 3 == 0) rev += loc.groupSeparator;
    rev += char16_t(ch);
    ++emitted;
  };
  for (size_t k = intEnd; k-- > 0;) {
    const NumToken& tok = t[k];
    if (isDigitToken(tok)) {
      // The leftmost place takes all the digits that remain, so a number wider than its pattern is
      // never cut: 12345678 under "000-0000" shows as 1234-5678. With none left, a 0 place shows a
      // zero and a # place nothing.
      if (k == firstDigit) {
        if (left == 0 && tok.type == NumToken::Zero) emitDigit('0');
        while (left > 0) emitDigit(digits[size_t(--left)]);
      } else if (left > 0) {
        emitDigit(digits[size_t(--left)]);
      } else if (tok.type == NumToken::Zero) {
        emitDigit('0');
      }
    } else if (tok.type == NumToken::Literal) {
      // The text is added backwards because the whole string is turned round after the loop.
      rev.append(tok.text.rbegin(), tok.text.rend());
    } else if (tok.type == NumToken::Percent) {
      rev += u'%';
    }
  }
  std::u16string out(rev.rbegin(), rev.rend());
  // Only fraction places (".00"): the whole part still shows, right before the point.
  // A section of literals alone shows just those.
  if (intPlaces == 0 && fracPlaces > 0 && expAt == n)
    for (size_t k = 0; k < digits.size(); ++k) {
      if (grouping && k > 0 && (digits.size() - k) % 3 == 0) out += loc.groupSeparator;
      out += char16_t(digits[k]);
    }

  // The separator shows whenever the pattern has a point, even if no digit follows: 5 under "0.##"
  // shows as "5" and the separator.
  if (pointAt < expAt) out += loc.decimalSeparator;
  const std::string frac = d.fractionDigits(fracPlaces);
  const int lastNonZero = int(frac.find_last_not_of('0') == std::string::npos ? -1 : frac.find_last_not_of('0'));
  // The number of fraction places to write. Under "0.0##" 1.5 has the digits 500 and shows one
  // place, while 1.25 has 250 and shows two.
  const int shown = std::max(lastNonZero, lastFracZero) + 1;
  int place = 0;
  for (size_t k = fracBegin; k < expAt; ++k) {
    const NumToken& tok = t[k];
    if (isDigitToken(tok)) {
      // A suppressed place still counts, so later placeholders stay in step with their digits;
      // literals among them show either way.
      if (place < shown) out += char16_t(frac[size_t(place)]);
      ++place;
    } else if (tok.type == NumToken::Literal) {
      out += tok.text;
    } else if (tok.type == NumToken::Percent) {
      out += u'%';
    }
  }

  if (expAt < n) {
    out += t[expAt].text;
    if (exponent < 0) out += u'-';
    else if (t[expAt].expPlus) out += u'+';
    // The 0 places after the E set the least width of the exponent, so an exponent of 4 under
    // "E+00" is written 04.
    int minDigits = 0;
    for (size_t k = expAt + 1; k < n; ++k)
      if (t[k].type == NumToken::Zero) ++minDigits;
    std::string e = std::to_string(exponent < 0 ? -exponent : exponent);
    if (int(e.size()) < minDigits) e.insert(0, size_t(minDigits) - e.size(), '0');
    bool placed = false;
    for (size_t k = expAt + 1; k < n; ++k) {
      if (isDigitToken(t[k])) {
        // The first placeholder takes the whole exponent and the others write nothing, since the
        // width has been dealt with above.
        if (!placed) out += ascii(e);
        placed = true;
      } else if (t[k].type == NumToken::Literal) {
        out += t[k].text;
      } else if (t[k].type == NumToken::Percent) {
        out += u'%';
      }
    }
    if (!placed && exponent != 0) out += ascii(e);
  }
  return out;
}

// Expects at least one section. Zero is tested before rounding, so 0.001 under "0;-0;none" uses
// the first section and shows 0, not "none". An empty second or third section falls back to the
// first.
std::u16string formatNumber(const Number& num, const std::vector<std::u16string>& sections,
                            const Locale& loc) {
  const size_t count = std::min<size_t>(sections.size(), 4);
  const std::u16string* section = &sections[0];
  bool autoMinus = num.negative;
  if (num.magnitude.zero() && count >= 3 && !sections[2].empty()) {
    section = &sections[2];
  } else if (num.negative && count >= 2 && !sections[1].empty()) {
    section = &sections[1];
    // A section of its own for negatives decides how the sign looks: -5 under "0;(0)" shows as (5)
    // with no minus added.
    autoMinus = false;
  }
  bool roundedToZero = false;
  std::u16string out = formatNumberSection(num.magnitude, *section, loc, roundedToZero);
  // No "-0.00": a negative value shown as zero loses its minus.
  if (autoMinus && !roundedToZero) out.insert(out.begin(), u'-');
  return out;
}

// ---------------------------------------------------------------- date patterns

const std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};
const std::array<const char*, 7> kDays = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

std::u16string monthName(const Locale& loc, int month, bool full) {
  // The clamp keeps the index inside the name tables whatever number comes in. The fallback works
  // name by name, and the English short form is the first three letters.
  const size_t i = size_t(std::clamp(month, 1, 12) - 1);
  const std::u16string& own = full ? loc.monthNames[i] : loc.monthAbbrevs[i];
  if (!own.empty()) return own;
  std::u16string en = ascii(kMonths[i]);
  return full ? en : en.substr(0, 3);
}

std::u16string dayName(const Locale& loc, int dayOfWeek, bool full) {
  // Day numbers run from 1 for Sunday, matching the order of kDays.
  const size_t i = size_t(std::clamp(dayOfWeek, 1, 7) - 1);
  const std::u16string& own = full ? loc.dayNames[i] : loc.dayAbbrevs[i];
  if (!own.empty()) return own;
  std::u16string en = ascii(kDays[i]);
  return full ? en : en.substr(0, 3);
}

// Keeps the last two digits, which also serves two-digit years: 2005 gives 05.
std::u16string twoDigits(int v) {
  v = std::abs(v) % 100;
  return std::u16string{char16_t(u'0' + v / 10), char16_t(u'0' + v % 10)};
}

std::u16string number16(int v) { return ascii(std::to_string(v)); }

// The locale's own pattern wins; without one, the order of day, month and year picks a default.
std::u16string shortDatePattern(const Locale& loc) {
  if (!loc.shortDateFormat.empty()) return loc.shortDateFormat;
  switch (loc.dateOrder) {
    case DateOrder::DMY: return u"dd/mm/yyyy";
    case DateOrder::YMD: return u"yyyy/mm/dd";
    case DateOrder::MDY: break;
  }
  return u"m/d/yyyy";
}
std::u16string longDatePattern(const Locale& loc) {
  return loc.longDateFormat.empty() ? u"dddd, mmmm d, yyyy" : loc.longDateFormat;
}
std::u16string timePattern(const Locale& loc) {
  return loc.timeFormat.empty() ? u"h:nn:ss AMPM" : loc.timeFormat;
}

struct DateToken {
  enum Type { Literal, Letters, AmPm, AmPmLocale, DateSep, TimeSep } type;
  std::u16string text;  // Literal: the text; Letters: the run as written (lower-cased)
  bool upper = false;   // AmPm: "AM/PM" or "am/pm"; A/P when text is "a/p"
};

bool startsWithNoCase(const std::u16string& s, size_t at, std::u16string_view what) {
  // `at` must not be past the end of s, or the unsigned subtraction wraps round; scanDate() calls
  // it with a valid index.
  if (s.size() - at < what.size()) return false;
  return equalsIgnoreAsciiCase(std::u16string_view(s).substr(at, what.size()), what);
}

std::vector<DateToken> scanDate(const std::u16string& s) {
  std::vector<DateToken> t;
  auto literal = [&](std::u16string text) {
    if (!t.empty() && t.back().type == DateToken::Literal) t.back().text += text;
    else t.push_back({DateToken::Literal, std::move(text)});
  };
  for (size_t i = 0; i < s.size(); ++i) {
    if (takeLiteral(s, i, literal)) continue;
    char16_t c = s[i];
    char16_t lc = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    // The AM/PM forms are tried before single characters, or their slash and m would be taken as a
    // date separator and a month. The case of the first letter alone decides between upper and
    // lower case.
    if (startsWithNoCase(s, i, u"am/pm")) {
      t.push_back({DateToken::AmPm, u"am/pm", c == u'A'});
      i += 4;
    } else if (startsWithNoCase(s, i, u"a/p")) {
      t.push_back({DateToken::AmPm, u"a/p", c == u'A'});
      i += 2;
    } else if (startsWithNoCase(s, i, u"ampm")) {
      t.push_back({DateToken::AmPmLocale, {}});
      i += 3;
    } else if (c == u'/') {
      t.push_back({DateToken::DateSep, {}});
    } else if (c == u':') {
      t.push_back({DateToken::TimeSep, {}});
    } else if (std::u16string_view(u"dmyhnswqct").find(lc) != std::u16string_view::npos) {
      size_t j = i;
      while (j < s.size() && (s[j] == c || s[j] == char16_t(lc) || s[j] == char16_t(lc - 32))) ++j;
      size_t run = j - i;
      // Runs longer than the longest form split into that form and the rest.
      size_t longest = lc == u'd' ? 6 : lc == u'm' ? 4 : lc == u'y' ? 4 : lc == u't' ? 5 : lc == u'w' ? 2 : lc == u'c' || lc == u'q' ? 1 : 2;
      while (run > 0) {
        size_t take = std::min(run, longest);
        if (lc == u't' && take < 5) {
          literal(std::u16string(take, c));  // only "ttttt" means something
        } else {
          t.push_back({DateToken::Letters, std::u16string(take, lc)});
        }
        run -= take;
      }
      i = j - 1;
    } else {
      literal(std::u16string(1, c));
    }
  }
  // "m" right after an hour or right before a second means minutes.
  auto isLetters = [&](size_t k, char16_t ch) { return t[k].type == DateToken::Letters && t[k].text[0] == ch; };
  // Only m and mm can be minutes. The nearest letter run on each side decides, skipping
  // separators, literals and AM/PM marks: "h:mm" and "mm:ss" mean minutes, while in "hh:nn dd/mm"
  // the run before is dd, so it stays a month. Minutes are renamed to n, so the formatting step
  // can treat each m that is left as a month.
  for (size_t k = 0; k < t.size(); ++k) {
    if (!isLetters(k, u'm') || t[k].text.size() > 2) continue;
    bool minutes = false;
    for (size_t p = k; p-- > 0;) {
      if (t[p].type != DateToken::Letters) continue;
      minutes = t[p].text[0] == u'h';
      break;
    }
    for (size_t q = k + 1; !minutes && q < t.size(); ++q) {
      if (t[q].type != DateToken::Letters) continue;
      minutes = t[q].text[0] == u's';
      break;
    }
    if (minutes) t[k].text = t[k].text.size() == 1 ? u"n" : u"nn";
  }
  return t;
}

// Declared ahead because it and generalDate() call each other. `depth` ends that recursion:
// patterns expanded from c, ddddd, dddddd or ttttt run at depth 1, where those codes show nothing,
// so a locale pattern that contains one of them cannot call itself for ever.
std::u16string formatDatePattern(double date, const std::u16string& pattern, const Locale& loc, int depth = 0);

std::u16string generalDate(double date, const Locale& loc) {
  std::u16string own = loc.dateText(date);
  if (!own.empty()) return own;
  // A locale without its own date text: the short date, and the time when there is one.
  const double day = std::trunc(date);
  // Differences below a billionth of a day, under a tenth of a millisecond, count as no time at
  // all.
  const bool hasTime = std::fabs(date - day) > 1e-9;
  // Day zero with a time is taken as a time of day alone, so a serial of 0.5 shows only the time.
  if (day == 0 && hasTime) return formatDatePattern(date, timePattern(loc), loc, 1);
  std::u16string s = formatDatePattern(date, shortDatePattern(loc), loc, 1);
  if (hasTime) s += u" " + formatDatePattern(date, timePattern(loc), loc, 1);
  return s;
}

std::u16string formatDatePattern(double date, const std::u16string& pattern, const Locale& loc, int depth) {
  const std::vector<DateToken> t = scanDate(pattern);
  const DateParts p = splitDate(date);
  // The clock has to be settled before any output, because the hour usually stands ahead of the
  // AM/PM mark in the pattern.
  bool twelve = false, localeAmPm = false;
  for (const auto& tok : t) {
    if (tok.type == DateToken::AmPm) twelve = true;
    if (tok.type == DateToken::AmPmLocale) localeAmPm = true;
  }
  // A locale that writes no AM/PM text keeps the 24-hour clock.
  if (localeAmPm && !loc.amText.empty()) twelve = true;
  // Hours 0 and 12 both show as 12 on the twelve-hour clock.
  int hour12 = p.hour % 12;
  if (hour12 == 0) hour12 = 12;
  const int hour = twelve ? hour12 : p.hour;
  const bool pm = p.hour >= 12;

  std::u16string out;
  bool trimEnd = false;
  for (const auto& tok : t) {
    switch (tok.type) {
      case DateToken::Literal: out += tok.text; break;
      case DateToken::DateSep: out += loc.dateSeparator; break;
      case DateToken::TimeSep: out += loc.timeSeparator; break;
      case DateToken::AmPm:
        if (tok.text == u"a/p") out += tok.upper ? (pm ? u"P" : u"A") : (pm ? u"p" : u"a");
        else out += tok.upper ? (pm ? u"PM" : u"AM") : (pm ? u"pm" : u"am");
        break;
      case DateToken::AmPmLocale:
        if (twelve) out += pm ? loc.pmText : loc.amText;
        else trimEnd = true;
        break;
      case DateToken::Letters: {
        const std::u16string& l = tok.text;
        const size_t len = l.size();
        switch (l[0]) {
          case u'd':
            if (len == 1) out += number16(p.day);
            else if (len == 2) out += twoDigits(p.day);
            else if (len == 3) out += dayName(loc, p.dayOfWeek, false);
            else if (len == 4) out += dayName(loc, p.dayOfWeek, true);
            else if (depth == 0) out += formatDatePattern(date, len == 5 ? shortDatePattern(loc) : longDatePattern(loc), loc, 1);
            break;
          case u'm':
            if (len == 1) out += number16(p.month);
            else if (len == 2) out += twoDigits(p.month);
            else out += monthName(loc, p.month, len == 4);
            break;
          case u'y':
            if (len == 1) {
              // The day of the year, counted from the serial of 1 January, which itself gives 1.
              out += number16(int(std::trunc(date) - makeDate(p.year, 1, 1)) + 1);
            } else if (len == 4) {
              std::u16string y = number16(p.year);
              if (y.size() < 4) y.insert(0, 4 - y.size(), u'0');
              out += y;
            } else {
              // Takes "yy" and also "yyy".
              out += twoDigits(p.year);
            }
            break;
          case u'h': out += len == 1 ? number16(hour) : twoDigits(hour); break;
          case u'n': out += len == 1 ? number16(p.minute) : twoDigits(p.minute); break;
          case u's': out += len == 1 ? number16(p.second) : twoDigits(p.second); break;
          case u'w':
            if (len == 1) {
              out += number16(p.dayOfWeek);
            } else {
              const double jan1 = makeDate(p.year, 1, 1);
              const int jan1Day = splitDate(jan1).dayOfWeek;
              const int dayOfYear = int(std::trunc(date) - jan1) + 1;
              // Weeks begin on Sunday, and week 1 is the one holding 1 January. If that day is a
              // Saturday (7), day 1 gives 6 / 7 + 1 = 1, and the Sunday after it gives 7 / 7 + 1 =
              // 2.
              out += number16((dayOfYear + jan1Day - 2) / 7 + 1);
            }
            break;
          case u'q': out += number16((p.month - 1) / 3 + 1); break;
          case u'c':
            if (depth == 0) out += generalDate(date, loc);
            break;
          case u't':
            if (depth == 0) out += formatDatePattern(date, timePattern(loc), loc, 1);
            break;
        }
        break;
      }
    }
  }
  if (trimEnd) out.erase(out.find_last_not_of(u' ') + 1);
  return out;
}

// ---------------------------------------------------------------- text patterns

std::u16string formatTextSection(std::u16string text, const std::u16string& section) {
  const std::u16string bare = bareText(section);
  bool leftToRight = bare.find(u'!') != std::u16string::npos;
  // Case marks change the value's text and not the literals, and only the letters A to Z. With
  // both marks present the upper-casing runs last and wins.
  if (bare.find(u'<') != std::u16string::npos)
    for (auto& c : text) if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  if (bare.find(u'>') != std::u16string::npos)
    for (auto& c : text) if (c >= u'a' && c <= u'z') c = char16_t(c - 32);

  struct Piece { bool placeholder; char16_t ch; std::u16string text; };
  std::vector<Piece> pieces;
  auto literal = [&](std::u16string text) { pieces.push_back({false, 0, std::move(text)}); };
  for (size_t i = 0; i < section.size(); ++i) {
    if (takeLiteral(section, i, literal)) continue;
    char16_t c = section[i];
    if (c == u'@' || c == u'&') {
      pieces.push_back({true, c, {}});
    } else if (c != u'<' && c != u'>' && c != u'!') {
      pieces.push_back({false, 0, std::u16string(1, c)});
    }
  }
  size_t places = 0;
  for (const auto& p : pieces) places += p.placeholder;
  // Without placeholders the literals come first and the whole text follows, so a section of just
  // ">" shows the text in upper case.
  if (places == 0) {
    std::u16string out;
    for (const auto& p : pieces) out += p.text;
    return out + text;
  }
  // Right to left by default: the last characters fill the last places and any surplus
  // goes before the first place; "!" fills from the left and puts the surplus last.
  std::vector<std::u16string> fill(places);
  if (leftToRight) {
    for (size_t k = 0; k < places && k < text.size(); ++k) fill[k] = text.substr(k, 1);
    // "abcde" under "!@@@" fills a, b and c, then adds "de" to the last place.
    if (text.size() > places) fill[places - 1] += text.substr(places);
  } else {
    const size_t extra = text.size() > places ? text.size() - places : 0;
    for (size_t k = 0; k < places; ++k) {
      // Signed arithmetic, since the text may be shorter than the places: "ab" under four places
      // gives -2, -1, 0 and 1, so the first two stay empty.
      const long at = long(text.size()) - long(places) + long(k);
      if (at >= 0) fill[k] = text.substr(size_t(at), 1);
    }
    // The first place takes the surplus and its own character: "abcde" under "@@@" has a surplus
    // of 2, so it holds "abc", with "d" and "e" after it.
    if (extra > 0) fill[0] = text.substr(0, extra + 1);
  }
  std::u16string out;
  size_t k = 0;
  for (const auto& p : pieces) {
    if (!p.placeholder) {
      out += p.text;
      continue;
    }
    // An empty place shows a blank for @ and nothing for &.
    if (fill[k].empty()) {
      if (p.ch == u'@') out += u' ';
    } else {
      out += fill[k];
    }
    ++k;
  }
  return out;
}

// ---------------------------------------------------------------- named formats

std::u16string currencyFormat(const Number& num, const Locale& loc) {
  bool zero = false;
  std::u16string amount = formatNumberSection(num.magnitude, u"#,##0.00", loc, zero);
  const bool english = loc.name.rfind("en", 0) == 0;
  const std::u16string& sym = loc.currencySymbol;
  std::u16string s;
  if (sym.empty()) s = amount;
  else if (loc.currencySymbolFirst) s = sym + (english ? u"" : u" ") + amount;
  else s = amount + u" " + sym;
  if (!num.negative || zero) return s;
  return english ? u"(" + s + u")" : u"-" + s;
}

// Returns nullopt only when the format is none of the names. When a name matches but the value
// does not suit it, the value's plain text is returned, so the name is not scanned as a pattern
// afterwards. Names match without regard to ASCII case or surrounding blanks.
std::optional<std::u16string> namedFormat(const Variant& v, const std::u16string& format, const Locale& loc) {
  struct NumberNamed { std::u16string_view name; std::u16string_view pattern; };
  static constexpr NumberNamed numbers[] = {
      {u"Fixed", u"0.00"}, {u"Standard", u"#,##0.00"}, {u"Percent", u"0.00%"}, {u"Scientific", u"0.00E+00"}};
  struct DateNamed { std::u16string_view name; int which; };
  static constexpr DateNamed dates[] = {{u"General Date", 0}, {u"Long Date", 1}, {u"Medium Date", 2},
                                        {u"Short Date", 3},   {u"Long Time", 4}, {u"Medium Time", 5},
                                        {u"Short Time", 6}};
  struct BoolNamed { std::u16string_view name; std::u16string_view yes, no; };
  static constexpr BoolNamed bools[] = {{u"Yes/No", u"Yes", u"No"}, {u"On/Off", u"On", u"Off"}};

  const std::u16string f = trimBlanks(format);
  auto passThrough = [&]() -> std::u16string { return plainText(v, loc); };

  if (equalsIgnoreAsciiCase(f, u"General Number")) {
    auto n = numberOf(v, loc);
    if (!n) return passThrough();
    return loc.numberText(n->value);
  }
  if (equalsIgnoreAsciiCase(f, u"Currency")) {
    auto n = numberOf(v, loc);
    if (!n) return passThrough();
    return currencyFormat(*n, loc);
  }
  for (const auto& nf : numbers) {
    if (!equalsIgnoreAsciiCase(f, nf.name)) continue;
    auto n = numberOf(v, loc);
    if (!n) return passThrough();
    // A single section, so negatives get the automatic minus, and lose it when they round to zero.
    return formatNumber(*n, {std::u16string(nf.pattern)}, loc);
  }
  if (equalsIgnoreAsciiCase(f, u"True/False")) {
    auto n = numberOf(v, loc);
    if (!n) return passThrough();
    // Any number other than zero counts as true, here and for the Yes/No and On/Off pairs below.
    return loc.boolText(!n->magnitude.zero());
  }
  for (const auto& bf : bools) {
    if (!equalsIgnoreAsciiCase(f, bf.name)) continue;
    auto n = numberOf(v, loc);
    if (!n) return passThrough();
    return std::u16string(n->magnitude.zero() ? bf.no : bf.yes);
  }
  for (const auto& df : dates) {
    if (!equalsIgnoreAsciiCase(f, df.name)) continue;
    auto d = dateOf(v, loc);
    if (!d) return passThrough();
    switch (df.which) {
      case 0: return generalDate(*d, loc);
      case 1: return formatDatePattern(*d, longDatePattern(loc), loc);
      case 2: return formatDatePattern(*d, u"dd-mmm-yy", loc);
      case 3: return formatDatePattern(*d, shortDatePattern(loc), loc);
      case 4: return formatDatePattern(*d, timePattern(loc), loc);
      case 5: {
        // Twelve-hour only where the locale's own time is written so.
        const bool twelve = bareText(timePattern(loc)).find(u"ampm") != std::u16string::npos;
        return formatDatePattern(*d, twelve ? u"hh:nn AMPM" : u"hh:nn", loc);
      }
      default: return formatDatePattern(*d, u"hh:nn", loc);
    }
  }
  return std::nullopt;
}

}  // namespace

// Tries the named formats first and then a custom pattern, whose first section alone decides its
// kind. Errors of type Error from resolving or formatting the value are caught here and end in an
// empty or plain text.
std::u16string formatValue(const Variant& value, const std::u16string& format, const Locale& loc) {
  Variant v;
  try {
    v = value.resolved();
  } catch (const Error&) {
    return u"";
  }
  if (trimBlanks(format).empty()) return plainText(v, loc);
  try {
    // Names have to be checked before patterns, because their letters would be read as codes: the
    // c, n and y in "Currency" would make it a date pattern.
    if (auto named = namedFormat(v, format, loc)) return *named;

    const std::vector<std::u16string> sections = splitSections(format);
    const bool missing = v.isNull() || v.isEmpty() || v.isMissing();
    switch (kindOf(sections[0])) {
      case Kind::Text: {
        // For text patterns the second section serves null, empty and missing values as well as
        // texts of no length.
        const bool second = sections.size() >= 2 && (missing || plainText(v, loc).empty());
        return formatTextSection(plainText(v, loc), second ? sections[1] : sections[0]);
      }
      case Kind::Date: {
        if (missing) return u"";
        auto d = dateOf(v, loc);
        if (!d) return plainText(v, loc);
        // Date patterns use the first section only; any others are ignored.
        return formatDatePattern(*d, sections[0], loc);
      }
      case Kind::Number: {
        if (missing) {
          // Null, empty and missing values show only through a fourth section that is not empty,
          // formatted with a magnitude that has no digits.
          if (sections.size() < 4 || sections[3].empty()) return u"";
          bool zero = false;
          return formatNumberSection(Decimal{}, sections[3], loc, zero);
        }
        auto n = numberOf(v, loc);
        if (!n) return plainText(v, loc);
        return formatNumber(*n, sections, loc);
      }
    }
  } catch (const Error&) {
  }
  // Reached after an Error in the block above; the value then shows as its own text.
  return plainText(v, loc);
}

}  // namespace gp
