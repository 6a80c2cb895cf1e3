// The Jet engine: the choice of an engine by the file's header, the checked open, the
// three public test files read back with their types and known values, Jet-dialect
// queries against the same rows read directly, refusals, the text order agreeing with
// the find, and the files left as they were.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "data/criteria.h"
#include "data/datacontrol.h"
#include "platform/strings.h"
#include "support/fixtures.h"
#include "support/jet_files.h"

namespace gp {
namespace {

int errorOf(const std::function<void()>& f, std::u16string* text = nullptr) {
  try {
    f();
  } catch (const Error& e) {
    if (text) *text = e.description();
    return e.number();
  }
  return 0;
}

std::shared_ptr<Recordset> open(const std::filesystem::path& file, const std::u16string& source) {
  return openRecordset(u"", u16(file.string()), source, 2);
}

void writeFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

int fieldIndex(Recordset& rs, std::u16string_view name) {
  for (int i = 0; i < rs.fieldCount(); ++i)
    if (rs.column(i).name == name) return i;
  ADD_FAILURE() << "no field " << utf8(name);
  return 0;
}

// ---- Without the test files.

TEST(JetEngineChoice, ByHeaderNeverByName) {
  test::TempDir dir;
  const auto sqlite = dir.path() / "looks.mdb";  // a SQLite file named like a Jet one
  {
    test::TempDatabase db("CREATE TABLE t(a INTEGER); INSERT INTO t VALUES (1);");
    std::filesystem::copy_file(db.path(), sqlite);
  }
  EXPECT_EQ(open(sqlite, u"t")->recordCount(), 1);

  std::string jetHead(2048 * 2, '\0');
  jetHead.replace(0, 20, std::string("\x00\x01\x00\x00Standard Jet DB\x00", 20));
  std::string badVersion = jetHead;
  badVersion[0x14] = '\x7f';
  struct Case {
    const char* name;
    std::string bytes;
    int error;
    const char16_t* says;
  };
  const Case cases[] = {
      {"notes.sqlite", "hello, this is no database at all......", err::UnrecognizedFormat, u"Unrecognized database format"},
      {"zeros.db", std::string(8192, '\0'), err::UnrecognizedFormat, u"neither a SQLite nor a Jet"},
      {"empty.db", "", err::TableNotFound, u"no table"},  // SQLite's empty database
      {"version.mdb", badVersion, err::UnrecognizedFormat, u"no Jet version"},
      {"short.mdb", jetHead.substr(0, 100), err::UnrecognizedFormat, u"cut short"},
      {"catalogue.mdb", jetHead, err::UnrecognizedFormat, u"damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir.path() / c.name;
    writeFile(path, c.bytes);
    std::u16string text;
    EXPECT_EQ(errorOf([&] { open(path, u"t"); }, &text), c.error) << utf8(text);
    EXPECT_NE(text.find(c.says), std::u16string::npos) << utf8(text);
    EXPECT_EQ(test::snapshotOf(path).bytes, c.bytes);
  }
}

TEST(JetEngineChoice, OnlyRegularFilesOpenAndNothingWaits) {
  test::TempDir dir;
  const auto fifo = dir.path() / "list.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case { std::filesystem::path path; const char16_t* says; };
  const Case cases[] = {
      {fifo, u"a FIFO"},                 // no writer: a blocking open would wait forever
      {"/dev/zero", u"a device"},        // endless zeros, not an empty database
      {"/dev/null", u"a device"},
      {dir.path(), u"a folder"},
      {dir.path() / "missing.mdb", u"Could not find"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    std::u16string text;
    EXPECT_EQ(errorOf([&] { open(c.path, u"t"); }, &text), err::FileNotFound) << utf8(text);
    EXPECT_NE(text.find(c.says), std::u16string::npos) << utf8(text);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing.mdb"));
}

// ---- With the test files.

TEST(JetTables, Jet3FileWithItsTypesAndValues) {
  GP_REQUIRE_JET_FILE(nwind, "nwind.mdb");
  auto customers = open(nwind, u"Customers");
  ASSERT_EQ(customers->recordCount(), 91);
  EXPECT_EQ(customers->column(1).type, ftype::Text);
  EXPECT_EQ(customers->valueAt(0, 0).toString(Locale::enUS()), u"ALFKI");
  EXPECT_TRUE(customers->valueAt(0, fieldIndex(*customers, u"Region")).isNull());
  EXPECT_EQ(customers->valueAt(1, fieldIndex(*customers, u"City")).toString(Locale::enUS()), u"México D.F.");

  auto details = open(nwind, u"Order Details");  // a name with a blank, unbracketed
  ASSERT_EQ(details->recordCount(), 2155);
  const int16_t types[] = {ftype::Long, ftype::Long, ftype::Currency, ftype::Integer, ftype::Single};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(details->column(i).type, types[i]) << i;
  EXPECT_EQ(details->valueAt(1, 2).type(), VarType::Currency);
  EXPECT_EQ(details->valueAt(1, 2).toString(Locale::enUS()), u"9.8");

  auto sales = open(nwind, u"[Umsätze]");
  ASSERT_EQ(sales->recordCount(), 830);
  EXPECT_EQ(sales->column(fieldIndex(*sales, u"OrderDate")).type, ftype::Date);
  EXPECT_EQ(sales->column(fieldIndex(*sales, u"OrderDate")).numbers[0], 34654);  // 11/16/1994
  EXPECT_EQ(sales->column(fieldIndex(*sales, u"Freight")).numbers[0], 12.75);

  auto employees = open(nwind, u"employees");  // names without regard to case
  const auto& notes = employees->column(fieldIndex(*employees, u"Notes"));
  EXPECT_EQ(notes.type, ftype::Memo);
  EXPECT_EQ(notes.text16(1).size(), 448u);  // whole
  EXPECT_EQ(employees->column(fieldIndex(*employees, u"Photo")).type, ftype::LongBinary);
  EXPECT_EQ(employees->column(fieldIndex(*employees, u"BirthDate")).numbers[0], 17875);  // 12/8/1948
}

TEST(JetTables, DatesAtTheEdgesOfTheRange) {
  GP_REQUIRE_JET_FILE(file, "DateTestDatabase.mdb");
  auto rs = open(file, u"DateTest");
  ASSERT_EQ(rs->recordCount(), 6);
  // The stored day counts, every row: year 9999, before 1900, before 1000.
  const double stored[6][3] = {{44532, 44532, 44532},       {2958101, 2958101, 2958101}, {-728, -363, 2},
                               {-463126, -462760, -462395}, {44532, 44532, 44532},       {44532, 44532, 44532}};
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(rs->column(c + 1).type, ftype::Date);
      EXPECT_EQ(rs->column(c + 1).numbers[size_t(r)], stored[r][c]) << r << " " << c;
    }
  EXPECT_EQ(rs->valueAt(1, 1).toString(Locale::enUS()), u"1/1/9999");
  EXPECT_EQ(rs->valueAt(2, 1).toString(Locale::enUS()), u"1/1/1898");
  EXPECT_EQ(rs->column(4).type, ftype::Memo);
  EXPECT_EQ(rs->column(4).text16(5), u"New line\r\nin field");  // Jet 4 text, compressed
}

TEST(JetTables, AceFile) {
  GP_REQUIRE_JET_FILE(file, "ASampleDatabase.accdb");
  auto rs = open(file, u"Asset Items");
  ASSERT_EQ(rs->recordCount(), 65);
  const int cost = fieldIndex(*rs, u"Cost");
  EXPECT_EQ(rs->column(cost).type, ftype::Currency);
  EXPECT_EQ(rs->column(cost).numbers[0], 1995.5);
  EXPECT_EQ(rs->column(fieldIndex(*rs, u"Acquired")).numbers[0], 35675);  // 9/2/1997
  EXPECT_TRUE(rs->valueAt(0, fieldIndex(*rs, u"Comments")).isNull());
}

TEST(JetQueries, JetDialectAgainstTheRowsReadDirectly) {
  GP_REQUIRE_JET_FILE(nwind, "nwind.mdb");
  auto orders = open(nwind, u"Orders");
  auto q = open(nwind, u"SELECT [OrderID], OrderDate, ShipName FROM [Orders] "
                       u"WHERE OrderDate >= #5/1/1996# AND OrderDate < #1996-06-01# AND ShipName Like \"[A-L]*e?\" "
                       u"ORDER BY OrderID");
  const auto& id = orders->column(fieldIndex(*orders, u"OrderID"));
  const auto& date = orders->column(fieldIndex(*orders, u"OrderDate"));
  const auto& ship = orders->column(fieldIndex(*orders, u"ShipName"));
  LikePattern like(u"[A-L]*e?");
  std::vector<double> want;
  for (int32_t r = 0; r < orders->recordCount(); ++r)
    if (!date.isNull(r) && date.numbers[size_t(r)] >= 35186 && date.numbers[size_t(r)] < 35217 && !ship.isNull(r) &&
        like.matches(ship.text(r)))
      want.push_back(id.numbers[size_t(r)]);
  std::sort(want.begin(), want.end());
  ASSERT_FALSE(want.empty());
  ASSERT_EQ(q->recordCount(), int32_t(want.size()));
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(q->column(0).numbers[i], want[i]);
  EXPECT_EQ(q->column(0).type, ftype::Long);
  EXPECT_EQ(q->column(1).type, ftype::Date);

  // TOP n keeps the rows tied with the n-th; a saved query by its name.
  auto top = open(nwind, u"SELECT TOP 1 ProductName FROM Products ORDER BY CategoryID");
  auto cat1 = open(nwind, u"SELECT ProductName FROM Products WHERE CategoryID = 1");
  EXPECT_EQ(top->recordCount(), cat1->recordCount());
  EXPECT_GT(top->recordCount(), 1);
  auto saved = open(nwind, u"Ten Most Expensive Products");
  ASSERT_EQ(saved->recordCount(), 10);
  EXPECT_EQ(saved->valueAt(0, 0).toString(Locale::enUS()), u"Côte de Blaye");

  std::u16string text;
  EXPECT_EQ(errorOf([&] { open(nwind, u"SELECT Left(CompanyName, 1) FROM Customers"); }, &text), err::InvalidOperation);
  EXPECT_NE(text.find(u"Left"), std::u16string::npos);
  EXPECT_EQ(errorOf([&] { open(nwind, u"Invoices Filter"); }, &text), err::InvalidOperation);  // [Forms]!...
  EXPECT_EQ(errorOf([&] { open(nwind, u"Sales by Year"); }, &text), err::InvalidOperation);
  EXPECT_NE(text.find(u"parameters"), std::u16string::npos);
  EXPECT_EQ(errorOf([&] { open(nwind, u"Nowhere"); }, &text), err::TableNotFound);
  EXPECT_EQ(errorOf([&] { open(nwind, u"SELECT * FROM Customers WHERE CompanyName Like '[b-a]'"); }, &text),
            err::CriteriaSyntax);
}

// The property the order exists for: over a mixed-case, accented column, the first row
// at or after a typed prefix in the order is the one the find lands on.
void expectOrderAgreesWithFind(Recordset& rs, int field, const std::vector<std::u16string>& typed) {
  const auto& c = rs.column(field);
  for (int32_t r = 1; r < rs.recordCount(); ++r)
    ASSERT_LE(compareFoldedTexts(c.text(r - 1), c.text(r)), 0) << c.text(r - 1) << " / " << c.text(r);
  for (const auto& t : typed) {
    SCOPED_TRACE(utf8(t));
    int32_t first = 0;
    while (first < rs.recordCount() && compareFolded(c.text(first), foldText(t)) < 0) ++first;
    rs.findFirst(rs.column(field).name + u" >= \"" + t + u"\"");
    if (first == rs.recordCount()) {
      EXPECT_EQ(rs.noMatch(), -1);
    } else {
      EXPECT_EQ(rs.position(), first);
    }
  }
}

TEST(JetTextOrder, AgreesWithTheFindOnJetAndSqliteFiles) {
  const std::vector<std::u16string> typed = {u"fra", u"FRA", u"é", u"É", u"e", u"Ä", u"z", u"ß", u"", u"zzz"};
  test::TempDatabase db(
      "CREATE TABLE t(name TEXT); INSERT INTO t VALUES ('émile'), ('Zoë'), ('Éclair'), ('eve'), ('ÄRGER'), "
      "('ärger'), ('Adam'), ('adam'), ('Straße'), ('STRASSE'), ('zebra'), ('Fra Diavolo'), ('frank');");
  auto rs = openRecordset(u"", db.path16(), u"SELECT name FROM t ORDER BY name COLLATE CASEFOLD", 2);
  expectOrderAgreesWithFind(*rs, 0, typed);

  GP_REQUIRE_JET_FILE(nwind, "nwind.mdb");
  auto jet = open(nwind, u"SELECT CustomerID, CompanyName, City FROM Customers ORDER BY CompanyName");
  expectOrderAgreesWithFind(*jet, 1, typed);
  jet->findFirst(u"CompanyName >= \"fra\"");
  EXPECT_EQ(jet->valueAt(jet->position(), 0).toString(Locale::enUS()), u"FRANR");  // France restauration
}

// ---- Damaged files: copies of the test files with bytes changed or cut short, made
// here from offsets (never kept). Each must give an error that says the file is damaged,
// and the process, its memory and its streams must come through untouched.

struct Damage {
  size_t offset;
  uint8_t from, to;
};

std::filesystem::path damagedCopy(const test::TempDir& dir, const std::filesystem::path& from,
                                  const std::vector<Damage>& changes, size_t cutTo = 0) {
  std::ifstream in(from, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const auto& d : changes) {
    EXPECT_EQ(uint8_t(bytes.at(d.offset)), d.from) << "the test file is not the one these offsets are for";
    bytes[d.offset] = char(d.to);
  }
  if (cutTo) bytes.resize(cutTo);
  static int made = 0;
  const auto path = dir.path() / ("damaged" + std::to_string(++made) + from.extension().string());
  writeFile(path, bytes);
  return path;
}

// What the process writes on its standard output and error while `f` runs.
std::string streamsDuring(const std::function<void()>& f) {
  std::fflush(stdout);
  std::fflush(stderr);
  test::TempDir dir;
  const auto file = dir.path() / "streams";
  const int sink = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int out = ::dup(1), err = ::dup(2);
  ::dup2(sink, 1);
  ::dup2(sink, 2);
  ::close(sink);
  f();
  std::fflush(stdout);
  std::fflush(stderr);
  ::dup2(out, 1);
  ::dup2(err, 2);
  ::close(out);
  ::close(err);
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void expectDamaged(const std::filesystem::path& file, const std::u16string& source, const char16_t* names) {
  std::u16string text;
  int number = 0;
  const std::string streams = streamsDuring([&] { number = errorOf([&] { open(file, source); }, &text); });
  EXPECT_EQ(number, err::DatabaseError) << utf8(text);
  EXPECT_NE(text.find(u"damaged"), std::u16string::npos) << utf8(text);
  EXPECT_NE(text.find(names), std::u16string::npos) << utf8(text);
  EXPECT_EQ(streams, "");  // nothing the library prints reaches the host's streams
}

TEST(JetDamaged, RowsWhoseValuesRunOutsideTheirRow) {
  GP_REQUIRE_JET_FILE(ace, "ASampleDatabase.accdb");
  GP_REQUIRE_JET_FILE(nwind, "nwind.mdb");
  test::TempDir dir;
  // A variable column's end offset below its start: a negative length.
  expectDamaged(damagedCopy(dir, ace, {{188400, 0x4C, 0x30}}), u"Asset Items", u"Asset Items");
  // The same in the saved queries' definitions (Name1, then Order, of the sixth row of
  // MSysQueries): reading any saved query meets it.
  expectDamaged(damagedCopy(dir, nwind, {{42898, 0x14, 0x0A}}), u"Ten Most Expensive Products", u"MSysQueries");
  expectDamaged(damagedCopy(dir, nwind, {{42899, 0x0C, 0x06}}), u"Ten Most Expensive Products", u"MSysQueries");
}

// A file cut at a page boundary passes the length check; a table whose pages are past
// the cut must not come back short. Every cut either reads the whole table or says the
// file is damaged; cuts past the catalogue's own pages but inside the table's name it.
TEST(JetDamaged, FileCutShortAtPageBoundaries) {
  GP_REQUIRE_JET_FILE(nwind, "nwind.mdb");
  GP_REQUIRE_JET_FILE(dates, "DateTestDatabase.mdb");
  test::TempDir dir;
  struct Case {
    std::filesystem::path file;
    size_t page;
    const char16_t* table;
    int32_t rows;
    std::vector<size_t> namingCuts;  // pages kept where the table itself is cut
    size_t sweepStep;
  };
  const Case cases[] = {
      {nwind, 2048, u"Order Details", 2155, {}, 47},  // 427 pages: 624 of 2155 rows before the check
      {nwind, 2048, u"Umsätze", 830, {760, 780, 800}, 0},
      {dates, 4096, u"DateTest", 6, {20}, 3},
  };
  for (const auto& c : cases) {
    const size_t pages = std::filesystem::file_size(c.file) / c.page;
    std::vector<size_t> cuts = c.namingCuts;
    if (c.table == std::u16string(u"Order Details")) cuts.push_back(427);
    for (size_t cut = 3; c.sweepStep && cut < pages; cut += c.sweepStep) cuts.push_back(cut);
    for (size_t cut : cuts) {
      SCOPED_TRACE(utf8(c.table) + " cut to " + std::to_string(cut) + " pages");
      const auto path = damagedCopy(dir, c.file, {}, cut * c.page);
      int32_t rows = -1;
      std::u16string text;
      const int number = errorOf([&] { rows = open(path, c.table)->recordCount(); }, &text);
      const bool naming = std::find(c.namingCuts.begin(), c.namingCuts.end(), cut) != c.namingCuts.end();
      if (number == 0) {
        EXPECT_FALSE(naming || cut == 427);
        EXPECT_EQ(rows, c.rows);
      } else {
        EXPECT_TRUE(number == err::DatabaseError || number == err::UnrecognizedFormat) << number << utf8(text);
        EXPECT_NE(text.find(u"damaged"), std::u16string::npos) << utf8(text);
        if (naming) {
          EXPECT_NE(text.find(u"'" + std::u16string(c.table) + u"'"), std::u16string::npos) << utf8(text);
          EXPECT_NE(text.find(u"cut short"), std::u16string::npos) << utf8(text);
        }
      }
      std::filesystem::remove(path);
    }
  }
}

TEST(JetDamaged, CatalogueColumnsOfTheWrongKind) {
  GP_REQUIRE_JET_FILE(nwind, "nwind.mdb");
  test::TempDir dir;
  // The stored types of MSysQueries' ObjectId (Long) and Attribute (Byte) changed to
  // Binary and Text.
  for (const Damage& d : {Damage{8243, 4, 9}, Damage{8261, 2, 10}}) {
    SCOPED_TRACE(d.offset);
    expectDamaged(damagedCopy(dir, nwind, {d}), u"Ten Most Expensive Products", u"MSysQueries");
  }
}

// The reader of the file opened last is kept for its next opening while the file is
// unchanged (and was not changed a moment before); a file changed since is read afresh,
// even with its old size and modification time.
TEST(JetReaders, KeptForAnUnchangedFileOnly) {
  GP_REQUIRE_JET_FILE(nwind, "nwind.mdb");
  GP_REQUIRE_JET_FILE(ace, "ASampleDatabase.accdb");
  test::TempDir dir;
  const auto n = dir.path() / "n.mdb", a = dir.path() / "a.accdb";
  std::filesystem::copy_file(nwind, n);
  std::filesystem::copy_file(ace, a);
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));  // no longer "changed a moment ago"
  const auto modified = std::filesystem::last_write_time(a);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(open(n, u"Customers")->recordCount(), 91);
    EXPECT_EQ(open(n, u"Order Details")->recordCount(), 2155);
    EXPECT_EQ(open(n, u"Ten Most Expensive Products")->recordCount(), 10);
  }
  EXPECT_EQ(open(a, u"Asset Items")->recordCount(), 65);
  EXPECT_EQ(open(a, u"Asset Items")->recordCount(), 65);
  // Rewritten in place: same name, same size, and its old modification time put back.
  {
    std::ifstream in(ace, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes[188400] = '\x30';
    std::ofstream out(a, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::filesystem::last_write_time(a, modified);
  std::u16string text;
  EXPECT_EQ(errorOf([&] { open(a, u"Asset Items"); }, &text), err::DatabaseError) << utf8(text);
  EXPECT_NE(text.find(u"row 30"), std::u16string::npos) << utf8(text);
}

TEST(JetReadOnly, FileAndFolderLeftAsTheyWere) {
  GP_REQUIRE_JET_FILE(nwind, "nwind.mdb");
  GP_REQUIRE_JET_FILE(ace, "ASampleDatabase.accdb");
  test::TempDir dir;
  // Writable copies, so that a write or a lock file beside them would be possible.
  for (const auto& f : {nwind, ace}) {
    std::filesystem::copy_file(f, dir.path() / f.filename());
    std::filesystem::permissions(dir.path() / f.filename(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
  auto listing = [&] {
    std::vector<std::pair<std::string, test::FileSnapshot>> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      out.emplace_back(e.path().filename().string(), test::snapshotOf(e.path()));
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.first < b.first; });
    return out;
  };
  const auto before = listing();
  open(dir.path() / "nwind.mdb", u"Customers");
  open(dir.path() / "nwind.mdb", u"SELECT * FROM [Order Details] WHERE Quantity > 10");
  open(dir.path() / "nwind.mdb", u"Current Product List");
  open(dir.path() / "ASampleDatabase.accdb", u"Asset Items");
  EXPECT_TRUE(listing() == before);
}

}  // namespace
}  // namespace gp
