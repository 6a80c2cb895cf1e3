// Connection strings ("key=value;key={value};..."), as the data layer shows them: the
// values of password keys are masked in every text that repeats a connection string, and
// the secrets themselves are known so that a driver's message can be scrubbed of them.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gp {

// One key=value pair: the key as written (blanks trimmed), the value unbraced, and where
// the value's text lies in the string.
struct ConnectAttribute {
  std::u16string key;
  std::u16string value;
  size_t valueBegin = 0, valueEnd = 0;
};

// The pairs of a connection string; a part without "=" (such as the leading "ODBC") is
// left out. A brace-quoted value runs to its closing brace ("}}" stands for "}"); an
// unclosed one runs to the end.
std::vector<ConnectAttribute> connectAttributes(std::u16string_view connect);

// The value of `key` (in any case), the last one when it is given twice.
std::optional<std::u16string> connectValue(std::u16string_view connect, std::u16string_view key);

// The connection string with the value of every password key (PWD, Password) replaced by
// "****"; the rest stays as written.
std::u16string maskPasswords(std::u16string_view connect);

// The connection string without its password pairs (and the semicolon that ends each),
// for storing: a password is never written down, the host gives it again.
std::u16string withoutPasswords(std::u16string_view connect);

// The password values the string holds, so that other texts can be scrubbed of them.
std::vector<std::u16string> connectSecrets(std::u16string_view connect);

// `text` with every occurrence of each secret replaced by "****".
std::u16string scrubSecrets(std::u16string text, const std::vector<std::u16string>& secrets);

}  // namespace gp
