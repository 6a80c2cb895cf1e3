// The Jet reader on damaged files, through its child process: each input is a recipe
// (which test file, which record source, where to cut it, which bytes to change) applied
// at run time to one of the public test files when they are there, else to a small
// made-up file that only the header and catalogue checks meet. No copy of a test file is
// kept in the corpus. Whatever the library does in the child, the opening must end in a
// gp::Error or rows, in bounded time, with this process untouched.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/datacontrol.h"
#include "data/engines/engine.h"
#include "fuzz_input.h"
#include "platform/error.h"
#include "platform/strings.h"

namespace {

namespace fs = std::filesystem;

struct Base {
  std::string bytes;
  size_t page;
  std::vector<std::u16string> sources;
};

fs::path dataFolder() {
  if (const char* env = std::getenv("GRIDPICK_JET_DATA"); env && *env) return env;
  fs::path dir = fs::path(GRIDPICK_SOURCE_DIR).parent_path();
  for (int up = 0; up < 2 && !dir.empty(); ++up, dir = dir.parent_path())
    if (fs::is_directory(dir / "shared" / "data" / "jet")) return dir / "shared" / "data" / "jet";
  return {};
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const std::vector<Base>& bases() {
  static const std::vector<Base> all = [] {
    std::vector<Base> b;
    const fs::path dir = dataFolder();
    struct Known { const char* file; size_t page; std::vector<std::u16string> sources; };
    const Known known[] = {
        {"DateTestDatabase.mdb", 4096, {u"DateTest", u"SELECT * FROM DateTest WHERE IDCol > 2"}},
        {"ASampleDatabase.accdb", 4096, {u"Asset Items", u"SELECT * FROM [Asset Items] ORDER BY 1"}},
        {"nwind.mdb", 2048,
         {u"Customers", u"Order Details", u"Employees", u"Ten Most Expensive Products",
          u"SELECT * FROM Orders WHERE OrderID > 10300"}},
    };
    for (const auto& k : known)
      if (!dir.empty() && fs::exists(dir / k.file)) b.push_back({readFile(dir / k.file), k.page, k.sources});
    if (b.empty()) {
      // A Jet 4 header followed by zeroed pages: the recipe's bytes make the rest.
      std::string made(4096 * 8, '\0');
      made.replace(0, 20, std::string("\x00\x01\x00\x00Standard Jet DB\x00", 20));
      made[0x14] = 1;
      b.push_back({made, 4096, {u"t", u"MSysObjects"}});
    }
    return b;
  }();
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gp::fuzz::Input in(data, size);
  const Base& base = in.pick(bases());
  const std::u16string& source = in.pick(base.sources);
  std::string bytes = base.bytes;
  const size_t pages = bytes.size() / base.page;
  // A cut at a page boundary (byte 0: none).
  if (const uint8_t cut = in.byte()) bytes.resize(std::max<size_t>(2, pages * cut / 256) * base.page);
  const size_t kept = bytes.size() / base.page;
  // Then changed bytes: a page, an offset in it, a value.
  for (int k = 0; k < 64 && !in.empty(); ++k) {
    const size_t pg = in.below(kept);
    const size_t at = pg * base.page + in.below(base.page);
    bytes[at] = char(in.byte());
  }
  static const std::string path = gp::fuzz::scratchFolder() + "/damaged.db";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  gp::OpenLimits limits;
  limits.timeLimit = std::chrono::seconds(4);
  limits.memoryCeiling = size_t(512) << 20;
  gp::LimitedBudget budget(limits);
  try {
    auto rs = gp::openRecordset(u"", gp::u16(path), source, 2, &budget);
    for (int i = 0; i < rs->fieldCount(); ++i)
      for (int32_t r = 0; r < rs->recordCount() && r < 50; ++r) (void)rs->valueAt(r, i);
  } catch (const gp::Error&) {
    // Refused as damaged (or a record source the damaged catalogue no longer has).
  }
  return 0;
}
