// A control over the customers table on the PostgreSQL test server behaves as over the
// same table in a SQLite file: one script (typing, Enter, BoundText from outside, a
// refresh) gives the same trace through both, only the Connect setting differs.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/strings.h"
#include "runner.h"
#include "support/fixtures.h"
#include "support/pg_server.h"

namespace gp::cli {
namespace {

const char* const kScript = R"(new left=600 top=480 width=3300
set Connect = "@CONNECT@"
set ListDataBaseName = "customers.sqlite"
set BoundField = "id"
set ListSearchField = "name"
set ColsField = "name;city;balance;since"
set ColsCaption = "Customer;City;Balance;Since"
set ColsSize = "2000;1400;900;1000"
set ColsFormat = ";;#,##0.00;yyyy-mm-dd"
set ListRecordSource = "SELECT id, name, city, balance, since FROM customers ORDER BY name"
focus in
type "b"
get Text
get BoundText
show
type "ó"
key Enter
get Text
get BoundText
key Down
key Down
key Enter
get Text
get BoundText
set BoundText = 8
get Text
show
set BoundText = 99
get Text
get BoundText
key Home
key End shift=Shift
type "zz"
key Enter
get Text
get BoundText
call ListRefresh
get Text
show
)";

std::string readText(const std::string& relative) {
  std::ifstream in(std::string(GRIDPICK_SOURCE_DIR) + "/" + relative);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string trace(const std::string& connect, const std::filesystem::path& dir) {
  std::string script = kScript;
  script.replace(script.find("@CONNECT@"), 9, connect);
  std::ostringstream out, err;
  RunOptions o;
  o.dir = dir;
  EXPECT_EQ(playText(script, "customers.gp", out, err, o), 0) << err.str();
  return out.str();
}

TEST(OdbcTrace, ServerAndFileGiveTheSameTrace) {
  GP_PG_SERVER_OR_SKIP(pg);
  test::TempDir dir;
  {
    test::TempDatabase db(readText("tests/data/customers.sql"));
    std::filesystem::copy_file(db.path(), dir.path() / "customers.sqlite");
  }
  const std::string overFile = trace("", dir.path());
  const std::string overServer = trace(utf8(pg.connect()), dir.path());
  EXPECT_EQ(overServer, overFile);
  // The script reached rows, typing and the bound value, not only errors.
  EXPECT_NE(overFile.find("Text = \"Bólido Comidas\""), std::string::npos) << overFile;
  EXPECT_NE(overFile.find("BoundText = \"8\""), std::string::npos) << overFile;
  EXPECT_EQ(overFile.find("event Error"), std::string::npos) << overFile;
  EXPECT_EQ(overServer.find(pg.password), std::string::npos);
  // Reading Connect back shows it with the password masked.
  std::string script = "new\nset Connect = \"" + utf8(pg.connect()) + "\"\nget Connect\n";
  std::ostringstream out, err;
  playText(script, "connect.gp", out, err, {});
  EXPECT_NE(out.str().find(";PWD=****\""), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find(pg.password), std::string::npos) << out.str();
}

}  // namespace
}  // namespace gp::cli
