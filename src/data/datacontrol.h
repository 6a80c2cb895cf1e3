// The data control: opens the list's recordset from its settings through one of the
// database engines (engines/engine.h) and notifies its owner. Connect "Access" (the
// design value) or empty selects a database file by its content; DatabaseName is the
// path of an existing file, opened read-only. Connect "ODBC;<connection string>" reads
// from a server through its ODBC driver; DatabaseName is not used for it. A row source
// the host holds (row_source.h), when given, replaces all three.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "data/open_limits.h"
#include "data/recordset.h"

namespace gp {

class RowSource;

class DataControl {
 public:
  DataControl();
  ~DataControl();
  // The recordset's notifications point at this object.
  DataControl(const DataControl&) = delete;
  DataControl& operator=(const DataControl&) = delete;

  std::u16string databaseName;
  std::u16string recordSource;   // table or view name, or one SELECT statement
  std::u16string connect = u"Access";
  int16_t defaultCursorType = 0;
  int16_t defaultType = 2;
  int16_t options = 0;
  int16_t recordsetType = 1;     // 0 table, 1 dynaset, 2 snapshot
  int16_t exclusive = 0;
  int16_t readOnly = -1;
  std::u16string caption = u"Data1";
  // What an opening may spend (open_limits.h): the host's to set.
  OpenLimits limits;
  // Rows the host holds: while set, refresh reads them instead of the record source
  // (Connect, DatabaseName and RecordSource are then not used). The host's to set.
  std::shared_ptr<RowSource> rowSource;

  // Owner notifications, synchronous; arguments by reference.
  std::function<void()> onReposition;
  std::function<void(int16_t& action, int16_t& save)> onValidate;
  std::function<void(int16_t& dataErr, int16_t& response)> onError;

  // Closes and re-opens the recordset from the settings and makes its first record
  // current (Reposition). Errors: 3024 missing file (no file is created), 3170 unknown
  // Connect, 3219 a record source that is not one read-only statement, 3078 no such
  // table, 3061 a parameter, 3049 for other engine failures, 3151 an ODBC connection
  // that failed and 3146 an ODBC call that failed, 380 a RecordsetType other than 0, 1,
  // 2; 7 when the rows pass the memory ceiling or the memory runs out, 3059 when the
  // opening runs past its time limit or is cancelled; 5 for a refresh called while one
  // is under way (from the progress callback). An empty RecordSource gives no
  // recordset. The open recordset is replaced only once the
  // new one is read: on an error it stays, and so it does when the Validate raised
  // for leaving its current record (action Close) is cancelled.
  void refresh();

  // The open recordset, or none.
  std::shared_ptr<Recordset> recordset() const { return recordset_; }
  // Hands in a recordset (of this kind) or none; the data control becomes the receiver
  // of its notifications, and the recordset it held before stops notifying it. No
  // notification is raised and the current record stays as it is.
  void setRecordset(std::shared_ptr<Recordset> rs);
  // The recordset, or Error 91 when there is none.
  Recordset& requireRecordset() const;

  // A data error outside any call of the owner (raises onError); for hosts and tests.
  // Returns the Response the owner left (1, the default: show the error).
  int16_t reportDataError(int16_t dataErr);

 private:
  std::shared_ptr<Recordset> recordset_;
  int16_t opening_ = 0;  // True while refresh has the engine read (FlagScope); a refresh then is refused
};

class ReadBudget;

// Opens the record source through the engine the settings select; the recordset has no
// owner yet. Throws as DataControl::refresh does (memory running out is error 7, never
// std::bad_alloc). `budget` bounds the opening (none: no bound).
std::shared_ptr<Recordset> openRecordset(const std::u16string& connect, const std::u16string& databaseName,
                                         const std::u16string& recordSource, int16_t recordsetType,
                                         ReadBudget* budget = nullptr);
// The same for a database file with Connect empty: whichever file engine its first bytes
// select (SQLite, Jet, ACE).
std::shared_ptr<Recordset> openFileRecordset(const std::u16string& path, const std::u16string& recordSource,
                                             int16_t recordsetType);

}  // namespace gp
