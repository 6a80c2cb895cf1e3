// The bound value round trip: over a list of keys of any kind, choosing a row and setting
// the BoundText it gave back must bring back that row, or an earlier row holding the same
// key.
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "platform/error.h"
#include "platform/strings.h"
#include "variant_gen.h"

namespace {

using gp::fuzz::Input;

// A list database of our own for this input, written through SQLite directly.
struct KeyList {
  std::string path = gp::fuzz::scratchFolder() + "/keys.sqlite";
  explicit KeyList(Input& in) {
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    static const char* kTypes[] = {"INTEGER", "REAL", "TEXT", ""};
    const size_t typeIndex = in.below(4);
    const char* type = kTypes[typeIndex];
    const bool numeric = typeIndex < 2;  // a word in a number column matches no comparison
    sqlite3_exec(db, ("CREATE TABLE t(k " + std::string(type) + ", name TEXT)").c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?1, ?2)", -1, &st, nullptr);
    for (size_t r = in.below(12) + 1; r > 0; --r) {
      switch (in.below(numeric ? 4 : 5)) {
        case 0: sqlite3_bind_int64(st, 1, int64_t(in.u64())); break;
        case 1: sqlite3_bind_int64(st, 1, int64_t(in.u16()) - 30000); break;
        case 2: {
          double d = in.real();
          if (!std::isfinite(d)) d = double(in.byte()) / 3;
          sqlite3_bind_double(st, 1, d);
          break;
        }
        case 3: sqlite3_bind_null(st, 1); break;
        default: {
          std::string s;
          // Texts a user can type back: printable, no blanks at the ends (the control trims).
          for (size_t k = in.below(6) + 1; k > 0; --k) s += char('!' + in.below(94));
          sqlite3_bind_text(st, 1, s.c_str(), int(s.size()), SQLITE_TRANSIENT);
          break;
        }
      }
      std::string name = "n" + std::to_string(r);
      sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  KeyList list(in);
  gp::headless::Form form;
  form.locale = gp::fuzz::anyLocale(in);
  gp::GridPick& g = form.add(gp::Build::V196).control();
  try {
    g.letBoundField(gp::Variant(u"k"));
    g.letListSearchField(gp::Variant(u"name"));
    g.letListRecordSource(u"SELECT k, name FROM t");
    g.letListDataBaseName(gp::u16(list.path));
  } catch (const gp::Error&) {
    return 0;
  }
  auto rs = g.Data1.recordset();
  if (!rs || rs->recordCount() == 0) return 0;
  const int32_t row = int32_t(in.below(size_t(rs->recordCount())));
  try {
    rs->moveTo(row, gp::action::Bookmark);
  } catch (const gp::Error&) {
    return 0;
  }
  const gp::Variant key = rs->valueAt(row, 0);
  const std::u16string bound = g.getBoundText();
  // Away from the row first, so only the look-up can bring it back.
  if (rs->recordCount() > 1) rs->moveTo(row == 0 ? 1 : 0, gp::action::Bookmark);
  g.letBoundText(bound);
  if (key.isNull()) return 0;  // a Null key has no text to find it by
  const int32_t found = rs->absolutePosition();
  if (found == row) return 0;
  // An earlier row with the same key is the right answer too.
  bool same = found >= 0 && found < row;
  if (same) {
    const gp::Variant other = rs->valueAt(found, 0);
    same = key.isString() ? gp::equalsIgnoreAsciiCase(other.toString(form.locale), key.rawString())
                          : other.toString(form.locale) == key.toString(form.locale);
  }
  if (!same) {
    std::fprintf(stderr, "BoundText \"%s\" of row %d came back as row %d\n", gp::utf8(bound).c_str(), row, found);
    __builtin_trap();
  }
  return 0;
}
