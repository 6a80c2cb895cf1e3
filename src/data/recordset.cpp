// Recordset storage, values, fields, moves and finds. The field-type table for declared
// SQL types is here too, since the recordset's values follow it. Opening a recordset
// from SQLite is the data control's; criteria are parsed by criteria.cpp; indexes are
// findindex.cpp's.
//
// Moves and finds notify synchronously: Validate before the current record changes
// (a handler that leaves Action 0 cancels the move), Reposition after. A handler may
// re-enter (find or move again) or drop the last reference to the recordset; each
// notifying call keeps the recordset alive until it returns.
#include "data/recordset.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <new>

#include "data/criteria.h"
#include "data/findindex.h"
#include "platform/background.h"
#include "platform/column_text.h"
#include "platform/large_buffer.h"
#include "platform/parallel.h"
#include "platform/strings.h"

namespace gp {

// ===== Declared types =====

int16_t fieldTypeForDeclared(std::u16string_view declared) {
  // Upper case, no "(size)" and single blanks: "varchar (20)" -> "VARCHAR".
  std::string t;
  for (char16_t c : declared) {
    if (c == u'(') break;
    char a = c < 0x80 ? char(c) : '?';
    if (a >= 'a' && a <= 'z') a = char(a - 32);
    if (a == ' ' || a == '\t' || a == '\r' || a == '\n') {
      if (!t.empty() && t.back() != ' ') t += ' ';
      continue;
    }
    t += a;
  }
  while (!t.empty() && t.back() == ' ') t.pop_back();
  if (t.empty()) return 0;
  struct Name { const char* name; int16_t type; };
  static const Name names[] = {
      {"INTEGER", ftype::Long}, {"INT", ftype::Long}, {"INT4", ftype::Long}, {"MEDIUMINT", ftype::Long},
      {"LONG", ftype::Long}, {"COUNTER", ftype::Long}, {"AUTOINCREMENT", ftype::Long},
      {"SMALLINT", ftype::Integer}, {"INT2", ftype::Integer}, {"SHORT", ftype::Integer},
      {"TINYINT", ftype::Byte}, {"BYTE", ftype::Byte},
      {"BIGINT", ftype::BigInt}, {"INT8", ftype::BigInt}, {"BIG INT", ftype::BigInt},
      {"UNSIGNED BIG INT", ftype::BigInt},
      {"REAL", ftype::Double}, {"DOUBLE", ftype::Double}, {"FLOAT", ftype::Double},
      {"DOUBLE PRECISION", ftype::Double}, {"FLOAT8", ftype::Double},
      {"SINGLE", ftype::Single}, {"FLOAT4", ftype::Single},
      {"NUMERIC", ftype::Decimal}, {"DECIMAL", ftype::Decimal},
      {"MONEY", ftype::Currency}, {"CURRENCY", ftype::Currency}, {"SMALLMONEY", ftype::Currency},
      {"BOOLEAN", ftype::Boolean}, {"BOOL", ftype::Boolean}, {"BIT", ftype::Boolean},
      {"YESNO", ftype::Boolean}, {"LOGICAL", ftype::Boolean},
      {"DATE", ftype::Date}, {"DATETIME", ftype::Date}, {"SMALLDATETIME", ftype::Date},
      {"DATETIME2", ftype::Date},
      {"TIME", ftype::Time}, {"TIMESTAMP", ftype::Timestamp},
      {"CHAR", ftype::Char}, {"NCHAR", ftype::Char}, {"CHARACTER", ftype::Char},
      {"NATIVE CHARACTER", ftype::Char},
      {"VARCHAR", ftype::Text}, {"TEXT", ftype::Text}, {"NVARCHAR", ftype::Text},
      {"VARCHAR2", ftype::Text}, {"NVARCHAR2", ftype::Text}, {"CHARACTER VARYING", ftype::Text},
      {"VARYING CHARACTER", ftype::Text}, {"STRING", ftype::Text},
      {"CLOB", ftype::Memo}, {"MEMO", ftype::Memo}, {"LONGTEXT", ftype::Memo},
      {"MEDIUMTEXT", ftype::Memo}, {"NTEXT", ftype::Memo}, {"LONGVARCHAR", ftype::Memo},
      {"LONGCHAR", ftype::Memo},
      {"BLOB", ftype::LongBinary}, {"IMAGE", ftype::LongBinary}, {"LONGBINARY", ftype::LongBinary},
      {"LONGBLOB", ftype::LongBinary}, {"OLEOBJECT", ftype::LongBinary},
      {"GUID", ftype::Guid}, {"UUID", ftype::Guid}, {"UNIQUEIDENTIFIER", ftype::Guid},
      {"BINARY", ftype::Binary}, {"VARBINARY", ftype::Binary},
  };
  for (const Name& n : names)
    if (t == n.name) return n.type;
  // "TIMESTAMP WITH TIME ZONE", "DOUBLE UNSIGNED": the first word decides.
  if (size_t blank = t.find(' '); blank != std::string::npos) {
    std::string first = t.substr(0, blank);
    for (const Name& n : names)
      if (first == n.name) return n.type;
  }
  // The engine's own affinity rules, in its order.
  if (t.find("INT") != std::string::npos) return ftype::Long;
  if (t.find("CHAR") != std::string::npos || t.find("CLOB") != std::string::npos ||
      t.find("TEXT") != std::string::npos)
    return ftype::Text;
  if (t.find("BLOB") != std::string::npos) return ftype::LongBinary;
  if (t.find("REAL") != std::string::npos || t.find("FLOA") != std::string::npos ||
      t.find("DOUB") != std::string::npos)
    return ftype::Double;
  return 0;
}

// ===== Columns =====

namespace pod_memory {

void* resize(void* p, size_t from, size_t to) {
  const bool wasLarge = from >= kLarge, large = to >= kLarge;
  if (!p) return large ? largeAllocate(to) : std::malloc(to);
  if (wasLarge == large) return large ? largeResize(p, from, to) : std::realloc(p, to);
  void* q = large ? largeAllocate(to) : std::malloc(to);
  if (!q) return nullptr;
  std::memcpy(q, p, from < to ? from : to);
  release(p, from);
  return q;
}

void release(void* p, size_t bytes) {
  if (bytes >= kLarge) largeFree(p, bytes);
  else std::free(p);
}

}  // namespace pod_memory

void ColumnData::startAs(int16_t fieldType) {
  type = fieldType;
  if (ftype::isText(fieldType) || fieldType == ftype::Guid) kind = Kind::Text;
  else if (ftype::isDate(fieldType)) kind = Kind::Date;
  else if (fieldType == ftype::Binary || fieldType == ftype::LongBinary) kind = Kind::Blob;
  else kind = Kind::Number;
  if (kind == Kind::Text) textStarts.push_back(0);
}

void ColumnData::appendNull() {
  nulls.push_back(true);
  switch (kind) {
    case Kind::Text: textStarts.push_back(uint32_t(textBytes.size())); break;
    case Kind::Blob: blobs.emplace_back(); break;
    default: numbers.push_back(0); break;
  }
}

void ColumnData::checkInvariants() const {
#ifndef NDEBUG
  const size_t rows = nulls.size();
  switch (kind) {
    case Kind::Text:
      assert(textStarts.size() == rows + 1 && textStarts[0] == 0 && textStarts[rows] == textBytes.size());
      for (size_t r = 0; r < rows; ++r) {
        assert(textStarts[r] <= textStarts[r + 1]);
        assert(!nulls[r] || textStarts[r] == textStarts[r + 1]);
      }
      break;
    case Kind::Number:
    case Kind::Date:
      assert(numbers.size() == rows);
      for (size_t r = 0; r < rows; ++r) assert(!nulls[r] || numbers[r] == 0);
      break;
    case Kind::Blob:
      assert(blobs.size() == rows);
      for (size_t r = 0; r < rows; ++r) assert(!nulls[r] || blobs[r].empty());
      break;
  }
  for (size_t k = 0; k < asRead.size(); ++k) {
    const int32_t row = asRead[k].first;
    assert(row >= 0 && size_t(row) < rows && !nulls[size_t(row)]);
    assert(k == 0 || asRead[k - 1].first < row);
    (void)row;
  }
#endif
}

const Variant* ColumnData::asReadValue(int32_t row) const {
  if (asRead.empty()) return nullptr;
  auto it = std::lower_bound(asRead.begin(), asRead.end(), row,
                             [](const std::pair<int32_t, Variant>& e, int32_t r) { return e.first < r; });
  return (it != asRead.end() && it->first == row) ? &it->second : nullptr;
}

ColumnData ColumnData::ofTexts(std::u16string name, const std::vector<std::optional<std::u16string>>& values,
                               int16_t type) {
  ColumnData c;
  c.kind = Kind::Text;
  c.name = std::move(name);
  c.type = type;
  c.textStarts.push_back(0);
  for (const auto& v : values) {
    c.nulls.push_back(!v.has_value());
    c.packText(v ? std::u16string_view(*v) : std::u16string_view());
  }
  return c;
}

void ColumnData::packText(std::u16string_view t) {
  char* w = textBytes.extend(t.size() * 3);
  textBytes.commit(encodeColumnText(t.data(), t.size(), w));
  if (textBytes.size() > UINT32_MAX) throw Error(err::OutOfMemory, u"The list's texts are too large to hold.");
  textStarts.push_back(uint32_t(textBytes.size()));
}

std::u16string ColumnData::text16(int32_t row) const { return columnText16(text(row)); }

ColumnData ColumnData::ofNumbers(std::u16string name, const std::vector<std::optional<double>>& values,
                                 int16_t type) {
  ColumnData c;
  c.kind = Kind::Number;
  c.name = std::move(name);
  c.type = type;
  for (const auto& v : values) {
    c.nulls.push_back(!v.has_value());
    c.numbers.push_back(v.value_or(0));
  }
  return c;
}

ColumnData ColumnData::ofDates(std::u16string name, const std::vector<std::optional<double>>& values,
                               int16_t type) {
  ColumnData c = ofNumbers(std::move(name), values, type);
  c.kind = Kind::Date;
  return c;
}

namespace {

Variant numberValue(int16_t type, double x) {
  auto integral = [x](double lo, double hi) { return x >= lo && x <= hi && std::trunc(x) == x; };
  switch (type) {
    case ftype::Boolean: return Variant::booleanRaw(x != 0 ? -1 : 0);
    case ftype::Byte:
    case ftype::Integer:
      if (integral(-32768, 32767)) return Variant::i2(int16_t(x));
      [[fallthrough]];
    case ftype::Long:
    case ftype::BigInt:
      if (integral(-2147483648.0, 2147483647.0)) return Variant::i4(int32_t(x));
      return Variant::r8(x);
    case ftype::Currency: {
      double scaled = std::nearbyint(x * 10000.0);
      if (std::fabs(scaled) < 9.2e18) return Variant::currency(int64_t(scaled));
      return Variant::r8(x);
    }
    case ftype::Single: return Variant::r4(float(x));
    default: return Variant::r8(x);
  }
}

}  // namespace

Variant columnValue(const ColumnData& c, int32_t row) {
  if (c.nulls[size_t(row)]) return Variant::null();
  if (const Variant* v = c.asReadValue(row)) return *v;
  switch (c.kind) {
    case ColumnData::Kind::Text: return Variant::string(c.text16(row));
    case ColumnData::Kind::Date: return Variant::date(c.numbers[size_t(row)]);
    case ColumnData::Kind::Blob: {
      // No byte arrays in a variant: one character a byte keeps every value intact.
      const auto& b = c.blobs[size_t(row)];
      return Variant::string(std::u16string(b.begin(), b.end()));
    }
    case ColumnData::Kind::Number: break;
  }
  return numberValue(c.type, c.numbers[size_t(row)]);
}

// ===== Fields =====

namespace {
[[noreturn]] void noField(int index, int count) {
  std::u16string range = count ? u"numbered 0 to " + u16(std::to_string(count - 1)) : u"none";
  throw Error(err::NotInCollection, u"Item not found in this collection: there is no field " +
                                        u16(std::to_string(index)) + u" (the list's fields are " + range + u").");
}
}  // namespace

const std::u16string& Field::name() const { return rs_->columns_[size_t(index_)].name; }
int16_t Field::type() const { return rs_->columns_[size_t(index_)].type; }
Variant Field::value() const { return rs_->currentValue(index_); }

int16_t Fields::count() const { return rs_->fieldCount(); }

std::shared_ptr<Field> Fields::item(int index) const {
  if (index < 0 || index >= rs_->fieldCount()) noField(index, rs_->fieldCount());
  return std::make_shared<Field>(rs_, index);
}

std::shared_ptr<Field> Fields::item(const std::u16string& name) const {
  for (int i = 0; i < rs_->fieldCount(); ++i)
    if (rs_->column(i).name == name) return item(i);
  throw Error(err::NotInCollection,
              u"Item not found in this collection: the list has no field named \"" + name + u"\".");
}

std::shared_ptr<Field> Fields::item(const Variant& key, const Locale& loc) const {
  Variant k = key.resolved();
  if (k.isString()) return item(k.rawString());
  if (k.isNull()) throw Error(err::InvalidUseOfNull);
  if (k.isEmpty() || k.isNumberType()) return item(int(k.toI4(loc)));
  throw Error(err::TypeMismatch, u"Type mismatch: a field is named by its name or its index.");
}

// ===== Recordset =====

struct Recordset::Impl {
  // The index slots are shared with the builds that run in the background: `indexes`,
  // `outOfMemory` and `building` are read and written under `m` only. An index is whole
  // when it enters its slot and never changes or leaves it after (the rows never
  // change), so a find holds it without the lock. All three are sized with the columns.
  std::mutex m;
  std::condition_variable settled;  // a background build has settled one of its fields
  std::vector<std::unique_ptr<FieldIndex>> indexes;  // by field, built ahead or on first use
  std::vector<bool> outOfMemory;  // by field: its build failed; its finds scan
  std::vector<bool> building;     // by field: a background build has it still to settle
  std::atomic<bool> stop{false};  // set as the recordset goes: the builds leave early
  std::vector<std::unique_ptr<BackgroundWork>> builders;  // the owner's thread's only

  IndexRange shapeRange;  // the typed find's range, kept for its text buffers
  // The field names typed finds gave and the fields they resolve to (the columns never
  // change): the search field and the bound field, so neither is read again per find.
  struct ResolvedName {
    std::u16string name;
    int field = -1;
    bool used = false;
  };
  ResolvedName resolved[2];
  int nextResolved = 0;
  int shapeField(const std::vector<ColumnData>& columns, std::u16string_view name) {
    for (const ResolvedName& r : resolved)
      if (r.used && r.name == name) return r.field;
    ResolvedName& r = resolved[nextResolved];
    nextResolved = (nextResolved + 1) % 2;
    r.field = gp::shapeField(columns, name);
    r.name.assign(name);
    r.used = true;
    return r.field;
  }

  void size(size_t fields) {
    indexes.resize(fields);
    outOfMemory.resize(fields);
    building.resize(fields);
  }

  // With `lock` held: until no background build has `field` left to settle. A find
  // waits rather than scans meanwhile: the wait is paid once, and a scan would be paid
  // again at every key typed meanwhile, competing with the build for the same cores.
  void await(std::unique_lock<std::mutex>& lock, int field) {
    settled.wait(lock, [&] { return !building[size_t(field)]; });
  }
  void awaitAll(std::unique_lock<std::mutex>& lock) {
    settled.wait(lock, [&] { return std::find(building.begin(), building.end(), true) == building.end(); });
  }

  // The index of a field, built here if no build has made it (after waiting for one
  // under way). std::bad_alloc leaves the slot empty and marks the field.
  FieldIndex& index(const std::vector<ColumnData>& columns, int field) {
    std::unique_lock lock(m);
    await(lock, field);
    if (FieldIndex* built = indexes[size_t(field)].get()) return *built;
    lock.unlock();
    std::unique_ptr<FieldIndex> built;
    try {
      built = std::make_unique<FieldIndex>(columns[size_t(field)]);
    } catch (const std::bad_alloc&) {
      lock.lock();
      outOfMemory[size_t(field)] = true;
      throw;
    }
    lock.lock();
    outOfMemory[size_t(field)] = false;
    indexes[size_t(field)] = std::move(built);
    return *indexes[size_t(field)];
  }

  // The index a find uses, or nullptr when it could not be built for want of memory
  // (now or before): the find then scans, which gives the same record.
  FieldIndex* forFind(const std::vector<ColumnData>& columns, int field) {
    {
      std::unique_lock lock(m);
      await(lock, field);
      if (outOfMemory[size_t(field)]) return nullptr;
      if (FieldIndex* built = indexes[size_t(field)].get()) return built;
    }
    try {
      return &index(columns, field);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }

  // A background build's work: the fields side by side (on one core, one after the other
  // in the order given), each settled (an index, or marked short of memory, or left to
  // the finds when stopped) as soon as its build ends, so that a find waits only for its
  // own field. Every field is settled whatever fails, so no find waits for ever.
  void buildInBackground(const std::vector<ColumnData>& columns, const std::vector<int>& fields) noexcept {
    auto buildOne = [&](size_t i) noexcept {
      const int field = fields[i];
      std::unique_ptr<FieldIndex> built;
      bool shortOfMemory = false;
      if (!stop.load(std::memory_order_relaxed)) {
        try {
          built = std::make_unique<FieldIndex>(columns[size_t(field)], &stop);
        } catch (const std::bad_alloc&) {
          shortOfMemory = true;
        } catch (...) {  // stopped: the recordset is going
        }
      }
      std::lock_guard lock(m);
      if (built) indexes[size_t(field)] = std::move(built);
      outOfMemory[size_t(field)] = shortOfMemory;
      building[size_t(field)] = false;
      settled.notify_all();
    };
    try {
      parallelFor(fields.size(), buildOne);
    } catch (...) {  // the loop itself failed (no thread for it): its fields go to the finds
    }
    std::lock_guard lock(m);
    for (int field : fields) building[size_t(field)] = false;
    settled.notify_all();
  }

  void stopBuilds() {
    stop.store(true, std::memory_order_relaxed);
    for (auto& b : builders) b->join();
    builders.clear();
  }
};

Recordset::Recordset(std::vector<ColumnData> columns, int16_t type)
    : impl_(std::make_unique<Impl>()), columns_(std::move(columns)), type_(type) {
  int64_t rows = -1;
  for (ColumnData& c : columns_) {
    size_t stored = 0;
    switch (c.kind) {
      case ColumnData::Kind::Text: stored = c.textStarts.empty() ? c.texts.size() : c.textStarts.size() - 1; break;
      case ColumnData::Kind::Number:
      case ColumnData::Kind::Date: stored = c.numbers.size(); break;
      case ColumnData::Kind::Blob: stored = c.blobs.size(); break;
    }
    if (c.nulls.empty()) c.nulls.assign(stored, false);
    const size_t count = c.nulls.size();
    if (stored > count) throw Error(err::InvalidCall, u"The field " + c.name + u" holds more values than rows.");
    // Rows past the stored values must be Null; they get empty values.
    for (size_t r = stored; r < count; ++r)
      if (!c.nulls[r]) throw Error(err::InvalidCall, u"The field " + c.name + u" holds fewer values than rows.");
    if (rows < 0) rows = int64_t(count);
    if (int64_t(count) != rows) throw Error(err::InvalidCall, u"The fields of a recordset must hold the same number of rows.");
    switch (c.kind) {
      case ColumnData::Kind::Text:
        if (c.textStarts.empty()) {
          c.texts.resize(count);
          c.textStarts.push_back(0);
          for (const auto& t : c.texts) c.packText(t);
        } else {
          for (size_t r = stored; r < count; ++r) c.textStarts.push_back(uint32_t(c.textBytes.size()));
        }
        break;
      case ColumnData::Kind::Number:
      case ColumnData::Kind::Date: c.numbers.resize(count, 0); break;
      case ColumnData::Kind::Blob: c.blobs.resize(count); break;
    }
    std::stable_sort(c.asRead.begin(), c.asRead.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    c.checkInvariants();
  }
  if (rows > int64_t(std::numeric_limits<int32_t>::max()) - 1)
    throw Error(err::OutOfMemory, u"The list holds too many rows.");
  impl_->size(columns_.size());
}

// The builds read the columns: they are stopped and joined before the columns go.
Recordset::~Recordset() { impl_->stopBuilds(); }

int16_t Recordset::fieldCount() const { return int16_t(columns_.size()); }
const ColumnData& Recordset::column(int i) const {
  if (i < 0 || size_t(i) >= columns_.size()) noField(i, fieldCount());
  return columns_[size_t(i)];
}
int32_t Recordset::recordCount() const { return columns_.empty() ? 0 : columns_[0].size(); }
bool Recordset::bof() const { return recordCount() == 0 || pos_ < 0; }
bool Recordset::eof() const { return recordCount() == 0 || pos_ >= recordCount(); }
int32_t Recordset::absolutePosition() const { return (bof() || eof()) ? -1 : pos_; }
void Recordset::setAbsolutePosition(int32_t row) { moveTo(row, action::Bookmark); }

Variant Recordset::valueAt(int32_t row, int field) const {
  const ColumnData& c = column(field);
  if (row < 0 || row >= recordCount()) throw Error(err::NoCurrentRecord, u"No current record: there is no row " +
                                                                           u16(std::to_string(row)) + u".");
  return columnValue(c, row);
}

Variant Recordset::currentValue(int field) const {
  const ColumnData& c = column(field);
  if (bof() || eof())
    throw Error(err::NoCurrentRecord, recordCount() == 0 ? u"No current record: the list is empty."
                                                         : u"No current record: the list stands before its first "
                                                           u"or after its last record.");
  return columnValue(c, pos_);
}

namespace {

// Validate, then the move, then Reposition. The recordset stays alive across both
// notifications even if a handler drops the last reference to it, and each handler is
// called through a copy, since a handler may hand the recordset to another owner and so
// replace the very callback that is running.
struct Mover {
  static bool go(Recordset& rs, int32_t& pos, int32_t row, int16_t actionCode) {
    std::shared_ptr<Object> keep = rs.weak_from_this().lock();
    int16_t a = actionCode, save = 0;
    if (auto validate = rs.onValidate) validate(a, save);
    if (a == 0) return false;
    pos = row;
    if (auto reposition = rs.onReposition) reposition();
    return true;
  }
};

[[noreturn]] void noRecord(const char16_t* why) { throw Error(err::NoCurrentRecord, std::u16string(u"No current record: ") + why); }

}  // namespace

void Recordset::moveTo(int32_t row, int16_t actionCode) {
  if (row < 0 || row >= recordCount()) {
    if (recordCount() == 0) noRecord(u"the list is empty.");
    throw Error(err::NoCurrentRecord, u"No current record: there is no row " + u16(std::to_string(row)) + u".");
  }
  Mover::go(*this, pos_, row, actionCode);
}

void Recordset::enterFirstRecord() {
  std::shared_ptr<Object> keep = weak_from_this().lock();
  pos_ = recordCount() > 0 ? 0 : -1;
  if (auto reposition = onReposition) reposition();
}

void Recordset::moveFirst() {
  if (recordCount() == 0) noRecord(u"the list is empty.");
  Mover::go(*this, pos_, 0, action::MoveFirst);
}

void Recordset::moveLast(int32_t) {
  if (recordCount() == 0) noRecord(u"the list is empty.");
  Mover::go(*this, pos_, recordCount() - 1, action::MoveLast);
}

void Recordset::moveNext() {
  if (recordCount() == 0) noRecord(u"the list is empty.");
  if (pos_ >= recordCount()) noRecord(u"the list already stands after its last record.");
  Mover::go(*this, pos_, pos_ + 1, action::MoveNext);
}

void Recordset::movePrevious() {
  if (recordCount() == 0) noRecord(u"the list is empty.");
  if (pos_ < 0) noRecord(u"the list already stands before its first record.");
  Mover::go(*this, pos_, pos_ - 1, action::MovePrevious);
}

namespace {
enum FindMode { First, Last, Next, Previous };

int32_t scan(const Criterion& c, int32_t n, int32_t start, bool forward) {
  if (forward) {
    for (int32_t r = std::max(start, 0); r < n; ++r)
      if (c.matches(r)) return r;
  } else {
    for (int32_t r = std::min(start, n - 1); r >= 0; --r)
      if (c.matches(r)) return r;
  }
  return -1;
}
}  // namespace

void Recordset::find(const std::u16string& criteria, int mode) {
  if (type_ == 0)
    throw Error(err::OperationNotSupported,
                u"Operation is not supported for this type of object: the Find methods need a dynaset or "
                u"snapshot, and this list was opened as a table (RecordsetType 0).");
  Criterion crit(criteria, columns_);
  const int32_t n = recordCount();
  int32_t start = 0;
  bool forward = true;
  switch (mode) {
    case First: start = 0; break;
    case Last: start = n - 1; forward = false; break;
    case Next: start = pos_ < 0 ? 0 : pos_ + 1; break;
    case Previous: start = pos_ >= n ? n - 1 : pos_ - 1; forward = false; break;
  }
  int32_t row = -1;
  if (n > 0 && start >= 0 && start < n) {
    auto range = crit.indexRange();
    FieldIndex* idx = range ? impl_->forFind(columns_, range->field) : nullptr;
    row = idx ? indexedFind(*idx, *range, start, forward) : scan(crit, n, start, forward);
  }
  foundRow(row);
}

int32_t Recordset::indexedFind(const FieldIndex& idx, const IndexRange& range, int32_t start, bool forward) const {
  auto [lo, hi] = idx.positions(range);
  return forward ? idx.firstRowFrom(range, lo, hi, start) : idx.lastRowUpTo(range, lo, hi, start);
}

void Recordset::foundRow(int32_t row) {
  if (row < 0) {
    noMatch_ = -1;
    return;
  }
  noMatch_ = 0;
  Mover::go(*this, pos_, row, action::Find);
}

bool Recordset::findFirst(const FindShape& shape) {
  if (type_ == 0) return false;
  IndexRange& range = impl_->shapeRange;
  if (!shapeRange(columns_, shape, impl_->shapeField(columns_, shape.field), range)) return false;
  int32_t row = -1;
  if (recordCount() > 0) {
    FieldIndex* idx = impl_->forFind(columns_, range.field);
    if (!idx) return false;
    row = indexedFind(*idx, range, 0, true);
  }
  foundRow(row);
  return true;
}

void Recordset::findFirst(const std::u16string& c) { find(c, First); }
void Recordset::findLast(const std::u16string& c) { find(c, Last); }
void Recordset::findNext(const std::u16string& c) { find(c, Next); }
void Recordset::findPrevious(const std::u16string& c) { find(c, Previous); }

int32_t Recordset::scanFind(const std::u16string& criteria, int32_t start, bool forward) const {
  Criterion crit(criteria, columns_);
  const int32_t n = recordCount();
  if (n == 0 || (forward && start >= n) || (!forward && start < 0)) return -1;
  return scan(crit, n, start, forward);
}

bool Recordset::prepareIndex(int field) {
  const ColumnData& c = column(field);
  if (c.kind == ColumnData::Kind::Blob) return false;
  impl_->index(columns_, field);
  return true;
}

namespace {
// The fields named that have an index kind, each once, in the order given; Error 3265
// for a field that does not exist, before anything is done.
std::vector<int> indexableFields(const Recordset& rs, std::span<const int> fields) {
  std::vector<int> todo;
  for (int field : fields) {
    if (rs.column(field).kind == ColumnData::Kind::Blob) continue;
    if (std::find(todo.begin(), todo.end(), field) == todo.end()) todo.push_back(field);
  }
  return todo;
}
}  // namespace

void Recordset::prepareIndexes(std::span<const int> fields) {
  std::vector<int> todo = indexableFields(*this, fields);
  std::erase_if(todo, [&](int field) { return hasIndex(field); });
  if (todo.size() < 2) {
    for (int field : todo) prepareIndex(field);
    return;
  }
  std::vector<std::unique_ptr<FieldIndex>> built(todo.size());
  std::vector<std::exception_ptr> failed(todo.size());
  parallelFor(todo.size(), [&](size_t i) {
    try {
      built[i] = std::make_unique<FieldIndex>(columns_[size_t(todo[i])]);
    } catch (...) {
      failed[i] = std::current_exception();
    }
  });
  std::exception_ptr first;
  {
    std::lock_guard lock(impl_->m);
    for (size_t i = 0; i < todo.size(); ++i) {
      const size_t field = size_t(todo[i]);
      impl_->outOfMemory[field] = !built[i];
      impl_->indexes[field] = std::move(built[i]);
      if (failed[i] && !first) first = failed[i];
    }
  }
  if (first) std::rethrow_exception(first);
}

void Recordset::startIndexBuilds(std::span<const int> fields) {
  std::vector<int> todo = indexableFields(*this, fields);
  bool idle = false;
  {
    std::lock_guard lock(impl_->m);
    std::erase_if(todo, [&](int field) { return impl_->indexes[size_t(field)] || impl_->building[size_t(field)]; });
    idle = std::find(impl_->building.begin(), impl_->building.end(), true) == impl_->building.end();
    for (int field : todo) impl_->building[size_t(field)] = true;
  }
  // The builds already settled have ended, or all but: joining them costs nothing.
  if (idle) impl_->builders.clear();
  if (todo.empty()) return;
  bool started = false;
  try {
    auto work = std::make_unique<BackgroundWork>();
    impl_->builders.reserve(impl_->builders.size() + 1);
    Impl* impl = impl_.get();
    const std::vector<ColumnData>* columns = &columns_;
    started = work->start([impl, columns, todo] { impl->buildInBackground(*columns, todo); });
    if (started) impl_->builders.push_back(std::move(work));
  } catch (...) {
  }
  if (!started) {  // no thread (or no memory for one): the finds build what they need
    std::lock_guard lock(impl_->m);
    for (int field : todo) impl_->building[size_t(field)] = false;
    impl_->settled.notify_all();
  }
}

void Recordset::waitForIndexBuilds() const {
  std::unique_lock lock(impl_->m);
  impl_->awaitAll(lock);
}

bool Recordset::hasIndex(int field) const {
  if (field < 0 || size_t(field) >= columns_.size()) return false;
  std::unique_lock lock(impl_->m);
  impl_->await(lock, field);
  return bool(impl_->indexes[size_t(field)]);
}

size_t Recordset::indexMemory() const {
  std::unique_lock lock(impl_->m);
  impl_->awaitAll(lock);
  size_t bytes = 0;
  for (const auto& i : impl_->indexes)
    if (i) bytes += i->memoryBytes();
  return bytes;
}

}  // namespace gp
