// Connection string parsing and password masking.
#include "data/connect_text.h"

#include "platform/strings.h"

namespace gp {

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v'; }

std::u16string trimmed(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return std::u16string(s.substr(b, e - b));
}

bool containsIgnoreAsciiCase(std::u16string_view text, std::u16string_view word) {
  return asciiLower(text).find(asciiLower(word)) != std::u16string::npos;
}

// A key that names a password: PWD, Password, sslpassword, Passwd, ... in any case.
bool isPasswordKey(std::u16string_view key) {
  return containsIgnoreAsciiCase(key, u"pwd") || containsIgnoreAsciiCase(key, u"passw");
}

// The values of password keys inside a value that is a list of its own (a driver's
// pass-through options, "pqopt={host=x password=s3cret}": key=value words, a value
// quoted in '' with \ escapes).
std::vector<std::u16string> innerSecrets(std::u16string_view v) {
  std::vector<std::u16string> out;
  size_t i = 0;
  while (i < v.size()) {
    size_t eq = v.find(u'=', i);
    if (eq == std::u16string_view::npos) break;
    size_t keyStart = eq;
    while (keyStart > i && isBlank(v[keyStart - 1])) --keyStart;
    size_t k = keyStart;
    while (k > i && !isBlank(v[k - 1]) && v[k - 1] != u';' && v[k - 1] != u',') --k;
    const std::u16string_view key = v.substr(k, keyStart - k);
    size_t j = eq + 1;
    while (j < v.size() && isBlank(v[j])) ++j;
    std::u16string value;
    if (j < v.size() && v[j] == u'\'') {
      for (++j; j < v.size() && v[j] != u'\''; ++j) {
        if (v[j] == u'\\' && j + 1 < v.size()) ++j;
        value += v[j];
      }
      ++j;
    } else {
      while (j < v.size() && !isBlank(v[j])) value += v[j++];
    }
    if (isPasswordKey(key) && !value.empty()) out.push_back(std::move(value));
    i = j;
  }
  return out;
}

// Whether a pair carries a password: its key names one, or its value holds a password
// key of its own.
bool carriesPassword(const ConnectAttribute& a) {
  if (isPasswordKey(a.key)) return true;
  for (std::u16string_view k : {u"pwd", u"passw"}) {
    std::u16string lower = asciiLower(a.value);
    for (size_t at = lower.find(k); at != std::u16string::npos; at = lower.find(k, at + 1)) {
      size_t e = at + k.size();
      while (e < lower.size() && lower[e] >= u'a' && lower[e] <= u'z') ++e;
      while (e < lower.size() && isBlank(lower[e])) ++e;
      if (e < lower.size() && lower[e] == u'=') return true;
    }
  }
  return false;
}

constexpr std::u16string_view kMask = u"****";

}  // namespace

std::vector<ConnectAttribute> connectAttributes(std::u16string_view s) {
  std::vector<ConnectAttribute> out;
  size_t i = 0;
  while (i < s.size()) {
    size_t eq = i;
    while (eq < s.size() && s[eq] != u'=' && s[eq] != u';') ++eq;
    if (eq >= s.size() || s[eq] == u';') {  // a part without a value
      i = eq + 1;
      continue;
    }
    ConnectAttribute a;
    a.key = trimmed(s.substr(i, eq - i));
    size_t v = eq + 1;
    while (v < s.size() && s[v] == u' ') ++v;
    if (v < s.size() && s[v] == u'{') {
      a.valueBegin = v;
      size_t k = v + 1;
      for (; k < s.size(); ++k) {
        if (s[k] != u'}') { a.value += s[k]; continue; }
        if (k + 1 < s.size() && s[k + 1] == u'}') { a.value += u'}'; ++k; continue; }
        break;
      }
      a.valueEnd = k < s.size() ? k + 1 : s.size();
      i = a.valueEnd;
      while (i < s.size() && s[i] != u';') ++i;  // anything after the brace is part of it
      a.valueEnd = i;
    } else {
      size_t k = eq + 1;
      while (k < s.size() && s[k] != u';') ++k;
      a.valueBegin = eq + 1;
      a.valueEnd = k;
      a.value = trimBlanks(s.substr(a.valueBegin, k - a.valueBegin));
      i = k;
    }
    ++i;
    out.push_back(std::move(a));
  }
  return out;
}

std::optional<std::u16string> connectValue(std::u16string_view connect, std::u16string_view key) {
  std::optional<std::u16string> found;
  for (auto& a : connectAttributes(connect))
    if (equalsIgnoreAsciiCase(a.key, key)) found = a.value;
  return found;
}

std::u16string maskPasswords(std::u16string_view connect) {
  std::u16string out(connect);
  auto attrs = connectAttributes(connect);
  for (auto it = attrs.rbegin(); it != attrs.rend(); ++it)
    if (carriesPassword(*it)) out.replace(it->valueBegin, it->valueEnd - it->valueBegin, kMask);
  return out;
}

std::u16string withoutPasswords(std::u16string_view connect) {
  std::u16string out(connect);
  auto attrs = connectAttributes(connect);
  for (auto it = attrs.rbegin(); it != attrs.rend(); ++it) {
    if (!carriesPassword(*it)) continue;
    // The pair runs from just after the previous semicolon to its own one.
    size_t begin = it->valueBegin;
    while (begin > 0 && connect[begin - 1] != u';') --begin;
    size_t end = it->valueEnd < connect.size() ? it->valueEnd + 1 : connect.size();
    if (end == connect.size() && begin > 0) --begin;  // the last pair: drop the semicolon before it
    out.erase(begin, end - begin);
  }
  return out;
}

std::vector<std::u16string> connectSecrets(std::u16string_view connect) {
  std::vector<std::u16string> out;
  for (auto& a : connectAttributes(connect)) {
    if (!carriesPassword(a) || a.value.empty()) continue;
    out.push_back(a.value);
    if (!isPasswordKey(a.key))
      for (auto& inner : innerSecrets(a.value)) out.push_back(std::move(inner));
  }
  return out;
}

std::u16string scrubSecrets(std::u16string text, const std::vector<std::u16string>& secrets) {
  for (const auto& s : secrets) {
    if (s.empty()) continue;
    for (size_t at = text.find(s); at != std::u16string::npos; at = text.find(s, at + kMask.size()))
      text.replace(at, s.size(), kMask);
  }
  return text;
}

}  // namespace gp
