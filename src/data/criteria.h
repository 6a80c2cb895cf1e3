// Find criteria: our own parser and evaluator for the conditions the Find methods take.
// The text rules it shares with the per-field indexes (findindex.h) and the Jet engine
// are folding.h's and like.h's. Nothing here is ever handed to SQL.
//
// Grammar (keywords without regard to case):
//   criterion  := or
//   or         := and { OR and }          and := not { AND not }
//   not        := NOT not | "(" or ")" | predicate
//   predicate  := field ( op literal | [NOT] LIKE text | IS [NOT] NULL
//                        | [NOT] BETWEEN literal AND literal
//                        | [NOT] IN "(" literal { "," literal } ")" )
//   op         := = | <> | < | <= | > | >=
//   field      := a plain identifier (letters, digits, "_"), or [any name in brackets]
//   literal    := "text" | 'text' (a doubled quote stands for one) | #date#
//                 | [+|-] number ("." as decimal point, optional exponent) | True | False
//                 | Null
// Dates: #mm/dd/yyyy# or #yyyy-mm-dd#, with an optional time hh:mm[:ss] [AM|PM], or a
// time alone.
//
// Values follow three-valued logic: a Null field value makes a comparison unknown, and
// only a criterion that is true for a row matches it, so Null matches nothing (not even
// <> or NOT). Text compares without regard to case: both sides are case-folded code
// point by code point (Unicode simple default folding, so "ß" stays apart from "ss"),
// then ordered by code point. Like matches the whole value: "*" any run, "?" one
// character, "#" one digit 0-9, "[list]", "[!list]" and ranges "[a-f]", also folded.
//
// Types: a text field takes text literals; a number field (every type that is neither
// text, date nor blob) takes numbers and True/False (-1/0); a Boolean field counts any
// non-zero number as True; a currency field rounds a number to 4 decimals; a date field
// takes dates. Nothing else is coerced: text against a number or date field, a number
// against a date or text field are error 3464. Like takes a text pattern on any field
// but a blob and matches the value's text (numbers with "." and dates as mm/dd/yyyy
// with the time when there is one). Blob fields allow only Is [Not] Null.
// Field names match exactly, else without regard to case.
//
// Errors, each with a text naming the problem: 3075 syntax (a blank in an unbracketed
// name, an unterminated literal, a bad date or Like pattern), 3070 an unknown field,
// 3464 a literal of the wrong type for its field.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/folding.h"
#include "data/like.h"
#include "data/recordset.h"

namespace gp {

// ---- Criteria.

enum class Tri : uint8_t { False, True, Unknown };

// A single range of one field's sort order that an index can answer: the criterion is
// true exactly for the rows whose (non-Null, readable) value lies in it.
struct IndexRange {
  enum class Bound : uint8_t { Open, Inclusive, Exclusive };
  int field = -1;
  Bound low = Bound::Open, high = Bound::Open;
  double lowNumber = 0, highNumber = 0;   // number and date fields
  std::u32string lowText, highText;       // text fields (folded)
  bool prefix = false;                    // text: the values starting with lowText
};

class Criterion {
 public:
  // Parses `text` and binds it to the columns (which must outlive the criterion).
  Criterion(std::u16string_view text, std::span<const ColumnData> columns);
  ~Criterion();
  Criterion(Criterion&&) noexcept;
  Criterion& operator=(Criterion&&) noexcept;

  Tri evaluate(int32_t row) const;
  bool matches(int32_t row) const { return evaluate(row) == Tri::True; }
  // The range an index can answer, when the whole criterion is one comparison
  // (=, <, <=, >, >=), one Between, or one Like on a text field whose pattern is a literal
  // text with or without one trailing "*"; nullopt otherwise (the caller scans).
  std::optional<IndexRange> indexRange() const;

  struct Node;

 private:
  std::vector<Node> nodes_;  // nodes_.back() is the root
  std::span<const ColumnData> columns_;
};

// ---- The typed find: the one-field criteria the control writes, bound without text.

// Whether `name` written unbracketed before an operator reads back as that very field
// name: a plain identifier that is no keyword. Only such names take the typed find.
bool isPlainFieldName(std::u16string_view name);
// The field a criterion names by `name` (exactly, else without regard to case), or -1.
int findFieldIndex(std::span<const ColumnData> columns, std::u16string_view name);
// The value inside "#...#" of a date literal, as the parser reads it; nullopt when the
// parser refuses it.
std::optional<double> parseDateLiteral(std::u16string_view inner);
// The range of `field op literal` with op one of =, >= and Like, exactly as
// Criterion(text).indexRange() gives it for the criterion text of that shape; false
// when that text would be refused or the criterion is not one range (a wildcard other
// than one trailing "*", Like on a field that is not text), leaving the caller to the
// text. `range` is reused so that its texts keep their buffers.
bool shapeRange(std::span<const ColumnData> columns, const FindShape& shape, IndexRange& range);
// The field a shape's name stands for (a plain name that finds a field), or -1: what
// shapeRange resolves first, for a caller that keeps it from find to find.
int shapeField(std::span<const ColumnData> columns, std::u16string_view name);
// shapeRange with the field already resolved by shapeField (-1: false).
bool shapeRange(std::span<const ColumnData> columns, const FindShape& shape, int field, IndexRange& range);

// Whether row `row` of `column` lies in `range` (the index's own membership test;
// agrees with Criterion::evaluate for the criterion the range came from).
bool inIndexRange(const ColumnData& column, int32_t row, const IndexRange& range);

// The readable value of a number or date row: false for Null and values kept as read.
inline bool hasComparableNumber(const ColumnData& c, int32_t row) {
  double v = c.numbers[size_t(row)];
  return !c.nulls[size_t(row)] && v == v;
}

}  // namespace gp
