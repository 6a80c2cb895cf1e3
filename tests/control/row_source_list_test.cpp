// The control over rows its host holds (data/row_source.h): it searches, looks the bound
// value up and chooses a row as over a database.
#include <gtest/gtest.h>

#include "data/row_source.h"
#include "hosts/headless/headless_host.h"

namespace gp {
namespace {

// Runs the control over rows held in memory instead of a database. The source goes to Data1 before
// ImpostaDataControl opens the list, and the form then drives focus, typing and Enter. Rows keep
// their insertion order, so Carla, id 30, is row 2.
struct TableSource : RowSource {
  std::vector<RowField> names;
  std::vector<std::vector<Variant>> rows;
  std::vector<RowField> fields() override { return names; }
  int32_t rowCount() override { return int32_t(rows.size()); }
  Variant value(int32_t row, int field) override { return rows[size_t(row)][size_t(field)]; }
};

TEST(RowSourceList, TheControlSearchesLooksUpAndChoosesOverIt) {
  auto s = std::make_shared<TableSource>();
  s->names = {{u"id", 0}, {u"name", 0}};
  for (auto [id, name] : {std::pair{10, u"Anna"}, {20, u"Bruno"}, {30, u"Carla"}})
    s->rows.push_back({Variant::i4(id), Variant(name)});
  headless::Form form;
  auto& inst = form.add(Build::V196);
  GridPick& g = inst.control();
  g.letBoundField(Variant(u"id"));
  g.letListSearchField(Variant(u"name"));
  g.Data1.rowSource = s;
  g.ImpostaDataControl();
  g.Resize();
  g.letBoundText(u"20");
  EXPECT_EQ(g.Text2.text(), u"Bruno");
  form.focusIn(inst);
  form.type(u"ca");
  EXPECT_EQ(g.DBGrid1.currentRow(), 2);
  form.clearTrace();
  // Typing has moved only the list's current row. This key chooses it, changing the bound text
  // from 20 to 30, and the cleared trace leaves BeenChosen no earlier source.
  form.pressKey(13);
  EXPECT_EQ(g.getBoundText(), u"30");
  EXPECT_EQ(g.Text2.text(), u"Carla");
  bool chosen = false;
  for (const auto& line : form.traceLines()) chosen = chosen || line == "event BeenChosen";
  EXPECT_TRUE(chosen);
}

}  // namespace
}  // namespace gp
