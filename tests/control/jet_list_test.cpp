// A list over a Jet file in the headless host: typing, choosing and setting the bound
// value work as over any other list.
#include <gtest/gtest.h>

#include "control/gridpick.h"
#include "hosts/headless/headless_host.h"
#include "platform/strings.h"
#include "support/jet_files.h"

namespace gp {
namespace {

struct JetList {
  headless::Form form;
  headless::Instance* inst = &form.add(Build::V196);
  GridPick* g = &inst->control();

  JetList(const std::filesystem::path& file, const char16_t* bound, const char16_t* search, const char16_t* source) {
    g->letBoundField(Variant(bound));
    g->letListSearchField(Variant(search));
    g->letListRecordSource(source);
    g->letListDataBaseName(u16(file.string()));
  }
  std::u16string field(const char16_t* name) {
    auto rs = g->getListRecordset();
    return rs->fields().item(std::u16string(name))->value().toString(Locale::enUS());
  }
};

TEST(JetList, TypeChooseAndLookUpOverCustomers) {
  GP_REQUIRE_JET_FILE(nwind, "nwind.mdb");
  JetList list(nwind, u"CustomerID", u"CompanyName",
               u"SELECT CustomerID, CompanyName, City FROM Customers ORDER BY CompanyName");
  ASSERT_NE(list.g->getListRecordset(), nullptr);
  list.form.focusIn(*list.inst);
  list.form.type(u"fra");
  EXPECT_EQ(list.field(u"CompanyName"), u"France restauration");  // the first at or after "fra"
  list.form.pressKey(key::Enter);
  EXPECT_EQ(list.g->getBoundText(), u"FRANR");
  EXPECT_EQ(list.g->Text2.text(), u"France restauration");

  list.g->letBoundText(u"ALFKI");
  EXPECT_EQ(list.g->Text2.text(), u"Alfreds Futterkiste");
  list.g->letBoundText(u"alfki");  // Jet text compares without regard to case
  EXPECT_EQ(list.g->Text2.text(), u"Alfreds Futterkiste");
}

TEST(JetList, OrderDetailsBoundOnOrderId) {
  GP_REQUIRE_JET_FILE(nwind, "nwind.mdb");
  JetList list(nwind, u"OrderID", u"OrderID", u"[Order Details]");
  ASSERT_NE(list.g->getListRecordset(), nullptr);
  list.form.focusIn(*list.inst);
  list.form.type(u"10250");
  EXPECT_EQ(list.field(u"OrderID"), u"10250");
  list.form.pressKey(key::Enter);
  EXPECT_EQ(list.g->getBoundText(), u"10250");
  list.g->letBoundText(u"10248");
  EXPECT_EQ(list.g->Text2.text(), u"10248");
  EXPECT_EQ(list.field(u"UnitPrice"), u"14");
}

TEST(JetList, DatesReadBackWithTheirTimes) {
  GP_REQUIRE_JET_FILE(file, "DateTestDatabase.mdb");
  JetList list(file, u"IDCol", u"DateTimeCol", u"DateTest");
  auto rs = list.g->getListRecordset();
  ASSERT_NE(rs, nullptr);
  ASSERT_EQ(rs->recordCount(), 6);
  const char16_t* shown[] = {u"12/2/2021", u"1/1/9999", u"1/1/1898", u"1/1/0632", u"12/2/2021", u"12/2/2021"};
  for (int r = 0; r < 6; ++r) {
    Variant v = rs->valueAt(r, 1);
    EXPECT_EQ(v.type(), VarType::Date);
    EXPECT_EQ(v.toString(Locale::enUS()), shown[r]) << r;
  }
  list.g->letBoundText(u"3");
  EXPECT_EQ(list.g->Text2.text(), u"1/1/1898");
}

}  // namespace
}  // namespace gp
