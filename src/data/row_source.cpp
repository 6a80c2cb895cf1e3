// Laying a host's rows down as the snapshot's columns (row_source.h): each field's type
// is fixed before the first row (given, or taken from its first value), then every cell
// is written by that type's rule.
#include "data/row_source.h"

#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

#include "data/engines/engine.h"
#include "platform/error.h"

namespace gp {

namespace {

// The first value alone decides for the whole field: one that opens with 3 becomes Long, and a
// later 2.5 is still stored as the double 2.5, since number columns hold doubles whatever their
// type code.
int16_t typeOfValue(const Variant& v) {
  switch (v.type()) {
    case VarType::String: return ftype::Text;
    case VarType::Integer: case VarType::Long: return ftype::Long;
    case VarType::Currency: return ftype::Currency;
    case VarType::Boolean: return ftype::Boolean;
    case VarType::Date: return ftype::Date;
    default: return ftype::Double;
  }
}

// Shared by the type search and layDown, so a cell passed over when choosing the type is also one
// written as Null.
bool noValue(const Variant& v) { return v.isEmpty() || v.isNull() || v.isMissing(); }

// The cell as the snapshot keeps it; `held` counts the bytes laid down.
void layDown(ColumnData& c, int32_t row, const Variant& raw, const Locale& loc, size_t& held) {
  // An object is replaced by its value first; if that is again an object, the row becomes Null.
  const Variant v = raw.isObject() ? raw.resolved() : raw;
  if (noValue(v) || v.isObject()) {
    c.appendNull();
    return;
  }
  // Rows are counted by their null bits and packText does not add one, so each non-Null cell gets
  // its bit here, once, before its store is filled.
  c.nulls.push_back(false);
  switch (c.kind) {
    case ColumnData::Kind::Text: {
      const std::u16string t = v.isString() ? v.rawString() : v.toString(loc);
      // Measured as a difference because the stored form may take more bytes than the text has
      // units; the added four are the row's end offset.
      const size_t before = c.textBytes.size();
      c.packText(t);
      held += c.textBytes.size() - before + sizeof(uint32_t);
      return;
    }
    case ColumnData::Kind::Blob: {
      const std::u16string t = v.toString(loc);
      std::vector<uint8_t> bytes;
      bytes.reserve(t.size());
      // One byte a unit, the reverse of how columnValue reads a blob; a unit above 0xFF keeps its
      // low eight bits.
      for (char16_t ch : t) bytes.push_back(uint8_t(ch));
      held += bytes.size() + sizeof(bytes);
      c.blobs.push_back(std::move(bytes));
      return;
    }
    case ColumnData::Kind::Date:
    case ColumnData::Kind::Number: {
      // NaN stays when no branch below can read the cell, which makes it match no comparison.
      // Strings are parsed for date columns only; in a number column even "12" stays NaN.
      double d = std::numeric_limits<double>::quiet_NaN();
      const bool date = c.kind == ColumnData::Kind::Date;
      if (v.type() == VarType::Date) d = v.rawR8();
      else if (date && v.isString() && v.isDate(loc)) d = v.toDate(loc);
      else if (!date && v.isNumberType()) d = v.toR8(loc);
      c.numbers.push_back(d);
      held += sizeof(double);
      // Rows arrive in ascending order, which keeps asRead sorted by row as ColumnData requires.
      if (std::isnan(d)) c.asRead.emplace_back(row, v);
      return;
    }
  }
}

}  // namespace

std::vector<ColumnData> readRowSource(RowSource& source, ReadBudget& budget) {
  const std::vector<RowField> fields = source.fields();
  const int32_t rows = std::max<int32_t>(0, source.rowCount());
  const Locale& loc = source.locale();
  std::vector<ColumnData> out(fields.size());
  for (size_t f = 0; f < fields.size(); ++f) {
    if (fields[f].name.empty())
      throw Error(err::NotInCollection, u"Item not found in this collection: a field of the list's rows has no name.");
    out[f].name = fields[f].name;
    int16_t type = fields[f].type;
    // Stops at the first usable value: Null, Null, 7 takes three calls and gives Long. The filling
    // pass asks for those cells again, so a source must be able to answer for the same cell twice.
    for (int32_t r = 0; type == 0 && r < rows; ++r) {
      const Variant v = source.value(r, int(f));
      if (!noValue(v) && !v.isObject()) type = typeOfValue(v);
    }
    out[f].startAs(type == 0 ? ftype::Text : type);
  }
  size_t held = 0;
  for (int32_t r = 0; r < rows; ++r) {
    for (size_t f = 0; f < fields.size(); ++f) layDown(out[f], r, source.value(r, int(f)), loc, held);
    // Reports the running total after rows 1023, 2047 and so on; the call after the loop covers
    // the remainder, and also runs when there are no rows.
    if ((r & 1023) == 1023) budget.checkpoint(held);
  }
  budget.checkpoint(held);
  return out;
}

std::shared_ptr<Recordset> openRowSource(RowSource& source, int16_t recordsetType, ReadBudget* budget) {
  if (recordsetType < 0 || recordsetType > 2)
    throw Error(err::InvalidPropertyValue,
                u"Invalid property value: RecordsetType must be 0 (table), 1 (dynaset) or 2 (snapshot).");
  UnlimitedBudget unlimited;
  // Both ways a container reports that it cannot grow fall through to the one Error 7 below; a
  // gp::Error from the source or the budget is not caught and reaches the caller as thrown.
  try {
    return std::make_shared<Recordset>(readRowSource(source, budget ? *budget : unlimited), recordsetType);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  throw Error(err::OutOfMemory, u"Out of memory: the list's rows do not fit in the memory there is.");
}

}  // namespace gp
