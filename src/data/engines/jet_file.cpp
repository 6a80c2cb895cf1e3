// Reading a Jet or ACE file: the checked open, the reader's child process started on the
// file (jet_pages.cpp runs mdbtools there on a read-only mapping of it), the catalogue it sends, rows laid
// down from the fields' stored bytes as they stream back, and saved queries rebuilt
// from their stored parts. The library's text formatting (mdb_bind_column) is never
// used: it rounds dates to the second, formats currency through a double and cuts Memo
// texts at a bind size.
#include "data/engines/jet_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unicode/ucnv.h>

#include <cerrno>
#include <cmath>
#include <ctime>
#include <cstring>
#include <limits>
#include <mutex>

#include "data/column_writer.h"
#include "data/criteria.h"
#include "data/engines/database_file.h"
#include "data/engines/jet_child.h"
#include "data/engines/jet_wire.h"
#include "platform/strings.h"


namespace gp {

bool isJetHeader(std::span<const uint8_t> header) {
  static const char jet[] = "Standard Jet DB";
  static const char ace[] = "Standard ACE DB";
  if (header.size() < 20 || header[0] != 0 || header[1] != 1 || header[2] != 0 || header[3] != 0) return false;
  return std::memcmp(header.data() + 4, jet, 16) == 0 || std::memcmp(header.data() + 4, ace, 16) == 0;
}

namespace {

namespace wire = jetwire;
namespace jt = jetwire::type;

constexpr uint8_t kVersionJet3 = 0, kVersionLast = 0x06;  // the header's version byte: Jet 3 .. ACE 2019
// What the child may spend: its own memory beyond what it shares with this process (a
// Memo value can be as large as the file; the library's own tables are small), and CPU
// time, a backstop for an opening with no time limit.
constexpr size_t kChildMemory = size_t(256) << 20;
constexpr unsigned kChildCpuSeconds = 300;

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

namespace {

// What says a file is still the one a reader was started on.
struct FileKey {
  std::u16string path;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  struct timespec mtime {}, ctime {};
  bool operator==(const FileKey& o) const {
    return path == o.path && dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

FileKey keyOf(const std::u16string& path, int fd) {
  FileKey k;
  k.path = path;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return k;
  k.dev = st.st_dev;
  k.ino = st.st_ino;
  k.size = st.st_size;
  k.mtime = st.st_mtim;
  k.ctime = st.st_ctim;
  return k;
}

}  // namespace

struct JetFile::Impl {
  struct Entry {
    std::u16string name;
    uint8_t kind;
    uint32_t index;  // in the child's catalogue
  };

  std::u16string path;
  std::unique_ptr<ChildProcess> child;
  ReadBudget* budget = nullptr;
  size_t held = 0;             // what the rows read so far hold, for the budget
  bool jet3 = false;
  UConverter* codePage = nullptr;  // Jet 3 texts
  std::vector<Entry> catalogue;
  // After an answer cut off by an error the channel is out of step: nothing more is read.
  bool broken = false;

  // What the child sends, buffered (never zeroed: a fork leaves the heap's pages
  // copy-on-write, and each page written costs a fault).
  std::unique_ptr<uint8_t[]> in = std::unique_ptr<uint8_t[]>(new uint8_t[kChunk]);
  size_t inSize = kChunk;
  size_t at = 0, end = 0;
  static constexpr size_t kChunk = size_t(64) << 10;

  uint16_t cp = 0;
  FileKey key;

  ~Impl();

  void openCodePage() {
    if (!jet3) return;
    UErrorCode e = U_ZERO_ERROR;
    codePage = ucnv_open(codePageName(cp).c_str(), &e);
    if (U_FAILURE(e)) {
      e = U_ZERO_ERROR;
      codePage = ucnv_open("windows-1252", &e);
    }
    if (U_FAILURE(e)) throw Error(err::DatabaseError, u"The database's texts cannot be read: no converter for its code page.");
  }

  // At least n bytes ahead in the buffer.
  const uint8_t* need(size_t n) {
    if (end - at >= n) return in.get() + at;
    if (at) {
      std::memmove(in.get(), in.get() + at, end - at);
      end -= at;
      at = 0;
    }
    if (n > inSize) {
      budget->checkpoint(held + n);  // a value larger than what the list may hold ends here
      std::unique_ptr<uint8_t[]> bigger(new uint8_t[n]);
      std::memcpy(bigger.get(), in.get(), end);
      in = std::move(bigger);
      inSize = n;
    }
    while (end < n) end += child->receive(in.get() + end, inSize - end, *budget, held);
    return in.get();
  }
  uint8_t u8() { const uint8_t v = *need(1); at += 1; return v; }
  uint16_t u16v() { uint16_t v; std::memcpy(&v, need(2), 2); at += 2; return v; }
  uint32_t u32() { uint32_t v; std::memcpy(&v, need(4), 4); at += 4; return v; }
  uint64_t varint() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const uint8_t b = u8();
      v |= uint64_t(b & 0x7F) << shift;
      if (!(b & 0x80)) return v;
    }
    throw Error(err::DatabaseError, u"The database file '" + path + u"' could not be read: its reader sent a "
                                    u"damaged answer.");
  }
  // n bytes, valid until the next read.
  const uint8_t* take(size_t n) {
    const uint8_t* p = need(n);
    at += n;
    return p;
  }
  std::u16string name() {
    const uint16_t n = u16v();
    const uint8_t* p = take(n);
    return gp::u16(std::string_view(reinterpret_cast<const char*>(p), n));
  }

  // The child's refusal, after its 'X': the error that names the file, and the table
  // and row when there is one.
  [[noreturn]] void refused(const std::u16string& table, bool catalogue = false) {
    const uint8_t kind = u8();
    const uint32_t row = u32();
    const std::u16string column = name(), why = name();
    const std::u16string file = u"The database file '" + path + u"' is damaged: ";
    if (catalogue && kind != wire::BadHeader)
      unrecognized(path, kind == wire::CutShort ? u"its catalogue cannot be read (damaged or cut short?)."
                                                : u"its catalogue cannot be read (damaged?).");
    switch (kind) {
      case wire::BadHeader: unrecognized(path, u"its header cannot be read (damaged?).");
      case wire::BadCatalogue: unrecognized(path, u"its catalogue cannot be read (damaged?).");
      case wire::CutShort:
        throw Error(err::DatabaseError, file + u"the table '" + table +
                                            u"' names pages past the end of the file (cut short?).");
      case wire::BadRow:
        throw Error(err::DatabaseError, file + u"row " + gp::u16(std::to_string(row)) + u" of the table '" + table +
                                            u"' cannot be read" +
                                            (column.empty() ? u"" : u" (the value of '" + column + u"')") + u": " +
                                            why + u".");
      default:
        throw Error(err::DatabaseError, file + u"the table '" + table + u"' cannot be read: " + why + u".");
    }
  }

  void appendText(PodBuffer<char16_t>& out, const uint8_t* s, size_t n) {
    if (!jet3) return appendJet4Text(out, s, n);
    if (n > size_t(std::numeric_limits<int32_t>::max() / 2)) throw Error(err::OutOfMemory, u"A text is too large to hold.");
    char16_t* w = out.extend(n * 2);
    UErrorCode e = U_ZERO_ERROR;
    int32_t len = ucnv_toUChars(codePage, reinterpret_cast<UChar*>(w), int32_t(n * 2), reinterpret_cast<const char*>(s),
                                int32_t(n), &e);
    out.commit(U_SUCCESS(e) ? size_t(len) : 0);
  }

  // A catalogue entry of `kind` by name: exactly as written, else without regard to case.
  const Entry* entryNamed(std::u16string_view name, uint8_t kind) const {
    const Entry* folded = nullptr;
    for (const auto& e : catalogue) {
      if (e.kind != kind) continue;
      if (e.name == name) return &e;
      if (!folded && compareFoldedTexts(e.name, name) == 0) folded = &e;
    }
    return folded;
  }

  // Marks the channel out of step unless the answer is read to its end.
  struct Answer {
    Impl& f;
    bool done = false;
    explicit Answer(Impl& file) : f(file) {
      if (f.broken)
        throw Error(err::DatabaseError, u"The database file '" + f.path + u"' could not be read: an earlier read of "
                                        u"it failed.");
    }
    ~Answer() {
      if (!done) f.broken = true;
    }
  };
};

namespace {

// The child: the file mapped read-only and private (a file cut shorter while mapped ends
// the child, never this process), then the library's reader on the mapping.
struct ChildArgs {
  uint64_t size;
  uint32_t cpuSeconds;
};

void childMain(int channel, int file, const uint8_t* args, size_t argsSize) {
  ChildArgs a;
  if (file < 0 || argsSize != sizeof a) return;
  std::memcpy(&a, args, sizeof a);
  void* map = ::mmap(nullptr, size_t(a.size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, file, 0);
  if (map == MAP_FAILED) return;
  wire::serveJetFile(channel, static_cast<const uint8_t*>(map), size_t(a.size), a.cpuSeconds);
}

// The reader of the file opened last, kept with its catalogue when that opening ended
// well: opening the same file again, unchanged (a refresh, another list on the form),
// takes it instead of starting a reader and reading the catalogue again. One is kept;
// an opening that finds it taken (another thread) starts its own.
struct KeptReader {
  FileKey key;
  std::unique_ptr<ChildProcess> child;
  bool jet3 = false;
  uint16_t codePage = 0;
  std::vector<JetFile::Impl::Entry> catalogue;
};

std::mutex keptLock;
KeptReader* kept = nullptr;  // never destroyed: the reader ends with the process

}  // namespace

JetFile::Impl::~Impl() {
  if (codePage) ucnv_close(codePage);
  if (!child || broken || key.ino == 0) return;
  // A file changed a moment ago may change again within the same tick of the file
  // system's clock, which the key would not see: its reader is not kept.
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_sec - key.mtime.tv_sec < 2 || now.tv_sec - key.ctime.tv_sec < 2) return;
  // Kept for the next opening of the same file; the one kept before ends (outside the
  // lock).
  std::unique_ptr<ChildProcess> before;
  std::lock_guard<std::mutex> hold(keptLock);
  if (!kept) kept = new KeptReader;
  before = std::move(kept->child);
  kept->key = key;
  kept->child = std::move(child);
  kept->jet3 = jet3;
  kept->codePage = cp;
  kept->catalogue = std::move(catalogue);
}

JetFile::JetFile(const std::u16string& path, ReadBudget& budget) : impl_(std::make_unique<Impl>()) {
  Impl& f = *impl_;
  f.path = path;
  f.budget = &budget;
  const DatabaseFile file(path);
  const std::vector<uint8_t> b = file.read(0, 0x20);
  if (!isJetHeader(b)) unrecognized(path, u"it is not a Jet or ACE database file.");
  // Checked here so that the library, which reports these on the standard error, never
  // meets them.
  const uint8_t version = b.size() > 0x14 ? b[0x14] : 0xFF;
  if (version > kVersionLast) unrecognized(path, u"its header names no Jet version this engine reads (damaged?).");
  const size_t page = version == kVersionJet3 ? 2048 : 4096;
  if (file.size() < page * 2 || file.size() % page != 0 || file.size() > SIZE_MAX / 4)
    unrecognized(path, u"its length is not a whole number of database pages (damaged or cut short?).");
  const uint64_t size = file.size();
  f.key = keyOf(path, file.descriptor());
  {
    std::lock_guard<std::mutex> hold(keptLock);
    if (kept && kept->child && kept->key == f.key && kept->child->idle()) {
      f.child = std::move(kept->child);
      f.jet3 = kept->jet3;
      f.cp = kept->codePage;
      f.catalogue = std::move(kept->catalogue);
    }
  }
  if (f.child) {
    f.openCodePage();
    return;
  }
  const ChildArgs args{size, kChildCpuSeconds};
  f.child = std::make_unique<ChildProcess>(path, ChildLimits{kChildMemory + 2 * size_t(size), kChildCpuSeconds},
                                           childMain, file.descriptor(),
                                           std::string(reinterpret_cast<const char*>(&args), sizeof args),
                                           wire::prepareJetReader);
  Impl::Answer answer(f);
  const uint8_t tag = f.u8();
  if (tag == wire::Failed) f.refused(u"", true);
  if (tag != wire::Catalogue) f.child->ended();
  f.jet3 = f.u8() != 0;
  f.cp = f.u16v();
  f.openCodePage();
  const uint32_t count = f.u32();
  PodBuffer<char16_t> name;
  for (uint32_t i = 0; i < count; ++i) {
    Impl::Entry e;
    e.kind = f.u8();
    e.index = f.u32();
    const uint16_t n = f.u16v();
    name.clear();
    f.appendText(name, f.take(n), n);  // the name as stored, decoded as the file's texts are
    e.name.assign(name.data(), name.size());
    f.catalogue.push_back(std::move(e));
  }
  answer.done = true;
}

JetFile::~JetFile() = default;

std::optional<std::u16string> JetFile::tableNamed(std::u16string_view name) const {
  if (auto* e = impl_->entryNamed(name, wire::UserTable)) return e->name;
  return std::nullopt;
}

std::optional<std::u16string> JetFile::queryNamed(std::u16string_view name) const {
  if (auto* e = impl_->entryNamed(name, wire::Query)) return e->name;
  return std::nullopt;
}

std::vector<std::u16string> JetFile::tableNames() const {
  std::vector<std::u16string> out;
  for (const auto& e : impl_->catalogue)
    if (e.kind == wire::UserTable) out.push_back(e.name);
  return out;
}

namespace {

int16_t fieldTypeOf(int jetType) {
  switch (jetType) {
    case jt::Bool: return ftype::Boolean;
    case jt::Byte: return ftype::Byte;
    case jt::Int: return ftype::Integer;
    case jt::LongInt: return ftype::Long;
    case jt::Money: return ftype::Currency;
    case jt::Float: return ftype::Single;
    case jt::Double: return ftype::Double;
    case jt::DateTime: return ftype::Date;
    case jt::Binary: return ftype::Binary;
    case jt::Text: return ftype::Text;
    case jt::Ole: return ftype::LongBinary;
    case jt::Memo: return ftype::Memo;
    case jt::RepId: return ftype::Guid;
    case jt::Numeric: return ftype::Decimal;
    case jt::Complex: return ftype::Long;  // the stored key of the value list
    default: return 0;
  }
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

// Lays one column down from the stored bytes of its fields (checked by the child
// against their row; their sizes against the type here too).
class JetColumn {
 public:
  JetColumn(JetFile::Impl& file, std::u16string name, int jetType, int scale, const std::u16string& table)
      : file_(file), table_(table), jetType_(jetType), scale_(scale),
        // A kind this engine does not know: its bytes.
        w_(std::move(name), fieldTypeOf(jetType) ? fieldTypeOf(jetType) : ftype::Binary) {}

  void addNull() {
    if (jetType_ == jt::Bool) damaged(w_.rows());
    w_.appendNull();
  }

  void add(const uint8_t* v, size_t n, int32_t row) {
    if (jetType_ == jt::Bool) {  // the null bit is the value; never Null
      if (n != 1) damaged(row);
      return w_.appendNumber(v[0]);
    }
    switch (jetType_) {
      case jt::Text:
      case jt::Memo:
        return w_.appendTextBy([&](PodBuffer<char16_t>& out) { file_.appendText(out, v, n); });
      case jt::Ole: return w_.appendBytes(v, n);
      case jt::RepId: {
        if (n < 16) damaged(row);
        // Stored as the GUID structure: the first three groups little-endian.
        static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
        uint8_t b[16];
        for (int k = 0; k < 16; ++k) b[k] = v[order[k]];
        return w_.appendGuid(b);
      }
      default: break;
    }
    if (w_.kind() == ColumnData::Kind::Blob) return w_.appendBytes(v, n);
    if (n < size_t(jetwire::storedSize(jetType_))) damaged(row);
    switch (jetType_) {
      case jt::Byte: return w_.appendNumber(v[0]);
      case jt::Int: return w_.appendNumber(int16_t(v[0] | v[1] << 8));
      case jt::LongInt:
      case jt::Complex: return w_.appendNumber(le32(v));
      case jt::Float: { float x; std::memcpy(&x, v, 4); return w_.appendNumber(x); }
      case jt::Double: { double x; std::memcpy(&x, v, 8); return w_.appendNumber(x); }
      case jt::DateTime: { double x; std::memcpy(&x, v, 8); return w_.appendDate(x); }
      case jt::Money: return w_.appendCurrency(le64(v));
      case jt::Numeric: {
        std::u16string text = decimalText(v, scale_);
        auto d = Locale::enUS().parseNumber(text);
        return w_.appendExact(d ? *d : std::numeric_limits<double>::quiet_NaN(), Variant::string(std::move(text)));
      }
      default: return w_.appendNumber(0);
    }
  }

  ColumnData finish() { return w_.finish(); }
  size_t bytesHeld() const { return w_.bytesHeld(); }

 private:
  // Rows whose values cannot be read end the opening: a damaged file is named, never
  // shown with values missing.
  [[noreturn]] void damaged(int32_t row) const {
    throw Error(err::DatabaseError, u"The database file '" + file_.path + u"' is damaged: row " +
                                        u16(std::to_string(row + 1)) + u" of the table '" + table_ +
                                        u"' cannot be read (the value of '" + w_.name() + u"').");
  }

  JetFile::Impl& file_;
  const std::u16string& table_;
  int jetType_;
  int scale_;
  ColumnWriter w_;
};

}  // namespace

std::vector<ColumnData> JetFile::readTable(const std::u16string& name, ReadBudget& budget) {
  Impl& f = *impl_;
  const Impl::Entry* entry = f.entryNamed(name, wire::UserTable);
  if (!entry) entry = f.entryNamed(name, wire::SystemTable);
  if (!entry) throw Error(err::TableNotFound, u"The database has no table named '" + name + u"'.");
  const std::u16string table = entry->name;
  Impl::Answer answer(f);
  f.budget = &budget;
  f.held = 0;
  uint8_t request[5] = {wire::ReadTable};
  std::memcpy(request + 1, &entry->index, 4);
  f.child->send(request, sizeof request);
  uint8_t tag = f.u8();
  if (tag == wire::Failed) f.refused(table);
  if (tag != wire::Columns) f.child->ended();
  const uint32_t count = f.u32();
  std::vector<JetColumn> cols;
  cols.reserve(count);
  for (uint32_t k = 0; k < count; ++k) {
    const int type = f.u8();
    const int scale = f.u8();
    cols.emplace_back(f, f.name(), type, scale, table);
  }
  int32_t row = 0;
  while ((tag = f.u8()) == wire::Row) {
    if (row == std::numeric_limits<int32_t>::max() - 1) throw Error(err::OutOfMemory, u"The list holds too many rows.");
    for (auto& c : cols) {
      const uint64_t n = f.varint();
      if (n == 0) {
        c.addNull();
        continue;
      }
      if (n - 1 > size_t(std::numeric_limits<int32_t>::max())) f.child->ended();
      c.add(f.take(size_t(n - 1)), size_t(n - 1), row);
    }
    ++row;
    if ((row & 1023) == 0) {
      f.held = 0;
      for (auto& c : cols) f.held += c.bytesHeld();
      budget.checkpoint(f.held);
    }
  }
  if (tag == wire::Failed) f.refused(table);
  if (tag != wire::End || f.u32() != uint32_t(row)) f.child->ended();
  answer.done = true;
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
  return c->text16(row);
}

// A stored whole number as an int; -1 for one no definition holds (NaN, out of range).
int smallInt(double v) { return v >= -1e9 && v <= 1e9 ? int(v) : -1; }

}  // namespace

std::u16string JetFile::querySql(const std::u16string& name, ReadBudget& budget) {
  auto refuse = [&](const std::u16string& why) -> std::u16string {
    throw Error(err::InvalidOperation, u"The saved query '" + name + u"' cannot be used as a record source: " + why);
  };
  const Impl::Entry* entry = impl_->entryNamed(name, jetwire::Query);
  if (!entry) throw Error(err::TableNotFound, u"The database has no query named '" + name + u"'.");
  // A catalogue column of another kind than it always has is damage, never a value read
  // from the wrong store.
  auto numeric = [&](const ColumnData* c, const char16_t* table) {
    if (c && c->kind != ColumnData::Kind::Number)
      throw Error(err::DatabaseError, u"The database file '" + impl_->path + u"' is damaged: the column '" + c->name +
                                          u"' of its catalogue table " + table + u" is not a number.");
  };
  // The query's id: MSysObjects holds the name, the id, the kind (5 for a query).
  std::vector<ColumnData> objects = readTable(u"MSysObjects", budget);
  const ColumnData* idCol = columnNamed(objects, u"Id");
  const ColumnData* nameCol = columnNamed(objects, u"Name");
  const ColumnData* typeCol = columnNamed(objects, u"Type");
  if (!idCol || !nameCol || !typeCol) return refuse(u"the file's catalogue has no query definitions.");
  numeric(idCol, u"MSysObjects");
  numeric(typeCol, u"MSysObjects");
  std::optional<double> id;
  const std::u16string& stored = entry->name;
  for (int32_t r = 0; r < nameCol->size() && !id; ++r)
    if (!typeCol->isNull(r) && typeCol->numbers[size_t(r)] == 5 && textAt(nameCol, r) == stored)
      id = idCol->numbers[size_t(r)];
  if (!id) return refuse(u"its definition cannot be found.");
  std::vector<ColumnData> defs = readTable(u"MSysQueries", budget);
  const ColumnData* obj = columnNamed(defs, u"ObjectId");
  const ColumnData* attr = columnNamed(defs, u"Attribute");
  const ColumnData* flag = columnNamed(defs, u"Flag");
  if (!obj || !attr || !flag) return refuse(u"the file holds no query definitions.");
  numeric(obj, u"MSysQueries");
  numeric(attr, u"MSysQueries");
  numeric(flag, u"MSysQueries");
  std::vector<QueryPart> parts;
  for (int32_t r = 0; r < obj->size(); ++r) {
    if (obj->isNull(r) || obj->numbers[size_t(r)] != *id) continue;
    QueryPart p;
    p.attribute = attr->isNull(r) ? -1 : smallInt(attr->numbers[size_t(r)]);
    p.flagNull = flag->isNull(r);
    p.flag = p.flagNull ? 0 : smallInt(flag->numbers[size_t(r)]);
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
