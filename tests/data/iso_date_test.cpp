// ISO date texts: the fixed-layout reader gives, for every text it accepts, the general
// reader's value to the bit, and accepts every text of its layouts that the general one
// does (leap days, the calendar's bounds, times, fractions); everything else goes to the
// general reader, which reads or refuses it. A few values pin both to the day count.
#include "data/engines/iso_date.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace gp {
namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The fixed reader against the general one on one text; `fixedLayout`: the text is of
// one of the fixed layouts, so the fixed reader must take it whenever the general one
// does.
void expectAgree(const std::string& text, bool fixedLayout) {
  SCOPED_TRACE("'" + text + "'");
  const std::optional<double> general = readIsoDateAnyForm(text.data(), text.size());
  double fixed = 0;
  const bool took = readIsoDateFixed(text.data(), text.size(), fixed);
  if (took) {
    ASSERT_TRUE(general.has_value()) << "the fixed reader took a text the general one refuses";
    EXPECT_TRUE(sameBits(fixed, *general)) << fixed << " vs " << *general;
  } else if (fixedLayout) {
    EXPECT_FALSE(general.has_value()) << "the fixed reader left a text of its layout to the general one";
  }
  const std::optional<double> entry = readIsoDate(text.data(), text.size());
  ASSERT_EQ(entry.has_value(), general.has_value());
  if (entry) {
    EXPECT_TRUE(sameBits(*entry, *general));
  }
}

TEST(IsoDate, FixedLayoutsAgreeWithTheGeneralReaderOverTheCalendar) {
  const int years[] = {99, 100, 101, 400, 1582, 1600, 1700, 1899, 1900, 1999, 2000, 2001, 2023, 2024, 2100, 9999};
  const char* times[] = {"", " 00:00", "T23:59", " 13:45:07", "T00:00:00", " 23:59:59", " 12:00:00.5",
                         " 06:30:15.123456", " 23:59:59.999", " 00:00:00.0000000001", " 24:00", " 23:60",
                         " 23:59:60", " 07:05:59.99999999999999999999", "T13:45Z", "T13:45:07Z",
                         "T13:45:07.250Z", " 23:59:59.Z"};
  char date[16];
  for (int y : years)
    for (int m = 0; m <= 13; ++m)
      for (int d = 0; d <= 32; ++d) {
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", y, m, d);
        for (const char* t : times) expectAgree(std::string(date) + t, true);
      }
}

TEST(IsoDate, OtherTextsGoToTheGeneralReader) {
  struct Case { const char* text; bool fixedLayout; };
  const Case cases[] = {
      {"", false},                          {" ", false},
      {"2024-02-29 ", false},               {"  2024-02-29", false},
      {"2024-02-29T", false},               {"2024-02-29 13", false},
      {"2024-02-29 13:4", false},           {"2024-02-29 13:45:0", false},
      {"2024-02-29 13:45:07.", true},       {"2024-02-29 13:45:07.5x", true},
      {"2024-02-29 13:45:07ZZ", true},      {"2024-02-29T13:45:07+02:00", false},
      {"2024-02-29Z", false},               {"2024-02-29 13:4Z", false},
      {"2024-02-29 13:45-0130", false},     {"2024-02-29 13:45:07.25Z", false},
      {"13:45", false},                     {"13:45:07.5", false},
      {"2024-2-29", false},                 {"2024/02/29", false},
      {"2024-02-2a", true},                 {"20a4-02-29", true},
      {"+024-02-29", true},                 {"2024-02-29X13:45", true},
      {"2024-02-29 13.45", true},           {"2024-02-29 1a:45:07", true},
      {"2024-02-29 13:45:07,5", true},      {"0000-01-01", true},
      {"2023-02-29", true},                 {"1900-02-29", true},
      {"2024-04-31", true},                 {"2024-00-10", true},
  };
  for (const auto& c : cases) expectAgree(c.text, c.fixedLayout);
}

TEST(IsoDate, DayCountsAndTimes) {
  struct Case { const char* text; double days; };
  const Case cases[] = {
      {"1899-12-30", 0},          {"1900-01-01", 2},         {"2024-02-29", 45351},
      {"0100-01-01", -657434},    {"9999-12-31", 2958465},   {"2024-02-29 12:00", 45351.5},
      {"2024-02-29T18:00:00", 45351.75},
      // Before the epoch the time still runs forwards: the day before it at noon.
      {"1899-12-29 12:00:00", -1.5},
      {" 2024-02-29 ", 45351},    {"2024-02-29T06:00:00Z", 45351.25},  {"2024-02-29T18:00Z", 45351.75},
      {"06:00", 0.25},
  };
  for (const auto& c : cases) {
    const std::optional<double> d = readIsoDate(c.text, std::strlen(c.text));
    ASSERT_TRUE(d.has_value()) << c.text;
    EXPECT_DOUBLE_EQ(*d, c.days) << c.text;
  }
  for (const char* bad : {"2023-02-29", "0099-12-31", "2024-13-01", "24:00", "2024-02-29 13:45:07.", "Tuesday"})
    EXPECT_FALSE(readIsoDate(bad, std::strlen(bad)).has_value()) << bad;
}

}  // namespace
}  // namespace gp
