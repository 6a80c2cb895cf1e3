// Saving a form file where POSIX has its own kinds of file: through a symbolic link, onto
// a pipe, a dangling link or a file without write permission, and past the size limit for
// files (RLIMIT_FSIZE).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "formfile/store_file.h"
#include "platform/strings.h"
#include "support/fixtures.h"

namespace gp {
namespace {

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

FormFile oneControl(std::vector<std::pair<std::u16string, Variant>> values) {
  FormFile f;
  f.controls.push_back({"GridPick1", Build::V180, 10, 20, 2745, 525, {}});
  for (auto& [k, v] : values) f.controls[0].properties.write(k, v, Variant());
  return f;
}

// Through a link, the file it points to is replaced and the link stays.
TEST(FormFile, ASaveThroughALinkReplacesTheFileItPointsTo) {
  test::TempDir dir;
  const auto file = dir.path() / "form.json";
  saveFormFile(file, oneControl({{u"Text", Variant(u"first")}}));
  const auto link = dir.path() / "link.json";
  std::filesystem::create_symlink(file, link);
  saveFormFile(link, oneControl({{u"Text", Variant(u"third")}}));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(loadFormFile(file).controls[0].properties.read(u"Text", Variant()), Variant(u"third"));
}

// A save replaces a regular file the user may write, and nothing else; a save the disk
// refuses (here the size limit for files) is an error, with the old file kept and no
// temporary file left.
TEST(FormFile, ASaveReplacesOnlyAWritableRegularFile) {
  test::TempDir dir;
  const auto p = [&](const char* n) { return dir.path() / n; };
  ASSERT_EQ(::mkfifo(p("pipe").c_str(), 0644), 0);
  std::filesystem::create_symlink(p("pipe"), p("to-pipe"));
  std::filesystem::create_symlink(p("absent.json"), p("dangling"));
  saveFormFile(p("locked.json"), oneControl({{u"Text", Variant(u"kept")}}));
  std::filesystem::permissions(p("locked.json"), std::filesystem::perms(0444));
  saveFormFile(p("form.json"), oneControl({{u"Text", Variant(u"kept")}}));
  const std::string kept = slurp(p("form.json"));

  struct Case { const char* file; const char* says; };
  const Case cases[] = {
      {"pipe", "not a regular file"},
      {"to-pipe", "not a regular file"},
      {"dangling", "points to nothing"},
      {"locked.json", "read-only"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    try {
      saveFormFile(p(c.file), oneControl({}));
      ADD_FAILURE() << "saved";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), formerr::FileAccess);
      EXPECT_NE(utf8(e.description()).find(c.says), std::string::npos) << utf8(e.description());
    }
  }
  EXPECT_EQ(std::filesystem::status(p("pipe")).type(), std::filesystem::file_type::fifo);
  EXPECT_TRUE(std::filesystem::is_symlink(p("dangling")));
  EXPECT_FALSE(std::filesystem::exists(p("absent.json")));
  EXPECT_EQ(std::filesystem::status(p("locked.json")).permissions(), std::filesystem::perms(0444));
  EXPECT_EQ(loadFormFile(p("locked.json")).controls[0].properties.read(u"Text", Variant()), Variant(u"kept"));

  // Past the size limit the write fails (no SIGXFSZ ends the run).
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 512;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool refused = false;
  try {
    saveFormFile(p("form.json"), oneControl({{u"Text", Variant(std::u16string(4096, u'x'))}}));
  } catch (const Error& e) {
    refused = e.number() == formerr::FileAccess && utf8(e.description()).find("size limit") != std::string::npos;
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_TRUE(refused);
  EXPECT_EQ(slurp(p("form.json")), kept);

  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"dangling", "form.json", "locked.json", "pipe", "to-pipe"}));
}

}  // namespace
}  // namespace gp
