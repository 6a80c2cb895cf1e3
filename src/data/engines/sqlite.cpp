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
#include "data/engines/text_collation.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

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

// Appends UTF-8 as UTF-16; invalid sequences become U+FFFD.
void appendUtf8(PodBuffer<char16_t>& out, const unsigned char* s, size_t n) {
  char16_t* w = out.extend(n);  // never more units than bytes
  char16_t* const start = w;
  size_t i = 0;
  while (i < n) {
    unsigned char c = s[i];
    if (c < 0x80) { *w++ = c; ++i; continue; }
    char32_t cp = 0xFFFD;
    size_t len = 1;
    if (c >= 0xC2 && c <= 0xDF && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
      cp = char32_t((c & 0x1F) << 6 | (s[i + 1] & 0x3F));
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF && i + 2 < n && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80) {
      cp = char32_t((c & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F));
      len = 3;
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    } else if (c >= 0xF0 && c <= 0xF4 && i + 3 < n && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80 &&
               (s[i + 3] & 0xC0) == 0x80) {
      cp = char32_t((c & 0x07) << 18 | (s[i + 1] & 0x3F) << 12 | (s[i + 2] & 0x3F) << 6 | (s[i + 3] & 0x3F));
      len = 4;
      if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
    }
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      *w++ = char16_t(0xD800 + (cp >> 10));
      *w++ = char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      *w++ = char16_t(cp);
    }
  }
  out.commit(size_t(w - start));
}

std::u16string utf8Text(const unsigned char* s, size_t n) {
  return u16(std::string_view(reinterpret_cast<const char*>(s), n));
}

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

bool readDigits(const char* s, size_t n, size_t& i, int count, int& out) {
  out = 0;
  for (int k = 0; k < count; ++k, ++i) {
    if (i >= n || s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// ISO-8601: yyyy-mm-dd[( |T)hh:mm[:ss[.fff]]][Z|(+|-)hh[:mm]], or hh:mm[:ss[.fff]] alone.
// The clock time is kept as written (an offset is not applied).
std::optional<double> readIsoDate(const char* s, size_t n) {
  size_t i = 0;
  while (i < n && s[i] == ' ') ++i;
  while (n > i && s[n - 1] == ' ') --n;
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0;
  double second = 0;
  bool haveDate = false;
  if (n - i >= 10 && s[i + 4] == '-') {
    if (!readDigits(s, n, i, 4, year) || s[i++] != '-' || !readDigits(s, n, i, 2, month) || i >= n ||
        s[i++] != '-' || !readDigits(s, n, i, 2, day))
      return std::nullopt;
    if (!validDate(year, month, day)) return std::nullopt;
    haveDate = true;
    if (i < n) {
      if (s[i] != ' ' && s[i] != 'T') return std::nullopt;
      ++i;
    }
  }
  if (i < n || !haveDate) {
    if (!readDigits(s, n, i, 2, hour) || i >= n || s[i++] != ':' || !readDigits(s, n, i, 2, minute))
      return std::nullopt;
    if (i < n && s[i] == ':') {
      ++i;
      int whole;
      if (!readDigits(s, n, i, 2, whole)) return std::nullopt;
      second = whole;
      if (i < n && s[i] == '.') {
        ++i;
        double scale = 0.1;
        if (i >= n || s[i] < '0' || s[i] > '9') return std::nullopt;
        while (i < n && s[i] >= '0' && s[i] <= '9') { second += (s[i++] - '0') * scale; scale /= 10; }
      }
    }
    if (i < n && s[i] == 'Z') {
      ++i;
    } else if (i < n && (s[i] == '+' || s[i] == '-')) {
      ++i;
      int oh, om = 0;
      if (!readDigits(s, n, i, 2, oh)) return std::nullopt;
      if (i < n && s[i] == ':') ++i;
      if (i < n && !readDigits(s, n, i, 2, om)) return std::nullopt;
    }
    if (i != n || hour > 23 || minute > 59 || second >= 60) return std::nullopt;
  }
  return makeDate(year, month, day, hour, minute, second);
}

// Whole numbers a double holds exactly.
inline bool exactInDouble(int64_t i) {
  constexpr int64_t limit = int64_t(1) << 53;
  return i >= -limit && i <= limit;
}

// Lays one column of the query down, by its declared type (0: from the values).
class ColumnReader {
 public:
  ColumnReader(std::u16string name, int16_t declared) : declared_(declared) {
    c_.name = std::move(name);
    c_.startAs(declared ? declared : ftype::Text);
  }

  void add(sqlite3_stmt* st, int col, int32_t row) {
    const int cls = sqlite3_column_type(st, col);
    if (cls == SQLITE_NULL) {
      c_.appendNull();
      if (!declared_) classes_.push_back(SQLITE_NULL);
      return;
    }
    c_.nulls.push_back(false);
    if (!declared_) return addDynamic(st, col, row, cls);
    switch (c_.kind) {
      case ColumnData::Kind::Text: addText(st, col, cls); break;
      case ColumnData::Kind::Blob: {
        auto* b = static_cast<const uint8_t*>(sqlite3_column_blob(st, col));
        c_.blobs.emplace_back(b, b + sqlite3_column_bytes(st, col));
        payload_ += c_.blobs.back().size();
        break;
      }
      case ColumnData::Kind::Date: addDate(st, col, row, cls); break;
      case ColumnData::Kind::Number: addNumber(st, col, row, cls); break;
    }
  }

  // What the column holds so far, allocations and the values' own storage.
  size_t bytesHeld() const {
    return c_.textChars.capacity() * sizeof(char16_t) + c_.textStarts.capacity() * sizeof(uint32_t) +
           c_.numbers.capacity() * sizeof(double) + c_.nulls.capacity() / 8 +
           c_.blobs.capacity() * sizeof(std::vector<uint8_t>) +
           c_.asRead.capacity() * sizeof(std::pair<int32_t, Variant>) + classes_.capacity() +
           ints_.capacity() * sizeof(ints_[0]) + reals_.capacity() * sizeof(reals_[0]) +
           blobs_.capacity() * sizeof(blobs_[0]) + payload_;
  }

  ColumnData finish() {
    if (declared_) return std::move(c_);
    return finishDynamic();
  }

 private:
  void pushText(sqlite3_stmt* st, int col) {
    auto* s = sqlite3_column_text(st, col);
    appendUtf8(c_.textChars, s, size_t(sqlite3_column_bytes(st, col)));
    if (c_.textChars.size() > UINT32_MAX) throw Error(err::OutOfMemory, u"The list's texts are too large to hold.");
    c_.textStarts.push_back(uint32_t(c_.textChars.size()));
  }

  void addText(sqlite3_stmt* st, int col, int cls) {
    if (declared_ == ftype::Guid && cls == SQLITE_BLOB && sqlite3_column_bytes(st, col) == 16) {
      auto* b = static_cast<const uint8_t*>(sqlite3_column_blob(st, col));
      static const char16_t hex[] = u"0123456789ABCDEF";
      std::u16string g = u"{";
      for (int k = 0; k < 16; ++k) {
        if (k == 4 || k == 6 || k == 8 || k == 10) g += u'-';
        g += hex[b[k] >> 4];
        g += hex[b[k] & 15];
      }
      g += u'}';
      c_.textChars.append(g.data(), g.size());
      c_.textStarts.push_back(uint32_t(c_.textChars.size()));
      return;
    }
    pushText(st, col);
  }

  void keepAsRead(int32_t row, Variant v) {
    if (v.isString()) payload_ += v.rawString().size() * sizeof(char16_t);
    c_.numbers.push_back(std::numeric_limits<double>::quiet_NaN());
    c_.asRead.emplace_back(row, std::move(v));
  }

  Variant textAsRead(sqlite3_stmt* st, int col) {
    auto* s = sqlite3_column_text(st, col);
    return Variant::string(utf8Text(s, size_t(sqlite3_column_bytes(st, col))));
  }

  void addNumber(sqlite3_stmt* st, int col, int32_t row, int cls) {
    double v;
    if (cls == SQLITE_INTEGER) {
      int64_t i = sqlite3_column_int64(st, col);
      v = double(i);
      if (!exactInDouble(i) && c_.type != ftype::Boolean) {
        // Keep the exact digits to show; compare by the nearest double.
        c_.numbers.push_back(v);
        c_.asRead.emplace_back(row, Variant::string(u16(std::to_string(i))));
        return;
      }
    } else if (cls == SQLITE_FLOAT) {
      v = sqlite3_column_double(st, col);
    } else if (cls == SQLITE_TEXT) {
      auto* s = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
      size_t n = size_t(sqlite3_column_bytes(st, col));
      auto num = readNumber(s, n);
      if (!num && c_.type == ftype::Boolean) {
        std::u16string w = asciiLower(trimBlanks(u16(std::string_view(s, n))));
        if (w == u"true" || w == u"yes" || w == u"on") num = -1;
        else if (w == u"false" || w == u"no" || w == u"off") num = 0;
      }
      if (!num) return keepAsRead(row, textAsRead(st, col));
      v = *num;
    } else {
      auto* b = static_cast<const uint8_t*>(sqlite3_column_blob(st, col));
      return keepAsRead(row, Variant::string(std::u16string(b, b + sqlite3_column_bytes(st, col))));
    }
    if (c_.type == ftype::Boolean) v = v != 0 ? -1 : 0;
    if (c_.type == ftype::Currency) v = std::nearbyint(v * 10000.0) / 10000.0;
    c_.numbers.push_back(v);
  }

  void addDate(sqlite3_stmt* st, int col, int32_t row, int cls) {
    if (cls == SQLITE_TEXT) {
      auto* s = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
      if (auto d = readIsoDate(s, size_t(sqlite3_column_bytes(st, col)))) {
        c_.numbers.push_back(*d);
        return;
      }
      return keepAsRead(row, textAsRead(st, col));
    }
    if (cls == SQLITE_INTEGER) {
      int64_t i = sqlite3_column_int64(st, col);
      if (i >= INT32_MIN && i <= INT32_MAX) return keepAsRead(row, Variant::i4(int32_t(i)));
      return keepAsRead(row, Variant::r8(double(i)));
    }
    if (cls == SQLITE_FLOAT) return keepAsRead(row, Variant::r8(sqlite3_column_double(st, col)));
    auto* b = static_cast<const uint8_t*>(sqlite3_column_blob(st, col));
    keepAsRead(row, Variant::string(std::u16string(b, b + sqlite3_column_bytes(st, col))));
  }

  // Untyped columns keep every value as it came, and decide at the end.
  void addDynamic(sqlite3_stmt* st, int col, int32_t row, int cls) {
    classes_.push_back(uint8_t(cls));
    switch (cls) {
      case SQLITE_INTEGER: {
        int64_t i = sqlite3_column_int64(st, col);
        ints_.emplace_back(row, i);
        if (i < INT32_MIN || i > INT32_MAX) wide_ = true;
        break;
      }
      case SQLITE_FLOAT: reals_.emplace_back(row, sqlite3_column_double(st, col)); break;
      case SQLITE_TEXT: pushText(st, col); return;
      default: {
        auto* b = static_cast<const uint8_t*>(sqlite3_column_blob(st, col));
        blobs_.emplace_back(row, std::vector<uint8_t>(b, b + sqlite3_column_bytes(st, col)));
        payload_ += blobs_.back().second.size();
        break;
      }
    }
    c_.textStarts.push_back(uint32_t(c_.textChars.size()));  // no text for this row (yet)
  }

  ColumnData finishDynamic() {
    const size_t n = c_.nulls.size();
    bool anyText = false, anyBlob = false;
    for (uint8_t cls : classes_) {
      anyText |= cls == SQLITE_TEXT;
      anyBlob |= cls == SQLITE_BLOB;
    }
    const bool anyNumber = !ints_.empty() || !reals_.empty();
    ColumnData out;
    out.name = std::move(c_.name);
    out.nulls = std::move(c_.nulls);
    if (!anyText && !anyBlob && anyNumber) {
      out.kind = ColumnData::Kind::Number;
      out.type = !reals_.empty() ? ftype::Double : (wide_ ? ftype::BigInt : ftype::Long);
      out.numbers.assign(n, 0);
      for (auto [row, i] : ints_) {
        out.numbers[size_t(row)] = double(i);
        if (!exactInDouble(i)) out.asRead.emplace_back(row, Variant::string(u16(std::to_string(i))));
      }
      for (auto [row, d] : reals_) out.numbers[size_t(row)] = d;
      return out;
    }
    if (anyBlob && !anyText && !anyNumber) {
      out.kind = ColumnData::Kind::Blob;
      out.type = ftype::LongBinary;
      out.blobs.resize(n);
      for (auto& [row, b] : blobs_) out.blobs[size_t(row)] = std::move(b);
      return out;
    }
    // Text, all Null, or a mixture: everything as text.
    out.kind = ColumnData::Kind::Text;
    out.type = ftype::Text;
    if (!anyNumber && !anyBlob) {
      out.textChars = std::move(c_.textChars);
      out.textStarts = std::move(c_.textStarts);
      return out;
    }
    std::vector<std::u16string> other(n);
    for (auto [row, i] : ints_) other[size_t(row)] = u16(std::to_string(i));
    for (auto [row, d] : reals_) other[size_t(row)] = Locale::enUS().numberText(d);
    for (auto& [row, b] : blobs_) other[size_t(row)] = utf8Text(b.data(), b.size());
    out.textStarts.push_back(0);
    for (size_t r = 0; r < n; ++r) {
      if (classes_[r] == SQLITE_TEXT) {
        out.textChars.append(c_.textChars.data() + c_.textStarts[r], c_.textStarts[r + 1] - c_.textStarts[r]);
      } else {
        out.textChars.append(other[r].data(), other[r].size());
      }
      out.textStarts.push_back(uint32_t(out.textChars.size()));
    }
    return out;
  }

  int16_t declared_;
  ColumnData c_;
  // Untyped columns only.
  std::vector<uint8_t> classes_;
  std::vector<std::pair<int32_t, int64_t>> ints_;
  std::vector<std::pair<int32_t, double>> reals_;
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> blobs_;
  bool wide_ = false;
  size_t payload_ = 0;  // bytes of blobs and of texts kept as read, outside the buffers above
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

std::vector<ColumnData> readSqliteStatement(sqlite3* db, sqlite3_stmt* st, ReadBudget& budget,
                                            const std::u16string& databaseName) {
  const int columns = sqlite3_column_count(st);
  std::vector<ColumnReader> readers;
  readers.reserve(size_t(columns));
  for (int i = 0; i < columns; ++i) {
    const char* name = sqlite3_column_name(st, i);
    const char* decl = sqlite3_column_decltype(st, i);
    readers.emplace_back(u16(name ? name : ""), decl ? fieldTypeForDeclared(u16(decl)) : int16_t(0));
  }
  BudgetWatch watch{&budget, 0, nullptr};
  ProgressScope progress(db, watch);
  int32_t row = 0;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    if (row == std::numeric_limits<int32_t>::max() - 1) throw Error(err::OutOfMemory, u"The list holds too many rows.");
    for (int i = 0; i < columns; ++i) readers[size_t(i)].add(st, i, row);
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
  for (auto& r : readers) {
    data.push_back(r.finish());
    data.back().textChars.shrinkToFit();
    data.back().textStarts.shrinkToFit();
  }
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
  return readSqliteStatement(db.db, st.st, *request.budget, path);
}

}  // namespace

const Engine sqliteEngine = {"SQLite", nullptr, recognizesSqlite, readSqlite};

}  // namespace gp
