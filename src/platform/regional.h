// The user's regional settings as the system names them, for Locale::fromEnvironment to
// match: on POSIX the values of LC_ALL, LC_NUMERIC and LANG in that order ("de_DE.UTF-8"),
// on Windows the user's default locale name ("de-DE"). posix/regional.cpp and
// win/regional.cpp are the two sides.
#pragma once
#include <string>
#include <vector>

namespace gp {

// The names to try, most specific first; empty ones are left out.
std::vector<std::string> userLocaleNames();

}  // namespace gp
