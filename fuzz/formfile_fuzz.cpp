// The form file loader on any text, and the round trips: a form that loads saves to a
// text that loads back to the same text; a control restored from it saves settings that
// restore to the same settings.
#include <string>
#include <string_view>

#include "formfile/store_file.h"
#include "hosts/headless/headless_host.h"
#include "platform/error.h"

namespace {

[[noreturn]] void fail() { __builtin_trap(); }

// What a control restored from `store` writes back, as a form file's text.
std::string restoredText(gp::FileStore& store, gp::Build build) {
  gp::headless::Form form;
  form.autoPump = false;
  gp::headless::Instance& inst = form.load(build, store);
  gp::FormFile out;
  out.controls.emplace_back();
  out.controls.back().name = "GridPick1";
  out.controls.back().build = build;
  inst.control().WriteProperties(out.controls.back().properties);
  return gp::formText(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  gp::FormFile form;
  try {
    form = gp::parseFormText(text, "fuzz.json");
  } catch (const gp::Error&) {
    return 0;  // refused as a whole, which is all a damaged file may do
  }
  std::string saved;
  try {
    saved = gp::formText(form);
  } catch (const gp::Error&) {
    return 0;  // the writer refuses before anything is written
  }
  try {
    if (gp::formText(gp::parseFormText(saved, "saved.json")) != saved) fail();
  } catch (const gp::Error&) {
    fail();  // what the writer writes the reader reads
  }
  // The first control, restored and saved twice, settles on the same settings.
  if (form.controls.empty() || form.controls.size() > 4) return 0;
  gp::FormControl& first = form.controls.front();
  first.properties.erase(u"ListDataBaseName");  // the list source is not this target's business
  std::string once;
  try {
    once = restoredText(first.properties, first.build);
  } catch (const gp::Error&) {
    return 0;
  }
  try {
    gp::FormFile again = gp::parseFormText(once, "restored.json");
    again.controls.front().properties.erase(u"ListDataBaseName");
    if (restoredText(again.controls.front().properties, first.build) != once) fail();
  } catch (const gp::Error&) {
    fail();
  }
  return 0;
}
