// The SQLite engine: opens a database file read-only, runs the record source and lays
// its rows down as a columnar snapshot.
//
// Safety: the file is opened with SQLITE_OPEN_READONLY and PRAGMA query_only, through a
// URI we build from its absolute path with every special byte percent-encoded (so no
// text of the user's is ever read as a parameter), with attachments, extensions and
// untrusted schema functions off. Nothing is made or written beside the file, also for
// a WAL database (openUri). A record source is either a table or view name,
// looked up in the schema and quoted as an identifier, or one statement that must be a
// single read-only SELECT, WITH or VALUES; anything else is refused before it runs.
//
// Values: each column follows its declared type (fieldTypeForDeclared); a column
// without one takes its type from its values. ISO-8601 texts in date columns become
// day counts; a value that cannot be read as its column's type keeps its text.
#include "data/engines/sqlite.h"
#include "data/engines/iso_date.h"
#include "data/engines/text_collation.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "data/column_writer.h"
#include "data/source_text.h"
#include "platform/locale.h"
#include "platform/strings.h"

namespace gp {

namespace {

std::u16string sqliteMessage(sqlite3* db) { return u16(db ? sqlite3_errmsg(db) : "out of memory"); }

// "the database 'path'", or "the database" when the caller did not say which file.
std::u16string databaseLabel(const std::u16string& path) {
  return path.empty() ? u"the database" : u"the database '" + path + u"'";
}

[[noreturn]] void needsRecovery(const std::u16string& path, const char16_t* leftBehind) {
  throw Error(err::DatabaseError,
              u"The database '" + path + u"' needs recovery by a program that writes to it: a program that was "
              u"changing it stopped before it finished and left " + leftBehind + u" beside it. Open the database "
              u"once with a program that can write to it (which completes the recovery), then try again; the "
              u"list only reads databases and cannot recover them.");
}

[[noreturn]] void engineError(sqlite3* db, const std::u16string& path, const std::u16string& doing) {
  const int code = db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM;
  if ((code & 0xff) == SQLITE_NOMEM)
    throw Error(err::OutOfMemory, u"Out of memory while reading " + databaseLabel(path) + u" (" + doing + u").");
  if (code == SQLITE_READONLY_ROLLBACK) needsRecovery(path, u"its rollback journal");
  if (code == SQLITE_READONLY_RECOVERY || code == SQLITE_READONLY_CANTINIT)
    needsRecovery(path, u"its write-ahead log");
  std::u16string label = databaseLabel(path);
  label[0] = u'T';
  throw Error(err::DatabaseError, label + u" could not be read (" + doing + u"): " + sqliteMessage(db) + u".");
}

// ---- Reading values.

// A number in the invariant form ("." as decimal point), blanks around allowed.
std::optional<double> readNumber(const char* s, size_t n) {
  size_t i = 0;
  while (i < n && s[i] == ' ') ++i;
  while (n > i && s[n - 1] == ' ') --n;
  if (i < n && s[i] == '+') ++i;
  if (i >= n) return std::nullopt;
  double v = 0;
  auto r = std::from_chars(s + i, s + n, v);
  if (r.ec != std::errc() || r.ptr != s + n || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Lays one column of the query down, by its declared type (0: from the values), through
// the column writer. Each cell is read through its value object, fetched once: the
// statement's column calls would check the statement and the column again for its type,
// its text and its length. The text is asked for before its length, which is then the
// length of that UTF-8 text.
class ColumnReader {
 public:
  ColumnReader(std::u16string name, int16_t declared)
      : declared_(declared), w_(std::move(name), declared ? declared : ftype::Text) {}

  void add(sqlite3_value* v, int32_t row) {
    const int cls = sqlite3_value_type(v);
    if (cls == SQLITE_NULL) {
      w_.appendNull();
      if (!declared_) classes_.push_back(SQLITE_NULL);
      return;
    }
    if (!declared_) return addDynamic(v, row, cls);
    switch (w_.kind()) {
      case ColumnData::Kind::Text: addText(v, cls); break;
      case ColumnData::Kind::Blob: {
        auto* b = static_cast<const uint8_t*>(sqlite3_value_blob(v));
        w_.appendBytes(b, size_t(sqlite3_value_bytes(v)));
        break;
      }
      case ColumnData::Kind::Date: addDate(v, cls); break;
      case ColumnData::Kind::Number: addNumber(v, cls); break;
    }
  }

  // What the column holds so far (the writer's count, and an untyped column's values).
  size_t bytesHeld() const {
    return w_.bytesHeld() + classes_.capacity() + ints_.capacity() * sizeof(ints_[0]) +
           reals_.capacity() * sizeof(reals_[0]) + blobs_.capacity() * sizeof(blobs_[0]) + payload_;
  }

  ColumnData finish() {
    if (declared_) return w_.finish();
    return finishDynamic();
  }

  // Room for the rows to come (typed columns only), and the bytes a row of it takes.
  void reserve(size_t rows) {
    if (declared_) w_.reserve(rows);
  }
  size_t reservedPerRow() const {
    if (!declared_) return 0;
    switch (w_.kind()) {
      case ColumnData::Kind::Text: return sizeof(uint32_t) + 1;
      case ColumnData::Kind::Blob: return 1;
      default: return sizeof(double) + 1;
    }
  }

 private:
  // The value's UTF-8 text and its length in bytes (in that order, see above).
  static std::pair<const char*, size_t> utf8Of(sqlite3_value* v) {
    auto* s = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return {s, size_t(sqlite3_value_bytes(v))};
  }

  void pushText(sqlite3_value* v) {
    auto [s, n] = utf8Of(v);
    w_.appendUtf8(s, n);
  }

  void addText(sqlite3_value* v, int cls) {
    if (declared_ == ftype::Guid && cls == SQLITE_BLOB) {
      auto* b = static_cast<const uint8_t*>(sqlite3_value_blob(v));
      if (sqlite3_value_bytes(v) == 16) return w_.appendGuid(b);
    }
    pushText(v);
  }

  void textAsRead(const char* s, size_t n) { w_.appendUtf8AsRead(s, n); }
  void blobAsRead(sqlite3_value* v) {
    auto* b = static_cast<const uint8_t*>(sqlite3_value_blob(v));
    w_.appendAsRead(Variant::string(std::u16string(b, b + sqlite3_value_bytes(v))));
  }

  void addNumber(sqlite3_value* v, int cls) {
    if (cls == SQLITE_INTEGER) return w_.appendWhole(sqlite3_value_int64(v));
    if (cls == SQLITE_FLOAT) return w_.appendNumber(sqlite3_value_double(v));
    if (cls != SQLITE_TEXT) return blobAsRead(v);
    auto [s, n] = utf8Of(v);
    auto num = readNumber(s, n);
    if (!num && w_.type() == ftype::Boolean) {
      std::u16string word = asciiLower(trimBlanks(u16(std::string_view(s, n))));
      if (word == u"true" || word == u"yes" || word == u"on") num = -1;
      else if (word == u"false" || word == u"no" || word == u"off") num = 0;
    }
    if (!num) return textAsRead(s, n);
    w_.appendNumber(*num);
  }

  void addDate(sqlite3_value* v, int cls) {
    if (cls == SQLITE_TEXT) {
      auto [s, n] = utf8Of(v);
      if (auto d = readIsoDate(s, n)) return w_.appendDate(*d);
      return textAsRead(s, n);
    }
    if (cls == SQLITE_INTEGER) {
      int64_t i = sqlite3_value_int64(v);
      if (i >= INT32_MIN && i <= INT32_MAX) return w_.appendAsRead(Variant::i4(int32_t(i)));
      return w_.appendAsRead(Variant::r8(double(i)));
    }
    if (cls == SQLITE_FLOAT) return w_.appendAsRead(Variant::r8(sqlite3_value_double(v)));
    blobAsRead(v);
  }

  // Untyped columns keep every value as it came, and decide at the end; the writer (a
  // text column) holds the texts, an empty one for each row of another class.
  void addDynamic(sqlite3_value* v, int32_t row, int cls) {
    classes_.push_back(uint8_t(cls));
    switch (cls) {
      case SQLITE_INTEGER: {
        int64_t i = sqlite3_value_int64(v);
        ints_.emplace_back(row, i);
        if (i < INT32_MIN || i > INT32_MAX) wide_ = true;
        break;
      }
      case SQLITE_FLOAT: reals_.emplace_back(row, sqlite3_value_double(v)); break;
      case SQLITE_TEXT: pushText(v); return;
      default: {
        auto* b = static_cast<const uint8_t*>(sqlite3_value_blob(v));
        blobs_.emplace_back(row, std::vector<uint8_t>(b, b + sqlite3_value_bytes(v)));
        payload_ += blobs_.back().second.size();
        break;
      }
    }
    w_.appendUtf16(u"", 0);  // no text for this row (yet)
  }

  ColumnData finishDynamic() {
    ColumnData texts = w_.finish();
    const size_t n = texts.nulls.size();
    bool anyText = false, anyBlob = false;
    for (uint8_t cls : classes_) {
      anyText |= cls == SQLITE_TEXT;
      anyBlob |= cls == SQLITE_BLOB;
    }
    const bool anyNumber = !ints_.empty() || !reals_.empty();
    // The column of the kind the values decide, laid down by row through a writer.
    auto lay = [&](int16_t type, auto&& value) {
      ColumnWriter out(std::move(texts.name), type);
      size_t ii = 0, ri = 0, bi = 0;
      for (size_t r = 0; r < n; ++r) {
        if (texts.nulls[r]) {
          out.appendNull();
        } else if (ii < ints_.size() && size_t(ints_[ii].first) == r) {
          value(out, r, &ints_[ii++].second, nullptr, nullptr);
        } else if (ri < reals_.size() && size_t(reals_[ri].first) == r) {
          value(out, r, nullptr, &reals_[ri++].second, nullptr);
        } else if (bi < blobs_.size() && size_t(blobs_[bi].first) == r) {
          value(out, r, nullptr, nullptr, &blobs_[bi++].second);
        } else {
          value(out, r, nullptr, nullptr, nullptr);
        }
      }
      return out.finish();
    };
    if (!anyText && !anyBlob && anyNumber) {
      const int16_t type = !reals_.empty() ? ftype::Double : (wide_ ? ftype::BigInt : ftype::Long);
      return lay(type, [](ColumnWriter& out, size_t, const int64_t* i, const double* d, const std::vector<uint8_t>*) {
        if (i) out.appendWhole(*i);
        else out.appendNumber(*d);
      });
    }
    if (anyBlob && !anyText && !anyNumber) {
      return lay(ftype::LongBinary, [](ColumnWriter& out, size_t, const int64_t*, const double*,
                                       const std::vector<uint8_t>* b) { out.appendBytes(b->data(), b->size()); });
    }
    // Text, all Null, or a mixture: everything as text.
    texts.type = ftype::Text;
    if (!anyNumber && !anyBlob) return texts;
    return lay(ftype::Text, [&](ColumnWriter& out, size_t r, const int64_t* i, const double* d,
                                const std::vector<uint8_t>* b) {
      if (i) {
        const std::u16string t = u16(std::to_string(*i));
        out.appendUtf16(t.data(), t.size());
      } else if (d) {
        const std::u16string t = Locale::enUS().numberText(*d);
        out.appendUtf16(t.data(), t.size());
      } else if (b) {
        out.appendUtf8(b->data(), b->size());
      } else {
        const std::string_view t = texts.text(int32_t(r));
        out.appendUtf8(t.data(), t.size());
      }
    });
  }

  int16_t declared_;
  ColumnWriter w_;
  // Untyped columns only.
  std::vector<uint8_t> classes_;
  std::vector<std::pair<int32_t, int64_t>> ints_;
  std::vector<std::pair<int32_t, double>> reals_;
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> blobs_;
  bool wide_ = false;
  size_t payload_ = 0;  // bytes of an untyped column's blobs
};

// How often the reader counts what it holds and asks the budget.
constexpr int32_t kRowsPerCheckpoint = 256;

// Removes the progress callback however the reading ends.
struct ProgressScope {
  sqlite3* db;
  ProgressScope(sqlite3* d, BudgetWatch& w) : db(d) {
    sqlite3_progress_handler(db, BudgetWatch::kSteps, BudgetWatch::onProgress, &w);
  }
  ~ProgressScope() { sqlite3_progress_handler(db, 0, nullptr, nullptr); }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
};

}  // namespace

int BudgetWatch::onProgress(void* self) {
  auto* w = static_cast<BudgetWatch*>(self);
  try {
    w->budget->checkpoint(w->held);
    return 0;
  } catch (...) {
    w->stop = std::current_exception();
    return 1;
  }
}

namespace {

// Room for the rows a guess expects, when all of it takes at most a quarter of the
// budget's ceiling (the texts come on top); a guess the memory cannot serve is dropped.
void reserveRows(std::vector<ColumnReader>& readers, size_t expectedRows, const ReadBudget& budget) {
  if (!expectedRows) return;
  size_t perRow = 0;
  for (const auto& r : readers) perRow += r.reservedPerRow();
  const size_t ceiling = budget.memoryCeiling();
  if (perRow == 0 || (ceiling && expectedRows > ceiling / 4 / perRow)) return;
  try {
    for (auto& r : readers) r.reserve(expectedRows);
  } catch (const std::bad_alloc&) {
    // The columns grow as the rows come instead.
  }
}

}  // namespace

std::vector<ColumnData> readSqliteStatement(sqlite3* db, sqlite3_stmt* st, ReadBudget& budget,
                                            const std::u16string& databaseName, size_t expectedRows) {
  const int columns = sqlite3_column_count(st);
  std::vector<ColumnReader> readers;
  readers.reserve(size_t(columns));
  for (int i = 0; i < columns; ++i) {
    const char* name = sqlite3_column_name(st, i);
    const char* decl = sqlite3_column_decltype(st, i);
    readers.emplace_back(u16(name ? name : ""), decl ? fieldTypeForDeclared(u16(decl)) : int16_t(0));
  }
  reserveRows(readers, expectedRows, budget);
  BudgetWatch watch{&budget, 0, nullptr};
  ProgressScope progress(db, watch);
  int32_t row = 0;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    if (row == std::numeric_limits<int32_t>::max() - 1) throw Error(err::OutOfMemory, u"The list holds too many rows.");
    for (int i = 0; i < columns; ++i) readers[size_t(i)].add(sqlite3_column_value(st, i), row);
    if (++row % kRowsPerCheckpoint == 0) {
      size_t held = readers.capacity() * sizeof(ColumnReader);
      for (const auto& r : readers) held += r.bytesHeld();
      watch.held = held;
      budget.checkpoint(held);
    }
  }
  if (watch.stop) std::rethrow_exception(watch.stop);
  if (rc != SQLITE_DONE) engineError(db, databaseName, u"reading the rows");

  std::vector<ColumnData> data;
  data.reserve(size_t(columns));
  for (auto& r : readers) data.push_back(r.finish());
  return data;
}

SqliteStatement prepareRecordSource(sqlite3* db, const std::u16string& source, const std::u16string& databaseName) {
  std::string sql;
  int rc;
  if (auto name = identifierForm(source)) {
    SqliteStatement look;
    const char* q = "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?1 COLLATE NOCASE "
                    "ORDER BY name = ?1 DESC LIMIT 1";
    if (sqlite3_prepare_v2(db, q, -1, &look.st, nullptr) != SQLITE_OK) engineError(db, databaseName, u"reading the schema");
    std::string n8 = utf8(*name);
    sqlite3_bind_text(look.st, 1, n8.data(), int(n8.size()), SQLITE_TRANSIENT);
    rc = sqlite3_step(look.st);
    if (rc == SQLITE_DONE)
      throw Error(err::TableNotFound, u"The record source names no table or query: " + databaseLabel(databaseName) +
                                          u" has no table or view named '" + *name + u"'.");
    if (rc != SQLITE_ROW) engineError(db, databaseName, u"reading the schema");
    std::u16string stored = u16(reinterpret_cast<const char*>(sqlite3_column_text(look.st, 0)));
    sql = "SELECT * FROM " + utf8(quoteIdentifier(stored));
  } else {
    sql = utf8(source);
    if (!startsAsQuery(sql.c_str()))
      refuseSource(source, u"it is neither the name of a table or view nor a SELECT statement.");
  }

  SqliteStatement st;
  const char* tail = nullptr;
  rc = sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()) + 1, &st.st, &tail);
  if (rc != SQLITE_OK) engineError(db, databaseName, u"preparing the record source");
  if (!st.st) refuseSource(source, u"it holds no statement.");
  if (tail && *skipFiller(tail, true) != '\0') refuseSource(source, u"it holds more than one statement.");
  if (!sqlite3_stmt_readonly(st.st)) refuseSource(source, u"it would change the database.");
  // Nothing gives a parameter a value: the engine would read it as Null and the list
  // would come back empty without a word.
  if (const int params = sqlite3_bind_parameter_count(st.st)) {
    const char* name = nullptr;
    for (int i = 1; i <= params && !name; ++i) name = sqlite3_bind_parameter_name(st.st, i);
    throw Error(err::TooFewParameters, u"Too few parameters: the record source has a parameter (" +
                                           u16(name ? name : "?") +
                                           u") and nothing gives it a value. Write the value into the query instead.");
  }
  return st;
}

namespace {

bool recognizesSqlite(std::span<const uint8_t> header) {
  static const char magic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
  return header.size() >= sizeof magic && std::memcmp(header.data(), magic, sizeof magic) == 0;
}

// A file: URI for `absolute` with our own parameters. Every byte of the path outside the
// unreserved characters is percent-encoded, so nothing in a file's name can read as a
// parameter, a fragment or an authority.
std::string fileUri(const std::string& absolute, const char* parameters) {
  static const char hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : absolute) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      uri += char(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri + "?" + parameters;
}

// How a read-only open leaves the folder as it was. A database in rollback mode needs
// nothing: a reader never makes a journal. A WAL database would get a -wal and a -shm
// file made beside it (and fails in a folder it cannot write), so: with no log beside
// it, or an empty one, the file alone is the whole database and is read as immutable;
// with a log and its shared-memory file (a writer has it open, or left it closed
// cleanly), both are read and neither is written; a log without its shared-memory
// file is a writer's unfinished work that only a writer can recover.
std::string openUri(const std::u16string& path, const std::filesystem::path& absolute) {
  namespace fs = std::filesystem;
  unsigned char header[20] = {};
  {
    std::ifstream in(absolute, std::ios::binary);
    in.read(reinterpret_cast<char*>(header), sizeof header);
  }
  const bool wal = header[18] == 2 || header[19] == 2;  // the write and read format versions
  if (!wal) return fileUri(absolute.string(), "mode=ro");
  std::error_code ec;
  const auto logSize = fs::file_size(fs::path(absolute.string() + "-wal"), ec);
  if (ec || logSize == 0) return fileUri(absolute.string(), "mode=ro&immutable=1");
  if (!fs::exists(fs::path(absolute.string() + "-shm"), ec)) needsRecovery(path, u"its write-ahead log");
  return fileUri(absolute.string(), "mode=ro&readonly_shm=1");
}

// Stops a statement after a few hundred of the engine's steps.
int stopAfterAFew(void* count) { return ++*static_cast<int*>(count) > 4; }

// About how many rows a record source that names a plain table holds, without reading
// them: the span of its row ids, from the two ends of its b-tree (as many as its rows,
// more where rows were deleted), capped by what a file of this size could hold. 0 (no
// guess) for anything else: a view or a query (which only running it could count), a
// virtual table, a table without row ids, one with a column that takes a row id's
// name, and any lookup that needs more than a few hundred steps, which a plain table's
// never does, so that a guess never costs the opening a second reading.
size_t rowEstimate(sqlite3* db, const std::u16string& source, uintmax_t fileBytes) {
  const auto name = identifierForm(source);
  if (!name) return 0;
  SqliteStatement look;
  const char* q = "SELECT m.name FROM sqlite_master AS m WHERE m.type = 'table' AND m.name = ?1 COLLATE NOCASE "
                  "AND m.sql NOT LIKE 'CREATE VIRTUAL%' AND NOT EXISTS (SELECT 1 FROM pragma_table_xinfo(m.name) AS c "
                  "WHERE lower(c.name) IN ('rowid', 'oid', '_rowid_')) ORDER BY m.name = ?1 DESC LIMIT 1";
  if (sqlite3_prepare_v2(db, q, -1, &look.st, nullptr) != SQLITE_OK) return 0;
  const std::string n8 = utf8(*name);
  sqlite3_bind_text(look.st, 1, n8.data(), int(n8.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(look.st) != SQLITE_ROW) return 0;
  const std::string table = utf8(quoteIdentifier(u16(reinterpret_cast<const char*>(sqlite3_column_text(look.st, 0)))));
  SqliteStatement span;
  const std::string sql = "SELECT (SELECT max(rowid) FROM " + table + ") - (SELECT min(rowid) FROM " + table + ")";
  if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &span.st, nullptr) != SQLITE_OK) return 0;
  int calls = 0;
  sqlite3_progress_handler(db, 100, stopAfterAFew, &calls);
  const int rc = sqlite3_step(span.st);
  sqlite3_progress_handler(db, 0, nullptr, nullptr);
  if (rc != SQLITE_ROW || sqlite3_column_type(span.st, 0) != SQLITE_INTEGER) return 0;
  const int64_t ids = sqlite3_column_int64(span.st, 0);
  // A row takes at least four bytes of its page (its offset, its length, its id and a
  // header); a span past that has gaps, and past the recordset's limit means nothing.
  if (ids < 0 || uint64_t(ids) >= fileBytes / 4 || ids >= std::numeric_limits<int32_t>::max() - 1) return 0;
  return size_t(ids) + 1;
}

std::vector<ColumnData> readSqlite(const OpenRequest& request) {
  const std::u16string& path = request.databaseName;
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path absolute = fs::absolute(fs::path(utf8(path)), ec);
  if (ec) throw Error(err::FileNotFound, u"Could not find the database file '" + path + u"'.");

  SqliteDb db;
  const std::string uri = openUri(path, absolute);
  // One thread uses the connection: no mutex around each value read.
  int rc = sqlite3_open_v2(uri.c_str(), &db.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  if (db.db) sqlite3_extended_result_codes(db.db, 1);
  if (rc != SQLITE_OK) engineError(db.db, path, u"opening it");
  sqlite3_db_config(db.db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db.db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
#ifdef SQLITE_DBCONFIG_TRUSTED_SCHEMA
  sqlite3_db_config(db.db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
#endif
  sqlite3_limit(db.db, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_busy_timeout(db.db, 1000);
  if (sqlite3_exec(db.db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr) != SQLITE_OK)
    engineError(db.db, path, u"opening it");
  if (registerTextCollation(db.db) != SQLITE_OK) engineError(db.db, path, u"opening it");

  SqliteStatement st = prepareRecordSource(db.db, request.recordSource, path);
  const uintmax_t fileBytes = fs::file_size(absolute, ec);
  const size_t expected = ec ? 0 : rowEstimate(db.db, request.recordSource, fileBytes);
  return readSqliteStatement(db.db, st.st, *request.budget, path, expected);
}

}  // namespace

const Engine sqliteEngine = {"SQLite", nullptr, recognizesSqlite, readSqlite};

}  // namespace gp
