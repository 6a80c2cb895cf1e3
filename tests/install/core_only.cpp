// Links the core alone: a control on a headless form, a property set and read back.
#include <cstdio>

#include "hosts/headless/headless_host.h"

int main() {
  gp::headless::Form form;
  gp::GridPick& g = form.add(gp::Build::V196).control();
  g.letColsCaption(u"Name");
  const bool ok = g.getColsCaption() == u"Name";
  std::printf("core: %s\n", ok ? "ok" : "wrong caption");
  return ok ? 0 : 1;
}
