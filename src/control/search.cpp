// The incremental search: the criterion rule shared with the bound-value lookup, the
// choice of operator for a typed text, the key-release handler of Text2 that moves the
// list to the first row matching the typed text, the change handler of Text2, the
// SearchDisable property, and the query whether the typed text matches no row.
//
// A search only positions the list: the Reposition it causes is marked with
// mIgnoreReposition so that no row value reaches the text boxes. Each key release makes
// one find (plus one move to the last row when nothing matches); the recordset's own
// indexes make the find fast, so nothing is cached here. The criterion goes to the
// recordset as its shape (field, operator, value), which it answers as it would the
// criterion's text, or else as text to its own criterion parser; never to SQL. A find
// that lands on another row with the very text of the current one moves the list back:
// the user would see no move, but leaving the control would choose that other row.
// Rows' texts are compared in the column where they lie: a key release copies no row.
#include <cmath>
#include <string>

#include "control/gridpick_p.h"
#include "data/criteria.h"
#include "data/folding.h"
#include "platform/strings.h"

namespace gp {

namespace {

std::u16string twoDigits(int v) {
  std::u16string s;
  s += char16_t(u'0' + (v / 10) % 10);
  s += char16_t(u'0' + v % 10);
  return s;
}

// "mm/dd/yyyy" (the date literal between its "#" signs), with " hh:nn:ss" only when
// `withTime` and the date has a time of day.
std::u16string dateLiteral(double date, bool withTime) {
  DateParts p = splitDate(date);
  std::u16string year;
  for (int y = p.year, k = 0; k < 4; ++k, y /= 10) year.insert(year.begin(), char16_t(u'0' + y % 10));
  std::u16string lit = twoDigits(p.month) + u"/" + twoDigits(p.day) + u"/" + year;
  if (withTime && (p.hour || p.minute || p.second))
    lit += u" " + twoDigits(p.hour) + u":" + twoDigits(p.minute) + u":" + twoDigits(p.second);
  return lit;
}

// The operator as the criterion parser reads it, blanks and all.
std::u16string operatorText(FindShape::Op op) {
  switch (op) {
    case FindShape::Op::Equal: return u" = ";
    case FindShape::Op::AtLeast: return u" >= ";
    case FindShape::Op::Like: break;
  }
  return u" Like ";
}

// The column named `name` (as Fields::item finds it), or -1.
int columnNamed(const Recordset& rs, const std::u16string& name) {
  for (int i = 0; i < rs.fieldCount(); ++i)
    if (rs.column(i).name == name) return i;
  return -1;
}

// A text row of a text column as it is, without a variant; nullptr for a Null, a row
// kept as read, or a column of another kind (those go through their variant).
bool plainText(const ColumnData& c, int32_t row, std::string_view& out) {
  if (c.kind != ColumnData::Kind::Text || c.asReadValue(row)) return false;
  out = c.isNull(row) ? std::string_view() : c.text(row);
  return true;
}

// Whether folded `value` (as the list stores it) starts with folded `prefix`, folding
// as it goes.
bool startsWithFoldedText(std::string_view value, std::u16string_view prefix) {
  const char *a = value.data(), *ae = a + value.size();
  const char16_t *b = prefix.data(), *be = b + prefix.size();
  while (b < be) {
    if (a == ae || foldCodePoint(nextCodePoint(a, ae)) != foldCodePoint(nextCodePoint(b, be))) return false;
  }
  return true;
}

}  // namespace

std::optional<GridPick::SearchValue> GridPick::searchValue(const std::u16string& text, int16_t fieldType,
                                                           FindShape::Op op) {
  SearchValue v;
  if (ftype::isText(fieldType)) {
    v.kind = FindShape::Kind::Text;
    v.text = trimBlanks(text);  // what UnNull2 gives for a text
    return v;
  }
  Variant t(text);
  if (ftype::isDate(fieldType)) {
    if (text.empty() || !t.isDate(locale())) return std::nullopt;
    // The search runs from midnight of the day typed; the lookup of a bound value needs
    // its time as well, or a value with a time of day would never be found.
    v.kind = FindShape::Kind::Date;
    v.text = dateLiteral(t.toDate(locale()), op == FindShape::Op::Equal);
  } else {
    if (text.empty() || !t.isNumeric(locale())) return std::nullopt;
    v.kind = FindShape::Kind::Number;
    v.number = Val2(t).toR8(locale());
  }
  return v;
}

std::u16string GridPick::criterionText(const std::u16string& fieldName, FindShape::Op shapeOp,
                                       const SearchValue& v) {
  const std::u16string op = operatorText(shapeOp);
  switch (v.kind) {
    // The text searched for is the text given (trimmed of blanks), quotes and all.
    case FindShape::Kind::Text: return fieldName + op + quoteDoubled(v.text, u'"');
    case FindShape::Kind::Date: return fieldName + op + u"#" + v.text + u"#";
    case FindShape::Kind::Number: break;
  }
  return fieldName + op + Locale::enUS().exactNumberText(v.number);
}

std::optional<std::u16string> GridPick::SearchCriterion(const std::u16string& text,
                                                        const std::u16string& fieldName,
                                                        int16_t fieldType, FindShape::Op op) {
  auto v = searchValue(text, fieldType, op);
  if (!v) return std::nullopt;
  return criterionText(fieldName, op, *v);
}

void GridPick::findFirstBy(Recordset& rs, const std::u16string& fieldName, FindShape::Op op,
                           const SearchValue& v) {
  // The recordset answers the criterion's shape directly when it can; the text is
  // written only when it cannot (an error to report, a find it scans for).
  FindShape shape;
  shape.field = fieldName;
  shape.op = op;
  shape.kind = v.kind;
  shape.text = v.text;
  shape.number = v.number;
  if (!rs.findFirst(shape)) rs.findFirst(criterionText(fieldName, op, v));
}

FindShape::Op GridPick::SearchOperator(const std::u16string& typed) {
  if (typed.empty()) return FindShape::Op::AtLeast;
  if (typed.find_first_of(u"#*?") != std::u16string::npos) return FindShape::Op::Like;
  // Positions count from 1; an absent character has position 0.
  auto position = [&](char16_t c) {
    size_t at = typed.find(c);
    return at == std::u16string::npos ? size_t(0) : at + 1;
  };
  if (position(u']') > position(u'[')) return FindShape::Op::Like;
  return FindShape::Op::AtLeast;
}

void GridPick::Text2_KeyUp(int16_t& keyCode, int16_t& shift) {
  if (isTrue(st_.mIgnoreKeyUp)) {
    st_.mIgnoreKeyUp = False;
  } else if (!isTrue(props_.SearchDisable)) {
    try {
      const std::u16string typed = Text2.text();
      const FindShape::Op op = SearchOperator(typed);
      // Held for the whole search: host handlers run inside the find (ListValidate).
      const std::shared_ptr<Recordset> held = Data1.recordset();
      Recordset& rs = held ? *held : Data1.requireRecordset();
      st_.mUnmatched = False;
      bool unmatched = !typed.empty();  // until a row matches
      if (rs.recordCount() >= 1) {
        st_.mIgnoreReposition = True;  // consumed by Data1_Reposition
        auto value = searchValue(typed, st_.mSearchFieldType, op);
        if (value) {
          const int32_t from = rs.absolutePosition();
          st_.mIgnoreReposition = True;  // consumed by Data1_Reposition
          findFirstBy(rs, st_.mSearchFieldName, op, *value);
          if (isTrue(rs.noMatch())) {
            st_.mIgnoreReposition = True;  // consumed by Data1_Reposition
            rs.moveLast(0);
          } else {
            unmatched = !foundRowHolds(typed, op, *value);
          }
          // Another row with the very text of the row the list stood on looks the same
          // to the user, but leaving the control would choose it: the list stays.
          if (from >= 0 && rs.absolutePosition() != from && sameSearchText(rs, from, rs.absolutePosition())) {
            st_.mIgnoreReposition = True;  // consumed by Data1_Reposition
            rs.moveTo(from, action::Bookmark);
          }
        }
      }
      st_.mUnmatched = flag(unmatched);
      st_.mSearchedText = typed;
      st_.mSearchedList = held;
    } catch (const Error& e) {
      // Without a recordset every key would say so again: once for each opening.
      const bool noList = e.number() == err::ObjectRequired && !Data1.recordset();
      if (!noList || !isTrue(st_.mNoListReported)) report(ReportSite::Text2KeyUp, e);
      if (noList) st_.mNoListReported = True;
    }
  }
  st_.mIgnoreReposition = False;
  raiseKey(event::KeyUp, keyCode, shift);
}

std::u16string GridPick::searchTextAt(const Recordset& rs, int field, int32_t row) {
  Variant v = rs.valueAt(row, field);
  // As currentFieldText reads the current row.
  if (st_.mSearchFieldName == st_.mBoundFieldName && v.type() == VarType::Double)
    return locale().exactNumberText(v.rawR8());
  return UnNull(v).toString(locale());
}

bool GridPick::sameSearchText(const Recordset& rs, int32_t a, int32_t b) {
  const int field = columnNamed(rs, st_.mSearchFieldName);
  if (field < 0 || a < 0 || b < 0 || a >= rs.recordCount() || b >= rs.recordCount()) return false;
  const ColumnData& c = rs.column(field);
  std::string_view ta, tb;
  if (plainText(c, a, ta) && plainText(c, b, tb)) return ta == tb;
  try {
    return searchTextAt(rs, field, a) == searchTextAt(rs, field, b);
  } catch (const Error&) {
    return false;
  }
}

bool GridPick::foundRowHolds(const std::u16string& typed, FindShape::Op op, const SearchValue& v) {
  // A Like pattern is a match by itself; " >= " finds the first row from the value on,
  // which holds the typed text only when it begins with it (as the find compares) or,
  // for a number or a date, is that very number or day.
  if (op == FindShape::Op::Like) return true;
  try {
    Recordset& rs = Data1.requireRecordset();
    const int field = columnNamed(rs, st_.mSearchFieldName);
    const int32_t row = rs.absolutePosition();
    std::string_view text;
    if (field >= 0 && row >= 0 && v.kind == FindShape::Kind::Text && plainText(rs.column(field), row, text)) {
      if (rs.column(field).isNull(row)) return v.text.empty();
      return startsWithFoldedText(text, v.text);
    }
    Variant found = Data1.requireRecordset().fields().item(st_.mSearchFieldName)->value();
    if (found.isNull()) return v.kind == FindShape::Kind::Text && v.text.empty();
    switch (v.kind) {
      case FindShape::Kind::Text: return startsWithFolded(UnNull(found).toString(locale()), foldText(v.text));
      case FindShape::Kind::Number: return found.toR8(locale()) == v.number;
      case FindShape::Kind::Date: {
        // The day is the whole part, before 1900 too (its fraction is the time of day).
        const Variant t(typed);
        return std::trunc(found.toDate(locale())) == std::trunc(t.toDate(locale()));
      }
    }
  } catch (const Error&) {
  }
  return false;
}

bool GridPick::textMatchesNoRow() const {
  if (!isTrue(st_.mUnmatched)) return false;
  const std::shared_ptr<Recordset> list = Data1.recordset();
  return list && list == st_.mSearchedList.lock() && Text2.text() == st_.mSearchedText;
}

void GridPick::Text2_Change() {
  if (isTrue(st_.mTextIsBound)) {
    const std::u16string typed = Text2.text();
    st_.mIgnoreBoundChange = True;  // consumed by Text1_Change
    Text1.setText(typed);
    st_.mIgnoreBoundChange = False;
  }
  raise(event::Change);
}

void GridPick::letSearchDisable(int16_t v) { setAndNotify(props_.SearchDisable, v, u"SearchDisable"); }

}  // namespace gp
