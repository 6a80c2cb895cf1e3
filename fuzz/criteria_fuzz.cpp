// Criteria over a small typed list: whatever the criterion, every find direction must
// give the record the sequential scan gives (or the same error), whether an index
// answers it or not.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "data/recordset.h"
#include "fuzz_input.h"
#include "platform/error.h"
#include "platform/strings.h"

namespace {

using gp::ColumnData;

// Pairs that differ only by case, with and without accents, stand beside ß and ss, and the Kelvin
// sign U+212A beside k, where case folding is easy to get wrong. The quotes and the star also have
// a meaning inside a criterion.
const std::vector<std::u16string> kTexts = {u"", u"a", u"A", u"ab", u"Ab", u"b", u"é", u"É", u"ß", u"ss",
                                            u"\u212A", u"k", u"😀", u"*", u"'", u"\"", u"a b", u"Zz", u"0", u"10"};
// Criterion pieces: fields, operators, literals and the grammar's words.
const std::vector<std::u16string> kPieces = {
    u"Name", u"[Name]", u"ID", u"Born", u"Score", u"[No such]", u" = ", u" <> ", u" < ", u" <= ", u" > ", u" >= ",
    u" Like ", u" Is Null", u" Is Not Null", u" Between ", u" And ", u" Or ", u"Not ", u" In (", u")", u"(", u", ",
    u"'a'", u"'A*'", u"'[a-c]*'", u"'[!a]?'", u"'#'", u"'é'", u"'ß'", u"''", u"'it''s'", u"\"b\"", u"1", u"-2.5",
    u"1E3", u"#1/2/2000#", u"#2000-01-02 10:30#", u"True", u"False", u"Null", u"'*'", u"'?b'", u"3"};

// Null 15% of the time, else a whole number from -3 to 3, a quarter step from 0 to 9.75, any bit
// pattern of a double (NaN and infinities included) or any 32-bit integer.
std::optional<double> number(gp::fuzz::Input& in) {
  if (in.chance(15)) return std::nullopt;
  switch (in.below(4)) {
    case 0: return double(int(in.below(7)) - 3);
    case 1: return double(in.below(40)) / 4;
    case 2: return in.real();
    default: return double(int32_t(in.u32()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gp::fuzz::Input in(data, size);
  const size_t rows = in.below(24);
  std::vector<std::optional<std::u16string>> names;
  std::vector<std::optional<double>> ids, born, score;
  for (size_t r = 0; r < rows; ++r) {
    names.push_back(in.chance(10) ? std::nullopt : std::optional(in.chance(80) ? in.pick(kTexts) : in.units(4)));
    // Six possible values over up to 23 rows make duplicates common, so a find that picks the
    // wrong one of several equal rows shows up.
    ids.push_back(in.chance(10) ? std::nullopt : std::optional(double(in.below(6))));
    std::optional<double> day = number(in);
    // A day that is not finite or too large becomes 36526 to 36528 in half steps; Score keeps such
    // values as they come.
    if (day && (!std::isfinite(*day) || std::fabs(*day) > 2958465)) day = 36526 + double(in.below(5)) / 2;
    born.push_back(day);
    score.push_back(number(in));
  }
  std::u16string criterion;
  if (in.chance(70)) {
    // One to eight pieces in any order, so many criteria are malformed and test that both ways
    // refuse alike.
    for (size_t k = in.below(8) + 1; k > 0; --k) criterion += in.pick(kPieces);
  } else {
    criterion = gp::u16(std::string(in.rest()));
  }

  auto build = [&] {
    std::vector<ColumnData> cols;
    cols.push_back(ColumnData::ofNumbers(u"ID", ids));
    cols.push_back(ColumnData::ofTexts(u"Name", names));
    cols.push_back(ColumnData::ofDates(u"Born", born));
    cols.push_back(ColumnData::ofNumbers(u"Score", score, gp::ftype::Double));
    return gp::Recordset(std::move(cols), 1);
  };
  gp::Recordset rs = build();
  const int32_t n = rs.recordCount();

  // The scan's answer, or the error number it gives.
  auto scan = [&](int32_t start, bool forward) -> std::pair<int32_t, int32_t> {
    try {
      return {rs.scanFind(criterion, start, forward), 0};
    } catch (const gp::Error& e) {
      // A scan without a match also gives a negative row, but with error 0, so the second number
      // tells the two apart.
      return {-1, e.number()};
    }
  };
  enum { First, Last, Next, Previous };
  // All six finds run on one recordset, each starting where the one before left it. The second
  // Next and Previous therefore start from a position the first pair reached.
  for (int mode : {First, Last, Next, Previous, Next, Previous}) {
    const int32_t pos = rs.position();
    int32_t start = 0;
    bool forward = true;
    switch (mode) {
      case First: break;
      case Last: start = n - 1; forward = false; break;
      // The current row itself is left out: at row 2 of 5, Next scans from 3 and Previous from 1.
      // A position outside the rows starts at the nearest end instead.
      case Next: start = pos < 0 ? 0 : pos + 1; break;
      case Previous: start = pos >= n ? n - 1 : pos - 1; forward = false; break;
    }
    auto [want, wantError] = scan(start, forward);
    int32_t gotError = 0;
    try {
      switch (mode) {
        case First: rs.findFirst(criterion); break;
        case Last: rs.findLast(criterion); break;
        case Next: rs.findNext(criterion); break;
        default: rs.findPrevious(criterion); break;
      }
    } catch (const gp::Error& e) {
      gotError = e.number();
    }
    if (gotError != wantError) __builtin_trap();
    if (gotError) return 0;
    // Without a match the find must set noMatch and leave the position alone: from row 2 it stays
    // at 2. With one, noMatch is 0 and the position is the scan's row.
    if (want < 0 ? (rs.noMatch() == 0 || rs.position() != pos) : (rs.noMatch() != 0 || rs.position() != want))
      __builtin_trap();
  }
  return 0;
}
