// The Windows library's texts that the control's tables determine, kept in the tree
// because the cross build cannot run the generator: the IDL of each build (compiled
// into the embedded type libraries), the dual interface's entries and the toolbox
// bitmap. Each must equal
// what the tables give today; GRIDPICK_UPDATE_GOLDEN=1 writes them afresh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "control/interface.h"
#include "control/typelib.h"
#include "hosts/com/dual_entries.h"

namespace gp {
namespace {

void expectFile(const std::string& relative, const std::string& text) {
  const std::string path = std::string(GRIDPICK_SOURCE_DIR) + "/src/hosts/com/generated/" + relative;
  const char* update = std::getenv("GRIDPICK_UPDATE_GOLDEN");
  if (update && *update && std::string(update) != "0") {
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path << " is missing: run with GRIDPICK_UPDATE_GOLDEN=1";
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), text) << path << " differs from the tables: run with GRIDPICK_UPDATE_GOLDEN=1";
}

TEST(ComGenerated, KeptTextsFollowTheTables) {
  expectFile("gridpick196.idl", idlText(Build::V196));
  expectFile("gridpick180.idl", idlText(Build::V180));
  expectFile("dual_entries.inc", com::dualEntriesText());
  // The toolbox bitmap the library carries as a resource (ToolboxBitmap32).
  const std::vector<uint8_t> bmp = toolboxBitmap()->toBmp();
  expectFile("toolbox.bmp", std::string(bmp.begin(), bmp.end()));
}

// The entries line up with the interface: 109 of them, each property's get before its put.
TEST(ComGenerated, DualEntriesCoverTheInterface) {
  const std::string t = com::dualEntriesText();
  size_t lines = 0;
  for (size_t p = t.find("GP_DUAL_"); p != std::string::npos; p = t.find("GP_DUAL_", p + 1)) ++lines;
  EXPECT_EQ(lines, 109u);
  EXPECT_NE(t.find("GP_DUAL_RESULT(4, get_BackColor, (OLE_COLOR* r), (), r)"), std::string::npos);
  EXPECT_NE(t.find("GP_DUAL_VOID(5, put_BackColor, (OLE_COLOR a0), (a0))"), std::string::npos);
  EXPECT_NE(t.find("get_Columns, (VARIANT* a0, IDispatch** r), (a0), r)"), std::string::npos);
  EXPECT_NE(t.find("putref_Font, (IFontDisp* a0), (a0))"), std::string::npos);
}

}  // namespace
}  // namespace gp
