// Connection string parsing and password masking.
#include "data/connect_text.h"

#include "platform/strings.h"

namespace gp {

namespace {

bool isPasswordKey(std::u16string_view key) {
  return equalsIgnoreAsciiCase(key, u"PWD") || equalsIgnoreAsciiCase(key, u"Password");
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
    a.key = trimBlanks(s.substr(i, eq - i));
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
    if (isPasswordKey(it->key)) out.replace(it->valueBegin, it->valueEnd - it->valueBegin, kMask);
  return out;
}

std::u16string withoutPasswords(std::u16string_view connect) {
  std::u16string out(connect);
  auto attrs = connectAttributes(connect);
  for (auto it = attrs.rbegin(); it != attrs.rend(); ++it) {
    if (!isPasswordKey(it->key)) continue;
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
  for (auto& a : connectAttributes(connect))
    if (isPasswordKey(a.key) && !a.value.empty()) out.push_back(a.value);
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
