// A list over a Jet file in the headless host: typing, choosing and setting the bound
// value work as over any other list. The tables read by name run with every build's Jet
// reader (on Windows the Access ODBC driver, under Wine MDBTools' one); a sorted query is
// read sorted or refused with the driver's reason, never read in another order.
#include <gtest/gtest.h>

#include "control/gridpick.h"
#include "data/datacontrol.h"
#include "platform/casefold.h"
#include "platform/error.h"
#include "platform/paths.h"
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

// Tables by name: no clause the driver must parse, every row in the file's order.
TEST(JetList, TablesByNameWithTheirRowsAndTexts) {
  GP_REQUIRE_JET_FILE(nwind, "nwind.mdb");
  JetList customers(nwind, u"CustomerID", u"CompanyName", u"Customers");
  auto rs = customers.g->getListRecordset();
  ASSERT_NE(rs, nullptr);
  EXPECT_EQ(rs->recordCount(), 91);
  struct { const char16_t* id; const char16_t* name; const char16_t* city; } cases[] = {
      {u"ANTON", u"Antonio Moreno Taquería", u"México D.F."},
      {u"BERGS", u"Berglunds snabbköp", u"Luleå"},
      {u"COMMI", u"Comércio Mineiro", u"São Paulo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(c.id));
    customers.g->letBoundText(c.id);
    EXPECT_EQ(customers.g->Text2.text(), c.name);
    EXPECT_EQ(customers.field(u"City"), c.city);
  }

  JetList details(nwind, u"OrderID", u"OrderID", u"[Order Details]");
  rs = details.g->getListRecordset();
  ASSERT_NE(rs, nullptr);
  EXPECT_EQ(rs->recordCount(), 2155);
  details.g->letBoundText(u"11077");  // the first of its lines
  EXPECT_EQ(details.field(u"ProductID"), u"2");
  EXPECT_EQ(details.field(u"Quantity"), u"24");
  EXPECT_EQ(rs->valueAt(2154, 4).toString(Locale::enUS()), u"0");
  EXPECT_EQ(rs->valueAt(2154, 1).toString(Locale::enUS()), u"77");
  EXPECT_NEAR(rs->valueAt(2149, 4).toR8(Locale::enUS()), 0.06, 1e-6);
}

// The record source is the user's: a sorted query is not re-sorted by us. A driver that
// cannot read ORDER BY (MDBTools') refuses it with its own words, as an ODBC error.
TEST(JetList, ASortedQueryIsReadSortedOrRefusedWithTheDriversReason) {
  GP_REQUIRE_JET_FILE(nwind, "nwind.mdb");
  std::shared_ptr<Recordset> rs;
  try {
    rs = openFileRecordset(utf16Path(nwind), u"SELECT CustomerID, CompanyName FROM Customers ORDER BY CompanyName", 1);
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), err::OdbcCallFailed) << utf8(e.description());
    const std::u16string text = e.description();
    // "ODBC--call failed. <the driver's message> (running the record source)"
    const size_t open = text.rfind(u" (");
    ASSERT_TRUE(text.starts_with(u"ODBC--call failed. ") && open != std::u16string::npos) << utf8(text);
    EXPECT_GT(open, std::u16string_view(u"ODBC--call failed. ").size()) << "no reason from the driver: " << utf8(text);
    return;
  }
  ASSERT_NE(rs, nullptr);
  ASSERT_EQ(rs->recordCount(), 91);
  // Jet compares texts without regard to case.
  auto folded = [&](int32_t r) {
    std::u16string t = rs->valueAt(r, 1).toString(Locale::enUS());
    for (char16_t& c : t) c = char16_t(simpleCaseFold(c));
    return t;
  };
  for (int32_t r = 1; r < 91; ++r) EXPECT_LE(folded(r - 1), folded(r)) << r;
}

}  // namespace
}  // namespace gp
