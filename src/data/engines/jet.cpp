// The Jet engine: .mdb and .accdb files, chosen by their header, read through mdbtools
// (jet_file.h). A record source that names a table (as the file spells it, blanks and
// all, or [bracketed]) is laid down straight from the file's rows. A saved query or one
// SELECT in Jet's dialect is translated (jet_sql.h) and run on the rows of the tables it
// reads, loaded into a private in-memory SQLite database whose text columns order and
// compare by CASEFOLD, the find's own rule, as Jet compares text without regard to case.
// Nothing is ever written to the file; the in-memory database dies with the opening.
//
// Loaded columns are declared "<affinity>_<field type>" (TEXT_10, REAL_8, INT_4, ...), so
// a column a query passes through comes back with the file's type; computed columns take
// theirs from their values (whole numbers Long, others Double, texts Text).
#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>

#include "data/column_writer.h"
#include "data/criteria.h"
#include "data/engines/engine.h"
#include "data/engines/jet_file.h"
#include "data/engines/jet_sql.h"
#include "data/engines/sqlite.h"
#include "data/engines/text_collation.h"
#include "data/source_text.h"
#include "platform/strings.h"

namespace gp {

namespace {

// Saved queries read by other saved queries, at most this deep (a definition that reads
// itself would otherwise never end).
constexpr int kMaxQueryDepth = 16;

using Db = SqliteDb;
using Stmt = SqliteStatement;

// What the functions we register report back: the error they met, rethrown as itself
// once the statement stops.
struct Session {
  std::optional<Error> failure;
};

[[noreturn]] void engineError(sqlite3* db, Session& s, const std::u16string& doing) {
  if (s.failure) throw *s.failure;
  throw Error(err::DatabaseError, u"The database could not be read (" + doing + u"): " +
                                      u16(db ? sqlite3_errmsg(db) : "out of memory") + u".");
}

// ---- Functions the translated statements call.

std::u16string_view textOf(sqlite3_value* v) {
  auto* p = static_cast<const char16_t*>(sqlite3_value_text16(v));
  return p ? std::u16string_view(p, size_t(sqlite3_value_bytes16(v)) / 2) : std::u16string_view();
}

// like(pattern, value), the function SQLite's LIKE operator calls: Jet's wildcards
// (* ? # [list] [!list]) and the find's folding, by the find's own matcher.
void jetLike(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
    return sqlite3_result_null(ctx);
  auto* pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
  if (!pattern) {
    try {
      pattern = new LikePattern(textOf(argv[0]));
    } catch (const Error& e) {
      static_cast<Session*>(sqlite3_user_data(ctx))->failure = e;
      return sqlite3_result_error(ctx, "bad Like pattern", -1);
    }
    sqlite3_set_auxdata(ctx, 0, pattern, [](void* p) { delete static_cast<LikePattern*>(p); });
    pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern) return sqlite3_result_error_nomem(ctx);
  }
  sqlite3_result_int(ctx, pattern->matches(textOf(argv[1])) ? 1 : 0);
}

// a & b & ...: Null only when every side is; a Null side counts as "".
void jetConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  std::u16string s;
  bool any = false;
  for (int i = 0; i < argc; ++i) {
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) continue;
    any = true;
    s += textOf(argv[i]);
  }
  if (!any) return sqlite3_result_null(ctx);
  sqlite3_result_text16(ctx, s.data(), int(s.size() * 2), SQLITE_TRANSIENT);
}

// ---- Declared types of the loaded tables.

std::string declaredType(int16_t type) {
  const char* affinity = "REAL";
  switch (type) {
    case ftype::Boolean: case ftype::Byte: case ftype::Integer: case ftype::Long: affinity = "INT"; break;
    case ftype::Text: case ftype::Memo: case ftype::Char: case ftype::Guid: affinity = "TEXT"; break;
    case ftype::Binary: case ftype::LongBinary: affinity = "BLOB"; break;
    default: break;
  }
  return std::string(affinity) + "_" + std::to_string(type);
}

// The field type of a declaration declaredType made; 0 for any other.
int16_t typeOfDeclared(const char* decl) {
  if (!decl) return 0;
  for (const char* a : {"INT_", "TEXT_", "BLOB_", "REAL_"}) {
    size_t n = std::strlen(a);
    if (std::strncmp(decl, a, n) != 0) continue;
    int v = std::atoi(decl + n);
    return v > 0 && v < 100 ? int16_t(v) : 0;
  }
  return 0;
}

// ---- Loading the file's tables and queries.

class Loader {
 public:
  Loader(JetFile& file, ReadBudget& budget) : file_(file), budget_(budget), watch_{&budget, 0, nullptr} {
    if (sqlite3_open_v2(":memory:", &db_.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY, nullptr) !=
        SQLITE_OK)
      engineError(db_.db, session_, u"starting the query engine");
    sqlite3_extended_result_codes(db_.db, 1);
    sqlite3_db_config(db_.db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_limit(db_.db, SQLITE_LIMIT_ATTACHED, 0);
    // Every name is written double-quoted: an unknown one must be an error, not a text.
    sqlite3_db_config(db_.db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_.db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    exec("PRAGMA encoding = 'UTF-16le'");
    if (registerTextCollation(db_.db) != SQLITE_OK ||
        sqlite3_create_function_v2(db_.db, "like", 2, SQLITE_UTF16 | SQLITE_DETERMINISTIC, &session_, jetLike, nullptr,
                                   nullptr, nullptr) != SQLITE_OK ||
        sqlite3_create_function_v2(db_.db, "gp_concat", -1, SQLITE_UTF16 | SQLITE_DETERMINISTIC, &session_, jetConcat,
                                   nullptr, nullptr, nullptr) != SQLITE_OK)
      engineError(db_.db, session_, u"starting the query engine");
    // The budget is asked from the engine's progress callback too, so that a sort or a
    // join that gives no row for long can still be stopped.
    sqlite3_progress_handler(db_.db, BudgetWatch::kSteps, BudgetWatch::onProgress, &watch_);
  }

  // Translates `jet` and loads everything it reads.
  TranslatedSelect prepare(const std::u16string& jet, int depth) {
    TranslatedSelect t = translateJetSelect(jet, [&](const std::u16string& name) { return resolve(name); }, &budget_);
    for (const auto& name : t.tables) load(name, depth);
    return t;
  }

  std::vector<ColumnData> run(const TranslatedSelect& t);

 private:
  std::u16string resolve(const std::u16string& name) {
    if (auto t = file_.tableNamed(name)) return *t;
    if (auto q = file_.queryNamed(name)) return *q;
    throw Error(err::TableNotFound, u"The record source names no table or query: the database has no table or query "
                                    u"named '" + name + u"'.");
  }

  void exec(const char* sql) {
    if (sqlite3_exec(db_.db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) stopped(u"loading the tables");
  }
  // After a failed step: the budget's own error when it stopped the statement.
  [[noreturn]] void stopped(const std::u16string& doing) {
    if (watch_.stop) std::rethrow_exception(watch_.stop);
    engineError(db_.db, session_, doing);
  }

  void load(const std::u16string& name, int depth) {
    for (auto& l : loaded_)
      if (l == name) return;
    loaded_.push_back(name);
    if (file_.tableNamed(name)) return loadTable(name);
    if (depth >= kMaxQueryDepth)
      throw Error(err::InvalidOperation, u"The saved query '" + name + u"' reads queries nested too deeply (or itself).");
    TranslatedSelect t = prepare(file_.querySql(name, budget_), depth + 1);
    if (t.top >= 0)
      throw Error(err::InvalidOperation, u"The saved query '" + name + u"' uses TOP n with ORDER BY, which this "
                                         u"engine runs only as the record source itself, not read by another query.");
    std::string sql = "CREATE VIEW " + utf8(quoteIdentifier(name)) + " AS " + t.sql;
    exec(sql.c_str());
  }

  void loadTable(const std::u16string& name) {
    std::vector<ColumnData> cols = file_.readTable(name, budget_);
    std::string create = "CREATE TABLE " + utf8(quoteIdentifier(name)) + " (";
    std::string insert = "INSERT INTO " + utf8(quoteIdentifier(name)) + " VALUES (";
    for (size_t i = 0; i < cols.size(); ++i) {
      if (i) { create += ", "; insert += ", "; }
      create += utf8(quoteIdentifier(cols[i].name)) + " " + declaredType(cols[i].type);
      if (cols[i].kind == ColumnData::Kind::Text) create += " COLLATE " + std::string(kTextCollation);
      insert += "?";
    }
    create += ")";
    insert += ")";
    if (cols.empty()) create = "CREATE TABLE " + utf8(quoteIdentifier(name)) + " (gp_none)";
    exec(create.c_str());
    if (cols.empty()) return;
    exec("BEGIN");
    Stmt st;
    if (sqlite3_prepare_v2(db_.db, insert.c_str(), -1, &st.st, nullptr) != SQLITE_OK)
      engineError(db_.db, session_, u"loading the tables");
    const int32_t rows = cols[0].size();
    for (int32_t r = 0; r < rows; ++r) {
      for (size_t i = 0; i < cols.size(); ++i) bind(st.st, int(i) + 1, cols[i], r);
      if (sqlite3_step(st.st) != SQLITE_DONE) stopped(u"loading the tables");
      sqlite3_reset(st.st);
    }
    exec("COMMIT");
  }

  static void bind(sqlite3_stmt* st, int at, const ColumnData& c, int32_t row) {
    if (c.isNull(row)) { sqlite3_bind_null(st, at); return; }
    switch (c.kind) {
      case ColumnData::Kind::Text: {
        // As UTF-16: SQLite's own UTF-8 reader would turn a lone surrogate into U+FFFD.
        const std::u16string t = c.text16(row);
        sqlite3_bind_text16(st, at, t.data(), int(t.size() * 2), SQLITE_TRANSIENT);
        return;
      }
      case ColumnData::Kind::Blob: {
        auto& b = c.blobs[size_t(row)];
        sqlite3_bind_blob(st, at, b.data(), int(b.size()), SQLITE_STATIC);
        return;
      }
      default: {
        double v = c.numbers[size_t(row)];
        if (c.type == ftype::Boolean || c.type == ftype::Byte || c.type == ftype::Integer || c.type == ftype::Long)
          sqlite3_bind_int64(st, at, int64_t(v));
        else
          sqlite3_bind_double(st, at, v);
      }
    }
  }

  JetFile& file_;
  ReadBudget& budget_;
  Db db_;
  Session session_;
  BudgetWatch watch_;
  std::vector<std::u16string> loaded_;
};

// ---- Reading a statement's rows.

// One result column laid down by its declared type, or by its values when it has none,
// through the column writer (made once the type is known; Nulls before it wait).
class ResultColumn {
 public:
  ResultColumn(std::u16string name, int16_t declared) : name_(std::move(name)) {
    if (declared) setType(declared);
  }

  void add(sqlite3_stmt* st, int col, int32_t) {
    const int cls = sqlite3_column_type(st, col);
    if (!w_) {
      if (cls == SQLITE_NULL) { ++pendingNulls_; return; }
      setType(cls == SQLITE_INTEGER ? ftype::Long : cls == SQLITE_FLOAT ? ftype::Double
              : cls == SQLITE_BLOB ? ftype::LongBinary : ftype::Text);
    }
    if (cls == SQLITE_NULL) return w_->appendNull();
    switch (w_->kind()) {
      case ColumnData::Kind::Text:
        return w_->appendUtf16(static_cast<const char16_t*>(sqlite3_column_text16(st, col)),
                               size_t(sqlite3_column_bytes16(st, col)) / 2);
      case ColumnData::Kind::Blob:
        return w_->appendBytes(static_cast<const uint8_t*>(sqlite3_column_blob(st, col)),
                               size_t(sqlite3_column_bytes(st, col)));
      default: break;
    }
    if (cls == SQLITE_INTEGER) return w_->appendWhole(sqlite3_column_int64(st, col));
    if (cls == SQLITE_FLOAT) return w_->appendNumber(sqlite3_column_double(st, col));
    // A text in a number column: kept as read.
    auto* p = static_cast<const char16_t*>(sqlite3_column_text16(st, col));
    w_->appendAsRead(Variant::string(std::u16string(p, size_t(sqlite3_column_bytes16(st, col)) / 2)));
  }

  ColumnData finish() {
    if (!w_) setType(ftype::Text);
    return w_->finish();
  }
  size_t bytesHeld() const { return w_ ? w_->bytesHeld() : 0; }

 private:
  void setType(int16_t type) {
    w_.emplace(std::move(name_), type);
    for (; pendingNulls_ > 0; --pendingNulls_) w_->appendNull();
  }

  std::u16string name_;  // until the writer has it
  int32_t pendingNulls_ = 0;
  std::optional<ColumnWriter> w_;
};

// Whether two order keys are equal as the order sees them (texts by CASEFOLD).
bool sameKey(sqlite3_value* a, sqlite3_value* b) {
  const int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
  if (ta == SQLITE_NULL || tb == SQLITE_NULL) return ta == tb;
  const bool na = ta == SQLITE_INTEGER || ta == SQLITE_FLOAT, nb = tb == SQLITE_INTEGER || tb == SQLITE_FLOAT;
  if (na || nb) return na && nb && sqlite3_value_double(a) == sqlite3_value_double(b);
  if (ta == SQLITE_TEXT && tb == SQLITE_TEXT) return compareFoldedTexts(textOf(a), textOf(b)) == 0;
  return ta == tb && sqlite3_value_bytes(a) == sqlite3_value_bytes(b) &&
         std::memcmp(sqlite3_value_blob(a), sqlite3_value_blob(b), size_t(sqlite3_value_bytes(a))) == 0;
}

struct Values {
  std::vector<sqlite3_value*> v;
  ~Values() { clear(); }
  void clear() {
    for (auto* x : v) sqlite3_value_free(x);
    v.clear();
  }
};

std::vector<ColumnData> Loader::run(const TranslatedSelect& t) {
  Stmt st;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db_.db, t.sql.c_str(), int(t.sql.size()) + 1, &st.st, &tail) != SQLITE_OK || !st.st)
    throw jetStatementError(sqlite3_errmsg(db_.db));
  if (!sqlite3_stmt_readonly(st.st)) refuseSource(u16(t.sql), u"it would change the database.");
  const int all = sqlite3_column_count(st.st);
  const int shown = all - t.tieKeys;
  std::vector<ResultColumn> cols;
  cols.reserve(size_t(shown));
  for (int i = 0; i < shown; ++i) {
    const char* name = sqlite3_column_name(st.st, i);
    cols.emplace_back(u16(name ? name : ""), typeOfDeclared(sqlite3_column_decltype(st.st, i)));
  }
  Values lastKeys;
  int32_t row = 0;
  int rc;
  while ((rc = sqlite3_step(st.st)) == SQLITE_ROW) {
    if (t.top >= 0 && row >= t.top) {  // past TOP n: only rows tied with the n-th
      bool tied = true;
      for (int k = 0; k < t.tieKeys && tied; ++k) tied = sameKey(lastKeys.v[size_t(k)], sqlite3_column_value(st.st, shown + k));
      if (!tied) break;
    }
    if (row == std::numeric_limits<int32_t>::max() - 1) throw Error(err::OutOfMemory, u"The list holds too many rows.");
    for (int i = 0; i < shown; ++i) cols[size_t(i)].add(st.st, i, row);
    if (t.top >= 0 && row + 1 == t.top) {
      for (int k = 0; k < t.tieKeys; ++k) lastKeys.v.push_back(sqlite3_value_dup(sqlite3_column_value(st.st, shown + k)));
    }
    ++row;
    if ((row & 1023) == 0) {
      size_t held = 0;
      for (auto& c : cols) held += c.bytesHeld();
      watch_.held = held;
      budget_.checkpoint(held);
    }
  }
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    if (watch_.stop) std::rethrow_exception(watch_.stop);
    if (session_.failure) throw *session_.failure;
    throw Error(err::CriteriaSyntax, u"The record source cannot be run: " + u16(sqlite3_errmsg(db_.db)) + u".");
  }
  std::vector<ColumnData> out;
  out.reserve(cols.size());
  for (auto& c : cols) out.push_back(c.finish());
  return out;
}

std::vector<ColumnData> runSelect(JetFile& file, const std::u16string& jet, ReadBudget& budget) {
  Loader loader(file, budget);
  TranslatedSelect t = loader.prepare(jet, 0);
  return loader.run(t);
}

std::vector<ColumnData> readJet(const OpenRequest& request) {
  ReadBudget& budget = *request.budget;
  JetFile file(request.databaseName, budget);
  const std::u16string& source = request.recordSource;
  // A table or query by its name as the file spells it (blanks and all), or bracketed.
  std::optional<std::u16string> name = source;
  if (!file.tableNamed(source) && !file.queryNamed(source)) name = identifierForm(source);
  if (name) {
    if (auto t = file.tableNamed(*name)) return file.readTable(*t, budget);
    if (auto q = file.queryNamed(*name)) return runSelect(file, file.querySql(*q, budget), budget);
    if (!startsAsQuery(utf8(source).c_str()))
      throw Error(err::TableNotFound, u"The record source names no table or query: the database has no table or "
                                      u"query named '" + *name + u"'.");
  }
  return runSelect(file, source, budget);
}

}  // namespace

const Engine jetEngine = {"Jet", nullptr, isJetHeader, readJet};

}  // namespace gp
