// Keeping the bound value (the text of Text1, offered to the host's binding as
// BoundText) and the shown text (Text2) in step with the list, both ways: the Reposition
// handler copies a row the list moved to into both texts; the Text1 change handler looks
// a bound value set from outside up in the bound field and shows its row; after a
// restore the list is moved onto the bound value's row without touching the texts.
// Also the BoundText, OnListOnly and FastMode properties.
//
// The one-shot flags of State keep the two handlers and the text boxes' own change
// notifications from feeding back: every write into a text box or move of the list made
// here re-enters the control before it returns. Flags count as true only at -1.
#include <string>

#include "control/gridpick_p.h"

namespace gp {

void GridPick::Data1_Reposition() {
  if (isTrue(st_.mIgnoreReposition)) {
    st_.mIgnoreReposition = False;  // our own find or move
  } else if (!isTrue(props_.SearchDisable) && !isTrue(props_.FastMode)) {
    // Missing fields (names of another recordset), no current record and no recordset
    // only skip the failing write; anything else is reported and ends the copy.
    bool stop = false;
    auto attempt = [&](auto&& write) {
      if (stop) return;
      try {
        write();
      } catch (const Error& e) {
        if (!siteSwallows(ReportSite::Reposition, e.number())) {
          report(ReportSite::Reposition, e);
          stop = true;
        }
      }
    };
    attempt([&] {
      st_.mIgnoreBoundChange = True;  // consumed by Text1_Change
      Text1.setText(currentFieldText(st_.mBoundFieldName));
    });
    attempt([&] {
      st_.mIgnoreKeyUp = True;  // consumed by Text2_KeyUp
      Text2.setText(currentFieldText(st_.mSearchFieldName));
    });
  }
  st_.mIgnoreKeyUp = False;
  st_.mIgnoreBoundChange = False;
}

void GridPick::Text1_Change() {
  // Runs steps up to the lookup; false only for the early end in fast mode, which skips
  // the closing step as well.
  auto lookUp = [&]() -> bool {
    if (isTrue(st_.mTextIsBound)) {
      // The bound value is the shown text too. Text2's change handler runs inside this
      // write and clears mIgnoreBoundChange, so the lookup below then runs.
      const std::u16string bound = Text1.text();
      st_.mIgnoreKeyUp = True;  // consumed by Text2_KeyUp
      Text2.setText(bound);
      st_.mIgnoreKeyUp = False;
    }
    if (isTrue(props_.FastMode)) return nonZero(st_.mTextIsBound);
    if (isTrue(st_.mIgnoreBoundChange)) {
      st_.mIgnoreBoundChange = False;  // the control wrote Text1 itself
      return true;
    }
    const std::u16string value = Text1.text();
    // Held for the whole lookup: host handlers run inside the find (ListValidate).
    const std::shared_ptr<Recordset> held = Data1.recordset();
    Recordset& rs = held ? *held : Data1.requireRecordset();
    if (rs.recordCount() < 1) return true;
    auto criterion = searchValue(value, st_.mBoundFieldType, FindShape::Op::Equal);
    if (!criterion) return true;
    st_.mIgnoreReposition = True;  // consumed by Data1_Reposition
    findFirstBy(rs, st_.mBoundFieldName, FindShape::Op::Equal, *criterion);
    if (!nonZero(st_.mTextIsBound)) {
      // The bound value stays as it is, also when no row holds it.
      if (isTrue(rs.noMatch())) Text2.setText(u"");
      else Text2.setText(currentFieldText(st_.mSearchFieldName));
    }
    return true;
  };
  try {
    if (!lookUp()) return;  // fast mode, typed text not bound: no event, no notice
  } catch (const Error& e) {
    report(ReportSite::Text1Change, e);
  }
  st_.mIgnoreReposition = False;
  if (build_ == Build::V180 || !isTrue(st_.mQuietSync)) {
    raise(event::Change);
    site_.propertyChanged(u"BoundText");
  }
}

void GridPick::standOnBoundRow() {
  // Only the list moves: the texts are the restored ones, also when no row holds the
  // value (the list then stays where it is). A list that cannot find (none, empty, a
  // table-type one) stays too; the lookups that the user's actions start report that.
  const std::shared_ptr<Recordset> held = Data1.recordset();
  if (!held || isTrue(st_.mListUnavailable)) return;
  try {
    if (held->recordCount() < 1 || held->recordsetType() == 0) return;
    auto criterion = searchValue(Text1.text(), st_.mBoundFieldType, FindShape::Op::Equal);
    if (!criterion) return;
    st_.mIgnoreReposition = True;  // consumed by Data1_Reposition
    findFirstBy(*held, st_.mBoundFieldName, FindShape::Op::Equal, *criterion);
  } catch (const Error&) {
  }
  st_.mIgnoreReposition = False;
}

std::u16string GridPick::getBoundText() const { return Text1.text(); }

void GridPick::letBoundText(const std::u16string& v) {
  if (!site_.canPropertyChange(u"BoundText")) return;
  st_.mIgnoreBoundChange = True;  // consumed by Text1_Change
  Text1.setText(v);
  site_.propertyChanged(u"BoundText");
  st_.mIgnoreBoundChange = False;
  Text1_Change();
}

void GridPick::letOnListOnly(int16_t v) { setAndNotify(props_.OnListOnly, v, u"OnListOnly"); }

void GridPick::letFastMode(int16_t v) {
  setAndNotify(props_.FastMode, v, u"FastMode");
  if (nonZero(props_.FastMode)) return;
  // Back to following the list: move it to the row of the current bound value. Build
  // 1.96 does it quietly; 1.80 raises Change and sends the notice for it.
  st_.mIgnoreBoundChange = False;
  if (build_ == Build::V180) {
    Text1_Change();
    return;
  }
  FlagScope quiet(st_.mQuietSync);
  Text1_Change();
}

}  // namespace gp
