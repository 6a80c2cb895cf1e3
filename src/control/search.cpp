// The incremental search: the criterion rule shared with the bound-value lookup, the
// choice of operator for a typed text, the key-release handler of Text2 that moves the
// list to the first row matching the typed text, the change handler of Text2, and the
// SearchDisable property.
//
// A search only positions the list: the Reposition it causes is marked with
// mIgnoreReposition so that no row value reaches the text boxes. Each key release makes
// one find (plus one move to the last row when nothing matches); the recordset's own
// indexes make the find fast, so nothing is cached here. Criteria are handed to the
// recordset's own criterion parser, never to SQL.
#include <string>

#include "control/gridpick_p.h"

namespace gp {

namespace {

std::u16string twoDigits(int v) {
  std::u16string s;
  s += char16_t(u'0' + (v / 10) % 10);
  s += char16_t(u'0' + v % 10);
  return s;
}

// "#mm/dd/yyyy#", with " hh:nn:ss" only when `withTime` and the date has a time of day.
std::u16string dateLiteral(double date, bool withTime) {
  DateParts p = splitDate(date);
  std::u16string year;
  for (int y = p.year, k = 0; k < 4; ++k, y /= 10) year.insert(year.begin(), char16_t(u'0' + y % 10));
  std::u16string lit = u"#" + twoDigits(p.month) + u"/" + twoDigits(p.day) + u"/" + year;
  if (withTime && (p.hour || p.minute || p.second))
    lit += u" " + twoDigits(p.hour) + u":" + twoDigits(p.minute) + u":" + twoDigits(p.second);
  return lit + u"#";
}

// A text literal in double quotes. A quote inside is doubled, so the text searched for
// is the text given (trimmed of blanks).
std::u16string textLiteral(const std::u16string& trimmed) {
  std::u16string lit = u"\"";
  for (char16_t c : trimmed) {
    if (c == u'"') lit += u'"';
    lit += c;
  }
  return lit + u"\"";
}

}  // namespace

std::optional<std::u16string> GridPick::SearchCriterion(const std::u16string& text,
                                                        const std::u16string& fieldName,
                                                        int16_t fieldType,
                                                        const std::u16string& op) {
  Variant t(text);
  std::u16string value;
  if (ftype::isText(fieldType)) {
    value = textLiteral(UnNull2(t).rawString());
  } else if (ftype::isDate(fieldType)) {
    if (text.empty() || !t.isDate(locale())) return std::nullopt;
    // The search runs from midnight of the day typed; the lookup of a bound value needs
    // its time as well, or a value with a time of day would never be found.
    value = dateLiteral(t.toDate(locale()), op == u" = ");
  } else {
    if (text.empty() || !t.isNumeric(locale())) return std::nullopt;
    value = ValxSQL(t);
  }
  return fieldName + op + value;
}

std::u16string GridPick::SearchOperator(const std::u16string& typed) {
  if (typed.empty()) return u" >= ";
  if (typed.find_first_of(u"#*?") != std::u16string::npos) return u" Like ";
  // Positions count from 1; an absent character has position 0.
  auto position = [&](char16_t c) {
    size_t at = typed.find(c);
    return at == std::u16string::npos ? size_t(0) : at + 1;
  };
  if (position(u']') > position(u'[')) return u" Like ";
  return u" >= ";
}

void GridPick::Text2_KeyUp(int16_t& keyCode, int16_t& shift) {
  if (st_.mIgnoreKeyUp == True) {
    st_.mIgnoreKeyUp = False;
  } else if (props_.SearchDisable != True) {
    try {
      const std::u16string typed = Text2.text();
      const std::u16string op = SearchOperator(typed);
      // Held for the whole search: host handlers run inside the find (ListValidate).
      const std::shared_ptr<Recordset> held = Data1.recordset();
      Recordset& rs = held ? *held : Data1.requireRecordset();
      if (rs.recordCount() >= 1) {
        st_.mIgnoreReposition = True;
        auto criterion = SearchCriterion(typed, st_.mSearchFieldName, st_.mSearchFieldType, op);
        if (criterion) {
          st_.mIgnoreReposition = True;
          rs.findFirst(*criterion);
          if (rs.noMatch() == True) {
            st_.mIgnoreReposition = True;
            rs.moveLast(0);
          }
        }
      }
    } catch (const Error& e) {
      report(ReportSite::Text2KeyUp, e);
    }
  }
  st_.mIgnoreReposition = False;
  raiseKey(event::KeyUp, keyCode, shift);
}

void GridPick::Text2_Change() {
  if (st_.mTextIsBound == True) {
    const std::u16string typed = Text2.text();
    st_.mIgnoreBoundChange = True;
    Text1.setText(typed);
    st_.mIgnoreBoundChange = False;
  }
  raise(event::Change);
}

void GridPick::letSearchDisable(int16_t v) {
  props_.SearchDisable = v;
  site_.propertyChanged(u"SearchDisable");
}

}  // namespace gp
