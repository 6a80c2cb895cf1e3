// The stored form of a list's texts: UTF-8 bytes read exactly as decodeUtf8 reads them,
// UTF-16 units (lone surrogates too) back unit for unit, and the readers that compare,
// measure and decode the stored bytes.
#include "platform/column_text.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/utf8.h"

namespace gp {
namespace {

std::string stored16(std::u16string_view u) {
  std::string out(u.size() * 3, '\0');
  out.resize(encodeColumnText(u.data(), u.size(), out.data()));
  return out;
}

std::string stored8(std::string_view b) {
  std::string out(b.size() * 3, '\0');
  out.resize(storeUtf8(reinterpret_cast<const unsigned char*>(b.data()), b.size(), out.data()));
  return out;
}

std::u16string decoded(std::string_view b) {
  std::u16string out(b.size(), u'\0');
  out.resize(decodeUtf8(reinterpret_cast<const unsigned char*>(b.data()), b.size(), out.data()));
  return out;
}

TEST(ColumnText, Utf16ComesBackUnitForUnit) {
  const std::u16string lone[] = {std::u16string(1, char16_t(0xD800)), std::u16string(1, char16_t(0xDFFF)),
                                 std::u16string{char16_t(0xDC00), char16_t(0xD800)}};  // in the wrong order
  const std::u16string texts[] = {u"", u"plain ascii, longer than eight", u"\u00E9t\u00E9", u"\u4E2D\u6587",
                                  u"\U0001F600 and \U00010400", u"a" + lone[0] + u"b", lone[1], lone[2] + u"x"};
  for (const auto& t : texts) {
    const std::string s = stored16(t);
    EXPECT_EQ(columnText16(s), t);
    EXPECT_EQ(columnText16Length(s), t.size());
    EXPECT_TRUE(columnTextEquals(s, t));
    if (!t.empty()) {
      EXPECT_FALSE(columnTextEquals(s, t.substr(0, t.size() - 1)));
      EXPECT_FALSE(columnTextEquals(s, t + u"x"));
    }
  }
  // A pair is one astral code point, stored in four bytes like any UTF-8.
  EXPECT_EQ(stored16(u"\U0001F600"), "\xF0\x9F\x98\x80");
}

TEST(ColumnText, Utf8ReadsAsTheDecoderReadsIt) {
  // Every byte string reads back as decodeUtf8 reads it: well-formed parts kept as they
  // are, each ill-formed part replaced the same way.
  std::mt19937 rng(7);
  const unsigned char pool[] = {'a', 'Z', ' ', 0x7F, 0x80, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xA0, 0xED, 0x9F,
                                0xEF, 0xF0, 0x90, 0xF4, 0x8F, 0xF5, 0xFF, 0x82, 0xAC, 0xE2};
  for (int round = 0; round < 20000; ++round) {
    std::string b(rng() % 24, '\0');
    for (auto& c : b) c = char(rng() % 3 == 0 ? 'a' + rng() % 26 : pool[rng() % sizeof pool]);
    const std::string s = stored8(b);
    ASSERT_EQ(columnText16(s), decoded(b)) << round;
    // What is stored is stored again unchanged: the form is already well formed.
    ASSERT_EQ(stored8(s), s) << round;
    const size_t good = wellFormedUtf8(reinterpret_cast<const unsigned char*>(b.data()), b.size());
    ASSERT_EQ(good == b.size(), s == b) << round;
    ASSERT_EQ(s.compare(0, good, b, 0, good), 0) << round;
  }
  EXPECT_EQ(stored8("plain text of some length"), "plain text of some length");
  EXPECT_EQ(stored8("\xE2\x82\xAC"), "\xE2\x82\xAC");
}

}  // namespace
}  // namespace gp
