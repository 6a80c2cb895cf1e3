// ISO-8601 date texts as day counts, for an engine that hands dates over as text (the
// SQLite engine: its date columns hold "2024-02-29" or "2024-02-29 13:45:00").
//
// readIsoDate is the entry: first the fixed-layout reader of the forms nearly every such
// column holds, yyyy-mm-dd and yyyy-mm-dd(" "|T)hh:mm[:ss[.f...]][Z], which looks at each
// character at its place and counts the days by arithmetic; then, for any other text
// (blanks around it, an offset, a time alone, a date that is no date), the general
// reader, which accepts or refuses it. Both give the same value for a text the fixed one
// accepts, to the bit (tests/data/iso_date_test.cpp holds them to it). Dates are read
// as locale.h's makeDate counts them; the clock time is kept as written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/locale.h"

namespace gp {

// yyyy-mm-dd[( |T)hh:mm[:ss[.fff]]][Z|(+|-)hh[:mm]], or hh:mm[:ss[.fff]] alone, blanks
// around allowed (an offset is read but not applied); nullopt for anything else and for
// a date or time outside the calendar (year 100-9999).
std::optional<double> readIsoDateAnyForm(const char* s, size_t n);

namespace iso_date_detail {
inline unsigned digitAt(const char* s, size_t i) { return unsigned(static_cast<unsigned char>(s[i])) - '0'; }
inline bool twoDigits(const char* s, size_t i, int& out) {
  const unsigned a = digitAt(s, i), b = digitAt(s, i + 1);
  out = int(a * 10 + b);
  return a <= 9 && b <= 9;
}
inline bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
}  // namespace iso_date_detail

// The fixed layouts alone: true with the date in `out`, or false (nothing read) for a
// text of any other layout, which readIsoDateAnyForm then reads or refuses.
inline bool readIsoDateFixed(const char* s, size_t n, double& out) {
  using namespace iso_date_detail;
  if (n > 16 && s[n - 1] == 'Z') --n;  // a time in UTC, kept as written
  if ((n != 10 && n != 16 && n < 19) || s[4] != '-' || s[7] != '-') return false;
  const unsigned y0 = digitAt(s, 0), y1 = digitAt(s, 1), y2 = digitAt(s, 2), y3 = digitAt(s, 3);
  int month, day;
  if (y0 > 9 || y1 > 9 || y2 > 9 || y3 > 9 || !twoDigits(s, 5, month) || !twoDigits(s, 8, day)) return false;
  const int year = int(y0 * 1000 + y1 * 100 + y2 * 10 + y3);
  // Months of 31 days: bits 1, 3, 5, 7, 8, 10 and 12.
  if (year < 100 || month < 1 || month > 12 || day < 1 ||
      (day > 28 && !(day <= 30 && month != 2) && !(day == 31 && ((0x15AAu >> month) & 1)) &&
       !(day == 29 && month == 2 && leapYear(year))))
    return false;
  const int64_t days = dayCount(year, month, day);
  if (n == 10) {
    out = double(days);
    return true;
  }
  int hour, minute, whole = 0;
  if ((s[10] != ' ' && s[10] != 'T') || s[13] != ':' || !twoDigits(s, 11, hour) || !twoDigits(s, 14, minute) ||
      hour > 23 || minute > 59)
    return false;
  double second = 0;
  if (n > 16) {
    if (s[16] != ':' || !twoDigits(s, 17, whole) || whole > 59) return false;
    second = whole;
    if (n > 19) {
      // As the general reader adds them, digit by digit, so the sum is the same double.
      if (s[19] != '.' || n == 20) return false;
      double scale = 0.1;
      for (size_t i = 20; i < n; ++i) {
        const unsigned d = digitAt(s, i);
        if (d > 9) return false;
        second += d * scale;
        scale /= 10;
      }
      if (second >= 60) return false;
    }
  }
  out = dateWithTime(days, hour, minute, second);
  return true;
}

inline std::optional<double> readIsoDate(const char* s, size_t n) {
  double d;
  if (readIsoDateFixed(s, n, d)) return d;
  return readIsoDateAnyForm(s, n);
}

}  // namespace gp
