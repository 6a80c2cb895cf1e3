// The data control: picks an engine for its settings, opens the recordset through it and
// wires the recordset's notifications to its owner.
#include "data/datacontrol.h"

#include <new>
#include <stdexcept>

#include "data/engines/engine.h"
#include "data/row_source.h"
#include "platform/flags.h"
#include "platform/strings.h"

namespace gp {

namespace {

void checkRecordsetType(int16_t recordsetType) {
  if (recordsetType < 0 || recordsetType > 2)
    throw Error(err::InvalidPropertyValue,
                u"Invalid property value: RecordsetType must be 0 (table), 1 (dynaset) or 2 (snapshot).");
}

}  // namespace

// A failed allocation leaves the try block before the error text is built, so the partly read
// columns are already released when the throw at the end needs memory. Other errors pass through
// unchanged.
std::shared_ptr<Recordset> openRecordset(const std::u16string& connect, const std::u16string& databaseName,
                                         const std::u16string& recordSource, int16_t recordsetType,
                                         ReadBudget* budget) {
  checkRecordsetType(recordsetType);
  // Stands in for a null budget; declared outside the try so that it outlives the read that refers
  // to it.
  UnlimitedBudget unlimited;
  try {
    auto columns = readRecordSource(connect, databaseName, recordSource, budget ? *budget : unlimited);
    return std::make_shared<Recordset>(std::move(columns), recordsetType);
  } catch (const std::bad_alloc&) {
    // The rows read so far are freed by now, so the error can be made.
  } catch (const std::length_error&) {
  }
  throw Error(err::OutOfMemory, u"Out of memory: the list's rows do not fit in the memory there is. Narrow the "
                                u"record source (a WHERE clause, fewer fields) so that it gives fewer rows.");
}

std::shared_ptr<Recordset> openFileRecordset(const std::u16string& path, const std::u16string& recordSource,
                                             int16_t recordsetType) {
  return openRecordset(u"", path, recordSource, recordsetType);
}

// ===== Data control =====

DataControl::DataControl() = default;

// The recordset is shared and may outlive this object, while its callbacks capture this. The owner
// test leaves the callbacks alone when another control has taken the recordset over since.
DataControl::~DataControl() {
  if (recordset_ && recordset_->notifyOwner == this) {
    recordset_->onValidate = nullptr;
    recordset_->onReposition = nullptr;
    recordset_->notifyOwner = nullptr;
  }
}

void DataControl::refresh() {
  // Runs even with an empty record source, so a bad Connect is reported although nothing would be
  // opened.
  if (!rowSource) checkConnect(connect);
  if (opening_) throw Error(err::InvalidCall, u"The list cannot be refreshed while it is being opened.");
  std::shared_ptr<Recordset> fresh;
  if (rowSource) {
    // The flag covers only this block, so the Validate and Reposition handlers further down run
    // with it cleared.
    FlagScope opening(opening_);
    LimitedBudget budget(limits);
    fresh = openRowSource(*rowSource, recordsetType, &budget);
  } else if (!trimBlanks(recordSource).empty()) {
    FlagScope opening(opening_);
    LimitedBudget budget(limits);
    fresh = openRecordset(connect, databaseName, recordSource, recordsetType, &budget);
  }
  // The old recordset is left only when the new one opened and nobody vetoes it.
  if (auto old = recordset_; old && !old->bof() && !old->eof()) {
    int16_t a = action::Close, save = 0;
    if (onValidate) onValidate(a, save);
    // A handler that sets the action to 0 cancels: fresh is dropped and the old recordset stays
    // attached.
    if (a == 0) return;
  }
  setRecordset(fresh);
  // Must follow setRecordset, which connects the callbacks; otherwise the Reposition for the first
  // record would not reach this control's owner.
  if (fresh) fresh->enterFirstRecord();
}

void DataControl::setRecordset(std::shared_ptr<Recordset> rs) {
  if (rs == recordset_) return;
  if (recordset_ && recordset_->notifyOwner == this) {
    recordset_->onValidate = nullptr;
    recordset_->onReposition = nullptr;
    recordset_->notifyOwner = nullptr;
  }
  recordset_ = std::move(rs);
  if (recordset_) {
    // The owner's handler is looked up at each call, so it may be assigned or replaced after the
    // recordset is attached.
    recordset_->onValidate = [this](int16_t& a, int16_t& s) {
      if (onValidate) onValidate(a, s);
    };
    recordset_->onReposition = [this] {
      if (onReposition) onReposition();
    };
    recordset_->notifyOwner = this;
  }
}

Recordset& DataControl::requireRecordset() const {
  if (!recordset_) throw Error(err::ObjectRequired, u"Object variable not set: the list has no recordset.");
  return *recordset_;
}

int16_t DataControl::reportDataError(int16_t dataErr) {
  // Stays 1 when no handler is set or the handler leaves it alone.
  int16_t response = 1;  // show the error
  if (onError) onError(dataErr, response);
  return response;
}

}  // namespace gp
