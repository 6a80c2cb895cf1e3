// The general reader of ISO-8601 date texts; iso_date.h holds the fixed-layout one that
// is tried first, and says which forms this one accepts.
#include "data/engines/iso_date.h"

namespace gp {

namespace {

// Reads exactly `count` digits at `i` and leaves `i` just past them. On failure `i` and `out` are
// left part-way, so callers must give up rather than retry.
bool readDigits(const char* s, size_t n, size_t& i, int count, int& out) {
  out = 0;
  for (int k = 0; k < count; ++k, ++i) {
    if (i >= n || s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

std::optional<double> readIsoDateAnyForm(const char* s, size_t n) {
  size_t i = 0;
  while (i < n && s[i] == ' ') ++i;
  while (n > i && s[n - 1] == ' ') --n;
  // A time alone keeps this date, since only the date branch overwrites it.
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0;
  double second = 0;
  bool haveDate = false;
  // The length test comes first so that s[i + 4] is in range; "13:45" fails it and is read as a
  // time.
  if (n - i >= 10 && s[i + 4] == '-') {
    if (!readDigits(s, n, i, 4, year) || s[i++] != '-' || !readDigits(s, n, i, 2, month) || i >= n ||
        s[i++] != '-' || !readDigits(s, n, i, 2, day))
      return std::nullopt;
    if (!validDate(year, month, day)) return std::nullopt;
    haveDate = true;
    if (i < n) {
      if (s[i] != ' ' && s[i] != 'T') return std::nullopt;
      ++i;
    }
  }
  // Empty or all-blank text also lands here and is refused by the first readDigits.
  if (i < n || !haveDate) {
    if (!readDigits(s, n, i, 2, hour) || i >= n || s[i++] != ':' || !readDigits(s, n, i, 2, minute))
      return std::nullopt;
    if (i < n && s[i] == ':') {
      ++i;
      int whole;
      if (!readDigits(s, n, i, 2, whole)) return std::nullopt;
      second = whole;
      if (i < n && s[i] == '.') {
        ++i;
        double scale = 0.1;
        if (i >= n || s[i] < '0' || s[i] > '9') return std::nullopt;
        // ".25" adds 2 * 0.1, then 5 * 0.01. Keep this order in step with readIsoDateFixed, or the
        // sums may differ in the last bit.
        while (i < n && s[i] >= '0' && s[i] <= '9') { second += (s[i++] - '0') * scale; scale /= 10; }
      }
    }
    if (i < n && s[i] == 'Z') {
      ++i;
    } else if (i < n && (s[i] == '+' || s[i] == '-')) {
      ++i;
      int oh, om = 0;
      if (!readDigits(s, n, i, 2, oh)) return std::nullopt;
      if (i < n && s[i] == ':') ++i;
      // Minutes may follow with or without the colon: "+02", "+0230" and "+02:30" all pass.
      if (i < n && !readDigits(s, n, i, 2, om)) return std::nullopt;
    }
    // Leftover characters refuse the text. Seconds are checked after the fraction, because a long
    // run of nines can round up to 60.
    if (i != n || hour > 23 || minute > 59 || second >= 60) return std::nullopt;
  }
  return makeDate(year, month, day, hour, minute, second);
}

}  // namespace gp
