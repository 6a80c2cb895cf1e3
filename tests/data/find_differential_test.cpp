// The indexed finds against the sequential scan: random lists (Nulls, mixed case,
// non-ASCII text, duplicates, dates, numbers, unreadable values) and random criteria of
// the kinds an index answers, plus some that fall back to the scan. Every find direction
// must give the same record (or NoMatch, with the position left alone) as the scan.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "data/criteria.h"
#include "data/findindex.h"
#include "data/recordset.h"
#include "platform/locale.h"
#include "platform/parallel.h"
#include "platform/strings.h"

namespace gp {
namespace {

// Pieces texts are made of: cases, accents, sharp s and its capital, a supplementary
// character, wildcards and quotes that the criteria must carry as plain text.
const std::vector<std::u16string> kPieces = {u"a", u"A", u"b", u"B", u"ab", u"é", u"É", u"ß", u"\u1E9E", u"ss",
                                             u"😀", u"z", u"Z", u"0", u"9", u" ", u"*", u"'", u"ä", u"Ä"};

// Pieces for the edges of the index's sort keys: texts of exactly, just under and just
// over eight and sixteen bytes, a shared prefix longer than sixteen, U+0000 and U+007F
// (the ends of the one-byte range), characters of two, three and four bytes (at the
// edges of those ranges, folding or not), lone surrogates of both kinds, and characters
// whose folding changes their length (Kelvin sign, capital sharp s, dotted capital I).
const std::vector<std::u16string> kEdgePieces = {
    u"", u"a", u"A", u"abcdefg", u"ABCDEFGH", u"abcdefghi", u"abcdefghijklmnop", u"Shared prefix, seventeen+ ",
    std::u16string(1, u'\0'), u"\u007F", u"\u0080", u"\u00E9", u"\u00C9", u"\u07FF", u"\u0800", u"\uE000",
    u"\uFFFF", u"\U0001F600", u"\U00010400", u"\U00010428", std::u16string(1, char16_t(0xD800)),
    std::u16string(1, char16_t(0xDC00)), u"\u00DF", u"\u1E9E", u"\u212A", u"k", u"\u0130", u"\u0131", u"\u017F",
    u"s", u"Z", u"z", u" "};

struct Lists {
  std::mt19937 rng;
  const std::vector<std::u16string>* pieces = &kPieces;
  bool storedByName = false;  // rows in the order of their names, as ORDER BY gives them
  explicit Lists(unsigned seed) : rng(seed) {}
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng); }

  std::u16string text(int maxPieces) {
    std::u16string s;
    for (int k = pick(maxPieces + 1); k > 0; --k) s += (*pieces)[size_t(pick(int(pieces->size())))];
    return s;
  }
  // A value of the list, with its case changed here and there, or a fresh text.
  std::u16string textLike(const ColumnData& c) {
    if (c.size() > 0 && chance(0.6)) {
      int32_t r = pick(c.size());
      if (!c.nulls[size_t(r)]) {
        std::u16string s = c.text16(r);
        for (auto& ch : s)
          if (ch < 0x80 && chance(0.5)) ch = char16_t(ch >= u'a' && ch <= u'z' ? ch - 32 : ch >= u'A' && ch <= u'Z' ? ch + 32 : ch);
        if (chance(0.3) && !s.empty()) s.resize(size_t(pick(int(s.size()) + 1)));
        return s;
      }
    }
    return text(3);
  }

  // Now and then a value at the edges of the number keys instead of `usual`.
  double number(double usual) {
    static const double edges[] = {-0.0, 0.0, std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::max(),
                                   -std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                                   -std::numeric_limits<double>::denorm_min()};
    return chance(0.05) ? edges[pick(8)] : usual;
  }

  std::vector<ColumnData> make(int32_t rows) {
    std::vector<std::optional<std::u16string>> names;
    std::vector<std::optional<double>> numbers, dates, money, flags;
    const int distinct = 1 + pick(std::max(2, rows / 3));
    std::vector<std::u16string> pool;
    for (int i = 0; i < distinct; ++i) pool.push_back(text(4));
    for (int32_t r = 0; r < rows; ++r)
      names.push_back(chance(0.1) ? std::nullopt : std::optional(pool[size_t(pick(distinct))]));
    if (storedByName) {
      // The engine's own order: Nulls first, then by UTF-16 units, case and all; the
      // folded order differs in places, so the index sees a list almost in its order.
      std::sort(names.begin(), names.end());
      if (chance(0.5) && rows > 1) std::swap(names[size_t(pick(rows))], names[size_t(pick(rows))]);
    }
    for (int32_t r = 0; r < rows; ++r) {
      numbers.push_back(chance(0.1) ? std::nullopt : std::optional(number(double(pick(40) - 20) / (chance(0.2) ? 4 : 1))));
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
      names[size_t(r)] = rng() % 2 ? u"R1" : u"R0";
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

TEST(FindDifferential, EdgeTextsInEitherStoredOrder) {
  // Texts at the edges of the index's sort keys, in lists stored in random order and in
  // (nearly) their own order: the index's two ways of sorting.
  for (bool stored : {false, true}) {
    Lists g(stored ? 31 : 30);
    g.pieces = &kEdgePieces;
    g.storedByName = stored;
    Counts counts;
    for (int32_t rows : {1, 2, 7, 40, 300, 3000})
      for (int rep = 0; rep < 3; ++rep) checkList(g, rows, 60, counts);
    EXPECT_GT(counts.found, 500);
    EXPECT_GT(counts.missed, 100);
  }
}

// The typed find (a criterion's shape) against the same criterion as text and the scan:
// every shape it takes must give the text's record, NoMatch and move; every shape the
// text refuses or scans for it must leave to the text, having done nothing.
TEST(FindDifferential, ShapesFindWhatTheirTextFinds) {
  Lists g(424242);
  int typed = 0, left = 0, refused = 0;
  static const char16_t* fields[] = {u"Name", u"name", u"N", u"D", u"Price", u"Flag", u"Missing", u"[Name]", u"Not",
                                     u"2x", u"Na me"};
  static const char16_t* ops[] = {u" = ", u" >= ", u" Like "};
  for (int32_t rows : {0, 1, 7, 64, 300, 5000}) {
    const std::vector<ColumnData> cols = g.make(rows);
    auto byShape = std::make_shared<Recordset>(cols, int16_t(1));
    auto byText = std::make_shared<Recordset>(cols, int16_t(1));
    for (int k = 0; k < 400; ++k) {
      FindShape shape;
      const std::u16string field = fields[g.pick(11)];
      const int op = g.pick(3);
      shape.field = field;
      shape.op = FindShape::Op(op);
      std::u16string text, literal;
      switch (g.pick(3)) {
        case 0:
          shape.kind = FindShape::Kind::Text;
          text = g.textLike(cols[0]);
          if (g.chance(0.2)) text += u"*";
          literal = Lists::quoted(text);
          break;
        case 1: {
          shape.kind = FindShape::Kind::Number;
          static const double odd[] = {1.0 / 3, 1e-310, 2.5e300, -0.0, 9007199254740993.0};
          shape.number = g.chance(0.15) ? odd[g.pick(5)] : double(g.pick(44) - 22) / (g.chance(0.3) ? 4 : 1);
          literal = Locale::enUS().exactNumberText(shape.number);
          break;
        }
        default: {
          shape.kind = FindShape::Kind::Date;
          const std::u16string d = g.chance(0.05) ? u"13/45/2020" : g.date();
          text = d.substr(1, d.size() - 2);
          literal = d;
          break;
        }
      }
      shape.text = text;
      const std::u16string criterion = field + ops[op] + literal;
      SCOPED_TRACE("rows " + std::to_string(rows) + ": " + utf8(criterion));
      if (rows > 0) {
        const int32_t at = g.pick(rows);
        byShape->moveTo(at, action::Bookmark);
        byText->moveTo(at, action::Bookmark);
      }
      const int32_t before = byShape->position();
      const int16_t noMatchBefore = byShape->noMatch();
      bool textError = false, indexable = false;
      try {
        indexable = Criterion(criterion, cols).indexRange().has_value();
        byText->findFirst(criterion);
      } catch (const Error&) {
        textError = true;
      }
      if (!byShape->findFirst(shape)) {
        EXPECT_EQ(byShape->position(), before);
        EXPECT_EQ(byShape->noMatch(), noMatchBefore);
        // Only a criterion the text refuses, one it does not answer by an index, or a
        // number the typed find does not trust the parser to read back (subnormal).
        EXPECT_TRUE(textError || !indexable || field == u"[Name]" ||
                    (shape.kind == FindShape::Kind::Number && std::fpclassify(shape.number) == FP_SUBNORMAL));
        (textError ? refused : left)++;
        continue;
      }
      typed++;
      ASSERT_FALSE(textError);
      EXPECT_EQ(byShape->noMatch(), byText->noMatch());
      EXPECT_EQ(byShape->position(), byText->position());
      const int32_t want = byText->scanFind(criterion, 0, true);
      EXPECT_EQ(byShape->noMatch() ? -1 : byShape->position(), want);
    }
  }
  EXPECT_GT(typed, 250);
  EXPECT_GT(refused, 600);
  EXPECT_GT(left, 20);
}

// Row orders a list may be stored in, as the index sees them.
enum class Stored { Random, Sorted, NearlySorted, Reversed };

template <class Less>
std::vector<int32_t> storedOrder(std::vector<int32_t> rows, Stored how, Less less, std::mt19937& rng) {
  std::shuffle(rows.begin(), rows.end(), rng);
  if (how == Stored::Random) return rows;
  std::stable_sort(rows.begin(), rows.end(), less);
  if (how == Stored::Reversed) std::reverse(rows.begin(), rows.end());
  if (how == Stored::NearlySorted && !rows.empty())
    for (size_t k = 0; k < rows.size() / 50 + 1; ++k) std::swap(rows[rng() % rows.size()], rows[rng() % rows.size()]);
  return rows;
}

// The index's order must be exactly (value, row) as the comparisons order values: every
// find result rests on it.
void expectOrder(const ColumnData& c, const std::vector<int32_t>& expected) {
  FieldIndex index(c);
  ASSERT_EQ(index.size(), expected.size());
  for (size_t p = 0; p < expected.size(); ++p)
    ASSERT_EQ(index.rowAt(p), expected[p]) << "position " << p << " of " << expected.size();
}

TEST(FindDifferential, IndexOrderIsTheComparisonOrder) {
  std::mt19937 rng(11);
  Lists g(12);
  g.pieces = &kEdgePieces;
  for (int32_t rows : {0, 1, 5, 33, 700, 1500, 40000}) {
    for (Stored how : {Stored::Random, Stored::Sorted, Stored::NearlySorted, Stored::Reversed}) {
      SCOPED_TRACE("rows " + std::to_string(rows) + ", stored order " + std::to_string(int(how)));
      // Texts: a pool of edge texts (so that many tie, in part or whole), some Null.
      std::vector<std::u16string> pool;
      for (int i = 0; i < std::max(1, rows / 4); ++i) pool.push_back(g.text(5));
      std::vector<std::optional<std::u16string>> texts;
      for (int32_t r = 0; r < rows; ++r)
        texts.push_back(g.chance(0.05) ? std::nullopt : std::optional(pool[rng() % pool.size()]));
      std::vector<int32_t> order(static_cast<size_t>(rows));
      for (int32_t r = 0; r < rows; ++r) order[size_t(r)] = r;
      auto textLess = [&](int32_t a, int32_t b) {
        if (!texts[size_t(a)] || !texts[size_t(b)]) return !texts[size_t(a)] && texts[size_t(b)];
        return compareFoldedTexts(*texts[size_t(a)], *texts[size_t(b)]) < 0;
      };
      std::vector<std::optional<std::u16string>> storedTexts;
      for (int32_t r : storedOrder(order, how, textLess, rng)) storedTexts.push_back(texts[size_t(r)]);
      const ColumnData tc = ColumnData::ofTexts(u"T", storedTexts);
      std::vector<int32_t> expected;
      for (int32_t r = 0; r < rows; ++r)
        if (storedTexts[size_t(r)]) expected.push_back(r);
      std::stable_sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) {
        return compareFoldedTexts(*storedTexts[size_t(a)], *storedTexts[size_t(b)]) < 0;
      });
      expectOrder(tc, expected);

      // Numbers and dates: edge values, repeats, Nulls and unreadable values.
      std::vector<std::optional<double>> values;
      for (int32_t r = 0; r < rows; ++r) {
        const double usual = g.chance(0.5) ? double(g.pick(50) - 25) : std::ldexp(double(rng()), g.pick(80) - 40);
        values.push_back(g.chance(0.05) ? std::nullopt : std::optional(g.number(g.chance(0.5) ? usual : -usual)));
      }
      auto numberLess = [&](int32_t a, int32_t b) {
        if (!values[size_t(a)] || !values[size_t(b)]) return !values[size_t(a)] && values[size_t(b)];
        return *values[size_t(a)] < *values[size_t(b)];
      };
      std::vector<std::optional<double>> storedValues;
      for (int32_t r : storedOrder(order, how, numberLess, rng)) storedValues.push_back(values[size_t(r)]);
      for (bool dates : {false, true}) {
        ColumnData nc = dates ? ColumnData::ofDates(u"D", storedValues) : ColumnData::ofNumbers(u"N", storedValues, ftype::Double);
        std::vector<int32_t> comparable;
        for (int32_t r = 0; r < rows; ++r) {
          if (!storedValues[size_t(r)]) continue;
          if (r % 17 == 3) {  // could not be read
            nc.numbers[size_t(r)] = std::numeric_limits<double>::quiet_NaN();
            nc.asRead.emplace_back(r, Variant(u"unreadable"));
            continue;
          }
          comparable.push_back(r);
        }
        std::stable_sort(comparable.begin(), comparable.end(),
                         [&](int32_t a, int32_t b) { return nc.numbers[size_t(a)] < nc.numbers[size_t(b)]; });
        expectOrder(nc, comparable);
      }
    }
  }
}

TEST(FindDifferential, LongListsOutOfOrderAreSortedCacheByCache) {
  // Lists long enough that their sort is split by the keys' highest bits and the pieces
  // sorted apart, in parallel: a shuffled range of keys (pieces split again), keys that
  // differ in their lowest bits only, many repeats, and texts that tie in their first
  // bytes.
  std::mt19937 rng(21);
  const int32_t rows = 400'000;
  std::vector<std::vector<std::optional<double>>> lists(3);
  for (int32_t r = 0; r < rows; ++r) {
    lists[0].push_back(double(r + 1));
    lists[1].push_back(std::ldexp(1.0, 40) + double(rng() % 1000));
    lists[2].push_back(rng() % 50 == 0 ? std::nullopt : std::optional(double(rng() % 7) - 3));
  }
  for (auto& values : lists) {
    std::shuffle(values.begin(), values.end(), rng);
    const ColumnData c = ColumnData::ofNumbers(u"N", values, ftype::Double);
    std::vector<int32_t> expected;
    for (int32_t r = 0; r < rows; ++r)
      if (values[size_t(r)]) expected.push_back(r);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int32_t a, int32_t b) { return *values[size_t(a)] < *values[size_t(b)]; });
    expectOrder(c, expected);
  }
  std::vector<std::optional<std::u16string>> texts;
  for (int32_t r = 0; r < rows; ++r)
    texts.push_back(u"Prefix" + std::u16string(1, char16_t(u'a' + rng() % 26)) + u16(std::to_string(rng() % 5000)));
  const ColumnData tc = ColumnData::ofTexts(u"T", texts);
  std::vector<int32_t> expected(static_cast<size_t>(rows));
  for (int32_t r = 0; r < rows; ++r) expected[size_t(r)] = r;
  std::stable_sort(expected.begin(), expected.end(),
                   [&](int32_t a, int32_t b) { return compareFoldedTexts(*texts[size_t(a)], *texts[size_t(b)]) < 0; });
  expectOrder(tc, expected);
}

TEST(FindDifferential, NumberColumnsOfEveryKeyWidth) {
  // Whole numbers sort on their offset from the least, dense ones by counting; the
  // others (past 2^53, fractions among whole numbers) on the double's bits. Each list holds Nulls, unreadable values, -0 beside 0
  // and repeats, in each stored order, short and long enough to be split and split again.
  std::mt19937 rng(31);
  auto uniform = [&](double lo, double hi) { return lo + std::floor(double(rng()) / 4294967296.0 * (hi - lo + 1)); };
  struct Case {
    const char* name;
    std::function<double(int32_t)> value;
  };
  const double two32 = 4294967296.0, two53 = 9007199254740992.0;
  const std::vector<Case> cases = {
      {"a shuffled range around zero", [&](int32_t r) { return r % 11 == 0 ? -0.0 : double(r) - 70'000; }},
      {"day counts, many repeats", [&](int32_t) { return 40'000 + uniform(0, 25'000); }},
      {"a span just under 2^32", [&](int32_t r) { return r == 0 ? -2147483648.0 : r == 1 ? two32 - 2147483649.0 : uniform(-2147483648.0, two32 - 2147483649.0); }},
      {"a span of exactly 2^32", [&](int32_t r) { return r % 3 == 0 ? two32 : uniform(0, 5); }},
      {"whole numbers up to 2^53", [&](int32_t r) { return r % 5 == 0 ? -two53 : two53 - uniform(0, 1000); }},
      {"whole numbers near 2^53, a narrow span", [&](int32_t) { return two53 - uniform(0, 100'000); }},
      {"whole numbers past 2^53", [&](int32_t) { return std::ldexp(1.0, 60) + std::ldexp(uniform(0, 4000), 8); }},
      {"a fraction among whole numbers", [&](int32_t r) { return r % 97 == 0 ? double(r) + 0.5 : double(r) * 3; }},
      {"a narrow band and one far value", [&](int32_t r) { return r == 7 ? 0.0 : 1'000'000 + uniform(0, 1000); }},
      {"three values", [&](int32_t) { return uniform(-1, 1); }},
  };
  for (const Case& k : cases) {
    for (int32_t rows : {1000, 140'000}) {
      std::vector<std::optional<double>> values;
      for (int32_t r = 0; r < rows; ++r) values.push_back(rng() % 50 == 0 ? std::nullopt : std::optional(k.value(r)));
      std::vector<int32_t> all(static_cast<size_t>(rows));
      for (int32_t r = 0; r < rows; ++r) all[size_t(r)] = r;
      auto less = [&](int32_t a, int32_t b) {
        if (!values[size_t(a)] || !values[size_t(b)]) return !values[size_t(a)] && values[size_t(b)];
        return *values[size_t(a)] < *values[size_t(b)];
      };
      for (Stored how : {Stored::Random, Stored::Sorted, Stored::NearlySorted, Stored::Reversed}) {
        SCOPED_TRACE(std::string(k.name) + ", rows " + std::to_string(rows) + ", stored order " + std::to_string(int(how)));
        std::vector<std::optional<double>> stored;
        for (int32_t r : storedOrder(all, how, less, rng)) stored.push_back(values[size_t(r)]);
        ColumnData c = ColumnData::ofNumbers(u"N", stored, ftype::Double);
        std::vector<int32_t> expected;
        for (int32_t r = 0; r < rows; ++r) {
          if (!stored[size_t(r)]) continue;
          if (r % 173 == 5) {  // could not be read
            c.numbers[size_t(r)] = std::numeric_limits<double>::quiet_NaN();
            c.asRead.emplace_back(r, Variant(u"unreadable"));
            continue;
          }
          expected.push_back(r);
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [&](int32_t a, int32_t b) { return c.numbers[size_t(a)] < c.numbers[size_t(b)]; });
        expectOrder(c, expected);
      }
    }
  }
}

TEST(FindDifferential, TextsStoredNearTheirOrder) {
  // A list in its engine's order (capitals before small letters) keeps most rows in
  // place and merges the others back in, whole chunks of them when they come last; a
  // list that looks ordered at first and is not, or is just past the share of rows out
  // of place that this allows, is sorted as any other.
  std::mt19937 rng(41);
  const char16_t* syllables[] = {u"ka", u"lo", u"mi", u"ra", u"né", u"ti", u"so", u"va", u"dø", u"lu", u"ß", u"an"};
  auto name = [&] {  // most with a capital, a few in small letters
    std::u16string s;
    for (int k = 2 + int(rng() % 6); k > 0; --k) s += syllables[rng() % 12];
    if (rng() % 30 != 0) s[0] = char16_t(s[0] >= u'a' && s[0] <= u'z' ? s[0] - 32 : s[0]);
    return s;
  };
  const int32_t rows = 200'000;
  std::vector<std::u16string> names;
  for (int32_t r = 0; r < rows; ++r) names.push_back(name());
  std::sort(names.begin(), names.end());  // by UTF-16 units, as an engine orders them
  auto folded = [](const std::u16string& a, const std::u16string& b) { return compareFoldedTexts(a, b) < 0; };
  std::vector<std::u16string> byFolding = names;
  std::stable_sort(byFolding.begin(), byFolding.end(), folded);
  auto displaced = [&](std::vector<std::u16string> v, double share) {
    for (size_t k = 0; k < size_t(double(v.size()) * share / 2); ++k) std::swap(v[rng() % v.size()], v[rng() % v.size()]);
    return v;
  };
  auto shuffledTail = [&](std::vector<std::u16string> v) {
    std::shuffle(v.begin() + 5000, v.end(), rng);
    return v;
  };
  const std::vector<std::pair<const char*, std::vector<std::u16string>>> lists = {
      {"the engine's order", names},
      {"the folded order, 2% out of place", displaced(byFolding, 0.02)},
      {"the folded order, 20% out of place", displaced(byFolding, 0.2)},
      {"ordered at first only", shuffledTail(byFolding)},
  };
  for (const auto& [what, list] : lists) {
    SCOPED_TRACE(what);
    std::vector<std::optional<std::u16string>> texts;
    for (int32_t r = 0; r < rows; ++r) texts.push_back(r % 37 == 0 ? std::nullopt : std::optional(list[size_t(r)]));
    const ColumnData c = ColumnData::ofTexts(u"T", texts);
    std::vector<int32_t> expected;
    for (int32_t r = 0; r < rows; ++r)
      if (texts[size_t(r)]) expected.push_back(r);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int32_t a, int32_t b) { return folded(*texts[size_t(a)], *texts[size_t(b)]); });
    expectOrder(c, expected);
  }
}

TEST(FindDifferential, TheLeastAndGreatestRowOfAnySpanOfPositions) {
  // The range tables answer spans within a block, across a few blocks, and across many
  // (whole superblocks and the blocks at either end), up to the whole order.
  std::mt19937 rng(51);
  for (int32_t rows : {100, 5000, 150'000}) {
    std::vector<std::optional<double>> values;
    for (int32_t r = 0; r < rows; ++r) values.push_back(double(rng() % 100'000));
    const ColumnData c = ColumnData::ofNumbers(u"N", values, ftype::Double);
    const FieldIndex index(c);
    const IndexRange any;
    const size_t n = index.size();
    std::vector<std::pair<size_t, size_t>> spans = {{0, n}, {0, 1}, {n - 1, n}, {63, 65}, {1, n - 1}};
    for (size_t blocks : {31, 32, 33, 47, 64, 100})
      if (64 * (blocks + 2) <= n) spans.emplace_back(64 - 1, 64 * (blocks + 1) + 1);
    for (int k = 0; k < 300; ++k) {
      const size_t lo = rng() % n, len = size_t(1) << (rng() % 18);
      spans.emplace_back(lo, std::min(n, lo + 1 + rng() % len));
    }
    for (auto [lo, hi] : spans) {
      int32_t least = INT32_MAX, greatest = -1;
      for (size_t p = lo; p < hi; ++p) {
        least = std::min(least, index.rowAt(p));
        greatest = std::max(greatest, index.rowAt(p));
      }
      ASSERT_EQ(index.firstRowFrom(any, lo, hi, 0), least) << rows << " rows, positions " << lo << " to " << hi;
      ASSERT_EQ(index.lastRowUpTo(any, lo, hi, INT32_MAX), greatest) << rows << " rows, positions " << lo << " to " << hi;
    }
  }
}

TEST(FindDifferential, LongSharedPrefixes) {
  // Texts that tie far past sixteen bytes, and differ in case only, at a split
  // character, or by length: the index reads them further, eight bytes at a time.
  const std::u16string stem = u"A long shared beginning of forty-one units ";
  std::vector<std::optional<std::u16string>> names;
  std::mt19937 rng(3);
  for (int i = 0; i < 3000; ++i) {
    std::u16string t = stem;
    for (int k = int(rng() % 4); k > 0; --k) t += kEdgePieces[rng() % kEdgePieces.size()];
    if (rng() % 2) for (auto& ch : t) if (ch >= u'a' && ch <= u'z' && rng() % 3 == 0) ch = char16_t(ch - 32);
    names.push_back(t);
  }
  names.push_back(stem.substr(0, stem.size() - 1));
  names.push_back(stem);
  std::shuffle(names.begin(), names.end(), rng);
  const ColumnData c = ColumnData::ofTexts(u"Name", names);
  std::vector<int32_t> expected;
  for (int32_t r = 0; r < c.size(); ++r) expected.push_back(r);
  std::stable_sort(expected.begin(), expected.end(),
                   [&](int32_t a, int32_t b) { return compareFoldedTexts(c.text(a), c.text(b)) < 0; });
  expectOrder(c, expected);
  auto rs = std::make_shared<Recordset>(std::vector<ColumnData>{c}, int16_t(1));
  for (const std::u16string& probe : {stem, stem + u"\u00E9", stem + u"Z", std::u16string(u"a LONG shared")}) {
    for (const char16_t* op : {u" >= ", u" > ", u" = ", u" <= "}) {
      const std::u16string crit = u"Name" + std::u16string(op) + Lists::quoted(probe);
      rs->findFirst(crit);
      EXPECT_EQ(rs->noMatch() ? -1 : rs->position(), rs->scanFind(crit, 0, true)) << utf8(crit);
      rs->findLast(crit);
      EXPECT_EQ(rs->noMatch() ? -1 : rs->position(), rs->scanFind(crit, rs->recordCount() - 1, false)) << utf8(crit);
    }
  }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)  // the sanitizers' shadow memory needs no limit on the address space
// In a child process: a list of a million names and the row the scan finds for
// `criterion`, then the address space capped just above what is in use, so that no
// index of the list can be built.
std::shared_ptr<Recordset> listWithNoRoomForItsIndex(const std::u16string& criterion, int32_t& want) {
  // Every thread allocates from one heap, whose growth the cap counts (a thread's own
  // heap would grow inside address space it reserved before the cap).
  mallopt(M_ARENA_MAX, 1);
  std::shared_ptr<Recordset> rs;
  {  // what is freed goes before the cap, which it would otherwise make room under
    std::vector<std::optional<std::u16string>> names;
    for (int i = 0; i < 1'000'000; ++i) {
      std::u16string name(1, u'N');
      name += u16(std::to_string((int64_t(i) * 7919) % 1000003));
      names.push_back(std::move(name));
    }
    std::vector<ColumnData> cols;
    cols.push_back(ColumnData::ofTexts(u"Name", names));
    rs = std::make_shared<Recordset>(std::move(cols), int16_t(1));
  }
  want = rs->scanFind(criterion, 0, true);
  // The threads made before the cap: the parallel loops' workers (which would otherwise
  // be made under it, and fail as threads rather than as allocations), and one made and
  // ended, whose stack the system keeps for the next, so that a build in the background
  // can still start.
  parallelFor(256, [](size_t) { std::this_thread::sleep_for(std::chrono::microseconds(200)); });
  std::thread([] {}).join();
  std::ifstream status("/proc/self/status");
  double kb = 0;
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) kb = std::atof(line.c_str() + 7);
  rlimit limit;
  limit.rlim_cur = limit.rlim_max = rlim_t(kb * 1024) + (rlim_t(2) << 20);  // 2 MB more; the keys alone need 8
  if (kb == 0 || setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
  return rs;
}

// Exits with 0 when the finds still answer as the scan does, the index built at the
// first find or, with `ahead`, in the background before it.
[[noreturn]] void findWithNoRoomForTheIndex(bool ahead) {
  const std::u16string crit = u"Name >= \"N5\"";
  int32_t want = -1;
  auto rs = listWithNoRoomForItsIndex(crit, want);
  if (ahead) {
    const int field = 0;
    rs->startIndexBuilds(std::span(&field, 1));
    rs->waitForIndexBuilds();
  }
  bool ok = true;
  for (int k = 0; k < 2; ++k) {  // the second find does not try the build again
    rs->findFirst(crit);
    ok = ok && rs->noMatch() == 0 && rs->position() == want && !rs->hasIndex(0);
  }
  std::_Exit(ok ? 0 : 1);
}

TEST(FindDifferential, AnIndexThatCannotBeBuiltLeavesTheFindToTheScan) {
  // A fresh process, so that no memory freed by earlier tests leaves room for the build.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(findWithNoRoomForTheIndex(false), ::testing::ExitedWithCode(0), "") << "built at the first find";
  EXPECT_EXIT(findWithNoRoomForTheIndex(true), ::testing::ExitedWithCode(0), "") << "built in the background";
}
#endif

}  // namespace
}  // namespace gp
