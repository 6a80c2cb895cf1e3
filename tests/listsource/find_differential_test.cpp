// The indexed finds against the sequential scan: random lists (Nulls, mixed case,
// non-ASCII text, duplicates, dates, numbers, unreadable values) and random criteria of
// the kinds an index answers, plus some that fall back to the scan. Every find direction
// must give the same record (or NoMatch, with the position left alone) as the scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "listsource/criteria.h"
#include "listsource/recordset.h"
#include "platform/locale.h"
#include "platform/strings.h"

namespace gp {
namespace {

// Pieces texts are made of: cases, accents, sharp s and its capital, a supplementary
// character, wildcards and quotes that the criteria must carry as plain text.
const std::vector<std::u16string> kPieces = {u"a", u"A", u"b", u"B", u"ab", u"é", u"É", u"ß", u"\u1E9E", u"ss",
                                             u"😀", u"z", u"Z", u"0", u"9", u" ", u"*", u"'", u"ä", u"Ä"};

struct Lists {
  std::mt19937 rng;
  explicit Lists(unsigned seed) : rng(seed) {}
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng); }

  std::u16string text(int maxPieces) {
    std::u16string s;
    for (int k = pick(maxPieces + 1); k > 0; --k) s += kPieces[size_t(pick(int(kPieces.size())))];
    return s;
  }
  // A value of the list, with its case changed here and there, or a fresh text.
  std::u16string textLike(const ColumnData& c) {
    if (c.size() > 0 && chance(0.6)) {
      int32_t r = pick(c.size());
      if (!c.nulls[size_t(r)]) {
        std::u16string s(c.text(r));
        for (auto& ch : s)
          if (ch < 0x80 && chance(0.5)) ch = char16_t(ch >= u'a' && ch <= u'z' ? ch - 32 : ch >= u'A' && ch <= u'Z' ? ch + 32 : ch);
        if (chance(0.3) && !s.empty()) s.resize(size_t(pick(int(s.size()) + 1)));
        return s;
      }
    }
    return text(3);
  }

  std::vector<ColumnData> make(int32_t rows) {
    std::vector<std::optional<std::u16string>> names;
    std::vector<std::optional<double>> numbers, dates, money, flags;
    const int distinct = 1 + pick(std::max(2, rows / 3));
    std::vector<std::u16string> pool;
    for (int i = 0; i < distinct; ++i) pool.push_back(text(4));
    for (int32_t r = 0; r < rows; ++r) {
      names.push_back(chance(0.1) ? std::nullopt : std::optional(pool[size_t(pick(distinct))]));
      numbers.push_back(chance(0.1) ? std::nullopt : std::optional(double(pick(40) - 20) / (chance(0.2) ? 4 : 1)));
      double day = makeDate(2020, 1, 1) + pick(60);
      if (chance(0.3)) day = makeDate(2020, 1, 1, pick(24), pick(60)) + pick(60);
      dates.push_back(chance(0.1) ? std::nullopt : std::optional(day));
      money.push_back(chance(0.1) ? std::nullopt : std::optional(pick(1000) / 100.0));
      flags.push_back(chance(0.1) ? std::nullopt : std::optional(chance(0.5) ? -1.0 : 0.0));
    }
    std::vector<ColumnData> cols;
    cols.push_back(ColumnData::ofTexts(u"Name", names));
    cols.push_back(ColumnData::ofNumbers(u"N", numbers, ftype::Double));
    cols.push_back(ColumnData::ofDates(u"D", dates));
    cols.push_back(ColumnData::ofNumbers(u"Price", money, ftype::Currency));
    cols.push_back(ColumnData::ofNumbers(u"Flag", flags, ftype::Boolean));
    // Some dates that could not be read: not Null, but never comparable.
    ColumnData& d = cols[2];
    for (int32_t r = 0; r < rows; ++r)
      if (!d.nulls[size_t(r)] && chance(0.05)) {
        d.numbers[size_t(r)] = std::numeric_limits<double>::quiet_NaN();
        d.asRead.emplace_back(r, Variant(u"unknown"));
      }
    return cols;
  }

  static std::u16string quoted(const std::u16string& s) {
    std::u16string q = u"\"";
    for (char16_t c : s) {
      if (c == u'"') q += u'"';
      q += c;
    }
    return q + u"\"";
  }
  // A Like pattern for a literal text (its wildcards in brackets), between `before`
  // and `after`.
  static std::u16string likeQuoted(const std::u16string& s, const char16_t* before = u"",
                                   const char16_t* after = u"") {
    std::u16string q = before;
    for (char16_t c : s) {
      if (c == u'*' || c == u'?' || c == u'#' || c == u'[') q += u"[" + std::u16string(1, c) + u"]";
      else q += c;
    }
    return quoted(q + after);
  }
  std::u16string number() { return u16(std::to_string(pick(44) - 22)) + (chance(0.2) ? u".25" : u""); }
  std::u16string date() {
    DateParts p = splitDate(makeDate(2020, 1, 1) + pick(64) - 2);
    std::u16string s = u"#" + u16(std::to_string(p.month)) + u"/" + u16(std::to_string(p.day)) + u"/" +
                       u16(std::to_string(p.year));
    if (chance(0.2)) s += u" " + u16(std::to_string(pick(24))) + u":" + u16(std::to_string(pick(60)));
    return s + u"#";
  }

  // A criterion; `indexed` tells whether it is of a kind the index answers.
  std::u16string criterion(const std::vector<ColumnData>& cols, bool& indexed) {
    static const char16_t* ops[] = {u" = ", u" >= ", u" > ", u" < ", u" <= "};
    const std::u16string op = ops[pick(5)];
    indexed = true;
    switch (pick(12)) {
      case 0: return u"Name" + op + quoted(textLike(cols[0]));
      case 1: return u"Name >= " + quoted(textLike(cols[0]));
      case 2: return u"Name Like " + likeQuoted(textLike(cols[0]), u"", u"*");
      case 3: return u"Name Like " + likeQuoted(textLike(cols[0]));
      case 4: return u"N" + op + number();
      case 5: return u"D" + op + date();
      case 6: return u"Price" + op + u16(std::to_string(pick(1000) / 100.0));
      case 7: return u"Flag" + op + (chance(0.5) ? u"True" : u"False");
      case 8: return u"[Name] Between " + quoted(textLike(cols[0])) + u" And " + quoted(textLike(cols[0]));
      case 9: return u"N Between " + number() + u" And " + number();
      default: break;
    }
    indexed = false;
    switch (pick(7)) {
      case 0: return u"Name <> " + quoted(textLike(cols[0]));
      case 1: return u"Name Like " + likeQuoted(textLike(cols[0]) + u"a", u"*");
      case 2: return u"Name Like \"?*\"";
      case 3: return u"N >= " + number() + u" AND Name Is Not Null";
      case 4: return u"NOT D >= " + date();
      case 5: return u"Name Is Null OR N = " + number();
      default: return u"N In (" + number() + u", " + number() + u")";
    }
  }
};

struct Counts { int indexed = 0, fallback = 0, found = 0, missed = 0; };

void checkList(Lists& g, int32_t rows, int criteria, Counts& counts) {
  const std::vector<ColumnData> cols = g.make(rows);
  auto rs = std::make_shared<Recordset>(cols, int16_t(1));
  const int32_t n = rs->recordCount();
  for (int k = 0; k < criteria; ++k) {
    bool indexed = false;
    const std::u16string c = g.criterion(cols, indexed);
    SCOPED_TRACE("rows " + std::to_string(n) + ": " + utf8(c));
    ASSERT_EQ(Criterion(c, cols).indexRange().has_value(), indexed);
    (indexed ? counts.indexed : counts.fallback)++;
    auto expectFind = [&](void (Recordset::*find)(const std::u16string&), int32_t from, int32_t start, bool fwd) {
      if (n > 0 && from >= 0) rs->moveTo(from, action::Bookmark);
      const int32_t before = rs->position();
      const int32_t want = rs->scanFind(c, start, fwd);
      (rs.get()->*find)(c);
      if (want < 0) {
        EXPECT_EQ(rs->noMatch(), -1);
        EXPECT_EQ(rs->position(), before);
        counts.missed++;
      } else {
        EXPECT_EQ(rs->noMatch(), 0);
        EXPECT_EQ(rs->position(), want);
        counts.found++;
      }
    };
    expectFind(&Recordset::findFirst, -1, 0, true);
    expectFind(&Recordset::findLast, -1, n - 1, false);
    if (n > 0) {
      int32_t p = g.pick(n);
      expectFind(&Recordset::findNext, p, p + 1, true);
      p = g.pick(n);
      expectFind(&Recordset::findPrevious, p, p - 1, false);
    }
  }
}

TEST(FindDifferential, SmallLists) {
  Lists g(20240601);
  Counts counts;
  for (int32_t rows : {0, 1, 2, 3, 5, 8, 13, 40, 63, 64, 65, 129})
    for (int rep = 0; rep < 6; ++rep) checkList(g, rows, 40, counts);
  EXPECT_GT(counts.indexed, 1000);
  EXPECT_GT(counts.fallback, 300);
  EXPECT_GT(counts.found, 1000);
  EXPECT_GT(counts.missed, 300);
}

TEST(FindDifferential, LargerListsCrossBlocks) {
  Lists g(77);
  Counts counts;
  for (int32_t rows : {1000, 4097, 20000}) checkList(g, rows, 150, counts);
  EXPECT_GT(counts.indexed, 200);
  EXPECT_GT(counts.found, 200);
}

TEST(FindDifferential, SparseMatchesFarFromTheCurrentRecord) {
  // Rare values spread over a long list, so that a find from the middle has matches
  // on both sides and none near: the index's block walk, not its short scan.
  std::vector<std::optional<std::u16string>> names(30000, u"common");
  std::vector<std::optional<double>> n(30000, 1.0);
  for (int32_t r : {5, 700, 9000, 9001, 15000, 29999}) {
    names[size_t(r)] = u"Rare" + u16(std::to_string(r % 2));
    n[size_t(r)] = 2;
  }
  auto rs = std::make_shared<Recordset>(
      std::vector<ColumnData>{ColumnData::ofTexts(u"Name", names), ColumnData::ofNumbers(u"N", n)}, int16_t(1));
  for (const char16_t* c : {u"Name Like \"rare*\"", u"Name >= \"rare\"", u"N = 2", u"N > 1", u"Name = \"RARE1\""}) {
    SCOPED_TRACE(utf8(c));
    for (int32_t from : {0, 6, 699, 701, 5000, 9000, 9001, 14999, 20000, 29998, 29999}) {
      rs->moveTo(from, action::Bookmark);
      rs->findNext(c);
      int32_t want = rs->scanFind(c, from + 1, true);
      EXPECT_EQ(rs->noMatch() ? -1 : rs->position(), want) << "next from " << from;
      rs->moveTo(from, action::Bookmark);
      rs->findPrevious(c);
      want = rs->scanFind(c, from - 1, false);
      EXPECT_EQ(rs->noMatch() ? -1 : rs->position(), want) << "previous from " << from;
    }
  }
  EXPECT_LE(rs->indexMemory(), size_t(30000) * 8 * 2);
}

TEST(FindDifferential, DenseRunsBetweenGaps) {
  // Short runs of matching rows (two values) between gaps of 260 rows without a match.
  // A find from the edge of a run has a match right behind it and none near ahead:
  // the index walks its blocks, and whole blocks hold rows on both sides.
  std::mt19937 rng(5);
  const int32_t period = 264, dense = 4, rows = period * 1000;
  std::vector<std::optional<std::u16string>> names(size_t(rows), u"common");
  std::vector<std::optional<double>> n(size_t(rows), 0.0);
  for (int32_t r = 0; r < rows; ++r) {
    if (r % period < dense) {
      names[size_t(r)] = u"R" + u16(std::to_string(rng() % 2));
      n[size_t(r)] = 1 + double(rng() % 2);
    }
  }
  auto rs = std::make_shared<Recordset>(
      std::vector<ColumnData>{ColumnData::ofTexts(u"Name", names), ColumnData::ofNumbers(u"N", n)}, int16_t(1));
  for (const char16_t* c : {u"Name Like \"r*\"", u"N >= 1", u"Name = \"r1\"", u"N Between 2 And 3"}) {
    SCOPED_TRACE(utf8(c));
    for (int32_t start = 0; start < rows; start += period) {
      const int32_t last = start + dense - 1;  // last match before a gap
      rs->moveTo(last, action::Bookmark);
      rs->findNext(c);
      EXPECT_EQ(rs->noMatch() ? -1 : rs->position(), rs->scanFind(c, last + 1, true)) << "next from " << last;
      rs->moveTo(start, action::Bookmark);      // first match after a gap
      rs->findPrevious(c);
      EXPECT_EQ(rs->noMatch() ? -1 : rs->position(), rs->scanFind(c, start - 1, false)) << "previous from " << start;
    }
  }
}

}  // namespace
}  // namespace gp
