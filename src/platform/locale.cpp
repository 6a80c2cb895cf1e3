// Regional settings: the three presets, the text of numbers and dates, and the
// platform's number and date tests. Everything here is a pure function of the Locale
// value passed in; the only outside state read is the environment (fromEnvironment) and
// the clock (the current year of a date written without one). Formats of the list grid's
// columns are left to the column code; this file knows only the short date and time.
#include "platform/locale.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "platform/localtime.h"
#include "platform/regional.h"
#include "platform/strings.h"

namespace gp {

namespace {

Locale makeEnUS() {
  Locale l;
  l.name = "en-US";
  l.decimalSeparator = u'.';
  l.groupSeparator = u',';
  l.dateOrder = DateOrder::MDY;
  l.dateSeparator = u'/';
  l.timeSeparator = u':';
  l.shortDateFormat = u"m/d/yyyy";
  l.longDateFormat = u"dddd, mmmm d, yyyy";
  l.timeFormat = u"h:nn:ss AMPM";
  l.currencySymbol = u"$";
  l.currencySymbolFirst = true;
  l.trueText = u"True";
  l.falseText = u"False";
  l.monthNames = {u"January", u"February", u"March", u"April", u"May", u"June",
                  u"July", u"August", u"September", u"October", u"November", u"December"};
  l.monthAbbrevs = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                    u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  l.dayNames = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
  l.dayAbbrevs = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
  return l;
}

Locale makeItIT() {
  Locale l;
  l.name = "it-IT";
  l.decimalSeparator = u',';
  l.groupSeparator = u'.';
  l.dateOrder = DateOrder::DMY;
  l.dateSeparator = u'/';
  l.timeSeparator = u':';
  l.shortDateFormat = u"dd/mm/yyyy";
  l.longDateFormat = u"dddd d mmmm yyyy";
  l.timeFormat = u"hh:nn:ss";
  l.currencySymbol = u"\u20AC";
  l.currencySymbolFirst = true;
  l.trueText = u"Vero";
  l.falseText = u"Falso";
  l.monthNames = {u"gennaio", u"febbraio", u"marzo", u"aprile", u"maggio", u"giugno",
                  u"luglio", u"agosto", u"settembre", u"ottobre", u"novembre", u"dicembre"};
  l.monthAbbrevs = {u"gen", u"feb", u"mar", u"apr", u"mag", u"giu",
                    u"lug", u"ago", u"set", u"ott", u"nov", u"dic"};
  l.dayNames = {u"domenica", u"luned\u00EC", u"marted\u00EC", u"mercoled\u00EC",
                u"gioved\u00EC", u"venerd\u00EC", u"sabato"};
  l.dayAbbrevs = {u"dom", u"lun", u"mar", u"mer", u"gio", u"ven", u"sab"};
  return l;
}

Locale makeDeDE() {
  Locale l;
  l.name = "de-DE";
  l.decimalSeparator = u',';
  l.groupSeparator = u'.';
  l.dateOrder = DateOrder::DMY;
  l.dateSeparator = u'.';
  l.timeSeparator = u':';
  l.shortDateFormat = u"dd.mm.yyyy";
  l.longDateFormat = u"dddd, d. mmmm yyyy";
  l.timeFormat = u"hh:nn:ss";
  l.currencySymbol = u"\u20AC";
  l.currencySymbolFirst = false;
  l.trueText = u"Wahr";
  l.falseText = u"Falsch";
  l.monthNames = {u"Januar", u"Februar", u"M\u00E4rz", u"April", u"Mai", u"Juni",
                  u"Juli", u"August", u"September", u"Oktober", u"November", u"Dezember"};
  l.monthAbbrevs = {u"Jan", u"Feb", u"M\u00E4r", u"Apr", u"Mai", u"Jun",
                    u"Jul", u"Aug", u"Sep", u"Okt", u"Nov", u"Dez"};
  l.dayNames = {u"Sonntag", u"Montag", u"Dienstag", u"Mittwoch", u"Donnerstag", u"Freitag",
                u"Samstag"};
  l.dayAbbrevs = {u"So", u"Mo", u"Di", u"Mi", u"Do", u"Fr", u"Sa"};
  return l;
}

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\u00A0'; }

// Digits of `value` rounded to `digits` significant digits, trailing zeros removed, and
// the decimal exponent of the first digit.
struct Decimal {
  std::string digits;
  int exponent = 0;
};
Decimal toDecimal(double value, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, std::fabs(value));
  Decimal d;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') d.digits += *p;
  if (*p == 'e') d.exponent = std::atoi(p + 1);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

std::u16string formatNumber(double value, int digits, char16_t decimalSep) {
  if (std::isnan(value)) return u"NaN";
  if (std::isinf(value)) return value < 0 ? u"-Infinity" : u"Infinity";
  if (value == 0) return u"0";
  Decimal d = toDecimal(value, digits);
  std::string out;
  if (value < 0) out += '-';
  int e = d.exponent;
  if (e >= digits || e <= -5) {
    out += d.digits[0];
    if (d.digits.size() > 1) {
      out += '\x01';  // placeholder for the decimal separator
      out += d.digits.substr(1);
    }
    out += e < 0 ? "E-" : "E+";
    char eb[16];
    std::snprintf(eb, sizeof eb, "%02d", std::abs(e));
    out += eb;
  } else if (e < 0) {
    out += '0';
    out += '\x01';
    out.append(size_t(-e - 1), '0');
    out += d.digits;
  } else {
    size_t intLen = size_t(e) + 1;
    if (d.digits.size() <= intLen) {
      out += d.digits;
      out.append(intLen - d.digits.size(), '0');
    } else {
      out += d.digits.substr(0, intLen);
      out += '\x01';
      out += d.digits.substr(intLen);
    }
  }
  std::u16string r;
  r.reserve(out.size());
  for (char c : out) r += c == '\x01' ? decimalSep : char16_t(c);
  return r;
}

// --- Calendar arithmetic on proleptic Gregorian day numbers: the date of a day counted
// from 1970-01-01 (dayCount in locale.h counts the other way, from the epoch below).
void civilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(yoe + era * 400 + (m <= 2));
}
constexpr int64_t kEpoch = -25569;  // 30 December 1899
static_assert(dayCount(1899, 12, 30) == 0 && dayCount(1970, 1, 1) == -kEpoch && dayCount(1900, 3, 1) == 61);

int daysInMonth(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return kDays[m - 1];
}

int currentYear() {
  std::time_t t = std::time(nullptr);
  return localTime(t).tm_year + 1900;
}

void appendPadded(std::u16string& out, int v, int width) {
  std::string s = std::to_string(v);
  while (int(s.size()) < width) s.insert(s.begin(), '0');
  for (char c : s) out += char16_t(c);
}

// Expands the date letters (d, dd, ddd, dddd, m, mm, mmm, mmmm, yy, yyyy) and the time
// letters (h, hh, n, nn, s, ss, AMPM) of a short pattern; other characters are copied.
std::u16string expandPattern(const Locale& loc, std::u16string_view pat, const DateParts& p,
                             bool twelveHour) {
  std::u16string out;
  size_t i = 0;
  while (i < pat.size()) {
    char16_t c = latin1Lower(pat[i]);
    size_t n = 1;
    while (i + n < pat.size() && latin1Lower(pat[i + n]) == c) ++n;
    if (c == u'a' && equalsIgnoreLatin1Case(pat.substr(i, 4), u"ampm")) {
      out += p.hour < 12 ? loc.amText : loc.pmText;
      i += 4;
      continue;
    }
    switch (c) {
      case u'd':
        if (n == 1 || n == 2) appendPadded(out, p.day, int(n));
        else if (n == 3) out += loc.dayAbbrevs[size_t(p.dayOfWeek - 1)];
        else out += loc.dayNames[size_t(p.dayOfWeek - 1)];
        break;
      case u'm':
        if (n == 1 || n == 2) appendPadded(out, p.month, int(n));
        else if (n == 3) out += loc.monthAbbrevs[size_t(p.month - 1)];
        else out += loc.monthNames[size_t(p.month - 1)];
        break;
      case u'y':
        if (n <= 2) appendPadded(out, p.year % 100, 2);
        else appendPadded(out, p.year, 4);
        break;
      case u'h': {
        int h = p.hour;
        if (twelveHour) h = h % 12 == 0 ? 12 : h % 12;
        appendPadded(out, h, int(std::min<size_t>(n, 2)));
        break;
      }
      case u'n': appendPadded(out, p.minute, int(std::min<size_t>(n, 2))); break;
      case u's': appendPadded(out, p.second, int(std::min<size_t>(n, 2))); break;
      default: out.append(pat.substr(i, n)); break;
    }
    i += n;
  }
  return out;
}

// --- Number parsing.

enum class ParseStatus { Ok, NotNumber, Overflow };

struct NumberParse {
  ParseStatus status = ParseStatus::NotNumber;
  double value = 0;
};

NumberParse parseNumberText(const Locale& loc, std::u16string_view t) {
  NumberParse res;
  size_t b = 0, e = t.size();
  while (b < e && isBlank(t[b])) ++b;
  while (e > b && isBlank(t[e - 1])) --e;
  t = t.substr(b, e - b);
  if (t.empty()) return res;

  // &H and &O whole numbers, 32 bits at most; eight hex digits with the top bit set
  // read as a negative 32-bit value, as the platform's hex literals do.
  if (t.size() >= 3 && t[0] == u'&' && (latin1Lower(t[1]) == u'h' || latin1Lower(t[1]) == u'o')) {
    bool hex = latin1Lower(t[1]) == u'h';
    uint64_t v = 0;
    for (size_t i = 2; i < t.size(); ++i) {
      char16_t c = t[i];
      int dig;
      if (isDigit(c)) dig = c - u'0';
      else if (hex && latin1Lower(c) >= u'a' && latin1Lower(c) <= u'f') dig = latin1Lower(c) - u'a' + 10;
      else return res;
      if (!hex && dig > 7) return res;
      v = v * (hex ? 16 : 8) + uint64_t(dig);
      if (v > 0xFFFFFFFFull) { res.status = ParseStatus::Overflow; return res; }
    }
    res.status = ParseStatus::Ok;
    res.value = v > 0x7FFFFFFFull ? double(int64_t(v) - 0x100000000ll) : double(v);
    return res;
  }

  bool negative = false, signSeen = false, parens = false, currencySeen = false;
  size_t i = 0;
  auto skipBlanks = [&] { while (i < t.size() && isBlank(t[i])) ++i; };
  auto takeCurrency = [&] {
    const std::u16string& cs = loc.currencySymbol;
    if (!currencySeen && !cs.empty() && t.substr(i, cs.size()) == cs) {
      currencySeen = true;
      i += cs.size();
      skipBlanks();
      return true;
    }
    return false;
  };
  auto takeSign = [&] {
    if (!signSeen && i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
      signSeen = true;
      negative = t[i] == u'-';
      ++i;
      skipBlanks();
      return true;
    }
    return false;
  };
  if (t[i] == u'(') {
    parens = true;
    ++i;
    skipBlanks();
  }
  // Prefix: a sign and a currency symbol in either order.
  for (int k = 0; k < 2; ++k)
    if (!takeCurrency() && !(parens ? false : takeSign())) break;

  std::string ascii;
  if (negative) ascii += '-';
  size_t mantissaDigits = 0;
  bool inInteger = true;
  while (i < t.size()) {
    char16_t c = t[i];
    if (isDigit(c)) {
      ascii += char(c);
      ++mantissaDigits;
      ++i;
    } else if (inInteger && c == loc.groupSeparator && mantissaDigits > 0 &&
               loc.groupSeparator != loc.decimalSeparator) {
      ++i;
    } else if (inInteger && c == loc.decimalSeparator) {
      ascii += '.';
      inInteger = false;
      ++i;
    } else {
      break;
    }
  }
  if (mantissaDigits == 0) return res;
  // Exponent: E or D, optional sign, digits.
  if (i < t.size() && (latin1Lower(t[i]) == u'e' || latin1Lower(t[i]) == u'd')) {
    size_t j = i + 1;
    std::string ex = "e";
    if (j < t.size() && (t[j] == u'+' || t[j] == u'-')) ex += char(t[j++]);
    size_t digitsStart = j;
    while (j < t.size() && isDigit(t[j])) ex += char(t[j++]);
    if (j == digitsStart) return res;
    ascii += ex;
    i = j;
  }
  skipBlanks();
  // Suffix: a trailing sign and a currency symbol in either order, then the closing
  // parenthesis.
  for (int k = 0; k < 2; ++k)
    if (!takeCurrency() && !(parens ? false : takeSign())) break;
  if (signSeen && negative && ascii[0] != '-') ascii.insert(ascii.begin(), '-');
  if (parens) {
    if (i >= t.size() || t[i] != u')') return res;
    ++i;
    skipBlanks();
    if (ascii[0] != '-') ascii.insert(ascii.begin(), '-');
  }
  if (i != t.size()) return res;

  double v = 0;
  auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is an overflow.
    bool tiny = ascii.find("e-") != std::string::npos;
    if (!tiny) { res.status = ParseStatus::Overflow; return res; }
    v = 0;
  } else if (r.ec != std::errc() || r.ptr != ascii.data() + ascii.size()) {
    return res;
  }
  if (!std::isfinite(v)) { res.status = ParseStatus::Overflow; return res; }
  res.status = ParseStatus::Ok;
  res.value = v == 0 ? 0.0 : v;
  return res;
}

// --- Date parsing.

struct Token {
  enum Kind { Number, Word, Sep, Blank } kind;
  std::u16string text;
  int value = 0;  // Number
};

bool isDateSep(const Locale& loc, char16_t c) {
  return c == u'/' || c == u'-' || c == u'.' || c == loc.dateSeparator;
}

bool tokenize(const Locale& loc, std::u16string_view t, std::vector<Token>& out) {
  size_t i = 0;
  while (i < t.size()) {
    char16_t c = t[i];
    if (isDigit(c)) {
      size_t j = i;
      while (j < t.size() && isDigit(t[j])) ++j;
      if (j - i > 9) return false;
      Token tok{Token::Number, std::u16string(t.substr(i, j - i))};
      for (size_t k = i; k < j; ++k) tok.value = tok.value * 10 + (t[k] - u'0');
      out.push_back(std::move(tok));
      i = j;
    } else if (isBlank(c)) {
      while (i < t.size() && isBlank(t[i])) ++i;
      out.push_back({Token::Blank, u" "});
    } else if (isDateSep(loc, c) || c == u',' || c == u':' || c == loc.timeSeparator) {
      out.push_back({Token::Sep, std::u16string(1, c)});
      ++i;
    } else if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7)) {
      size_t j = i;
      while (j < t.size()) {
        char16_t d = t[j];
        if ((d >= u'A' && d <= u'Z') || (d >= u'a' && d <= u'z') || (d >= 0xC0 && d != 0xD7 && d != 0xF7)) ++j;
        else break;
      }
      out.push_back({Token::Word, std::u16string(t.substr(i, j - i))});
      i = j;
    } else {
      return false;
    }
  }
  return true;
}

const Locale& englishNames() {
  static const Locale l = makeEnUS();
  return l;
}

// 1..12 for a month name or abbreviation (English or the locale's), with an optional
// trailing period already split off by the tokenizer; 0 otherwise.
int monthOf(const Locale& loc, std::u16string_view w) {
  for (const Locale* l : {&loc, &englishNames()})
    for (size_t m = 0; m < 12; ++m)
      if (equalsIgnoreLatin1Case(w, l->monthNames[m]) || equalsIgnoreLatin1Case(w, l->monthAbbrevs[m]))
        return int(m) + 1;
  return 0;
}
bool isDayName(const Locale& loc, std::u16string_view w) {
  for (const Locale* l : {&loc, &englishNames()})
    for (size_t d = 0; d < 7; ++d)
      if (equalsIgnoreLatin1Case(w, l->dayNames[d]) || equalsIgnoreLatin1Case(w, l->dayAbbrevs[d]))
        return true;
  return false;
}
// 1 for AM, 2 for PM, 0 otherwise.
int meridiemOf(const Locale& loc, std::u16string_view w) {
  auto is = [w](std::u16string_view word) { return !word.empty() && equalsIgnoreLatin1Case(w, word); };
  if (is(u"am") || is(u"a") || is(loc.amText)) return 1;
  if (is(u"pm") || is(u"p") || is(loc.pmText)) return 2;
  return 0;
}

int expandYear(const Token& t) {
  if (t.text.size() <= 2) return t.value < 30 ? 2000 + t.value : 1900 + t.value;
  return t.value;
}

bool fits(int y, int m, int d) { return validDate(y, m, d); }

// ---- The three steps of parseDate.

// A time of day: hour < 0 when the text holds none; tokens [begin, end) hold it.
struct TimeOfDay {
  int hour = -1, minute = 0;
  double second = 0;
  size_t begin = 0, end = 0;
};

// The first time of day among the tokens, in one of these forms:
//   hh:mm   hh:mm:ss   hh:mm:ss.fff   (":" or the locale's time separator, each part at
//                                      most two digits), optionally then AM or PM;
//   hh AM   hh PM                     (an hour alone needs its AM or PM).
// AM and PM are also A and P and the locale's own words, a blank before them optional,
// and they need an hour of 1 to 12. The time is at most 23:59:59.999. False when a time
// is there but malformed.
bool parseTimeOfDay(const Locale& loc, const std::vector<Token>& toks, TimeOfDay& time) {
  int& hour = time.hour;
  time.begin = time.end = toks.size();
  auto isTimeSep = [&](const Token& t) {
    return t.kind == Token::Sep && (t.text[0] == u':' || t.text[0] == loc.timeSeparator);
  };
  for (size_t i = 0; i + 2 < toks.size(); ++i) {
    if (toks[i].kind == Token::Number && isTimeSep(toks[i + 1]) && toks[i + 2].kind == Token::Number) {
      if (toks[i].text.size() > 2 || toks[i + 2].text.size() > 2) return false;
      hour = toks[i].value;
      time.minute = toks[i + 2].value;
      size_t j = i + 3;
      if (j + 1 < toks.size() && isTimeSep(toks[j]) && toks[j + 1].kind == Token::Number) {
        if (toks[j + 1].text.size() > 2) return false;
        time.second = toks[j + 1].value;
        j += 2;
        if (j + 1 < toks.size() && toks[j].kind == Token::Sep && toks[j].text[0] == u'.' &&
            toks[j + 1].kind == Token::Number) {
          time.second += toks[j + 1].value / std::pow(10.0, double(toks[j + 1].text.size()));
          j += 2;
        }
      }
      time.begin = i;
      time.end = j;
      break;
    }
  }
  auto takeMeridiem = [&](size_t j) -> size_t {
    size_t k = j;
    if (k < toks.size() && toks[k].kind == Token::Blank) ++k;
    if (k < toks.size() && toks[k].kind == Token::Word) {
      if (int mer = meridiemOf(loc, toks[k].text)) {
        if (hour < 1 || hour > 12) return std::string::npos;
        if (mer == 1 && hour == 12) hour = 0;
        if (mer == 2 && hour < 12) hour += 12;
        return k + 1;
      }
    }
    return j;
  };
  if (hour >= 0) {
    size_t j = takeMeridiem(time.end);
    if (j == std::string::npos) return false;
    time.end = j;
  } else {
    // "10 AM": a number followed by a meridiem word.
    for (size_t i = 0; i < toks.size(); ++i) {
      if (toks[i].kind != Token::Number || toks[i].text.size() > 2) continue;
      size_t k = i + 1;
      if (k < toks.size() && toks[k].kind == Token::Blank) ++k;
      if (k < toks.size() && toks[k].kind == Token::Word && meridiemOf(loc, toks[k].text)) {
        hour = toks[i].value;
        size_t j = takeMeridiem(i + 1);
        if (j == std::string::npos) return false;
        time.begin = i;
        time.end = j;
        break;
      }
    }
  }
  return !(hour >= 0 && (hour > 23 || time.minute > 59 || time.second >= 60));
}

// What the date part holds: its numbers in order, the month a month name gives (0 for
// none), and whether any word (a month or day name) stands there.
struct DateTokens {
  std::vector<Token> numbers;
  int monthWord = 0;
  bool wordsSeen = false;
};

// The date's tokens: everything but the time (a "T" just before the time, joining an
// ISO date to it, is dropped too). Accepted among them:
//   numbers; at most one month name (full or abbreviated, the locale's or English);
//   day names, which are skipped; blanks;
//   one kind of date separator ("/", "-", "." or the locale's) between the numbers, or
//   mixed ones once a word has been seen ("3. March-2000");
//   commas, only in a text with words ("March 3, 2000").
// A time separator outside the time, an unknown word, or a time that follows a
// separator directly ("1/2/10:30") makes the text no date: false.
bool readDateTokens(const Locale& loc, const std::vector<Token>& toks, const TimeOfDay& time, DateTokens& out) {
  std::vector<Token> date;
  for (size_t i = 0; i < toks.size(); ++i) {
    if (i >= time.begin && i < time.end) continue;
    if (i + 1 == time.begin && toks[i].kind == Token::Word && equalsIgnoreLatin1Case(toks[i].text, u"t"))
      continue;
    date.push_back(toks[i]);
  }
  // The time must stand apart from the date: something other than a number next to it.
  if (time.hour >= 0 && time.begin > 0 && time.begin < toks.size()) {
    const Token& before = toks[time.begin - 1];
    if (before.kind == Token::Sep) return false;
  }
  bool commaSeen = false;
  char16_t numSep = 0;
  for (const Token& t : date) {
    switch (t.kind) {
      case Token::Number:
        out.numbers.push_back(t);
        break;
      case Token::Word: {
        if (int m = monthOf(loc, t.text)) {
          if (out.monthWord) return false;
          out.monthWord = m;
        } else if (!isDayName(loc, t.text)) {
          return false;
        }
        out.wordsSeen = true;
        break;
      }
      case Token::Sep:
        if (t.text[0] == u',') commaSeen = true;
        else if (t.text[0] == u':' || (t.text[0] == loc.timeSeparator && !isDateSep(loc, t.text[0])))
          return false;
        else if (numSep && numSep != t.text[0] && !out.wordsSeen) return false;
        else numSep = t.text[0];
        break;
      case Token::Blank:
        break;
    }
  }
  return !(commaSeen && !out.wordsSeen);
}

// A calendar day; `have` is false for a text that holds only a time (day 0).
struct CalendarDay {
  int y = 0, m = 0, d = 0;
  bool have = true;
};

// The day the date's tokens give, by how many numbers they hold. A "year" is a number
// of three or more digits or one above 31; two-digit years fall in 1930-2029.
//   With a month name:
//     1 number   a year (the 1st of the month in that year), else the day in this year;
//     2 numbers  day and year, either way round (the year as above, else day first).
//   Without one:
//     none       only a time, which must be there: day 0;
//     1 number   no date;
//     2 numbers  year and month either way round when one is a year (the 1st of that
//                month), else month and day in the locale's order (day first for DMY),
//                swapped when only the other order is a day of this year;
//     3 numbers  a first of three or more digits: y m d; else the locale's order, then
//                the other two orders, the first that is a day (a last of exactly three
//                digits only as y m d).
//   More numbers, or a day that does not exist: no date (false).
bool resolveDate(const Locale& loc, const DateTokens& t, bool haveTime, CalendarDay& day) {
  int& y = day.y;
  int& m = day.m;
  int& d = day.d;
  const std::vector<Token>& nums = t.numbers;
  if (t.monthWord) {
    m = t.monthWord;
    if (nums.size() == 0) {
      return false;
    } else if (nums.size() == 1) {
      const Token& n = nums[0];
      if (n.text.size() >= 3 || n.value > 31) {
        y = expandYear(n);
        d = 1;
      } else {
        d = n.value;
        y = currentYear();
      }
    } else if (nums.size() == 2) {
      const Token& a = nums[0];
      const Token& b = nums[1];
      bool aYear = a.text.size() >= 3 || a.value > 31;
      if (aYear) {
        y = expandYear(a);
        d = b.value;
      } else {
        d = a.value;
        y = expandYear(b);
      }
    } else {
      return false;
    }
    return fits(y, m, d);
  }
  if (nums.empty()) {
    if (t.wordsSeen || !haveTime) return false;
    day.have = false;
    return true;
  }
  if (nums.size() == 1) return false;
  if (nums.size() == 2) {
    const Token& a = nums[0];
    const Token& b = nums[1];
    if (a.text.size() >= 3 || a.value > 31) {
      y = expandYear(a), m = b.value, d = 1;
    } else if (b.text.size() >= 3 || b.value > 31) {
      m = a.value, y = expandYear(b), d = 1;
    } else {
      y = currentYear();
      bool mdFirst = loc.dateOrder == DateOrder::MDY || loc.dateOrder == DateOrder::YMD;
      int first = a.value, second2 = b.value;
      if (mdFirst) m = first, d = second2;
      else d = first, m = second2;
      if (!fits(y, m, d)) std::swap(m, d);
    }
    return fits(y, m, d);
  }
  if (nums.size() == 3) {
    const Token* c[3] = {&nums[0], &nums[1], &nums[2]};
    std::vector<DateOrder> orders;
    if (c[0]->text.size() >= 3) {
      orders = {DateOrder::YMD};
    } else if (loc.dateOrder == DateOrder::MDY) {
      orders = {DateOrder::MDY, DateOrder::DMY, DateOrder::YMD};
    } else if (loc.dateOrder == DateOrder::DMY) {
      orders = {DateOrder::DMY, DateOrder::MDY, DateOrder::YMD};
    } else {
      orders = {DateOrder::YMD, DateOrder::MDY, DateOrder::DMY};
    }
    for (DateOrder o : orders) {
      int yy, mm, dd;
      switch (o) {
        case DateOrder::MDY: mm = c[0]->value, dd = c[1]->value, yy = expandYear(*c[2]); break;
        case DateOrder::DMY: dd = c[0]->value, mm = c[1]->value, yy = expandYear(*c[2]); break;
        default: yy = expandYear(*c[0]), mm = c[1]->value, dd = c[2]->value; break;
      }
      if (o != DateOrder::YMD && c[2]->text.size() == 3) continue;
      if (fits(yy, mm, dd)) {
        y = yy, m = mm, d = dd;
        return true;
      }
    }
    return false;
  }
  return false;
}

}  // namespace


const Locale& Locale::enUS() {
  static const Locale l = makeEnUS();
  return l;
}
const Locale& Locale::itIT() {
  static const Locale l = makeItIT();
  return l;
}
const Locale& Locale::deDE() {
  static const Locale l = makeDeDE();
  return l;
}

std::optional<Locale> Locale::byName(std::string_view name) {
  // "it_IT.UTF-8@euro" -> "it", "it"
  size_t cut = name.find_first_of(".@");
  if (cut != std::string_view::npos) name = name.substr(0, cut);
  std::string lang, region;
  size_t sep = name.find_first_of("-_");
  auto lower = [](std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
    return r;
  };
  lang = lower(name.substr(0, sep));
  if (sep != std::string_view::npos) region = lower(name.substr(sep + 1));
  if (lang == "en" && (region.empty() || region == "us")) return enUS();
  if (lang == "it" && (region.empty() || region == "it")) return itIT();
  if (lang == "de" && (region.empty() || region == "de")) return deDE();
  return std::nullopt;
}

Locale Locale::fromEnvironment() {
  for (const std::string& name : userLocaleNames())
    if (auto l = byName(name)) return *l;
  return enUS();
}

std::u16string Locale::numberText(double value) const {
  return formatNumber(value, 15, decimalSeparator);
}

std::u16string Locale::exactNumberText(double value) const {
  auto readsBack = [&](const std::u16string& text) {
    std::string ascii;
    for (char16_t c : text) ascii += c == decimalSeparator ? '.' : char(c);
    double back = 0;
    auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), back);
    return r.ec == std::errc() && r.ptr == ascii.data() + ascii.size() && back == value;
  };
  std::u16string text = numberText(value);
  if (!std::isfinite(value) || readsBack(text)) return text;
  if (std::trunc(value) == value && std::fabs(value) < 9.2e18) {
    std::string digits = std::to_string(int64_t(value));
    return std::u16string(digits.begin(), digits.end());
  }
  text = formatNumber(value, 16, decimalSeparator);
  return readsBack(text) ? text : formatNumber(value, 17, decimalSeparator);
}

std::u16string Locale::singleText(float value) const {
  return formatNumber(double(value), 7, decimalSeparator);
}

std::u16string Locale::currencyText(int64_t scaled) const {
  bool neg = scaled < 0;
  uint64_t mag = neg ? uint64_t(0) - uint64_t(scaled) : uint64_t(scaled);
  std::string s = std::to_string(mag / 10000);
  std::string frac = std::to_string(mag % 10000);
  while (frac.size() < 4) frac.insert(frac.begin(), '0');
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  std::u16string out;
  if (neg) out += u'-';
  for (char c : s) out += char16_t(c);
  if (!frac.empty()) {
    out += decimalSeparator;
    for (char c : frac) out += char16_t(c);
  }
  return out;
}

std::u16string Locale::dateText(double date) const {
  // Outside 1 January 100 .. 31 December 9999 there is no calendar text.
  if (!std::isfinite(date) || date < -657434.0 || date >= 2958466.0) return numberText(date);
  DateParts p = splitDate(date);
  bool hasTime = p.hour != 0 || p.minute != 0 || p.second != 0;
  bool dayZero = p.year == 1899 && p.month == 12 && p.day == 30;
  bool twelveHour = timeFormat.find(u"AMPM") != std::u16string::npos ||
                    timeFormat.find(u"ampm") != std::u16string::npos;
  std::u16string out;
  if (!dayZero) out = expandPattern(*this, shortDateFormat, p, false);
  if (hasTime || dayZero) {
    if (!out.empty()) out += u' ';
    out += expandPattern(*this, timeFormat, p, twelveHour);
  }
  return out;
}

std::optional<double> Locale::parseNumber(std::u16string_view text) const {
  NumberParse r = parseNumberText(*this, text);
  if (r.status != ParseStatus::Ok) return std::nullopt;
  return r.value;
}

bool Locale::numberOutOfRange(std::u16string_view text) const {
  return parseNumberText(*this, text).status == ParseStatus::Overflow;
}

std::optional<double> Locale::parseDate(std::u16string_view text) const {
  std::vector<Token> toks;
  if (!tokenize(*this, text, toks)) return std::nullopt;
  TimeOfDay time;
  if (!parseTimeOfDay(*this, toks, time)) return std::nullopt;
  DateTokens date;
  if (!readDateTokens(*this, toks, time, date)) return std::nullopt;
  CalendarDay day;
  if (!resolveDate(*this, date, time.hour >= 0, day)) return std::nullopt;

  double result = 0;
  if (day.have) result = makeDate(day.y, day.m, day.d);
  if (time.hour >= 0) {
    double frac = (time.hour * 3600 + time.minute * 60 + time.second) / 86400.0;
    result = result >= 0 ? result + frac : result - frac;
  }
  return result;
}

double makeDate(int year, int month, int day, int hour, int minute, double second) {
  // Months and days outside their ranges carry over, as the platform's date
  // arithmetic does.
  int64_t m0 = int64_t(month) - 1;
  int64_t y = int64_t(year) + (m0 >= 0 ? m0 / 12 : (m0 - 11) / 12);
  int64_t m = ((m0 % 12) + 12) % 12 + 1;
  return dateWithTime(dayCount(y, m, 1) + int64_t(day) - 1, hour, minute, second);
}

bool validDate(int year, int month, int day) {
  return year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= daysInMonth(year, month);
}

DateParts splitDate(double date) {
  DateParts p{};
  // Far outside the calendar the parts mean nothing; keep the arithmetic defined.
  if (!std::isfinite(date)) date = 0;
  date = std::clamp(date, -1e9, 1e9);
  double whole = std::trunc(date);
  double frac = std::fabs(date - whole);
  int64_t days = int64_t(whole);
  int64_t secs = int64_t(std::llround(frac * 86400.0));
  if (secs >= 86400) {
    secs -= 86400;
    days += date < 0 ? -1 : 1;
  }
  civilFromDays(days + kEpoch, p.year, p.month, p.day);
  p.hour = int(secs / 3600);
  p.minute = int(secs / 60 % 60);
  p.second = int(secs % 60);
  int64_t dow = ((days % 7) + 7 + 6) % 7;  // day 0 was a Saturday
  p.dayOfWeek = int(dow) + 1;
  return p;
}

double roundHalfEven(double value) {
  if (!std::isfinite(value)) return value;
  double fl = std::floor(value);
  double diff = value - fl;
  if (diff > 0.5) return fl + 1;
  if (diff < 0.5) return fl;
  return std::fmod(fl, 2.0) == 0 ? fl : fl + 1;
}

}  // namespace gp
