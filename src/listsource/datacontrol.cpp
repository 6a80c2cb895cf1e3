// STUB: to be written. The data control over SQLite.
#include "listsource/datacontrol.h"
namespace gp {
DataControl::DataControl() = default;
DataControl::~DataControl() = default;
void DataControl::refresh() {}
void DataControl::setRecordset(std::shared_ptr<Recordset> rs) { recordset_ = std::move(rs); }
// Turns a missing recordset into the ObjectRequired error, so callers can use the result without a
// null test. The reference lasts only while something still holds that recordset, and setRecordset
// drops this control's hold.
Recordset& DataControl::requireRecordset() const { if (!recordset_) throw Error(err::ObjectRequired); return *recordset_; }
void DataControl::reportDataError(int16_t e) { int16_t r = 1; if (onError) onError(e, r); }
std::shared_ptr<Recordset> openSqliteRecordset(const std::u16string&, const std::u16string&, int16_t) { return nullptr; }
}  // namespace gp
