// Rows a host already holds (a table model of its toolkit, an array of its own) as the
// list's source: the host implements RowSource, and the data control, given one, reads
// it into its snapshot exactly where it would read an engine's rows, so finds, the
// bound-value lookup and the list's events work as over a database. readRowSource is
// the one writer that lays a source's values down by field type; the engines lay theirs
// down in engines/ (the same column rules, recordset.h).
//
// The read is synchronous, on the caller's thread, inside the data control's refresh: a
// source changed afterwards shows after the next refresh only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/recordset.h"
#include "platform/locale.h"
#include "platform/variant.h"

namespace gp {

class ReadBudget;

struct RowField {
  std::u16string name;
  // A field-type code (recordset.h), or 0 to take it from the first value that is not
  // Null: a String is Text, a whole number Long, another number Double, and a Currency,
  // Boolean or Date its own type. A field without any value is Text.
  int16_t type = 0;
};

class RowSource {
 public:
  virtual ~RowSource() = default;
  // Called in this order by one read: fields, then rowCount, then the values row by row.
  virtual std::vector<RowField> fields() = 0;
  virtual int32_t rowCount() = 0;
  // A cell: Empty or Null for no value, else a String, a number, a Boolean or a Date. A
  // value that is not of its field's kind (a word in a number field) is kept as read and
  // matches no comparison, as an engine's would. An Object is read through its value.
  virtual Variant value(int32_t row, int field) = 0;
  // The regional settings by which a number or date in a text field becomes its text
  // and a text in a date field is read as a date.
  virtual const Locale& locale() const { return Locale::enUS(); }
};

// The columns of every row of `source`. Errors: 3265 for a field without a name, 7
// when the rows pass the budget's memory ceiling (or the memory runs out), 3059 when the
// budget ends the read; a RowSource's own gp::Error passes through.
std::vector<ColumnData> readRowSource(RowSource& source, ReadBudget& budget);

// A recordset of those columns, as openRecordset gives one for a record source (380 for
// a recordset type other than 0, 1, 2).
std::shared_ptr<Recordset> openRowSource(RowSource& source, int16_t recordsetType, ReadBudget* budget = nullptr);

}  // namespace gp
