// The child's half of the Jet reader: mdbtools on a read-only mapping of the file, the
// catalogue, and a table's rows sent to the parent as the fields' stored bytes. Every
// offset and length the library gives (a row in its page, a field in its row, the pages
// a table's usage map or a Memo value names) is checked here before a byte is read, so
// a damaged file is refused by name instead of read past its buffers.
//
// Runs in a reader process (jet_child.h), a fork of the host's image: no threads, no
// stdio of our own, no converters but the library's; its own printing goes to /dev/null.
#include <glib.h>
#include <iconv.h>
#include <mdbtools.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "data/engines/jet_child.h"
#include "data/engines/jet_wire.h"

namespace gp::jetwire {

static_assert(type::Bool == MDB_BOOL && type::Byte == MDB_BYTE && type::Int == MDB_INT &&
              type::LongInt == MDB_LONGINT && type::Money == MDB_MONEY && type::Float == MDB_FLOAT &&
              type::Double == MDB_DOUBLE && type::DateTime == MDB_DATETIME && type::Binary == MDB_BINARY &&
              type::Text == MDB_TEXT && type::Ole == MDB_OLE && type::Memo == MDB_MEMO && type::RepId == MDB_REPID &&
              type::Numeric == MDB_NUMERIC && type::Complex == MDB_COMPLEX);

namespace {

constexpr int kOffsetMask = 0x1FFF;  // a row's offset in its page, without its flags
constexpr int kDeletedRow = 0x4000, kPointerRow = 0x8000;
constexpr uint32_t kInlineLong = 0x80000000u, kSinglePageLong = 0x40000000u;

inline uint32_t le32(const uint8_t* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }

class Out {
 public:
  explicit Out(int fd) : fd_(fd) { buf_.reserve(kChunk + 64); }
  void u8(uint8_t v) { buf_.push_back(v); full(); }
  void u16(uint16_t v) { bytes(&v, 2); }
  void u32(uint32_t v) { bytes(&v, 4); }
  void varint(uint64_t v) {
    while (v >= 0x80) { buf_.push_back(uint8_t(v | 0x80)); v >>= 7; }
    buf_.push_back(uint8_t(v));
    full();
  }
  void bytes(const void* p, size_t n) {
    if (n >= kChunk) {
      flush();
      childWrite(fd_, p, n);
      return;
    }
    auto* b = static_cast<const uint8_t*>(p);
    buf_.insert(buf_.end(), b, b + n);
    full();
  }
  void text(const std::string& s) {
    const size_t n = s.size() > 0xFFFF ? 0xFFFF : s.size();
    u16(uint16_t(n));
    bytes(s.data(), n);
  }
  void flush() {
    if (!buf_.empty()) childWrite(fd_, buf_.data(), buf_.size());
    buf_.clear();
  }

 private:
  static constexpr size_t kChunk = 64 * 1024;
  void full() { if (buf_.size() >= kChunk) flush(); }
  int fd_;
  std::vector<uint8_t> buf_;
};

std::string nameOf(const char* s, size_t max) { return std::string(s, strnlen(s, max)); }

class Server {
 public:
  Server(int fd, const uint8_t* bytes, size_t size) : out_(fd), bytes_(bytes), size_(size) {}
  ~Server() {
    if (mdb_) mdb_close(mdb_);
  }

  // The catalogue, read from MSysObjects by the same checked walk as any table. The
  // library's own catalogue reader also parses every object's properties, which this
  // engine never uses: the slowest part of an opening, and where damaged files made
  // the library loop without end.
  bool open(const uint8_t* bytes) {
    mdb_ = mdb_open_buffer(const_cast<uint8_t*>(bytes), size_, MDB_NOFLAGS);
    if (!mdb_) return failed(BadHeader, 0, "", "its header cannot be read");
    pages_ = size_ / size_t(mdb_->fmt->pg_size);
    MdbCatalogEntry objects{};
    objects.mdb = mdb_;
    objects.object_type = MDB_TABLE;
    objects.table_pg = 2;
    std::snprintf(objects.object_name, sizeof objects.object_name, "MSysObjects");
    Def def;
    if (!definitionInFile(2)) return failed(CutShort, 0, "", "");
    def.t = mdb_read_table(&objects);
    if (!def.t || !mdb_read_columns(def.t) || !checkTable(def.t, BadCatalogue))
      return failed(BadCatalogue, 0, "", "its catalogue cannot be read");
    MdbTableDef* t = def.t;
    int id = -1, name = -1, type = -1, flags = -1;
    for (unsigned k = 0; k < t->num_cols; ++k) {
      auto* c = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, k));
      const std::string n = nameOf(c->name, sizeof c->name);
      if (n == "Id" && c->col_type == MDB_LONGINT) id = int(k);
      if (n == "Name" && c->col_type == MDB_TEXT) name = int(k);
      if (n == "Type" && c->col_type == MDB_INT) type = int(k);
      if (n == "Flags" && c->col_type == MDB_LONGINT) flags = int(k);
    }
    if (id < 0 || name < 0 || type < 0 || flags < 0) return failed(BadCatalogue, 0, "", "its catalogue cannot be read");
    std::vector<std::string> names;
    const bool read = walk(&objects, t, BadCatalogue, [&](std::vector<MdbField>& f, int start, size_t size, uint32_t) {
      const uint8_t* v[4];
      size_t n[4];
      const int cols[4] = {id, name, type, flags};
      for (int k = 0; k < 4; ++k)
        if (!fieldBytes(f[size_t(cols[k])], start, size, v[k], n[k])) return false;
      auto number = [&](int k, size_t width) -> uint32_t {
        if (!v[k] || n[k] < width) return 0;
        uint32_t x = 0;
        std::memcpy(&x, v[k], width);
        return x;
      };
      auto e = std::make_unique<MdbCatalogEntry>();
      e->mdb = mdb_;
      e->object_type = int(number(2, 2) & 0x7F);
      e->table_pg = number(0, 4) & 0x00FFFFFF;
      e->flags = int(number(3, 4));
      std::snprintf(e->object_name, sizeof e->object_name, "(object %u)", unsigned(entries_.size()));
      entries_.push_back(std::move(e));
      names.emplace_back(v[1] ? reinterpret_cast<const char*>(v[1]) : "", v[1] ? n[1] : 0);
      return true;
    });
    if (!read) return false;
    out_.u8(Catalogue);
    out_.u8(mdb_->f->jet_version == MDB_VER_JET3 ? 1 : 0);
    out_.u16(mdb_->f->code_page);
    uint32_t count = 0;
    for (auto& e : entries_) count += e->object_type == MDB_TABLE || e->object_type == MDB_QUERY;
    out_.u32(count);
    for (uint32_t i = 0; i < entries_.size(); ++i) {
      MdbCatalogEntry* e = entries_[i].get();
      if (e->object_type != MDB_TABLE && e->object_type != MDB_QUERY) continue;
      out_.u8(e->object_type == MDB_QUERY ? Query : mdb_is_system_table(e) ? SystemTable : UserTable);
      out_.u32(i);
      out_.text(names[i]);  // its stored bytes: the parent decodes them as any text
    }
    out_.flush();
    return true;
  }

  // One table's columns and rows; false after a refusal (already sent).
  bool table(uint32_t index) {
    if (index >= entries_.size() || entries_[index]->object_type != MDB_TABLE)
      return failed(NoSuchTable, 0, "", "no such table");
    MdbCatalogEntry* entry = entries_[index].get();
    Def def;
    if (!definitionInFile(uint32_t(entry->table_pg))) return failed(CutShort, 0, "", "");
    def.t = mdb_read_table(entry);
    if (!def.t || !mdb_read_columns(def.t)) return failed(BadTable, 0, "", "its definition cannot be read");
    MdbTableDef* t = def.t;
    if (!checkTable(t, BadTable)) return false;
    out_.u8(Columns);
    out_.u32(t->num_cols);
    for (unsigned k = 0; k < t->num_cols; ++k) {
      auto* c = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, k));
      out_.u8(uint8_t(c->col_type));
      out_.u8(uint8_t(c->col_prec));
      out_.text(nameOf(c->name, sizeof c->name));
    }
    uint32_t rows = 0;
    const bool read = walk(entry, t, BadRow, [&](std::vector<MdbField>& f, int start, size_t size, uint32_t row) {
      ++rows;
      return sendRow(t, f, start, size, row);
    });
    if (!read) return false;
    out_.u8(End);
    out_.u32(rows);
    out_.flush();
    return true;
  }

 private:
  struct Def {
    MdbTableDef* t = nullptr;
    ~Def() { if (t) mdb_free_tabledef(t); }
  };

  // Whether a table definition's pages, and the pages holding its usage maps, are all in
  // the file. The library reads a page just past the end as zeros, which would make a
  // cut file's table look empty or a damaged one look like anything.
  bool definitionInFile(uint32_t first) const {
    const size_t pgSize = size_t(mdb_->fmt->pg_size);
    uint32_t pg = first;
    for (int n = 0; n < 64; ++n) {
      if (pg == 0 || pg >= pages_) return false;
      const uint8_t* p = bytes_ + size_t(pg) * pgSize;
      if (n == 0)
        for (int at : {int(mdb_->fmt->tab_usage_map_offset), int(mdb_->fmt->tab_free_map_offset)})
          if ((le32(p + at) >> 8) >= pages_) return false;
      pg = le32(p + 4);  // the definition's next page, 0 for none
      if (pg == 0) return true;
    }
    return true;  // longer than any definition: the library stops where it reads no more
  }

  // What the walk needs of a table definition; false after a refusal.
  bool checkTable(MdbTableDef* t, uint8_t kind) {
    if (!t->columns || t->columns->len != t->num_cols || t->num_cols > 4096)
      return failed(kind, 0, "", "its columns cannot be read");
    if (!t->usage_map || t->map_sz < 1) return failed(kind, 0, "", "its list of pages is missing");
    // A map of map pages (type 1): every map page must be in the file.
    if (t->usage_map[0] == 1)
      for (size_t k = 1; k + 4 <= t->map_sz; k += 4) {
        const uint32_t pg = le32(t->usage_map + k);
        if (pg >= pages_) return failed(CutShort, 0, "", "");
      }
    return true;
  }

  // A field's bytes, checked against its row (v null for Null); false after a refusal.
  // The library checks only that a field does not end past its row: a negative length or
  // a start before the row passes that check.
  bool fieldBytes(const MdbField& f, int start, size_t size, const uint8_t*& v, size_t& n) {
    v = nullptr;
    n = 0;
    if (f.is_null) return true;
    if (f.siz < 0 || f.start < start || size_t(f.start) + size_t(f.siz) > size_t(start) + size)
      return false;
    v = mdb_->pg_buf + f.start;
    n = size_t(f.siz);
    return true;
  }

  // The table's data pages by its usage map, each page's rows in stored order; deleted
  // rows skipped; each(fields, rowStart, rowSize, row) for the others, false to stop.
  // Unlike the library's own walk, a page the map names past the end of the file is
  // damage (a file cut short), never the quiet end of the table.
  template <class Each>
  bool walk(MdbCatalogEntry* entry, MdbTableDef* t, uint8_t rowKind, Each each) {
    if (t->num_cols == 0) return true;
    std::vector<MdbField> fields(t->num_cols);
    const int rco = mdb_->fmt->row_count_offset;
    const int pgSize = int(mdb_->fmt->pg_size);
    uint32_t row = 0;
    guint32 cur = 0;
    for (;;) {
      const gint32 next = mdb_map_find_next(mdb_, t->usage_map, unsigned(t->map_sz), cur);
      if (next == 0) return true;
      if (next < 0) return failed(BadTable, 0, "", "its list of pages cannot be read");
      if (guint32(next) <= cur) return failed(BadTable, 0, "", "its list of pages runs backwards");
      if (size_t(next) >= pages_) return failed(CutShort, 0, "", "");
      cur = guint32(next);
      if (mdb_read_pg(mdb_, cur) != pgSize) return failed(CutShort, 0, "", "");
      const uint8_t* pg = mdb_->pg_buf;
      if (pg[0] != MDB_PAGE_DATA || le32(pg + 4) != uint32_t(entry->table_pg)) continue;  // not this table's
      const int rows = mdb_get_int16(mdb_->pg_buf, rco);
      if (rows < 0 || rco + 2 + rows * 2 > pgSize)
        return failed(rowKind, row + 1, "", "its page's list of rows runs past the page");
      for (int r = 0; r < rows; ++r) {
        int start;
        size_t size;
        // Empty and unreadable slots the library skips too: rows never written.
        if (mdb_find_row(mdb_, r, &start, &size) == -1 || size == 0) continue;
        if (start & kDeletedRow) continue;
        const bool pointer = start & kPointerRow;
        start &= kOffsetMask;
        if (mdb_crack_row(t, start, size, fields.data()) < 0) {
          if (pointer) continue;  // a pointer to a row kept on another page
          return failed(rowKind, row + 1, "", "its layout cannot be read");
        }
        if (!each(fields, start, size, row)) return false;
        ++row;
      }
    }
  }

 public:
  // Refuses: the message for the parent, then back to waiting.
  bool failed(uint8_t kind, uint32_t row, const std::string& column, const std::string& why) {
    out_.u8(Failed);
    out_.u8(kind);
    out_.u32(row);
    out_.text(column);
    out_.text(why);
    out_.flush();
    return false;
  }

  // One row, laid out whole before any of it is sent, so that a refusal never follows
  // half a row.
  bool sendRow(MdbTableDef* t, std::vector<MdbField>& fields, int start, size_t size, uint32_t row) {
    row_.clear();
    row_.push_back(Row);
    auto varint = [&](uint64_t v) {
      while (v >= 0x80) { row_.push_back(uint8_t(v | 0x80)); v >>= 7; }
      row_.push_back(uint8_t(v));
    };
    for (unsigned k = 0; k < t->num_cols; ++k) {
      const MdbField& f = fields[k];
      auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, k));
      const int type = col->col_type;
      if (type == MDB_BOOL) {  // the null bit is the value
        varint(2);
        row_.push_back(f.is_null ? 0 : 1);
        continue;
      }
      if (f.is_null) {
        varint(0);
        continue;
      }
      const uint8_t* v;
      size_t n;
      if (!fieldBytes(f, start, size, v, n))
        return failed(BadRow, row + 1, nameOf(col->name, sizeof col->name), "a value lies outside its row");
      if (n < size_t(storedSize(type)))
        return failed(BadRow, row + 1, nameOf(col->name, sizeof col->name), "a value is shorter than its type");
      if (type == MDB_MEMO || type == MDB_OLE) {
        if (!longValue(f.start, f.siz))
          return failed(BadRow, row + 1, nameOf(col->name, sizeof col->name), "a Memo or OLE value cannot be found");
        v = long_.data();
        n = long_.size();
      }
      varint(uint64_t(n) + 1);
      row_.insert(row_.end(), v, v + n);
    }
    out_.bytes(row_.data(), row_.size());
    return true;
  }

  // The bytes of a Memo or OLE value whose 12-byte reference lies at pg_buf[start], in
  // its row: inline, on one page, or a chain of pages. False for a damaged reference.
  bool longValue(int start, int size) {
    long_.clear();
    if (size < MDB_MEMO_OVERHEAD) return size == 0;
    const uint8_t* pg = mdb_->pg_buf;
    const uint32_t head = le32(pg + start);
    const uint32_t total = head & 0x3FFFFFFFu;
    if (head & kInlineLong) {
      long_.assign(pg + start + MDB_MEMO_OVERHEAD, pg + start + size);
      return true;
    }
    if (total > size_) return false;  // longer than the whole file
    uint32_t pgRow = le32(pg + start + 4);
    void* buf;
    int off;
    size_t len;
    // A page at or past the end of the file reads as zeros, which the library would take
    // for a row.
    auto onPage = [&](uint32_t pr) {
      const uint32_t p = pr >> 8;
      return p > 0 && p < pages_ && mdb_find_pg_row(mdb_, int(pr), &buf, &off, &len) == 0;
    };
    if (head & kSinglePageLong) {
      if (!onPage(pgRow)) return false;
      auto* b = static_cast<const uint8_t*>(buf);
      long_.assign(b + off, b + off + len);
      return true;
    }
    if (head & 0xC0000000u) return false;
    long_.reserve(total);
    while (pgRow) {
      if (!onPage(pgRow) || len < 4) return false;
      auto* b = static_cast<const uint8_t*>(buf);
      long_.insert(long_.end(), b + off + 4, b + off + len);
      if (long_.size() > total) return false;  // a chain longer than its length: damaged
      pgRow = le32(b + off);
    }
    return long_.size() == total;
  }

 private:
  Out out_;
  const uint8_t* bytes_;
  size_t size_;
  size_t pages_ = 0;
  MdbHandle* mdb_ = nullptr;
  std::vector<uint8_t> long_, row_;
  std::vector<std::unique_ptr<MdbCatalogEntry>> entries_;  // the catalogue, as MSysObjects holds it
};

}  // namespace

void prepareJetReader() {
  // The converters the library opens for every file (Jet 4's UTF-16, Jet 3's usual code
  // page): loading their modules is much of a small opening's cost. Left open, so they
  // stay loaded for every child forked after this.
  for (const char* code : {"UCS-2LE", "CP1252"}) {
    (void)iconv_open(code, "UTF-8");
    (void)iconv_open("UTF-8", code);
  }
  g_ptr_array_free(g_ptr_array_new(), TRUE);  // glib's allocator set up once
}

void serveJetFile(int fd, const uint8_t* bytes, size_t size, unsigned cpuSeconds) {
  try {
    Server s(fd, bytes, size);
    if (!s.open(bytes)) return;
    for (;;) {
      uint8_t op;
      uint32_t index;
      if (!childRead(fd, &op, 1) || op != ReadTable || !childRead(fd, &index, 4)) return;
      if (cpuSeconds) childAllowCpu(cpuSeconds);  // each table afresh: this child may serve several openings
      s.table(index);
    }
  } catch (const std::bad_alloc&) {
    // Past the child's memory limit: the parent hears of it as the end of the channel.
  }
}

}  // namespace gp::jetwire
