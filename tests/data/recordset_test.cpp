// Recordset: declared-type mapping, values read from SQLite, fields, and the order of
// Validate / move / Reposition, including a cancelling Validate.
#include "data/recordset.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "data/datacontrol.h"
#include "data/findindex.h"
#include "platform/locale.h"
#include "platform/strings.h"
#include "support/fixtures.h"

namespace gp {
namespace {

// Each case pairs a declared name with the type code it must give. Letter case, a length in
// brackets and a space before the bracket make no difference: "VARCHAR(40)", "varchar (40)" and
// "NVARCHAR(5)" all give 10.
TEST(FieldTypeForDeclared, MapsDeclaredTypes) {
  struct Case { const char16_t* declared; int16_t type; };
  // The affinity rules look for a piece of the name, so "POINTS" gives 4 because it contains INT,
  // and "NATIVE CHARACTER(70)" gives 18 because it contains CHAR. A result of 0 means the
  // declaration decides nothing, as for "WEIRD", an empty name or one of blanks.
  const Case cases[] = {
      {u"INTEGER", 4}, {u"int", 4}, {u"SMALLINT", 3}, {u"TINYINT", 2}, {u"BYTE", 2}, {u"BIGINT", 16},
      {u"REAL", 7}, {u"DOUBLE", 7}, {u"FLOAT", 7}, {u"double precision", 7}, {u"SINGLE", 6},
      {u"NUMERIC(10,2)", 20}, {u"DECIMAL", 20}, {u"MONEY", 5}, {u"CURRENCY", 5}, {u"BOOLEAN", 1},
      {u"BIT", 1}, {u"YESNO", 1}, {u"DATE", 8}, {u"DATETIME", 8}, {u"TIME", 22}, {u"TIMESTAMP", 23},
      {u"CHAR(10)", 18}, {u"NCHAR(3)", 18}, {u"VARCHAR(40)", 10}, {u"varchar (40)", 10}, {u"TEXT", 10},
      {u"NVARCHAR(5)", 10}, {u"CLOB", 12}, {u"MEMO", 12}, {u"LONGTEXT", 12}, {u"BLOB", 11},
      {u"GUID", 15}, {u"UUID", 15}, {u"BINARY(16)", 9}, {u"VARBINARY", 9},
      // Unknown names: the engine's affinity rules, else the values decide.
      {u"UNSIGNED BIG INT", 16}, {u"MEDIUMINT", 4}, {u"POINTS", 4}, {u"NATIVE CHARACTER(70)", 18},
      {u"LONGVARCHARS", 10}, {u"WEIRD", 0}, {u"", 0}, {u"  ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.declared));
    EXPECT_EQ(fieldTypeForDeclared(c.declared), c.type);
  }
}

// Type 1 is the default because the finds work on it; type 0 refuses them, as
// TableTypeRefusesFinds shows.
std::shared_ptr<Recordset> open(const test::TempDatabase& db, const std::u16string& source, int16_t type = 1) {
  return openFileRecordset(db.path16(), source, type);
}

// A size that wraps (a damaged file's negative length read as unsigned) is refused
// before anything is written, and the buffer keeps what it held.
TEST(PodBufferSizes, ThatWrapAreRefused) {
  PodBuffer<char16_t> b;
  b.append(u"abc", 3);
  // Three elements are already held, so the sum can wrap as well as the byte count: 3 + (SIZE_MAX
  // - 1) wraps to 1. With SIZE_MAX / 2 the sum fits but doubling it for two-byte elements wraps to
  // 4 bytes. The last count wraps nowhere on a 64-bit machine, yet asks for more than half the
  // address space.
  for (size_t count : {SIZE_MAX, SIZE_MAX - 1, SIZE_MAX / 2, SIZE_MAX / 4 + 1}) {
    SCOPED_TRACE(count);
    EXPECT_THROW(b.extend(count), std::bad_alloc);
    // The source holds one character and its terminator, so the refusal must come before any
    // copying; otherwise the copy would read far past the literal.
    EXPECT_THROW(b.append(u"x", count), std::bad_alloc);
    EXPECT_EQ(b.size(), 3u);
    EXPECT_EQ(std::u16string(b.data(), b.size()), u"abc");
  }
  PodBuffer<uint32_t> w;
  // Four times this count is exactly 0 in size_t, so an unchecked multiplication would ask for an
  // empty block and report success.
  EXPECT_THROW(w.extend(SIZE_MAX / 4 + 1), std::bad_alloc);  // whose byte count wraps
  // extend gives room after the 3 elements held, and commit counts what was written there: 3 + 5 =
  // 8. Index 4 is the last element of that room.
  char16_t* p = b.extend(5);
  p[4] = u'z';
  b.commit(5);
  EXPECT_EQ(b.size(), 8u);
}

// A buffer moves between the C heap and a mapping of its own as it grows past the large
// size and shrinks below it again; every way there keeps what it held, and each memory
// goes back where it came from (the sanitizer build sees a mismatch).
TEST(PodBufferSizes, KeepTheirValuesAcrossTheLargeSize) {
  // kLarge is in bytes; dividing by the element size gives the element count at which the storage
  // changes, so the sizes below fall on both sides of it.
  const size_t large = pod_memory::kLarge / sizeof(uint32_t);
  // Nothing is reserved first, so the push_back calls take the buffer through each of its growth
  // steps, including the crossing to the large size.
  auto filled = [](size_t n) {
    PodBuffer<uint32_t> b;
    // The multiplier is odd, so indexes below 2^32 give different 32-bit values. An element lost,
    // repeated or moved by a reallocation therefore fails the comparison in holds.
    for (size_t i = 0; i < n; ++i) b.push_back(uint32_t(i * 2654435761u));
    return b;
  };
  auto holds = [](const PodBuffer<uint32_t>& b, size_t n) {
    // Sizes are compared first, so the loop never reads past a buffer that came out too short.
    if (b.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
      if (b[i] != uint32_t(i * 2654435761u)) return false;
    return true;
  };
  for (size_t n : {size_t(10), large - 1, large, large + 1, 3 * large + 7}) {
    SCOPED_TRACE(n);
    PodBuffer<uint32_t> b = filled(n);
    EXPECT_TRUE(holds(b, n));
    // The copy is taken before b shrinks and is moved from later, so each buffer must own its
    // memory: freeing or replacing one must leave the other's values alone.
    PodBuffer<uint32_t> copy(b);
    EXPECT_TRUE(holds(copy, n));
    b.shrinkToFit();
    // Capacity counts elements exactly, also at the large sizes, where a mapping itself is made of
    // whole pages.
    EXPECT_EQ(b.capacity(), n);
    EXPECT_TRUE(holds(b, n));
    PodBuffer<uint32_t> moved(std::move(copy));
    EXPECT_TRUE(holds(moved, n));
    // For n = large + 1 the half falls below the large size, so the two buffers in this assignment
    // differ in kind of memory once shrunk. For 3 * large + 7 the half is still large.
    moved = filled(n / 2);  // the large one freed by the assignment
    moved.shrinkToFit();
    EXPECT_TRUE(holds(moved, n / 2));
  }
  PodBuffer<uint32_t> r;
  r.push_back(1);
  // One reserve goes straight from a single element to the large size, without the growth steps of
  // push_back. It gives the capacity asked for and leaves the size at 1.
  r.reserve(2 * large);
  EXPECT_EQ(r.capacity(), 2 * large);
  EXPECT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], 1u);
  r.clear();
  // Shrinking an emptied buffer gives up all its memory, hence a capacity of 0 and not some
  // smallest block.
  r.shrinkToFit();
  EXPECT_EQ(r.capacity(), 0u);
  EXPECT_THROW(r.reserve(SIZE_MAX / 4 + 1), std::bad_alloc);
}

// SQLite stores values of any kind in most columns whatever their declaration, so a reader must
// cope with mismatches. The first row fits its types, the second has Nulls and values at the edge
// of a type, and the third mostly has values the types cannot read.
TEST(RecordsetValues, FollowDeclaredTypes) {
  test::TempDatabase db(R"sql(
    CREATE TABLE t (i INTEGER, s SMALLINT, b BOOLEAN, m MONEY, d DATE, tm TIME, r REAL,
                    v VARCHAR(10), c CHAR(3), big BIGINT, x BLOB);
    INSERT INTO t VALUES (7, 5, 1, 12.34567, '2020-12-25', '10:30:15', 1.5, 'abc', 'xy', 5000000000, x'0102');
    INSERT INTO t VALUES (NULL, 70000, 'false', '3', '2021-02-03 04:05:06', NULL, NULL, NULL, NULL,
                          9007199254740993, NULL);
    INSERT INTO t VALUES (-2, 'n/a', 0, 'lots', 'someday', 'later', 'x', 12, 'long', -3, 'text');
  )sql");
  auto rs = open(db, u"t");
  ASSERT_EQ(rs->recordCount(), 3);
  auto v = [&](int32_t row, int f) { return rs->valueAt(row, f); };
  const Locale& en = Locale::enUS();

  EXPECT_EQ(v(0, 0), Variant::i4(7));
  EXPECT_TRUE(v(1, 0).isNull());
  EXPECT_EQ(v(0, 1), Variant::i2(5));
  EXPECT_EQ(v(1, 1), Variant::i4(70000));  // too wide for its type: the next wider one
  EXPECT_EQ(v(0, 2), Variant::boolean(true));
  // The text 'false' is read as a boolean, where 'n/a' in the SMALLINT column below stays a text.
  EXPECT_EQ(v(1, 2), Variant::boolean(false));
  EXPECT_EQ(v(2, 2), Variant::boolean(false));
  // Currency is a whole number of ten-thousandths: 12.34567 is 123456.7 of them and rounds to
  // 123457. The text '3' is read as a number and becomes 30000.
  EXPECT_EQ(v(0, 3), Variant::currency(123457));
  EXPECT_EQ(v(1, 3), Variant::currency(30000));
  EXPECT_EQ(v(0, 4), Variant::date(makeDate(2020, 12, 25)));
  EXPECT_EQ(v(1, 4), Variant::date(makeDate(2021, 2, 3, 4, 5, 6)));
  // A time without a date falls on 30 December 1899, day zero of the date type, so only the
  // fraction of a day is set.
  EXPECT_EQ(v(0, 5), Variant::date(makeDate(1899, 12, 30, 10, 30, 15)));
  EXPECT_EQ(v(0, 6), Variant::r8(1.5));
  EXPECT_EQ(v(0, 7), Variant(u"abc"));
  EXPECT_EQ(v(2, 7), Variant(u"12"));
  EXPECT_EQ(v(0, 8), Variant(u"xy"));
  // A BIGINT value picks its variant by size: -3 fits 32 bits and is an i4, 5000000000 does not
  // and becomes a double, and a whole number a double cannot hold exactly becomes text.
  EXPECT_EQ(v(0, 9), Variant::r8(5000000000.0));
  EXPECT_EQ(v(1, 9), Variant(u"9007199254740993"));  // past 2^53: the exact digits
  EXPECT_EQ(v(2, 9), Variant::i4(-3));
  // A blob is given as a string with one UTF-16 unit for each byte, so x'0102' is the units 1 and
  // 2.
  EXPECT_EQ(v(0, 10), Variant(std::u16string{1, 2}));
  EXPECT_EQ(v(2, 10), Variant(u"text"));
  // Unreadable values in typed columns keep their text.
  EXPECT_EQ(v(2, 1), Variant(u"n/a"));
  EXPECT_EQ(v(2, 3), Variant(u"lots"));
  EXPECT_EQ(v(2, 4), Variant(u"someday"));
  EXPECT_EQ(v(2, 5), Variant(u"later"));
  EXPECT_EQ(v(2, 6), Variant(u"x"));
  EXPECT_EQ(v(0, 4).toString(en), u"12/25/2020");

  // Field types follow the declarations, not the contents: field 1 stays 3 although it holds 70000
  // and 'n/a'.
  const int16_t types[] = {4, 3, 1, 5, 8, 22, 7, 10, 18, 16, 11};
  for (int f = 0; f < rs->fieldCount(); ++f) EXPECT_EQ(rs->fields().item(f)->type(), types[f]) << f;
}

TEST(RecordsetValues, UndeclaredColumnsTakeTheirTypeFromTheValues) {
  test::TempDatabase db("CREATE TABLE t (k INTEGER); INSERT INTO t VALUES (1), (2), (3);");
  // Expressions have no declared type in SQLite, so the values must settle it. A CASE without ELSE
  // gives Null for the other rows, which puts Nulls before and after the only blob.
  auto rs = open(db, u"SELECT k * 2 AS ints, k * 3000000000 AS wide, k / 2.0 AS reals, 'n' || k AS texts, "
                     u"NULL AS none, CASE k WHEN 1 THEN 5 WHEN 2 THEN 'five' END AS mixed, "
                     u"CASE k WHEN 2 THEN x'00ff' END AS blobs FROM t ORDER BY k");
  ASSERT_EQ(rs->fieldCount(), 7);
  // 3000000000 is past the 32-bit range, so "wide" is 16 and not 4. A column of Nulls alone falls
  // back to 10, and so does one mixing numbers and texts. Nulls do not count against a type, so
  // "blobs" is 11.
  const int16_t types[] = {4, 16, 7, 10, 10, 10, 11};
  for (int f = 0; f < 7; ++f) EXPECT_EQ(rs->column(f).type, types[f]) << f;
  EXPECT_EQ(rs->valueAt(2, 0), Variant::i4(6));
  EXPECT_EQ(rs->valueAt(0, 1), Variant::r8(3000000000.0));
  EXPECT_EQ(rs->valueAt(0, 2), Variant::r8(0.5));
  EXPECT_EQ(rs->valueAt(1, 3), Variant(u"n2"));
  EXPECT_TRUE(rs->valueAt(0, 4).isNull());
  // The mixed column became text, so its number 5 is read back as the text "5".
  EXPECT_EQ(rs->valueAt(0, 5), Variant(u"5"));
  EXPECT_EQ(rs->valueAt(1, 5), Variant(u"five"));
  EXPECT_TRUE(rs->valueAt(2, 5).isNull());
  // The zero byte comes first and must not end the string.
  EXPECT_EQ(rs->valueAt(1, 6), Variant(std::u16string{0, 0xff}));
}

// The emoji lies outside the basic plane and takes two UTF-16 units, which must both survive the
// conversion from UTF-8. An empty text stays distinct from Null.
TEST(RecordsetValues, TextsKeepNonAsciiAndSurrogates) {
  test::TempDatabase db("CREATE TABLE t (n TEXT); INSERT INTO t VALUES ('Zoë'), ('Łukasz 😀'), (''), (NULL);");
  auto rs = open(db, u"t");
  EXPECT_EQ(rs->valueAt(0, 0), Variant(u"Zoë"));
  EXPECT_EQ(rs->valueAt(1, 0), Variant(u"Łukasz 😀"));
  EXPECT_EQ(rs->valueAt(2, 0), Variant(u""));
  EXPECT_TRUE(rs->valueAt(3, 0).isNull());
}

TEST(RecordsetFields, ByIndexNameAndVariant) {
  Recordset rs({ColumnData::ofNumbers(u"ID", {1, 2}), ColumnData::ofTexts(u"Name", {u"a", std::nullopt})}, 1);
  Fields f = rs.fields();
  EXPECT_EQ(f.count(), 2);
  EXPECT_EQ(f.item(1)->name(), u"Name");
  EXPECT_EQ(f.item(u"ID")->index(), 0);
  const Locale& en = Locale::enUS();
  EXPECT_EQ(f.item(Variant(u"Name"), en)->index(), 1);
  EXPECT_EQ(f.item(Variant::r8(1.0), en)->index(), 1);
  // An Empty variant counts as index 0, unlike Null, which is refused below.
  EXPECT_EQ(f.item(Variant(), en)->index(), 0);
  auto fails = [](auto&& call, int32_t number) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), number) << utf8(e.description());
    }
  };
  fails([&] { f.item(2); }, err::NotInCollection);
  fails([&] { f.item(-1); }, err::NotInCollection);
  fails([&] { f.item(u"name"); }, err::NotInCollection);  // names are exact
  fails([&] { f.item(Variant::null(), en); }, err::InvalidUseOfNull);
  fails([&] { f.item(Variant::date(1), en); }, err::TypeMismatch);
  // The field reads the current record.
  fails([&] { f.item(0)->value(); }, err::NoCurrentRecord);
  // A new recordset stands before its first row, so a value can be read only after a move. The
  // Fields object taken earlier follows each move, as it reads through the recordset.
  rs.moveFirst();
  EXPECT_EQ(f.item(0)->value(), Variant::i4(1));
  rs.moveNext();
  EXPECT_TRUE(f.item(1)->value().isNull());
}

TEST(RecordsetBuild, RefusesColumnsOfDifferentLengths) {
  try {
    Recordset rs({ColumnData::ofNumbers(u"a", {1, 2}), ColumnData::ofNumbers(u"b", {1})}, 1);
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), err::InvalidCall);
  }
  // A text column made by hand from `texts`, with no null bits.
  ColumnData c;
  c.kind = ColumnData::Kind::Text;
  c.name = u"t";
  c.texts = {u"x", u"y"};
  Recordset rs({c}, 1);
  EXPECT_EQ(rs.recordCount(), 2);
  EXPECT_EQ(rs.valueAt(1, 0), Variant(u"y"));
}

// Records the notifications of a recordset, in order.
struct Log {
  std::vector<std::string> events;
  int16_t cancelAction = -1;  // Validate of this action is cancelled
  // Both handlers keep references to this log and to the recordset, so neither may move or go away
  // while notifications can still come.
  void attach(Recordset& rs) {
    rs.onValidate = [this, &rs](int16_t& a, int16_t& save) {
      // The position is logged before the move, and the event before any cancelling, so a
      // cancelled Validate still shows in the log.
      events.push_back("validate " + std::to_string(a) + " at " + std::to_string(rs.position()) + " save " +
                       std::to_string(save));
      // Setting the action to 0 through the reference is how a handler cancels the move.
      if (a == cancelAction) a = 0;
    };
    rs.onReposition = [this, &rs] { events.push_back("reposition at " + std::to_string(rs.position())); };
  }
};

TEST(RecordsetMoves, ValidateThenMoveThenReposition) {
  Recordset rs({ColumnData::ofNumbers(u"n", {10, 20, 30})}, 1);
  Log log;
  log.attach(rs);
  EXPECT_TRUE(rs.bof());
  rs.moveFirst();
  rs.moveNext();
  rs.moveLast();
  rs.movePrevious();
  rs.moveTo(0, action::Bookmark);
  rs.findFirst(u"n >= 25");
  // Each move gives a pair: Validate with the action code at the old row, then Reposition at the
  // new one. The find runs from row 0 to row 2, as 30 is the first value of at least 25.
  EXPECT_EQ(log.events, (std::vector<std::string>{
                            "validate 1 at -1 save 0", "reposition at 0", "validate 3 at 0 save 0", "reposition at 1",
                            "validate 4 at 1 save 0", "reposition at 2", "validate 2 at 2 save 0", "reposition at 1",
                            "validate 9 at 1 save 0", "reposition at 0", "validate 8 at 0 save 0", "reposition at 2"}));
  EXPECT_EQ(rs.noMatch(), 0);
}

TEST(RecordsetMoves, CancellingValidateKeepsTheRecord) {
  Recordset rs({ColumnData::ofNumbers(u"n", {10, 20, 30})}, 1);
  Log log;
  log.attach(rs);
  rs.moveFirst();
  // Drops the events of the opening moveFirst, so that the log holds just the two cancelled calls
  // and shows that no Reposition followed them.
  log.events.clear();
  log.cancelAction = action::MoveNext;
  rs.moveNext();
  EXPECT_EQ(rs.position(), 0);
  log.cancelAction = action::Find;
  rs.findFirst(u"n = 30");
  EXPECT_EQ(rs.position(), 0);
  EXPECT_EQ(log.events, (std::vector<std::string>{"validate 3 at 0 save 0", "validate 8 at 0 save 0"}));
}

TEST(RecordsetMoves, BeginningEndAndEmpty) {
  Recordset rs({ColumnData::ofNumbers(u"n", {1, 2})}, 1);
  rs.moveLast();
  // Stepping past the last row is allowed once and leads to eof; the next moveNext from there is
  // an error. The beginning works the same way with movePrevious.
  rs.moveNext();
  EXPECT_TRUE(rs.eof());
  EXPECT_EQ(rs.absolutePosition(), -1);
  auto code = [](auto&& call) {
    try {
      call();
    } catch (const Error& e) {
      return e.number();
    }
    return 0;
  };
  EXPECT_EQ(code([&] { rs.moveNext(); }), err::NoCurrentRecord);
  EXPECT_EQ(code([&] { rs.currentValue(0); }), err::NoCurrentRecord);
  rs.moveFirst();
  rs.movePrevious();
  EXPECT_TRUE(rs.bof());
  EXPECT_EQ(code([&] { rs.movePrevious(); }), err::NoCurrentRecord);
  // Two rows have the indexes 0 and 1, so 2 is the first one out of range.
  EXPECT_EQ(code([&] { rs.moveTo(2, action::Bookmark); }), err::NoCurrentRecord);
  EXPECT_EQ(code([&] { rs.setAbsolutePosition(-1); }), err::NoCurrentRecord);
  rs.setAbsolutePosition(1);
  EXPECT_EQ(rs.absolutePosition(), 1);

  // An empty recordset is at both ends at once. Moves on it fail, while a find raises no error and
  // only reports no match.
  Recordset empty({ColumnData::ofNumbers(u"n", {})}, 1);
  EXPECT_TRUE(empty.bof());
  EXPECT_TRUE(empty.eof());
  for (auto move : {&Recordset::moveFirst, &Recordset::moveNext, &Recordset::movePrevious})
    EXPECT_EQ(code([&] { (empty.*move)(); }), err::NoCurrentRecord);
  // moveLast takes a parameter, so its member pointer has another type and cannot join the list
  // above.
  EXPECT_EQ(code([&] { empty.moveLast(0); }), err::NoCurrentRecord);
  empty.findFirst(u"n = 1");
  EXPECT_EQ(empty.noMatch(), -1);
}

TEST(RecordsetMoves, HandlerMayDropTheLastReference) {
  auto rs = std::make_shared<Recordset>(std::vector<ColumnData>{ColumnData::ofNumbers(u"n", {1, 2})}, int16_t(1));
  std::shared_ptr<Recordset> holder = rs;
  std::weak_ptr<Recordset> weak = rs;
  rs->onReposition = [&holder] { holder.reset(); };
  // A raw pointer is used because a shared one would keep the recordset alive and defeat the test.
  // After rs.reset() the holder is the only owner, and the handler drops it while moveFirst is
  // still running.
  Recordset* raw = rs.get();
  rs.reset();
  raw->moveFirst();  // the only owner goes away inside Reposition
  EXPECT_TRUE(weak.expired());
}

TEST(RecordsetFinds, DirectionsAndNoMatch) {
  Recordset rs({ColumnData::ofTexts(u"Name", {u"b", u"A", std::nullopt, u"a", u"c"})}, 2);
  // Comparison ignores case, so "a" matches the "A" in row 1 first. findNext then starts after the
  // current row, passes the Null in row 2 and stops at row 3.
  rs.findFirst(u"Name = \"a\"");
  EXPECT_EQ(rs.position(), 1);
  rs.findNext(u"Name = 'a'");
  EXPECT_EQ(rs.position(), 3);
  rs.findNext(u"Name = 'a'");
  EXPECT_EQ(rs.noMatch(), -1);
  EXPECT_EQ(rs.position(), 3);  // a failed find leaves the record
  rs.findPrevious(u"Name = 'a'");
  EXPECT_EQ(rs.position(), 1);
  rs.findLast(u"Name >= 'b'");
  EXPECT_EQ(rs.position(), 4);
  rs.findPrevious(u"Name Like 'B*'");
  EXPECT_EQ(rs.position(), 0);
  EXPECT_EQ(rs.noMatch(), 0);
  EXPECT_EQ(rs.scanFind(u"Name Is Null", 0, true), 2);
}

TEST(RecordsetFinds, TableTypeRefusesFinds) {
  Recordset rs({ColumnData::ofNumbers(u"n", {1})}, 0);
  for (auto find : {&Recordset::findFirst, &Recordset::findLast, &Recordset::findNext, &Recordset::findPrevious}) {
    try {
      (rs.*find)(u"n = 1");
      ADD_FAILURE();
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), err::OperationNotSupported);
    }
  }
  rs.moveFirst();  // moves still work
  EXPECT_EQ(rs.position(), 0);
}

TEST(RecordsetIndexes, SeveralAtOnceSkippingBlobsAndRepeats) {
  ColumnData blob;
  blob.kind = ColumnData::Kind::Blob;
  blob.name = u"b";
  blob.blobs = {{1}, {2}};
  Recordset rs({ColumnData::ofNumbers(u"n", {2, 1}), ColumnData::ofTexts(u"t", {u"b", u"a"}), blob,
                ColumnData::ofTexts(u"u", {u"x", u"y"})},
               1);
  try {
    // Field 0 exists and 7 does not: the whole list must be checked before the first build, or
    // index 0 would be left behind by a failed call.
    const int bad[] = {0, 7};
    rs.prepareIndexes(bad);
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), err::NotInCollection);
  }
  EXPECT_FALSE(rs.hasIndex(0));  // nothing built before the check
  // Field 1 appears twice and field 2 is the blob; neither is an error, and the blob simply gets
  // no index.
  const int fields[] = {1, 0, 2, 1, 3};
  rs.prepareIndexes(fields);
  EXPECT_TRUE(rs.hasIndex(0) && rs.hasIndex(1) && rs.hasIndex(3));
  EXPECT_FALSE(rs.hasIndex(2));
  // Both rows match, and "a" in row 1 sorts first in the index. The answer must still be the first
  // match in row order, row 0.
  rs.findFirst(u"t >= \"a\"");
  EXPECT_EQ(rs.position(), 0);
  rs.findFirst(u"u >= \"y\"");
  EXPECT_EQ(rs.position(), 1);
}

// Columns large enough that a build takes several chunks of work: texts out of row
// order with runs of equal ones, and numbers shuffled.
std::vector<ColumnData> largeColumns(int32_t rows) {
  std::vector<std::optional<std::u16string>> names;
  std::vector<std::optional<double>> numbers;
  for (int32_t i = 0; i < rows; ++i) {
    // The products need 64 bits: 299999 * 7919 is past the int32 range. As 7919 shares no factor
    // with the row counts used here, k takes each value below rows once.
    const int64_t k = (int64_t(i) * 7919) % rows;
    // Dividing by 3 gives up to three rows the same name, and each multiple of 97 is Null. Row 1
    // of 300,000 has k = 7919 and so the name "Name 2639".
    names.push_back(k % 97 == 0 ? std::nullopt : std::optional(u"Name " + u16(std::to_string(k / 3))));
    numbers.push_back(double((int64_t(i) * 104729) % rows));
  }
  std::vector<ColumnData> cols;
  cols.push_back(ColumnData::ofNumbers(u"n", numbers));
  cols.push_back(ColumnData::ofTexts(u"t", names));
  return cols;
}

TEST(RecordsetIndexes, BuiltInTheBackgroundAnswerAsTheScanDoes) {
  const int32_t rows = 300'000;
  auto rs = std::make_shared<Recordset>(largeColumns(rows), int16_t(1));
  try {
    const int bad[] = {1, 9};
    rs->startIndexBuilds(bad);
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), err::NotInCollection);
  }
  EXPECT_FALSE(rs->hasIndex(1));  // nothing started before the check
  const int fields[] = {1, 0, 1};
  rs->startIndexBuilds(fields);
  rs->startIndexBuilds(fields);  // already building: nothing more
  // Finds at once, while the builds run: each waits for its own field's index.
  struct Case { const char16_t* criterion; bool forward; };
  // The criteria cover ranges, equality and a prefix, searched from both ends. "Zz" sorts after
  // every name, so that case must find nothing.
  const Case cases[] = {
      {u"t >= \"Name 5\"", true}, {u"t = \"Name 12345\"", true}, {u"t LIKE \"Name 99*\"", false},
      {u"n >= 150000", true}, {u"n < 10", false}, {u"t >= \"Zz\"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.criterion));
    if (c.forward) rs->findFirst(c.criterion);
    else rs->findLast(c.criterion);
    // scanFind supplies the expected answer, starting at the end from which the find searches: row
    // 0 forward, the last row backward.
    const int32_t want = rs->scanFind(c.criterion, c.forward ? 0 : rows - 1, c.forward);
    // A failed find leaves the position where the previous case put it, so no match is turned into
    // -1 before comparing.
    EXPECT_EQ(rs->noMatch() ? -1 : rs->position(), want);
  }
  rs->waitForIndexBuilds();
  EXPECT_TRUE(rs->hasIndex(0) && rs->hasIndex(1));
  // Two indexes at four bytes or more a row come to over 2,400,000 bytes for 300,000 rows.
  EXPECT_GT(rs->indexMemory(), size_t(rows) * 4 * 2);
}

TEST(RecordsetIndexes, ARecordsetGoingAwayStopsItsBuilds) {
  // Destroyed at once, a little later and later again: the builds leave between chunks of
  // their work and never read the columns after they are gone (the sanitizer builds
  // check the second).
  const std::vector<ColumnData> cols = largeColumns(400'000);
  for (int wait : {0, 1, 5, 20, 60}) {
    SCOPED_TRACE(wait);
    // Each round gets its own copy of the columns and this pointer is the only owner, so the reset
    // below destroys the columns while builds may still be running.
    auto rs = std::make_shared<Recordset>(cols, int16_t(1));
    const int fields[] = {1, 0};
    rs->startIndexBuilds(fields);
    std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    rs.reset();
  }
  // A build asked to stop before it starts leaves at its first check.
  std::atomic<bool> stop{true};
  EXPECT_THROW(FieldIndex(cols[1], &stop), IndexBuildStopped);
}

}  // namespace
}  // namespace gp
