// The type library description of both builds and its IDL text against the member and
// event tables.
#include "control/typelib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "control/events.h"
#include "control/interface.h"
#include "platform/strings.h"
#include "platform/tempfolder.h"

namespace gp {
namespace {

// Checks the type library description and the IDL text made for each build against the function
// and event tables. The first test pins the identity, type order and flags of the description. The
// second cuts the interface blocks out of the IDL with functionsOf and compares them, in order,
// with lists built from the tables. The last gives the same text to an external IDL compiler. The
// tests share no state, so each can run alone.
TEST(TypeLibrary, IdentityOfBothBuilds) {
  const TypeLibrary& a = typeLibrary(Build::V196);
  const TypeLibrary& b = typeLibrary(Build::V180);
  for (const TypeLibrary* lib : {&a, &b}) {
    EXPECT_EQ(lib->name, u"KVGridPick");
    EXPECT_EQ(lib->helpString, u"GridPick");
    EXPECT_EQ(lib->lcid, 1033u);
    EXPECT_EQ(lib->flags, 0x2u);
    EXPECT_EQ(lib->minor, 0);
    // The checks below index types 0 to 4, so a wrong count must stop the test here. The order
    // counts too: types[1] is read as the control class.
    ASSERT_EQ(lib->types.size(), 5u);
    const char16_t* names[] = {u"_GridPick", u"GridPick", u"_About", u"About", u"__GridPick"};
    // The interfaces hidden, non-extensible, dispatchable (the two duals also automation);
    // the control class flagged a control; the page class with no flag.
    const uint32_t flags[] = {0x11D0, 0x20, 0x11D0, 0x0, 0x1090};
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(lib->types[i].name, names[i]);
      EXPECT_EQ(lib->types[i].flags, flags[i]) << i;
    }
    const auto& cls = lib->types[1];
    ASSERT_EQ(cls.implemented.size(), 2u);
    EXPECT_EQ(cls.implemented[0].name, u"_GridPick");
    EXPECT_EQ(cls.implemented[1].flags, implflag::Default | implflag::Source);
  }
  EXPECT_EQ(a.major, 96);
  EXPECT_EQ(b.major, 82);
  // Both builds share one library identifier, so the major version, 96 or 82, is what tells the
  // two libraries apart.
  EXPECT_EQ(a.guid, b.guid);
  // Every class and interface identifier is its build's own.
  std::set<std::string> ids{a.guid};
  // The set starts with the library identifier and insert reports false on a duplicate, so two
  // builds of five types must give eleven different identifiers in all.
  for (const TypeLibrary* lib : {&a, &b})
    for (const auto& t : lib->types) {
      // 32 hex digits and four hyphens, without braces.
      EXPECT_EQ(t.guid.size(), 36u);
      EXPECT_TRUE(ids.insert(t.guid).second) << t.guid;
    }
}

// The functions of one interface block of the IDL, as (identifier, kind, name) in order.
struct IdlFunction {
  // Signed, as dispids may be negative; functionsOf and the tables must agree on this form for the
  // comparison to hold.
  int32_t id;
  std::string kind;
  std::string name;
  // Lets whole vectors be compared, so a missing, extra or reordered function fails the test.
  bool operator==(const IdlFunction&) const = default;
  // Used by the test framework to print a mismatch. The identifier is shown in hex as in the IDL,
  // and the stream is set back to decimal.
  friend std::ostream& operator<<(std::ostream& os, const IdlFunction& f) {
    return os << std::hex << f.id << std::dec << " " << f.kind << " " << f.name;
  }
};

// Reads from the block's heading to the first "};" after it. If the heading is absent, from is
// npos and substr throws, so a missing interface can't pass as an empty one.
std::vector<IdlFunction> functionsOf(const std::string& idl, const std::string& block) {
  size_t from = idl.find(block);
  size_t to = idl.find("};", from);
  std::string body = idl.substr(from, to - from);
  std::vector<IdlFunction> out;
  // Group 1 is the identifier, 3 the property kind, 5 the name. The kind is seen only directly
  // after the identifier; other attributes are skipped up to the bracket. propputref must stand
  // before propput, or a propputref function would match the shorter word and be listed as
  // propput.
  std::regex fn(R"(\[id\(0x([0-9A-F]{8})\)(, (propget|propputref|propput))?[^\]]*\]\s+(HRESULT|void) (\w+)\()");
  for (std::sregex_iterator it(body.begin(), body.end(), fn), end; it != end; ++it) {
    const auto& m = *it;
    // Goes through an unsigned parse because an identifier with the top bit set exceeds int32_t:
    // FFFFFDFB is read as 4294966779 and becomes -517.
    out.push_back({int32_t(std::stoul(m[1].str(), nullptr, 16)), m[3].matched ? m[3].str() : "method", m[5].str()});
  }
  return out;
}

TEST(TypeLibrary, IdlOfEachBuildFollowsTheTables) {
  for (Build build : {Build::V196, Build::V180}) {
    SCOPED_TRACE(build == Build::V180 ? "1.80" : "1.96");
    const std::string idl = idlText(build);
    const TypeLibrary& lib = typeLibrary(build);
    EXPECT_NE(idl.find("uuid(" + lib.guid + ")"), std::string::npos);
    EXPECT_NE(idl.find(build == Build::V180 ? "version(82.0)" : "version(96.0)"), std::string::npos);
    EXPECT_NE(idl.find("lcid(0x0409)"), std::string::npos);
    EXPECT_NE(idl.find("library KVGridPick"), std::string::npos);
    EXPECT_NE(idl.find("importlib(\"stdole2.tlb\");"), std::string::npos);
    EXPECT_NE(idl.find("00028C01-0000-0000-0000-000000000046"), std::string::npos);
    EXPECT_NE(idl.find("uuid(00000031-0000-0010-8000-00AA006D2EA4)"), std::string::npos);
    for (const auto& t : lib.types) EXPECT_NE(idl.find("uuid(" + t.guid + ")"), std::string::npos);

    std::vector<IdlFunction> expected;
    for (const FunctionInfo& f : functionTable()) {
      const char* kind = f.kind == InvokeKind::Get ? "propget" : f.kind == InvokeKind::Let ? "propput"
                         : f.kind == InvokeKind::Set ? "propputref" : "method";
      // The dispid is asked for per build, while the events below have one dispid for both.
      expected.push_back({f.member->dispidIn(build), kind, utf8(f.member->name)});
    }
    EXPECT_EQ(functionsOf(idl, "interface _GridPick : IDispatch {"), expected);

    std::vector<IdlFunction> events;
    for (const EventInfo& e : eventTable()) events.push_back({e.dispid, "method", utf8(e.name)});
    // The opening brace in the search text matters: the class block also names this interface, as
    // "dispinterface __GridPick;", and must not be taken for its definition.
    EXPECT_EQ(functionsOf(idl, "dispinterface __GridPick {"), events);

    // Flags and parameters as the table gives them.
    EXPECT_NE(idl.find("propget, bindable, defaultbind, nonbrowsable"), std::string::npos);
    // Dispid 0 is the default member in COM.
    EXPECT_NE(idl.find("[id(0x00000000), propput, uidefault"), std::string::npos);
    // Setter parameters carry no name in the library.
    EXPECT_NE(idl.find("HRESULT BackColor([in] OLE_COLOR);"), std::string::npos);
    EXPECT_NE(idl.find("HRESULT Font([in] IFontDisp*);"), std::string::npos);
    EXPECT_EQ(idl.find("New_"), std::string::npos);
    EXPECT_NE(idl.find("HRESULT Columns([in, out, optional] VARIANT* Index, [out, retval] IDispatch** Result);"),
              std::string::npos);
    EXPECT_NE(idl.find("HRESULT UnNull([in, out] VARIANT* che, [out, retval] VARIANT* Result);"), std::string::npos);
    EXPECT_NE(idl.find("void KeyDown([in, out] short* KeyCode, [in, out] short* Shift);"), std::string::npos);
    EXPECT_NE(idl.find("[default, source] dispinterface __GridPick;"), std::string::npos);
    // Balanced, and nothing a reader could not type.
    EXPECT_EQ(std::count(idl.begin(), idl.end(), '{'), std::count(idl.begin(), idl.end(), '}'));
    EXPECT_EQ(std::count(idl.begin(), idl.end(), '('), std::count(idl.begin(), idl.end(), ')'));
    // Read as unsigned char, so that a byte of 0x80 or more is compared and printed as a positive
    // number. Tabs and carriage returns fail as well.
    for (unsigned char c : idl) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
  }
}

// The Windows library embeds the type library the IDL compiler makes of this text: both
// builds, for both word sizes, must compile. Needs the cross tools and Wine's IDL files.
TEST(TypeLibrary, IdlCompilesWithTheIdlCompiler) {
  namespace fs = std::filesystem;
  const fs::path widl = "/usr/bin/x86_64-w64-mingw32-widl";
  const fs::path idlDir = "/usr/include/wine/wine/windows";          // oaidl.idl, ocidl.idl
  const fs::path tlbDir = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows";  // stdole2.tlb
  // Looks for the compiler and one file from each folder before any work, so a machine without
  // them skips the test instead of failing it.
  if (!fs::exists(widl) || !fs::exists(idlDir / "ocidl.idl") || !fs::exists(tlbDir / "stdole2.tlb"))
    GTEST_SKIP() << "widl (mingw-w64-tools) or Wine's IDL files (libwine-dev) are not installed";
  TempFolder tmp("gridpick-idl-");
  for (Build build : {Build::V196, Build::V180})
    for (const char* bits : {"-m64", "-m32"}) {
      // Gives each of the four runs its own files, for example g180-m32.idl, .tlb and .log.
      const std::string name = std::string(build == Build::V180 ? "g180" : "g196") + bits;
      SCOPED_TRACE(name);
      const fs::path idl = tmp.path() / (name + ".idl"), tlb = tmp.path() / (name + ".tlb"),
                     log = tmp.path() / (name + ".log");
      // The stream is a temporary, so it is flushed and closed at the end of this statement,
      // before the compiler opens the file.
      std::ofstream(idl) << idlText(build);
      // -I finds the imported IDL files, -L the stdole2.tlb named by importlib, and -t asks for a
      // type library. Both output streams go to the log, which becomes the failure message.
      const std::string cmd = widl.string() + " " + bits + " -I " + idlDir.string() + " -L " + tlbDir.string() +
                              " -t -o " + tlb.string() + " " + idl.string() + " >" + log.string() + " 2>&1";
      const int rc = std::system(cmd.c_str());
      std::ifstream in(log);
      std::string messages((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(rc, 0) << messages;
      // An exit code of 0 is not enough: the library must exist and be larger than 4096 bytes, so
      // an empty or stub result fails.
      EXPECT_TRUE(fs::exists(tlb) && fs::file_size(tlb) > 4096) << messages;
    }
}

}  // namespace
}  // namespace gp
