// Links the core (and, built WITH_ODBC, the ODBC engine): a control on a headless form,
// a property set and read back, and a Connect to a server: with the engine the driver
// manager refuses the unknown driver (3151), without it no engine takes the Connect
// (3170).
#include <cstdio>

#include <gridpick/hosts/headless/headless_host.h>

int main() {
  gp::headless::Form form;
  gp::GridPick& g = form.add(gp::Build::V196).control();
  g.letColsCaption(u"Name");
  bool ok = g.getColsCaption() == u"Name";
  int number = 0;
  try {
    gp::openRecordset(u"ODBC;DRIVER={No Such Driver}", u"", u"t", 1);
  } catch (const gp::Error& e) {
    number = e.number();
  }
#ifdef WITH_ODBC
  ok = ok && number == 3151;
#else
  ok = ok && number == 3170;
#endif
  std::printf("core: %s (Connect to a server: error %d)\n", ok ? "ok" : "wrong", number);
  return ok ? 0 : 1;
}
