// Golden traces: every script in examples/ runs over the sample database and its trace
// must equal the .trace file beside it; the tour's trace is kept in tests/apps/. A change
// of the control's behaviour shows here as a diff of trace lines.
//
// To accept a new behaviour, regenerate the files and read each diff before committing:
//   GRIDPICK_UPDATE_GOLDEN=1 build/tests/apps_tests --gtest_filter='Golden*'
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runner.h"
#include "sample.h"
#include "support/fixtures.h"
#include "tour.h"

namespace gp::cli {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(GRIDPICK_SOURCE_DIR) / "examples";
const fs::path kTourTrace = fs::path(GRIDPICK_SOURCE_DIR) / "tests" / "apps" / "tour.trace";

bool updating() {
  const char* v = std::getenv("GRIDPICK_UPDATE_GOLDEN");
  return v && *v && std::string(v) != "0";
}

// One sample database for the whole test program, made from the built-in SQL.
const fs::path& sampleDb() {
  static test::TempDir dir;
  static const fs::path path = [] {
    fs::path p = dir.path() / "sample.db";
    makeSampleDatabase(p);
    return p;
  }();
  return path;
}

RunOptions options(bool json) {
  RunOptions o;
  o.json = json;
  o.dir = kExamples;
  o.sample = [] { return sampleDb(); };
  return o;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

// The first difference with a little context, as a reviewer wants to see it.
std::string diff(const std::string& expected, const std::string& actual) {
  auto e = lines(expected), a = lines(actual);
  size_t i = 0;
  while (i < e.size() && i < a.size() && e[i] == a[i]) ++i;
  std::ostringstream out;
  out << "first difference at line " << i + 1 << " (expected " << e.size() << " lines, got " << a.size()
      << ")\n";
  for (size_t k = i >= 3 ? i - 3 : 0; k < i; ++k) out << "  " << e[k] << '\n';
  for (size_t k = i; k < std::min(e.size(), i + 8); ++k) out << "- " << e[k] << '\n';
  for (size_t k = i; k < std::min(a.size(), i + 8); ++k) out << "+ " << a[k] << '\n';
  return out.str();
}

void compareOrUpdate(const fs::path& golden, const std::string& actual) {
  if (updating()) {
    std::ofstream(golden, std::ios::binary) << actual;
    GTEST_SKIP() << "wrote " << golden;
  }
  ASSERT_TRUE(fs::exists(golden)) << golden << " is missing; make it with GRIDPICK_UPDATE_GOLDEN=1";
  std::string expected = readFile(golden);
  EXPECT_TRUE(expected == actual) << golden.filename() << ": " << diff(expected, actual);
}

std::vector<std::string> exampleNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(kExamples, ec))
    if (e.path().extension() == ".gp") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

class GoldenExample : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenExample, TraceMatchesTheFileBesideIt) {
  const fs::path script = kExamples / (GetParam() + ".gp");
  std::ostringstream out, err;
  int rc = playFile(script.string(), out, err, options(false));
  ASSERT_EQ(rc, kRanToEnd) << err.str();
  EXPECT_EQ(err.str(), "");
  compareOrUpdate(kExamples / (GetParam() + ".trace"), out.str());
}

TEST_P(GoldenExample, JsonTraceHasOneObjectForEachLine) {
  const fs::path script = kExamples / (GetParam() + ".gp");
  std::ostringstream text, json, err;
  ASSERT_EQ(playFile(script.string(), text, err, options(false)), kRanToEnd) << err.str();
  ASSERT_EQ(playFile(script.string(), json, err, options(true)), kRanToEnd) << err.str();
  auto t = lines(text.str()), j = lines(json.str());
  ASSERT_EQ(t.size(), j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    nlohmann::json o;
    ASSERT_NO_THROW(o = nlohmann::json::parse(j[i])) << j[i];
    ASSERT_TRUE(o.is_object() && o.contains("t")) << j[i];
    // The text line starts with the kind the JSON object names (after any "[N] ").
    std::string line = t[i];
    if (!line.empty() && line[0] == '[') line = line.substr(line.find("] ") + 2);
    const std::string kind = o["t"];
    if (kind == "event" || kind == "notice" || kind == "request" || kind == "msgbox" || kind == "keys" ||
        kind == "error" || kind == "state") {
      EXPECT_EQ(line.rfind(kind + " ", 0), 0u) << t[i] << "\n" << j[i];
    }
    if (kind == "value") {
      EXPECT_EQ(line.rfind(o["name"].get<std::string>() + " = ", 0), 0u) << t[i];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenExample, ::testing::ValuesIn(exampleNames()),
                         [](const auto& info) { return info.param; });

TEST(GoldenTour, TraceMatchesTheKeptFile) {
  std::ostringstream out, err;
  RunOptions o;
  o.sample = [] { return sampleDb(); };
  int rc = playText(std::string(tourScript()), "tour", out, err, o);
  ASSERT_EQ(rc, kRanToEnd) << err.str();
  EXPECT_EQ(out.str().find("\nerror "), std::string::npos) << "the tour should run without errors";
  EXPECT_EQ(out.str().find("msgbox "), std::string::npos) << "the tour should show no message box";
  compareOrUpdate(kTourTrace, out.str());
}

TEST(GoldenExamples, EveryExampleIsAGoldenTest) {
  ASSERT_FALSE(exampleNames().empty());
  for (const auto& name : exampleNames())
    EXPECT_TRUE(fs::exists(kExamples / (name + ".trace")) || updating()) << name << ".trace is missing";
}

}  // namespace
}  // namespace gp::cli
