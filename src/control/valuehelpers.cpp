// The value helpers: UnNull, UnNull2, UnNullxSQL, Val2 and ValxSQL. They turn variants
// that may be Null (field values, typed texts) into safe texts and numbers for showing a
// value and for writing a literal into a criterion. No state, no effect besides the
// result; the argument is taken by reference and never changed.
//
// "The text of" a value is Variant::toString under the site's locale; the leading-number
// parse below is our own and independent of the C library's locale. Errors (13 for a
// value with no text form, 6 for a number too large for a double) pass to the caller.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "control/gridpick_p.h"
#include "platform/strings.h"

namespace gp {

namespace {

bool isSkipped(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int hexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The whole number after &H or &O; stops at the first character that is no digit of the
// base.
double radixNumber(std::u16string_view s, int base) {
  double value = 0;
  for (char16_t c : s) {
    int d = hexDigit(c);
    if (d < 0 || d >= base) break;
    value = value * base + d;
  }
  if (!std::isfinite(value)) throw Error(err::Overflow);
  return value;
}

// Reads the number at the start of `text` and ignores the rest: blanks, tabs and line
// feeds are skipped wherever they stand; then a sign, digits with at most one "." and an
// exponent (E or D); &H and &O give hexadecimal and octal whole numbers. No number: 0.
double leadingNumber(std::u16string_view text) {
  std::u16string s;
  s.reserve(text.size());
  for (char16_t c : text)
    if (!isSkipped(c)) s += c;

  if (s.size() >= 2 && s[0] == u'&') {
    if (s[1] == u'H' || s[1] == u'h') return radixNumber(std::u16string_view(s).substr(2), 16);
    if (s[1] == u'O' || s[1] == u'o') return radixNumber(std::u16string_view(s).substr(2), 8);
    return 0;
  }

  // Collect the accepted part as ASCII for from_chars, which knows no locale.
  std::string num;
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  bool anyDigit = false, point = false;
  for (; i < s.size(); ++i) {
    if (isDigit(s[i])) {
      anyDigit = true;
      num += char(s[i]);
    } else if (s[i] == u'.' && !point) {
      point = true;
      num += '.';
    } else {
      break;
    }
  }
  if (!anyDigit) return 0;
  // Decimal magnitude of the first significant digit: tells overflow from underflow.
  const size_t dot = std::min(num.find('.'), num.size());
  const size_t first = num.find_first_not_of("0.");
  const long long magnitude =
      first == std::string::npos ? 0 : (first < dot ? (long long)(dot - first) - 1 : (long long)dot - (long long)first);

  long long exponent = 0;
  if (i < s.size() && (s[i] == u'E' || s[i] == u'e' || s[i] == u'D' || s[i] == u'd')) {
    size_t j = i + 1;
    bool expNegative = false;
    if (j < s.size() && (s[j] == u'+' || s[j] == u'-')) expNegative = s[j++] == u'-';
    if (j < s.size() && isDigit(s[j])) {
      num += expNegative ? "e-" : "e";
      for (; j < s.size() && isDigit(s[j]); ++j) {
        num += char(s[j]);
        if (exponent < 100000) exponent = exponent * 10 + (s[j] - u'0');
      }
      if (expNegative) exponent = -exponent;
    }
  }

  double value = 0;
  auto res = std::from_chars(num.data(), num.data() + num.size(), value);
  if (res.ec == std::errc::result_out_of_range) {
    if (first != std::string::npos && magnitude + exponent > 0) throw Error(err::Overflow);
    value = 0;  // too small for a double
  } else if (res.ec != std::errc()) {
    value = 0;
  }
  return negative && value != 0 ? -value : value;  // no negative zero
}

// The locale's decimal separator, as the text of one and a half shows it (the number's
// text writes the locale's own; writing 1.5 out on every call cost a formatted print).
char16_t decimalSeparatorOf(const Locale& loc) { return loc.decimalSeparator; }

}  // namespace

Variant GridPick::UnNull(Variant& che) { return che.isNull() ? Variant() : che; }

Variant GridPick::UnNull2(Variant& che2) {
  return Variant(trimBlanks(UnNull(che2).toString(locale())));
}

Variant GridPick::UnNullxSQL(Variant& che3) {
  std::u16string t = UnNull2(che3).rawString();
  for (char16_t& c : t)
    if (c == u'"') c = u'\'';
  return Variant(std::move(t));
}

Variant GridPick::Val2(Variant& Cosa) {
  if (Cosa.isNull()) return Variant::i2(0);
  const char16_t d = decimalSeparatorOf(locale());
  const char16_t a = d == u',' ? u';' : u',';
  std::u16string t = Cosa.toString(locale());
  if (t.size() >= 2) {
    for (char16_t& c : t) {
      if (d != u'.' && c == u'.') c = a;
      if (c == d) c = u'.';
    }
  }
  return Variant::r8(leadingNumber(t));
}

std::u16string GridPick::ValxSQL(Variant& Cosa) {
  if (Cosa.isNull()) return u"0";
  // Written with "." and in a form that reads back as the same double, so that a
  // criterion finds exactly the value it was written for (a 64-bit key, a third).
  return Locale::enUS().exactNumberText(Val2(Cosa).toR8(locale()));
}

}  // namespace gp
