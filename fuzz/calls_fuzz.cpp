// Random sequences of late-bound calls and user input on a control over a small list,
// with host event handlers that call back into the control. Errors of the platform are
// the only way a call may fail; nothing may crash, leak or hang.
#include <span>
#include <vector>

#include "control/interface.h"
#include "hosts/headless/headless_host.h"
#include "list_db.h"
#include "platform/error.h"
#include "platform/strings.h"
#include "variant_gen.h"

namespace {

using gp::fuzz::Input;

// Besides lists that can open, the picks hold a table that is not there, a statement that is no
// SELECT and an empty text, so refusals are tried as well.
const std::vector<std::u16string> kSources = {u"people", u"SELECT id, name FROM people ORDER BY name",
                                              u"SELECT * FROM people ORDER BY id DESC", u"nosuch", u"DELETE FROM people",
                                              u""};

// The parameter's type only steers the choice: a String gets one of the sources above 40% of the
// time, and otherwise a value of any type goes in, whether or not it suits.
gp::Variant argument(Input& in, const gp::ParamInfo& p) {
  if (p.type == gp::TypeCode::String && in.chance(40)) return gp::Variant(in.pick(kSources));
  return gp::fuzz::anyVariant(in);
}

void call(gp::GridPick& g, Input& in) {
  const auto& members = gp::memberTable();
  const gp::MemberInfo& m = members[in.below(members.size())];
  gp::InvokeKind kind = gp::InvokeKind::Get;
  std::vector<gp::Variant> args;
  for (const auto& p : m.params) args.push_back(argument(in, p));
  // A property is written 60% of the time. The new value goes last, after the property's own
  // parameters: with one index the list is {index, value}.
  if (!m.isMethod() && in.chance(60)) {
    kind = m.takesSet() ? gp::InvokeKind::Set : gp::InvokeKind::Let;
    gp::ParamInfo p{u"v", m.type};
    args.push_back(argument(in, p));
  } else if (m.isMethod()) {
    kind = gp::InvokeKind::Method;
  }
  try {
    // Only the platform's error is caught; any other exception escapes and ends the run as a
    // finding.
    gp::invoke(g, m.dispidIn(g.build()), kind, args);
  } catch (const gp::Error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  gp::headless::Form form;
  form.autoPump = in.chance(50);
  form.locale = gp::fuzz::anyLocale(in);
  gp::headless::Instance& inst = form.add(in.chance(20) ? gp::Build::V180 : gp::Build::V196);
  gp::GridPick& g = inst.control();
  int depth = 0;
  inst.onEvent = [&](int32_t, std::span<gp::Variant> args) {
    // A call made here can raise events again, so handlers nest at most two deep. The input must
    // not be used up either: past its end chance() reads 0 and says yes, so each event would call
    // again.
    if (depth > 1 || in.empty()) return;
    ++depth;
    if (in.chance(30)) call(g, in);
    if (!args.empty() && in.chance(20)) args[in.below(args.size())] = gp::fuzz::anyVariant(in);
    --depth;
  };
  try {
    g.letBoundField(gp::Variant(u"id"));
    g.letListSearchField(gp::Variant(u"name"));
    g.letListRecordSource(u"SELECT id, name, born, score, price, ok FROM people ORDER BY name");
    g.letListDataBaseName(gp::u16(gp::fuzz::listDatabase()));
  } catch (const gp::Error&) {
  }
  // The events of the set-up are dropped. If the set-up failed, the steps still run on the control
  // as it was left.
  form.clearTrace();
  for (int step = 0; step < 64 && !in.empty(); ++step) {
    try {
      switch (in.below(10)) {
        case 0: case 1: case 2: call(g, in); break;
        case 3: form.focusIn(inst); break;
        case 4: form.type(in.units(3)); break;
        case 5: form.pressKey(int16_t(in.chance(70) ? in.pick(std::vector<int>{13, 17, 27, 38, 40, 33, 34, 9, 8, 46})
                                                    : int(in.byte())),
                              int16_t(in.below(8)));
          break;
        // Gives -1 to 10, so a row before the first is tried too.
        case 6: form.gridRow(inst, int32_t(in.below(12)) - 1); break;
        case 7: form.click(inst, gp::ChildId(in.below(6)), int32_t(in.below(12)) - 1); break;
        case 8: inst.resize(double(in.below(6000)), double(in.below(3000))); break;
        default: form.pump(); break;
      }
    } catch (const gp::Error&) {
    }
    if (form.trace.size() > 4096) form.clearTrace();
  }
  // The handler holds a reference to depth, which is destroyed before form, so it is taken off
  // while both still exist.
  inst.onEvent = nullptr;
  return 0;
}
