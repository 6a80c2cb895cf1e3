// The regional settings read from the POSIX locale variables (LC_ALL, LC_NUMERIC, LANG),
// in the order POSIX gives them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/locale.h"

namespace gp {
namespace {

TEST(LocaleNames, FromTheEnvironment) {
  struct Env { const char *all, *numeric, *lang, *want; };
  const Env envs[] = {
      {"it_IT.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", "it-IT"},
      {nullptr, "de_DE.UTF-8", "it_IT.UTF-8", "de-DE"},
      {nullptr, nullptr, "it_IT.UTF-8", "it-IT"},
      {"C", nullptr, "de_DE", "de-DE"},
      {nullptr, nullptr, "POSIX", "en-US"},
      {nullptr, nullptr, nullptr, "en-US"},
  };
  auto set = [](const char* var, const char* v) { v ? setenv(var, v, 1) : unsetenv(var); };
  for (const auto& e : envs) {
    set("LC_ALL", e.all);
    set("LC_NUMERIC", e.numeric);
    set("LANG", e.lang);
    EXPECT_EQ(Locale::fromEnvironment().name, e.want);
  }
  unsetenv("LC_ALL");
  unsetenv("LC_NUMERIC");
  unsetenv("LANG");
}

}  // namespace
}  // namespace gp
