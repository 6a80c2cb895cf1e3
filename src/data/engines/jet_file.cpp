// Reading a Jet or ACE file through mdbtools: the checked open, the catalogue, rows laid
// down from the rows' stored bytes, and saved queries rebuilt from their stored parts.
// The library's text formatting (mdb_bind_column) is never used: it rounds dates to the
// second, formats currency through a double and cuts Memo texts at a bind size.
#include "data/engines/jet_file.h"

// glib's headers must come first: mdbtools.h includes them inside extern "C".
#include <glib.h>
#include <iconv.h>
#include <mdbtools.h>

#include <unicode/ucnv.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "data/criteria.h"
#include "data/engines/database_file.h"
#include "platform/strings.h"

namespace gp {

bool isJetHeader(std::span<const uint8_t> header) {
  static const char jet[] = "Standard Jet DB";
  static const char ace[] = "Standard ACE DB";
  if (header.size() < 20 || header[0] != 0 || header[1] != 1 || header[2] != 0 || header[3] != 0) return false;
  return std::memcmp(header.data() + 4, jet, 16) == 0 || std::memcmp(header.data() + 4, ace, 16) == 0;
}

namespace {

constexpr int kOffsetMask = 0x1FFF;   // a row's offset in its page, without its flags
constexpr int kDeletedRow = 0x4000;
constexpr uint32_t kInlineLong = 0x80000000u, kSinglePageLong = 0x40000000u;

[[noreturn]] void unrecognized(const std::u16string& path, const std::u16string& why) {
  throw Error(err::UnrecognizedFormat,
              u"Unrecognized database format '" + path + u"': " + why);
}

inline int32_t le32(const uint8_t* p) { int32_t v; std::memcpy(&v, p, 4); return v; }
inline int64_t le64(const uint8_t* p) { int64_t v; std::memcpy(&v, p, 8); return v; }

// Jet 4 text: UTF-16LE, or after FF FE the compressed form (runs of one-byte Latin-1
// characters and of UTF-16 units, each 00 byte switching between them).
void appendJet4Text(PodBuffer<char16_t>& out, const uint8_t* s, size_t n) {
  if (n >= 2 && s[0] == 0xFF && s[1] == 0xFE) {
    char16_t* w = out.extend(n);
    char16_t* const start = w;
    bool compressed = true;
    size_t i = 2;
    while (i < n) {
      if (s[i] == 0) { compressed = !compressed; ++i; continue; }
      if (compressed) { *w++ = char16_t(s[i]); ++i; }
      else if (i + 1 < n) { *w++ = char16_t(s[i] | (s[i + 1] << 8)); i += 2; }
      else break;
    }
    out.commit(size_t(w - start));
    return;
  }
  char16_t* w = out.extend(n / 2);
  for (size_t i = 0; i + 1 < n; i += 2) *w++ = char16_t(s[i] | (s[i + 1] << 8));
  out.commit(n / 2);
}

// The ICU name of a Windows code page as Jet 3 files record it.
std::string codePageName(unsigned cp) {
  if (cp == 0) cp = 1252;
  if ((cp >= 1250 && cp <= 1258) || cp == 874) return "windows-" + std::to_string(cp);
  if (cp == 932) return "Shift_JIS";
  if (cp == 936) return "GBK";
  if (cp == 949) return "windows-949";
  if (cp == 950) return "Big5";
  return "ibm-" + std::to_string(cp);
}

}  // namespace

struct JetFile::Impl {
  std::u16string path;
  std::vector<uint8_t> bytes;  // the whole file; mdbtools reads this copy
  MdbHandle* mdb = nullptr;
  UConverter* codePage = nullptr;  // Jet 3 texts
  ~Impl() {
    if (mdb) mdb_close(mdb);
    if (codePage) ucnv_close(codePage);
  }

  bool jet3() const { return mdb->f->jet_version == MDB_VER_JET3; }

  void appendText(PodBuffer<char16_t>& out, const uint8_t* s, size_t n) {
    if (!jet3()) return appendJet4Text(out, s, n);
    char16_t* w = out.extend(n * 2);
    UErrorCode e = U_ZERO_ERROR;
    int32_t len = ucnv_toUChars(codePage, reinterpret_cast<UChar*>(w), int32_t(n * 2), reinterpret_cast<const char*>(s),
                                int32_t(n), &e);
    out.commit(U_SUCCESS(e) ? size_t(len) : 0);
  }

  // The bytes of a Memo or OLE value whose 12-byte reference starts at pg_buf[start]:
  // inline, on one page, or a chain of pages. False for a damaged reference.
  bool readLongValue(int start, int size, std::vector<uint8_t>& out) {
    out.clear();
    if (size < MDB_MEMO_OVERHEAD) return size == 0;
    const uint8_t* pg = mdb->pg_buf;
    const uint32_t head = uint32_t(le32(pg + start));
    const uint32_t total = head & 0x3FFFFFFFu;
    if (head & kInlineLong) {
      out.assign(pg + start + MDB_MEMO_OVERHEAD, pg + start + size);
      return true;
    }
    int32_t pgRow = le32(pg + start + 4);
    void* buf;
    int off;
    size_t len;
    if (head & kSinglePageLong) {
      if (mdb_find_pg_row(mdb, pgRow, &buf, &off, &len)) return false;
      auto* b = static_cast<const uint8_t*>(buf);
      out.assign(b + off, b + off + len);
      return true;
    }
    if (head & 0xC0000000u) return false;
    out.reserve(total);
    while (pgRow) {
      if (mdb_find_pg_row(mdb, pgRow, &buf, &off, &len) || len < 4) return false;
      auto* b = static_cast<const uint8_t*>(buf);
      out.insert(out.end(), b + off + 4, b + off + len);
      if (out.size() > total) return false;  // a chain longer than its length: damaged
      pgRow = le32(b + off);
    }
    return out.size() == total;
  }

  // A catalogue entry of `type` by name; tables are the user's unless `system`.
  const MdbCatalogEntry* entryNamed(std::u16string_view name, int type, bool system = false) const {
    const MdbCatalogEntry* folded = nullptr;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
      auto* e = static_cast<const MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
      if (e->object_type != type) continue;
      if (type == MDB_TABLE && bool(mdb_is_system_table(const_cast<MdbCatalogEntry*>(e))) != system) continue;
      std::u16string n = u16(e->object_name);
      if (n == name) return e;
      if (!folded && compareFoldedTexts(n, name) == 0) folded = e;
    }
    return folded;
  }
};

JetFile::JetFile(const std::u16string& path) : impl_(std::make_unique<Impl>()) {
  impl_->path = path;
  impl_->bytes = DatabaseFile(path).readAll();
  auto& b = impl_->bytes;
  if (!isJetHeader(b)) unrecognized(path, u"it is not a Jet or ACE database file.");
  // Checked here so that the library, which reports these on the standard error, never
  // meets them.
  const uint8_t version = b.size() > 0x14 ? b[0x14] : 0xFF;
  if (version > MDB_VER_ACCDB_2019) unrecognized(path, u"its header names no Jet version this engine reads (damaged?).");
  const size_t page = version == MDB_VER_JET3 ? 2048 : 4096;
  if (b.size() < page * 2 || b.size() % page != 0)
    unrecognized(path, u"its length is not a whole number of database pages (damaged or cut short?).");
  impl_->mdb = mdb_open_buffer(b.data(), b.size(), MDB_NOFLAGS);
  if (!impl_->mdb) unrecognized(path, u"its header cannot be read (damaged?).");
  if (!mdb_read_catalog(impl_->mdb, MDB_ANY)) unrecognized(path, u"its catalogue cannot be read (damaged?).");
  if (impl_->jet3()) {
    UErrorCode e = U_ZERO_ERROR;
    impl_->codePage = ucnv_open(codePageName(impl_->mdb->f->code_page).c_str(), &e);
    if (U_FAILURE(e)) {
      e = U_ZERO_ERROR;
      impl_->codePage = ucnv_open("windows-1252", &e);
    }
    if (U_FAILURE(e)) throw Error(err::DatabaseError, u"The database's texts cannot be read: no converter for its code page.");
  }
}

JetFile::~JetFile() = default;

std::optional<std::u16string> JetFile::tableNamed(std::u16string_view name) const {
  if (auto* e = impl_->entryNamed(name, MDB_TABLE)) return u16(e->object_name);
  return std::nullopt;
}

std::optional<std::u16string> JetFile::queryNamed(std::u16string_view name) const {
  if (auto* e = impl_->entryNamed(name, MDB_QUERY)) return u16(e->object_name);
  return std::nullopt;
}

std::vector<std::u16string> JetFile::tableNames() const {
  std::vector<std::u16string> out;
  for (unsigned i = 0; i < impl_->mdb->num_catalog; ++i) {
    auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(impl_->mdb->catalog, i));
    if (e->object_type == MDB_TABLE && !mdb_is_system_table(e)) out.push_back(u16(e->object_name));
  }
  return out;
}

namespace {

struct TableDef {
  MdbTableDef* t = nullptr;
  ~TableDef() { if (t) mdb_free_tabledef(t); }
};

int16_t fieldTypeOf(int jetType) {
  switch (jetType) {
    case MDB_BOOL: return ftype::Boolean;
    case MDB_BYTE: return ftype::Byte;
    case MDB_INT: return ftype::Integer;
    case MDB_LONGINT: return ftype::Long;
    case MDB_MONEY: return ftype::Currency;
    case MDB_FLOAT: return ftype::Single;
    case MDB_DOUBLE: return ftype::Double;
    case MDB_DATETIME: return ftype::Date;
    case MDB_BINARY: return ftype::Binary;
    case MDB_TEXT: return ftype::Text;
    case MDB_OLE: return ftype::LongBinary;
    case MDB_MEMO: return ftype::Memo;
    case MDB_REPID: return ftype::Guid;
    case MDB_NUMERIC: return ftype::Decimal;
    case MDB_COMPLEX: return ftype::Long;  // the stored key of the value list
    default: return 0;
  }
}

inline bool exactInDouble(int64_t i) {
  constexpr int64_t limit = int64_t(1) << 53;
  return i >= -limit && i <= limit;
}

// Exact digits of a scaled integer: 123456, scale 4 -> "12.3456".
std::u16string scaledDigits(bool negative, std::string digits, int scale) {
  while (digits.size() <= size_t(scale)) digits.insert(digits.begin(), '0');
  std::string s = digits.substr(0, digits.size() - size_t(scale));
  if (scale > 0) {
    std::string frac = digits.substr(digits.size() - size_t(scale));
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    if (!frac.empty()) s += "." + frac;
  }
  return u16((negative && s != "0" ? "-" : "") + s);
}

// Decimal: a sign byte, then a 128-bit magnitude as four little-endian 32-bit words,
// the most significant first. The digits after the point: mdbtools reads the column's
// scale into col_prec (its two fields are swapped), as its own formatting assumes.
std::u16string decimalText(const uint8_t* v, int scale) {
  uint32_t work[4];  // least significant first
  for (int i = 0; i < 4; ++i) std::memcpy(&work[i], v + 1 + 4 * (3 - i), 4);
  std::string digits;
  while (work[0] || work[1] || work[2] || work[3]) {
    uint64_t rem = 0;
    for (int i = 3; i >= 0; --i) {
      uint64_t cur = (rem << 32) | work[i];
      work[i] = uint32_t(cur / 10);
      rem = cur % 10;
    }
    digits.insert(digits.begin(), char('0' + rem));
  }
  if (digits.empty()) digits = "0";
  return scaledDigits(v[0] & 0x80, digits, scale);
}

// Bytes a fixed-size value needs.
int storedSize(int jetType) {
  switch (jetType) {
    case MDB_BYTE: return 1;
    case MDB_INT: return 2;
    case MDB_LONGINT: case MDB_COMPLEX: case MDB_FLOAT: return 4;
    case MDB_DOUBLE: case MDB_DATETIME: case MDB_MONEY: return 8;
    case MDB_REPID: return 16;
    case MDB_NUMERIC: return 17;
    default: return 0;
  }
}

// Lays one column down from the stored bytes of its fields.
class JetColumn {
 public:
  JetColumn(JetFile::Impl& file, MdbColumn* col) : file_(file), col_(col), jetType_(col->col_type) {
    c_.name = u16(col->name);
    c_.type = fieldTypeOf(jetType_);
    if (!c_.type) c_.type = ftype::Binary;  // a kind this engine does not know: its bytes
    c_.startAs(c_.type);
  }

  void add(const MdbField& f, int32_t row) {
    const uint8_t* pg = file_.mdb->pg_buf;
    if (jetType_ == MDB_BOOL) {  // the null bit is the value; never Null
      c_.nulls.push_back(false);
      c_.numbers.push_back(f.is_null ? 0 : -1);
      return;
    }
    if (f.is_null) return addNull();
    const uint8_t* v = pg + f.start;
    const int n = f.siz;
    switch (jetType_) {
      case MDB_TEXT:
        file_.appendText(c_.textChars, v, size_t(n));
        return endText();
      case MDB_MEMO:
        if (!file_.readLongValue(f.start, n, long_)) damaged(row);
        file_.appendText(c_.textChars, long_.data(), long_.size());
        return endText();
      case MDB_OLE:
        if (!file_.readLongValue(f.start, n, long_)) damaged(row);
        c_.nulls.push_back(false);
        c_.blobs.emplace_back(long_.begin(), long_.end());
        blobBytes_ += long_.size();
        return;
      case MDB_REPID: {
        if (n < 16) damaged(row);
        static const char16_t hex[] = u"0123456789ABCDEF";
        // Stored as the GUID structure: the first three groups little-endian.
        static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
        char16_t g[38];
        int w = 0;
        g[w++] = u'{';
        for (int k = 0; k < 16; ++k) {
          if (k == 4 || k == 6 || k == 8 || k == 10) g[w++] = u'-';
          g[w++] = hex[v[order[k]] >> 4];
          g[w++] = hex[v[order[k]] & 15];
        }
        g[w++] = u'}';
        c_.textChars.append(g, size_t(w));
        return endText();
      }
      default: break;
    }
    if (c_.kind == ColumnData::Kind::Blob) {
      c_.nulls.push_back(false);
      c_.blobs.emplace_back(v, v + n);
      blobBytes_ += size_t(n);
      return;
    }
    if (n < storedSize(jetType_)) damaged(row);
    c_.nulls.push_back(false);
    switch (jetType_) {
      case MDB_BYTE: c_.numbers.push_back(v[0]); break;
      case MDB_INT: c_.numbers.push_back(int16_t(v[0] | v[1] << 8)); break;
      case MDB_LONGINT:
      case MDB_COMPLEX: c_.numbers.push_back(le32(v)); break;
      case MDB_FLOAT: { float x; std::memcpy(&x, v, 4); c_.numbers.push_back(x); break; }
      case MDB_DOUBLE:
      case MDB_DATETIME: { double x; std::memcpy(&x, v, 8); c_.numbers.push_back(x); break; }
      case MDB_MONEY: {
        const int64_t scaled = le64(v);
        c_.numbers.push_back(double(scaled) / 10000.0);
        if (!exactInDouble(scaled)) c_.asRead.emplace_back(row, Variant::currency(scaled));
        break;
      }
      case MDB_NUMERIC: {
        std::u16string text = decimalText(v, col_->col_prec);
        auto d = Locale::enUS().parseNumber(text);
        c_.numbers.push_back(d ? *d : std::numeric_limits<double>::quiet_NaN());
        c_.asRead.emplace_back(row, Variant::string(text));
        break;
      }
      default: c_.numbers.push_back(0); break;
    }
  }

  ColumnData finish() {
    c_.textChars.shrinkToFit();
    c_.textStarts.shrinkToFit();
    return std::move(c_);
  }
  size_t bytesHeld() const {
    return c_.textChars.size() * 2 + c_.textStarts.size() * 4 + c_.numbers.size() * 8 + blobBytes_;
  }

 private:
  void addNull() { c_.appendNull(); }
  void endText() {
    if (c_.textChars.size() > UINT32_MAX) throw Error(err::OutOfMemory, u"The list's texts are too large to hold.");
    c_.nulls.push_back(false);
    c_.textStarts.push_back(uint32_t(c_.textChars.size()));
  }
  // Rows whose values cannot be read end the opening: a damaged file is named, never
  // shown with values missing.
  [[noreturn]] void damaged(int32_t row) const {
    throw Error(err::DatabaseError, u"The database could not be read: the value of '" + c_.name + u"' in row " +
                                        u16(std::to_string(row + 1)) + u" is damaged.");
  }

  JetFile::Impl& file_;
  MdbColumn* col_;
  int jetType_;
  ColumnData c_;
  std::vector<uint8_t> long_;
  size_t blobBytes_ = 0;
};

}  // namespace

std::vector<ColumnData> JetFile::readTable(const std::u16string& name, ReadBudget& budget) {
  MdbHandle* mdb = impl_->mdb;
  auto* entry = const_cast<MdbCatalogEntry*>(impl_->entryNamed(name, MDB_TABLE));
  if (!entry) entry = const_cast<MdbCatalogEntry*>(impl_->entryNamed(name, MDB_TABLE, true));
  if (!entry) throw Error(err::TableNotFound, u"The database has no table named '" + name + u"'.");
  TableDef def;
  def.t = mdb_read_table(entry);
  if (!def.t || !mdb_read_columns(def.t))
    throw Error(err::DatabaseError, u"The database could not be read (the table '" + name + u"' is damaged).");
  MdbTableDef* t = def.t;
  std::vector<JetColumn> cols;
  cols.reserve(t->num_cols);
  for (unsigned k = 0; k < t->num_cols; ++k)
    cols.emplace_back(*impl_, static_cast<MdbColumn*>(g_ptr_array_index(t->columns, k)));
  std::vector<MdbField> fields(t->num_cols ? t->num_cols : 1);
  mdb_rewind_table(t);
  int32_t row = 0;
  // The table's data pages, each page's rows in stored order; deleted rows skipped.
  while (t->num_cols && mdb_read_next_dpg(t)) {
    const int rows = mdb_get_int16(mdb->pg_buf, mdb->fmt->row_count_offset);
    for (int r = 0; r < rows; ++r) {
      int start;
      size_t size;
      if (mdb_find_row(mdb, r, &start, &size) == -1 || size == 0) continue;
      if (start & kDeletedRow) continue;
      start &= kOffsetMask;
      if (mdb_crack_row(t, start, size, fields.data()) < 0) continue;
      if (row == std::numeric_limits<int32_t>::max() - 1) throw Error(err::OutOfMemory, u"The list holds too many rows.");
      for (unsigned k = 0; k < t->num_cols; ++k) cols[size_t(fields[k].colnum)].add(fields[k], row);
      ++row;
      if ((row & 1023) == 0) {
        size_t held = 0;
        for (auto& c : cols) held += c.bytesHeld();
        budget.checkpoint(held);
      }
    }
  }
  std::vector<ColumnData> out;
  out.reserve(cols.size());
  for (auto& c : cols) out.push_back(c.finish());
  return out;
}

// ---- Saved queries.

namespace {

// One row of a query's stored definition.
struct QueryPart {
  int attribute = 0, flag = 0;
  std::u16string name1, name2, expression;
  bool flagNull = true;
};

const ColumnData* columnNamed(const std::vector<ColumnData>& cols, std::u16string_view name) {
  for (auto& c : cols)
    if (c.name == name) return &c;
  return nullptr;
}

std::u16string textAt(const ColumnData* c, int32_t row) {
  if (!c || c->kind != ColumnData::Kind::Text || c->isNull(row)) return {};
  return std::u16string(c->text(row));
}

}  // namespace

std::u16string JetFile::querySql(const std::u16string& name, ReadBudget& budget) {
  auto refuse = [&](const std::u16string& why) -> std::u16string {
    throw Error(err::InvalidOperation, u"The saved query '" + name + u"' cannot be used as a record source: " + why);
  };
  const MdbCatalogEntry* entry = impl_->entryNamed(name, MDB_QUERY);
  if (!entry) throw Error(err::TableNotFound, u"The database has no query named '" + name + u"'.");
  // The query's id: MSysObjects holds the name, the id, the kind (5 for a query).
  std::vector<ColumnData> objects = readTable(u"MSysObjects", budget);
  const ColumnData* idCol = columnNamed(objects, u"Id");
  const ColumnData* nameCol = columnNamed(objects, u"Name");
  const ColumnData* typeCol = columnNamed(objects, u"Type");
  if (!idCol || !nameCol || !typeCol) return refuse(u"the file's catalogue has no query definitions.");
  std::optional<double> id;
  const std::u16string stored = u16(entry->object_name);
  for (int32_t r = 0; r < nameCol->size() && !id; ++r)
    if (!typeCol->isNull(r) && typeCol->numbers[size_t(r)] == 5 && textAt(nameCol, r) == stored)
      id = idCol->numbers[size_t(r)];
  if (!id) return refuse(u"its definition cannot be found.");
  std::vector<ColumnData> defs = readTable(u"MSysQueries", budget);
  const ColumnData* obj = columnNamed(defs, u"ObjectId");
  const ColumnData* attr = columnNamed(defs, u"Attribute");
  const ColumnData* flag = columnNamed(defs, u"Flag");
  if (!obj || !attr || !flag) return refuse(u"the file holds no query definitions.");
  std::vector<QueryPart> parts;
  for (int32_t r = 0; r < obj->size(); ++r) {
    if (obj->isNull(r) || obj->numbers[size_t(r)] != *id) continue;
    QueryPart p;
    p.attribute = attr->isNull(r) ? -1 : int(attr->numbers[size_t(r)]);
    p.flagNull = flag->isNull(r);
    p.flag = p.flagNull ? 0 : int(flag->numbers[size_t(r)]);
    p.name1 = textAt(columnNamed(defs, u"Name1"), r);
    p.name2 = textAt(columnNamed(defs, u"Name2"), r);
    p.expression = textAt(columnNamed(defs, u"Expression"), r);
    parts.push_back(std::move(p));
  }
  auto bracket = [](const std::u16string& n) { return u"[" + n + u"]"; };
  std::u16string predicate, columns, from, where, groupBy, having, orderBy;
  struct Join { int kind; std::u16string left, right, on; };
  std::vector<std::pair<std::u16string, std::u16string>> inputs;  // table, alias
  std::vector<Join> joins;
  bool allFields = false;
  for (auto& p : parts) {
    switch (p.attribute) {
      case 0: case 255: break;  // start and end of the definition
      case 1:
        if (p.flag != 1) return refuse(u"it is not a select query.");
        break;
      case 2: return refuse(u"it takes parameters.");
      case 3:
        if (p.flag & ~(0x1 | 0x2 | 0x8 | 0x10)) return refuse(u"it uses options this engine does not rebuild.");
        if (p.flag & 0x1) allFields = true;
        if (p.flag & 0x2) predicate += u"DISTINCT ";
        if (p.flag & 0x8) predicate += u"DISTINCTROW ";
        if (p.flag & 0x10) predicate += u"TOP " + p.name1 + u" ";
        break;
      case 4: return refuse(u"it reads another database.");
      case 5:
        if (!p.expression.empty()) return refuse(u"it reads from a subquery.");
        inputs.emplace_back(p.name1, p.name2);
        break;
      case 6:
        if (!columns.empty()) columns += u", ";
        columns += p.expression;
        if (!p.name1.empty()) columns += u" AS " + bracket(p.name1);
        break;
      case 7:
        if (p.flag < 1 || p.flag > 3) return refuse(u"it uses a join this engine does not rebuild.");
        joins.push_back({p.flag, p.name1, p.name2, p.expression});
        break;
      case 8: where = p.expression; break;
      case 9:
        if (!groupBy.empty()) groupBy += u", ";
        groupBy += p.expression;
        break;
      case 10: having = p.expression; break;
      case 11:
        if (!orderBy.empty()) orderBy += u", ";
        orderBy += p.expression + (p.name1 == u"D" ? u" DESC" : u"");
        break;
      default: return refuse(u"its definition holds parts this engine does not rebuild.");
    }
  }
  if (inputs.empty()) return refuse(u"it reads no table.");
  if (allFields) columns = columns.empty() ? u"*" : u"*, " + columns;
  if (columns.empty()) return refuse(u"it selects no columns.");
  // Inputs by the name the joins use (the alias when there is one).
  auto inputText = [&](const std::pair<std::u16string, std::u16string>& in) {
    return bracket(in.first) + (in.second.empty() ? u"" : u" AS " + bracket(in.second));
  };
  auto inputName = [](const std::pair<std::u16string, std::u16string>& in) {
    return in.second.empty() ? in.first : in.second;
  };
  std::vector<bool> used(inputs.size(), false);
  auto take = [&](const std::u16string& n) -> std::optional<std::u16string> {
    for (size_t i = 0; i < inputs.size(); ++i)
      if (!used[i] && compareFoldedTexts(inputName(inputs[i]), n) == 0) {
        used[i] = true;
        return inputText(inputs[i]);
      }
    return std::nullopt;
  };
  if (!joins.empty()) {
    int outer = 0;
    for (auto& j : joins) outer += j.kind != 1;
    if (outer && joins.size() > 1) return refuse(u"it joins through more than one outer join.");
    std::vector<std::u16string> joined;  // names (aliases) in the FROM so far
    auto has = [&](const std::u16string& n) {
      for (auto& j : joined)
        if (compareFoldedTexts(j, n) == 0) return true;
      return false;
    };
    auto start = [&](const std::u16string& n) {
      auto t = take(n);
      if (!t) return false;
      from += (from.empty() ? u"" : u", ") + *t;
      joined.push_back(n);
      return true;
    };
    // Each join adds the side not yet in the FROM; one whose sides are both in adds its
    // condition; none ready means a separate group, started with a comma.
    if (!start(joins[0].left)) return refuse(u"its joins name a table it does not read.");
    std::vector<bool> done(joins.size(), false);
    size_t left = joins.size();
    bool nested = false;
    static const char16_t* const kinds[] = {u"", u" INNER JOIN ", u" LEFT JOIN ", u" RIGHT JOIN "};
    while (left) {
      bool progress = false;
      for (size_t k = 0; k < joins.size(); ++k) {
        if (done[k]) continue;
        const Join& j = joins[k];
        const bool l = has(j.left), r = has(j.right);
        if (!l && !r) continue;
        if (l && r) {
          // Both sides already joined: an inner join's condition holds on the whole.
          if (j.kind != 1) return refuse(u"its joins form a cycle through an outer join.");
          where = where.empty() ? j.on : u"(" + where + u") AND (" + j.on + u")";
        } else {
          const std::u16string& added = l ? j.right : j.left;
          auto t = take(added);
          if (!t) return refuse(u"its joins name a table it does not read.");
          int kind = j.kind;
          if (!l && kind != 1) kind = kind == 2 ? 3 : 2;  // the new table is the join's left side
          from = (nested ? u"(" + from + u")" : from) + kinds[kind] + *t + u" ON " + j.on;
          nested = true;
          joined.push_back(added);
        }
        done[k] = true;
        --left;
        progress = true;
      }
      if (!progress) {
        size_t k = 0;
        while (done[k]) ++k;
        if (!start(joins[k].left)) return refuse(u"its joins name a table it does not read.");
      }
    }
  }
  for (size_t i = 0; i < inputs.size(); ++i)
    if (!used[i]) from += (from.empty() ? u"" : u", ") + inputText(inputs[i]);
  std::u16string sql = u"SELECT " + predicate + columns + u" FROM " + from;
  if (!where.empty()) sql += u" WHERE " + where;
  if (!groupBy.empty()) sql += u" GROUP BY " + groupBy;
  if (!having.empty()) sql += u" HAVING " + having;
  if (!orderBy.empty()) sql += u" ORDER BY " + orderBy;
  return sql;
}

}  // namespace gp
