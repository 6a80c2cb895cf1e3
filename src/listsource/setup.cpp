// STUB: to be written. ImpostaDataControl, list-source properties, Error and Validate.
#include "control/gridpick.h"
namespace gp {
// Passes the list-source properties through to Data1, which holds their only copy, so each getter
// reads what Data1 has at that moment. The choice of bound and search fields lives in props_
// instead. The setters only assign, and none of them opens or reloads the list.
void GridPick::ImpostaDataControl() {}
// Kept as a Variant, so the caller's number or text is stored without being resolved to a column
// here.
void GridPick::letBoundField(const Variant& v) { props_.BoundField = v; }
void GridPick::letListSearchField(const Variant& v) { props_.ListSearchField = v; }
std::u16string GridPick::getListDataBaseName() const { return Data1.databaseName; }
void GridPick::letListDataBaseName(const std::u16string& v) { Data1.databaseName = v; }
std::u16string GridPick::getListRecordSource() const { return Data1.recordSource; }
void GridPick::letListRecordSource(const std::u16string& v) { Data1.recordSource = v; }
std::u16string GridPick::getConnect() const { return Data1.connect; }
void GridPick::letConnect(const std::u16string& v) { Data1.connect = v; }
int16_t GridPick::getDefaultCursorType() const { return Data1.defaultCursorType; }
void GridPick::letDefaultCursorType(int16_t v) { Data1.defaultCursorType = v; }
int16_t GridPick::getDefaultType() const { return Data1.defaultType; }
void GridPick::letDefaultType(int16_t v) { Data1.defaultType = v; }
int16_t GridPick::getOptions() const { return Data1.options; }
void GridPick::letOptions(int16_t v) { Data1.options = v; }
int16_t GridPick::getListRecordsetType() const { return Data1.recordsetType; }
void GridPick::letListRecordsetType(int16_t v) { Data1.recordsetType = v; }
// The shared pointer gives the caller a share in ownership, so a recordset it holds stays alive
// even if Data1 lets go of its own.
std::shared_ptr<Recordset> GridPick::getListRecordset() const { return Data1.recordset(); }
void GridPick::setListRecordset(const Variant&) {}
void GridPick::ListRefresh() {}
void GridPick::Refresh() {}
void GridPick::Data1_Error(int16_t&, int16_t&) {}
void GridPick::Data1_Validate(int16_t&, int16_t&) {}
}  // namespace gp
