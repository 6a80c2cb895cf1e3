// List source setup: ImpostaDataControl, which refreshes the data control and resolves
// the bound field and the search field of its recordset; the properties that configure
// the data control; ListRefresh and Refresh; and the forwarding of the data control's
// Error and Validate notifications to the host as Error and ListValidate.
//
// Field resolution matches names exactly (case and all). The control keeps only the two
// fields' names and type codes, never field objects. Only ImpostaDataControl handles
// errors (3024 and 91 mark the list unavailable, anything else is reported); the
// setters and methods pass the data control's errors to the host. A successful run also
// starts building the find indexes of the two fields in the background.
#include <string>
#include <vector>

#include "control/gridpick_p.h"

namespace gp {

namespace {

// Index of the first field named exactly `name`, or -1.
int fieldNamed(Recordset& rs, const std::u16string& name) {
  Fields fields = rs.fields();
  const int count = fields.count();
  for (int i = 0; i < count; ++i)
    if (fields.item(i)->name() == name) return i;
  return -1;
}

// Starts building the find indexes of the search field (every key release finds on it)
// and of the bound field (every lookup of the bound value) as the list opens, in the
// background: the list is shown without waiting for them, and a find waits only for
// the index it needs. The search field's is named first (on one core it is built
// first), as the first key release is the likelier first find. Only a head start: a
// failure here (short of memory, no thread) is left to the find that needs the index.
// The builds raise nothing.
void prepareFindIndexes(Recordset& rs, int search, int bound, bool searching) noexcept {
  if (rs.recordsetType() == 0) return;  // a table-type list has no finds
  try {
    std::vector<int> fields;
    if (searching && search >= 0) fields.push_back(search);
    if (bound >= 0) fields.push_back(bound);  // nothing more to do when it is the search field
    rs.startIndexBuilds(fields);
  } catch (...) {
  }
}

}  // namespace

void GridPick::ImpostaDataControl() {
  st_.mNoListReported = False;  // a new opening: its missing list is told again
  try {
    Data1.refresh();  // the first row's Reposition still uses the previous names

    // Bound field: by name only (a number is read as a name too); else the first field.
    Recordset& rs = Data1.requireRecordset();
    Variant boundKey = props_.BoundField;
    int bound = fieldNamed(rs, UnNull2(boundKey).rawString());
    if (bound < 0) bound = 0;
    {
      auto field = rs.fields().item(bound);
      st_.mBoundFieldName = field->name();
      st_.mBoundFieldType = field->type();
    }

    // Search field: a number is a 0-based index, a text a name; the bound field when
    // the recordset has no such field.
    Recordset& searched = Data1.requireRecordset();  // asked for again, as it always was
    Variant searchKey = props_.ListSearchField;
    int search = bound;
    if (searchKey.isNumeric(locale())) {
      const double index = roundHalfEven(Val2(searchKey).toR8(locale()));
      if (index < 0) throw Error(err::NotInCollection);  // names no field
      if (double(searched.fieldCount()) >= index + 1) search = int(index);
    } else {
      int named = fieldNamed(searched, UnNull2(searchKey).rawString());
      if (named >= 0) search = named;
    }
    {
      auto field = searched.fields().item(search);
      st_.mSearchFieldName = field->name();
      st_.mSearchFieldType = field->type();
    }

    st_.mTextIsBound = flag(st_.mSearchFieldName == st_.mBoundFieldName && !nonZero(props_.OnListOnly));
    st_.mListUnavailable = False;
    if (auto list = Data1.recordset()) prepareFindIndexes(*list, search, bound, !isTrue(props_.SearchDisable));
  } catch (const Error& e) {
    if (siteSwallows(ReportSite::ImpostaDataControl, e.number())) st_.mListUnavailable = True;
    else report(ReportSite::ImpostaDataControl, e);
  }
}

void GridPick::letBoundField(const Variant& v) {
  setAndNotify(props_.BoundField, v, u"BoundField");
  ImpostaDataControl();
}

void GridPick::letListSearchField(const Variant& v) {
  setAndNotify(props_.ListSearchField, v, u"ListSearchField");
  ImpostaDataControl();
}

std::u16string GridPick::getListDataBaseName() const { return Data1.databaseName; }
void GridPick::letListDataBaseName(const std::u16string& v) {
  setAndNotify(Data1.databaseName, v, u"ListDataBaseName");
  ImpostaDataControl();
  Resize();
}

std::u16string GridPick::getListRecordSource() const { return Data1.recordSource; }
void GridPick::letListRecordSource(const std::u16string& v) {
  setAndNotify(Data1.recordSource, v, u"ListRecordSource");
  ImpostaDataControl();
  Resize();
}

std::u16string GridPick::getConnect() const { return Data1.connect; }
void GridPick::letConnect(const std::u16string& v) { setAndNotify(Data1.connect, v, u"Connect"); }

int16_t GridPick::getDefaultCursorType() const { return Data1.defaultCursorType; }
void GridPick::letDefaultCursorType(int16_t v) { setAndNotify(Data1.defaultCursorType, v, u"DefaultCursorType"); }

int16_t GridPick::getDefaultType() const { return Data1.defaultType; }
void GridPick::letDefaultType(int16_t v) { setAndNotify(Data1.defaultType, v, u"DefaultType"); }

int16_t GridPick::getOptions() const { return Data1.options; }
void GridPick::letOptions(int16_t v) { setAndNotify(Data1.options, v, u"Options"); }

int16_t GridPick::getListRecordsetType() const { return Data1.recordsetType; }
void GridPick::letListRecordsetType(int16_t v) { setAndNotify(Data1.recordsetType, v, u"ListRecordsetType"); }

std::shared_ptr<Recordset> GridPick::getListRecordset() const { return Data1.recordset(); }

void GridPick::setListRecordset(const Variant& v) {
  // A recordset of the data control's kind, or Nothing; the fields are not resolved again.
  if (!v.isObject()) throw Error(err::TypeMismatch);
  std::shared_ptr<Recordset> rs;
  if (v.rawObject()) {
    rs = v.objectAs<Recordset>();
    if (!rs) throw Error(err::TypeMismatch);
  }
  Data1.setRecordset(std::move(rs));
  st_.mNoListReported = False;
  site_.propertyChanged(u"ListRecordset");
}

void GridPick::ListRefresh() {
  Variant current(Text1.text());
  const std::u16string saved = UnNull(current).toString(locale());
  st_.mNoListReported = False;
  Data1.refresh();  // its Reposition may write the first row into both texts
  // The fields are not resolved again: the indexes follow the names already resolved.
  if (auto list = Data1.recordset())
    prepareFindIndexes(*list, fieldNamed(*list, st_.mSearchFieldName),
                       fieldNamed(*list, st_.mBoundFieldName), !isTrue(props_.SearchDisable));
  Text1.setText(saved);
  Text1_Change();
}

void GridPick::Refresh() { site_.repaint(); }

void GridPick::Data1_Error(int16_t& dataErr, int16_t& response) {
  raiseTwoI2(event::Error, dataErr, response);
}

void GridPick::Data1_Validate(int16_t& action, int16_t& save) {
  raiseTwoI2(event::ListValidate, action, save);
}

}  // namespace gp
