// Find criteria against a small fixture: operators, Like patterns, Null, case, dates,
// numbers, and each error with its number.
#include "data/criteria.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/locale.h"
#include "platform/strings.h"

namespace gp {
namespace {

using Rows = std::vector<int32_t>;

// Row:      0       1        2     3      4       5      6         7          8    9      10
// Name:     abc     ABD      Null  a*b    Zoë     zoe    Straße    O'Neill    ""   a1b    axb
std::vector<ColumnData> fixture() {
  const auto none = std::nullopt;
  // Each column needs eleven values, one for each row of the table above, because a criterion
  // looks up the same row index in all of them.
  std::vector<ColumnData> c;
  c.push_back(ColumnData::ofNumbers(u"ID", {1, 2, 3, 12, 20, 21, 22, 23, 24, 25, 26}));
  c.push_back(ColumnData::ofTexts(u"Name", {u"abc", u"ABD", none, u"a*b", u"Zoë", u"zoe", u"Straße", u"O'Neill",
                                            u"", u"a1b", u"axb"}));
  c.push_back(ColumnData::ofDates(u"Born", {makeDate(2020, 12, 25), makeDate(2020, 12, 25, 10, 30), none,
                                            makeDate(1999, 1, 1), makeDate(2021, 6, 30), none, none, none, none,
                                            none, none}));
  c.push_back(ColumnData::ofNumbers(u"Price", {12.5, 3, none, 0.1, 100, none, none, none, none, none, none},
                                    ftype::Currency));
  // True is stored as -1, yet the cases below expect 1 to find the same rows, so Boolean columns
  // compare by truth and not by number. Row 2 is Null and belongs to neither True nor False.
  c.push_back(ColumnData::ofNumbers(u"Active", {-1, 0, none, -1, 0, 0, 0, 0, 0, 0, 0}, ftype::Boolean));
  c.push_back(ColumnData::ofNumbers(u"Score", {1.5, -12.5, none, 1e16, 0, 0, 0, 0, 0, 0, 0}, ftype::Double));
  c.push_back(ColumnData::ofTexts(u"Last Name", {u"x", none, none, none, none, none, none, none, none, none, none}));
  // Built field by field, so blobs and nulls must be given the same length by hand. No row is
  // marked Null, which is why Data Is Not Null finds all eleven.
  ColumnData blob;
  blob.kind = ColumnData::Kind::Blob;
  blob.type = ftype::LongBinary;
  blob.name = u"Data";
  blob.blobs.assign(11, {1, 2});
  blob.nulls.assign(11, false);
  c.push_back(std::move(blob));
  // A date column holding a word it could not read.
  ColumnData odd = ColumnData::ofDates(u"When", {makeDate(2020, 1, 1), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // NaN compares false with every number, so row 1 drops out of When <= #1/1/2020# while the zeros
  // around it, being earlier dates, stay in.
  odd.numbers[1] = std::numeric_limits<double>::quiet_NaN();
  // The entry pairs row 1 with the text that was read there; Like works on that text, so "so*"
  // finds the row.
  odd.asRead.emplace_back(1, Variant(u"soon"));
  c.push_back(std::move(odd));
  return c;
}

// Parses the criterion once and then tries it on each row, taking the row count from the first
// column. The result holds row indexes in ascending order, not IDs: ID = 12 gives 3. An Error from
// parsing passes through to the calling test.
Rows matching(const std::vector<ColumnData>& cols, const std::u16string& text) {
  Criterion c(text, cols);
  Rows out;
  for (int32_t r = 0; r < cols[0].size(); ++r)
    if (c.matches(r)) out.push_back(r);
  return out;
}

TEST(Criteria, MatchTable) {
  const auto cols = fixture();
  // Row 2 is the one left out. Row 8 holds an empty string, which is a value and not Null.
  const Rows notNullNames = {0, 1, 3, 4, 5, 6, 7, 8, 9, 10};
  struct Case { const char16_t* criterion; Rows rows; };
  // Code point order explains the less obvious rows. Name >= "abc" leaves out a*b and a1b because
  // * and 1 sort before b, and Name > "zoe" finds Zoë because ë sorts after e. A Null row stays
  // out of the negated forms too: Not Between, Not In, Not Like and NOT Name = "abc" all omit row
  // 2. Like on a number uses its text, so "2*" finds 2 and 20 to 26. The set in "[!a]*" must
  // consume one character, so the empty name in row 8 fails it.
  const Case cases[] = {
      // Text: folded, code point order; Null never matches.
      {u"Name >= \"abc\"", {0, 1, 4, 5, 6, 7, 10}},
      {u"Name >= \"\"", notNullNames},
      {u"Name = \"ABC\"", {0}},
      {u"Name = 'O''Neill'", {7}},
      {u"Name = \"ZOË\"", {4}},
      {u"Name = \"zoe\"", {5}},
      {u"Name = \"STRASSE\"", {}},             // simple folding: ß is not ss
      {u"Name = \"STRA\u1E9EE\"", {6}},        // capital sharp s folds to ß
      {u"Name <> \"abc\"", {1, 3, 4, 5, 6, 7, 8, 9, 10}},
      {u"Name < \"b\"", {0, 1, 3, 8, 9, 10}},
      {u"Name > \"zoe\"", {4}},
      {u"Name <= \"\"", {8}},
      {u"Name Between \"a\" And \"abz\"", {0, 1, 3, 9}},
      {u"Name Not Between \"a\" And \"abz\"", {4, 5, 6, 7, 8, 10}},
      {u"Name In (\"abc\", 'zoe', Null)", {0, 5}},
      {u"Name Not In (\"abc\", \"zoe\")", {1, 3, 4, 6, 7, 8, 9, 10}},
      {u"Name Is Null", {2}},
      {u"Name Is Not Null", notNullNames},
      {u"Name = Null", {}},
      {u"Name <> Null", {}},
      {u"NOT Name = \"abc\"", {1, 3, 4, 5, 6, 7, 8, 9, 10}},
      {u"NOT (Name Is Null)", notNullNames},
      {u"[Name] = \"abc\"", {0}},
      {u"name = \"abc\"", {0}},                // field names: exact, else without case
      {u"[Last Name] = \"X\"", {0}},
      // Like.
      {u"Name Like \"a*b\"", {3, 9, 10}},
      {u"Name Like \"a[*]b\"", {3}},
      {u"Name Like \"a#b\"", {9}},
      {u"Name Like \"a?b\"", {3, 9, 10}},
      {u"Name Like \"ab*\"", {0, 1}},
      {u"Name Like \"AB*\"", {0, 1}},
      {u"Name Like \"*\"", notNullNames},
      {u"Name Like \"\"", {8}},
      {u"Name Like \"ZO?\"", {4, 5}},
      {u"Name Like \"[!a]*\"", {4, 5, 6, 7}},
      {u"Name Like \"[x-z]*\"", {4, 5}},
      {u"Name Like \"[X-Z]O[e-f]\"", {5}},
      {u"Name Like \"*[a-c]\"", {0, 3, 9, 10}},
      {u"Name Like \"*e*l*\"", {7}},
      {u"Name Like \"o'*\"", {7}},
      {u"Name Like \"a]*\"", {}},
      {u"Name Not Like \"a*\"", {4, 5, 6, 7, 8}},
      {u"Name Like Null", {}},
      // Numbers.
      {u"ID = 12", {3}},
      {u"ID >= 21", {5, 6, 7, 8, 9, 10}},
      {u"ID > 20 AND ID < 23", {5, 6}},
      {u"ID = 1 OR Name = \"zoe\"", {0, 5}},
      {u"(ID = 1 OR ID = 2) AND NOT Name Like \"*d\"", {0}},
      {u"ID = 1 OR ID = 2 AND Name = \"x\"", {0}},  // And binds tighter than Or
      {u"ID Between 2 And 3", {1, 2}},
      {u"ID <> 3", {0, 1, 3, 4, 5, 6, 7, 8, 9, 10}},
      {u"ID = 12.0", {3}},
      {u"ID = .12E2", {3}},
      {u"ID Like \"2*\"", {1, 4, 5, 6, 7, 8, 9, 10}},
      {u"Score = -12.5", {1}},
      {u"Score >= 1E+16", {3}},
      {u"Score > -1 AND Score < 2", {0, 4, 5, 6, 7, 8, 9, 10}},
      {u"Score = +1.5", {0}},
      {u"Price = 12.5", {0}},
      {u"Price = 12.50001", {0}},              // currency: 4 decimals
      {u"Price <= 0.1", {3}},
      {u"Active = True", {0, 3}},
      {u"Active = -1", {0, 3}},
      {u"Active = 1", {0, 3}},
      {u"Active = False", {1, 4, 5, 6, 7, 8, 9, 10}},
      // Dates: midnight unless a time is given.
      {u"Born >= #12/25/2020#", {0, 1, 4}},
      {u"Born = #12/25/2020#", {0}},
      {u"Born = #2020-12-25#", {0}},
      {u"Born = #2020-12-25 10:30#", {1}},
      {u"Born = #12/25/2020 10:30:00 AM#", {1}},
      {u"Born < #1/1/2000#", {3}},
      {u"Born Between #1/1/2020# And #12/31/2020#", {0, 1}},
      {u"Born Like \"12/25/2020*\"", {0, 1}},
      {u"Born Is Null", {2, 5, 6, 7, 8, 9, 10}},
      // An unreadable value matches no comparison, but is not Null and has its text.
      {u"When <= #1/1/2020#", {0, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {u"When Is Null", {}},
      {u"When Like \"so*\"", {1}},
      {u"Data Is Not Null", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {u"  ID=12  ", {3}},
      {u"ID = 12 and name like 'A*'", {3}},
  };
  for (const Case& c : cases) {
    // Adds the criterion to any failure message, as all cases share the same checking line.
    SCOPED_TRACE(utf8(c.criterion));
    EXPECT_EQ(matching(cols, c.criterion), c.rows);
  }
}

TEST(Criteria, ErrorTable) {
  const auto cols = fixture();
  struct Case { const char16_t* criterion; int32_t error; };
  // Every error here comes from constructing the Criterion, before a row is looked at. Dates are
  // checked against the calendar, so #2021-02-29# is a syntax error because 2021 is no leap year.
  // Blanks inside brackets belong to the name, which makes [Name ] an unknown field. Values are
  // not converted to suit the column: ID = "12" is a mismatch, and both bounds of Between and each
  // item of an In list are checked the same way.
  const Case cases[] = {
      {u"Last Name = \"x\"", err::CriteriaSyntax},   // a blank outside brackets
      {u"Name = \"abc", err::CriteriaSyntax},
      {u"Name = 'abc", err::CriteriaSyntax},
      {u"Born = #12/25/2020", err::CriteriaSyntax},
      {u"Born = #13/45/2020#", err::CriteriaSyntax},
      {u"Born = #2021-02-29#", err::CriteriaSyntax},
      {u"Born = #today#", err::CriteriaSyntax},
      {u"Name Like \"[abc\"", err::CriteriaSyntax},
      {u"Name Like \"[]\"", err::CriteriaSyntax},
      {u"Name Like \"[!]\"", err::CriteriaSyntax},
      {u"Name Like \"[z-a]\"", err::CriteriaSyntax},
      {u"", err::CriteriaSyntax},
      {u"   ", err::CriteriaSyntax},
      {u"Name =", err::CriteriaSyntax},
      {u"Name = \"a\" AND", err::CriteriaSyntax},
      {u"(Name = \"a\"", err::CriteriaSyntax},
      {u"Name = \"a\")", err::CriteriaSyntax},
      {u"Name == \"a\"", err::CriteriaSyntax},
      {u"Name != \"a\"", err::CriteriaSyntax},
      {u"Name \"a\"", err::CriteriaSyntax},
      {u"[Name = \"a\"", err::CriteriaSyntax},
      {u"[] = 1", err::CriteriaSyntax},
      {u"ID = 12abc", err::CriteriaSyntax},
      {u"ID = 1E", err::CriteriaSyntax},
      {u"ID = 1.2.3", err::CriteriaSyntax},
      {u"ID = abc", err::CriteriaSyntax},
      {u"Name = \"a\" Name = \"b\"", err::CriteriaSyntax},
      {u"Name Is \"a\"", err::CriteriaSyntax},
      {u"ID Between 1 2", err::CriteriaSyntax},
      {u"ID In 1, 2", err::CriteriaSyntax},
      {u"= 1", err::CriteriaSyntax},
      {u"Nobody = 1 AND Name =", err::CriteriaSyntax},  // syntax is checked first
      {u"ID = 1; DROP TABLE t", err::CriteriaSyntax},
      {u"Nobody = 1", err::UnknownFieldInCriteria},
      {u"Nobody Like \"x\"", err::UnknownFieldInCriteria},
      {u"ID = 1 OR [Name ] = \"a\"", err::UnknownFieldInCriteria},
      {u"Name = 12", err::CriteriaTypeMismatch},
      {u"Name = #1/1/2020#", err::CriteriaTypeMismatch},
      {u"Name = True", err::CriteriaTypeMismatch},
      {u"ID = \"12\"", err::CriteriaTypeMismatch},
      {u"ID = #1/1/2020#", err::CriteriaTypeMismatch},
      {u"Born = 12", err::CriteriaTypeMismatch},
      {u"Born = \"2020-12-25\"", err::CriteriaTypeMismatch},
      {u"Born Between #1/1/2020# And 5", err::CriteriaTypeMismatch},
      {u"Name In (\"a\", 2)", err::CriteriaTypeMismatch},
      {u"ID Like 5", err::CriteriaTypeMismatch},
      {u"Data = \"x\"", err::CriteriaTypeMismatch},
      {u"Data Like \"x*\"", err::CriteriaTypeMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.criterion));
    try {
      Criterion crit(c.criterion, cols);
      // Reached when the constructor did not throw. ADD_FAILURE records the failure and goes on,
      // so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), c.error) << utf8(e.description());
      // The number alone is not enough; an empty or one-word description fails here.
      EXPECT_GT(e.description().size(), 30u);
    }
  }
}

TEST(Criteria, MessagesNameTheProblem) {
  const auto cols = fixture();
  // Returns the description of the error, or an empty string if the criterion is accepted. Nothing
  // can be found in an empty string, so an accepted criterion fails the checks below.
  auto text = [&](const char16_t* criterion) {
    try {
      Criterion c(criterion, cols);
    } catch (const Error& e) {
      return e.description();
    }
    return std::u16string();
  };
  // The message has to show the bracketed spelling, which is the form that works for a name with a
  // blank.
  EXPECT_NE(text(u"Last Name = \"x\"").find(u"[Last Name]"), std::u16string::npos);
  EXPECT_NE(text(u"Nobody = 1").find(u"Nobody"), std::u16string::npos);
  EXPECT_NE(text(u"ID = \"12\"").find(u"ID holds numbers"), std::u16string::npos);
  EXPECT_NE(text(u"Name = \"abc").find(u"closing quote"), std::u16string::npos);
}

TEST(Criteria, DeepNestingIsRefusedNotCrashed) {
  const auto cols = fixture();
  // These parentheses are never closed, so an Error is due in any case. The point is that it
  // arrives as an exception and does not exhaust the stack.
  std::u16string deep(100000, u'(');
  EXPECT_THROW(Criterion(deep + u"ID = 1", cols), Error);
  std::u16string chain = u"ID = 1";
  // Gives 5001 comparisons in a row without a single parenthesis. The criterion is well formed, so
  // it is refused for its length alone, and the limit has to cover long chains as well as nesting.
  for (int i = 0; i < 5000; ++i) chain += u" OR ID = 1";
  EXPECT_THROW(Criterion(chain, cols), Error);
  std::u16string nots;
  // Sets a lower bound for that limit: 150 levels must still be accepted and evaluated.
  for (int i = 0; i < 150; ++i) nots += u"NOT ";
  EXPECT_EQ(matching(cols, nots + u"ID = 1"), Rows{0});  // an even number of Nots cancels out
}

TEST(LikePatterns, LiteralForms) {
  struct Case { const char16_t* pattern; bool literal; const char32_t* text; bool prefix; };
  // A pattern counts as literal when its one wildcard, if it has any, is a star at the end. Its
  // text is folded, so "Ab*" becomes "ab" with isPrefix set. A bracketed star is an ordinary
  // character, so "a[*]*" is the prefix "a*", and repeated stars at the end count as one. "*"
  // alone is the empty prefix.
  const Case cases[] = {
      {u"Ab*", true, U"ab", true}, {u"ab", true, U"ab", false}, {u"*", true, U"", true},
      {u"a[*]*", true, U"a*", true}, {u"a**", true, U"a", true}, {u"a*b", false, U"", false},
      {u"a?*", false, U"", false}, {u"*a", false, U"", false}, {u"a#*", false, U"", false},
      {u"[ab]*", false, U"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.pattern));
    LikePattern p(c.pattern);
    // Stops the whole test on a mismatch, because the lines below dereference the optional.
    ASSERT_EQ(p.literal().has_value(), c.literal);
    if (c.literal) {
      EXPECT_EQ(p.literal()->text, c.text);
      EXPECT_EQ(p.literal()->isPrefix, c.prefix);
    }
  }
  // Supplementary characters count as one character.
  EXPECT_TRUE(LikePattern(u"?x").matches(u"😀x"));
  // The emoji takes two UTF-16 units, so a matcher counting units would see three characters here
  // and wrongly accept.
  EXPECT_FALSE(LikePattern(u"??x").matches(u"😀x"));
  // Backtracking stays linear enough on a pathological pattern.
  EXPECT_FALSE(LikePattern(u"*a*a*a*a*a*a*a*b").matches(std::u16string(2000, u'a')));
}

}  // namespace
}  // namespace gp
