// Case folding of the words in dates and truth values: ASCII and the Latin-1 capitals,
// nothing else.
#include "platform/strings.h"

#include <gtest/gtest.h>

namespace gp {
namespace {

TEST(Strings, Latin1CaseFolding) {
  struct Case { const char16_t* a; const char16_t* b; bool same; };
  const Case cases[] = {
      {u"M\u00C4RZ", u"m\u00E4rz", true},    {u"LUNED\u00CC", u"luned\u00EC", true},
      {u"VERO", u"Vero", true},              {u"\u00DE", u"\u00FE", true},
      {u"\u00D7", u"\u00F7", false},         // multiplication and division signs are no pair
      {u"\u00DF", u"\u00FF", false},         // sharp s has no capital here
      {u"\u0100", u"\u0101", false},         // beyond Latin-1: left alone
      {u"am", u"ampm", false},               {u"", u"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(c.a) + " / " + utf8(c.b));
    EXPECT_EQ(equalsIgnoreLatin1Case(c.a, c.b), c.same);
  }
  EXPECT_EQ(latin1Lower(u'Q'), u'q');
  EXPECT_EQ(latin1Lower(u'['), u'[');
  EXPECT_EQ(latin1Lower(u'\u00C0'), u'\u00E0');
}

}  // namespace
}  // namespace gp
