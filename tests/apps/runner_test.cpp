// The script runner: trace lines as they happen, the JSON form, host handlers that write
// by-reference arguments, errors that reach the host, form files and relative paths, and
// that bad databases and bad form files never stop the program.
#include "runner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "control/aboutpage.h"
#include "hosts/headless/headless_host.h"
#include "platform/strings.h"
#include "support/fixtures.h"

namespace gp::cli {
namespace {

// The ids run in the same order as the names, so in a list sorted by name row n holds id n: row 2
// is banana, id 2. Tests below count on this, and on there being four rows and three columns, so a
// change here shows up in their expected numbers.
const char* const kFruitSql = R"(
CREATE TABLE fruit (id INTEGER PRIMARY KEY, name TEXT, price REAL);
INSERT INTO fruit VALUES (1, 'apple', 1.5), (2, 'banana', 0.25), (3, 'cherry', 3), (4, 'date', 2.75);
)";

// A control over the fruit table: bound to id, showing and searching name.
const char* const kFruitSetup = R"(new
set ListDataBaseName = "list.sqlite"
set ListRecordSource = "SELECT * FROM fruit ORDER BY name"
set BoundField = "id"
set ListSearchField = "name"
)";

// The outcome of one run, kept whole so that a test can look at the status, the trace and the
// messages in any order. Tests search out directly for a fragment and use lines() or has() where
// the position or the full text of a line matters.
struct Played {
  int status;
  std::string out, err;
  // Splits the output afresh on each call and returns a new vector, so iterators from two calls
  // must not be mixed; has() keeps one copy for that reason. The newline that ends the last line
  // adds no empty entry, which is why tests can compare the number of lines exactly.
  std::vector<std::string> lines() const {
    std::vector<std::string> v;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
  // Matches a line from its first to its last character: with a second control on the form the
  // same value carries a "[2] " in front, and the text without it is no longer found.
  bool has(const std::string& line) const {
    auto v = lines();
    return std::find(v.begin(), v.end(), line) != v.end();
  }
};

// Runs a script from memory under the name test.gp. The status is handed back unchecked, because
// some tests expect a failure; the others assert kRanToEnd first and print err, so that a script
// mistake is not taken for a wrong trace.
Played play(const std::string& script, RunOptions options = {}) {
  std::ostringstream out, err;
  int rc = playText(script, "test.gp", out, err, std::move(options));
  return {rc, out.str(), err.str()};
}

// Each test gets a fresh database in a folder of its own. The scripts name the file as
// list.sqlite, which is found only when the run gets the options from here(); a test that passes
// no options must not rely on a relative name.
class RunnerTest : public ::testing::Test {
 protected:
  test::TempDatabase db{kFruitSql};
  // Files that a test writes or saves under a relative name land in this folder too, beside the
  // database.
  RunOptions here() const {
    RunOptions o;
    o.dir = db.dir();
    return o;
  }
};

// Two sides of one rule: the property reads back just as the script wrote it, without the folder,
// while the four rows in the state line show that the file in the script's folder was really
// opened.
TEST_F(RunnerTest, RelativeNamesAreTakenFromTheScriptsFolder) {
  Played p = play(std::string(kFruitSetup) + "show\nget ListDataBaseName\n", here());
  ASSERT_EQ(p.status, kRanToEnd) << p.err;
  EXPECT_TRUE(p.has("ListDataBaseName = \"list.sqlite\"")) << p.out;
  EXPECT_NE(p.out.find("\"rows\":4"), std::string::npos) << p.out;
  EXPECT_NE(p.out.find("\"mSearchFieldName\":\"name\""), std::string::npos);
}

TEST_F(RunnerTest, TypingPrintsEachEventAsItHappens) {
  Played p = play(std::string(kFruitSetup) + "focus in\ntype \"c\"\nget Text2\n", here());
  // The member named wrongly is caught before anything runs.
  EXPECT_EQ(p.status, kBadScript);
  // The faulty line is the last one, so empty output also shows that the setup, focus and typing
  // lines before it did not run.
  EXPECT_EQ(p.out, "");

  p = play(std::string(kFruitSetup) + "focus in\ntype \"c\"\nget Text\n", here());
  ASSERT_EQ(p.status, kRanToEnd) << p.err;
  auto lines = p.lines();
  // Gives the index of a line, or the number of lines when it is absent. Checking that up is below
  // that number is enough for all three: a missing KeyDown or KeyPress would get the largest index
  // and fail the order checks that follow.
  auto at = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) - lines.begin(); };
  // KeyDown and KeyUp carry the key, 67 for the C key whatever the case, while KeyPress carries
  // the character, 99 for a small c.
  auto down = at("event KeyDown KeyCode=67 Shift=0");
  auto press = at("event KeyPress KeyAscii=99");
  auto up = at("event KeyUp KeyCode=67 Shift=0");
  ASSERT_LT(up, std::ptrdiff_t(lines.size())) << p.out;
  EXPECT_LT(down, press);
  EXPECT_LT(press, up);
}

// A run holds no trace: each entry goes to the printer as it comes (a million sets of
// BoundText print a million lines and keep none).
TEST(Streaming, AFormThatKeepsNoTraceHandsOnEachEntry) {
  // Works on the form directly, without a script, since keepTrace and onTrace belong to the form.
  // The callback must be set before the control gets its values, or the first entries would go
  // uncounted.
  headless::Form form;
  form.keepTrace = false;
  size_t seen = 0;
  form.onTrace = [&](const headless::TraceEntry&) { ++seen; };
  GridPick& g = form.add(Build::V196).control();
  for (int i = 0; i < 100; ++i) g.letBoundText(u16(std::to_string(i)));
  // A lower bound, not an exact number: each of the 100 assignments must hand on an entry, but one
  // assignment may give more than one.
  EXPECT_GE(seen, 100u);
  EXPECT_TRUE(form.trace.empty());
}

// A script from a stream (standard input, a pipe) is read up to a limit, so an endless
// one ends with a clear message instead of growing without bound.
TEST(Streaming, AStreamedScriptHasASizeLimit) {
  std::ostringstream err;
  std::istringstream small("echo hi\n");
  EXPECT_EQ(readScriptStream(small, "<stdin>", err), std::optional<std::string>("echo hi\n"));
  // One byte over the limit is the smallest input that must be refused. Newlines alone would make
  // a valid script without commands, so the length is the only reason for the failure.
  std::istringstream endless(std::string(kLargestScript + 1, '\n'));
  // The refusal is nullopt and not an empty string, which would look like an empty script that
  // runs to its end.
  EXPECT_EQ(readScriptStream(endless, "<stdin>", err), std::nullopt);
  EXPECT_NE(err.str().find("<stdin>: the script is longer than 16 MiB"), std::string::npos) << err.str();
}

// about prints the page model of a build; each label as the page shows it.
TEST(AboutCommand, PrintsThePageOfEachBuild) {
  // Three cases in one script: no build named, a build set by the build command, and a build given
  // to about itself, which wins over the 1.80 set before it. The new command prints nothing, so
  // there are exactly three lines.
  Played p = play("about\nbuild 1.80\nabout\nnew\nabout build=1.96\n");
  ASSERT_EQ(p.status, kRanToEnd) << p.err;
  const auto lines = p.lines();
  ASSERT_EQ(lines.size(), 3u);
  const Build builds[] = {Build::V196, Build::V180, Build::V196};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(lines[i].rfind("about {", 0), 0u);
    // Skips the six characters of "about " and leaves the brace, so the rest of the line has to
    // parse as one JSON object.
    const auto j = nlohmann::json::parse(lines[i].substr(6));
    const AboutPage page = aboutPage(builds[i]);
    EXPECT_EQ(j["build"], builds[i] == Build::V180 ? "1.80" : "1.96");
    EXPECT_EQ(j["BackColor"].is_null(), !page.backColor.has_value());
    // The sizes must agree before the loop below uses the same index in both lists, hence an
    // assertion that ends the test.
    ASSERT_EQ(j["labels"].size(), page.labels.size());
    for (size_t k = 0; k < page.labels.size(); ++k) {
      const AboutLabel& l = page.labels[k];
      const auto& a = j["labels"][k];
      EXPECT_EQ(a["Name"], utf8(l.name));
      EXPECT_EQ(a["Caption"], utf8(l.text));
      EXPECT_EQ(a["Font"]["Name"], utf8(l.font.name));
      EXPECT_EQ(a["Font"]["Size"].get<double>(), l.font.size);
      EXPECT_EQ(a["Font"]["Bold"], l.font.bold);
      EXPECT_EQ(a["ForeColor"], l.foreColor);
      EXPECT_EQ(a["Width"], l.width);
    }
  }
  EXPECT_NE(lines[0], lines[1]);  // the builds' pages differ
}

// dataerror makes the data control report an error: the control raises Error, and the
// Response a host handler writes comes back.
TEST(DataErrorCommand, TheHandlersResponseComesBack) {
  // The first call has no handler, so Response comes back as the 1 it went in with. In the second
  // the event line still says 1, since it shows the argument as passed, and only the line after it
  // has the handler's 0.
  Played p = play("new\ndataerror 3021\non Error set Response = 0\ndataerror 3021\n");
  ASSERT_EQ(p.status, kRanToEnd) << p.err;
  EXPECT_EQ(p.lines(), (std::vector<std::string>{"event Error DataErr=3021 Response=1", "Response = 1",
                                                 "event Error DataErr=3021 Response=1", "Response = 0"}));
  // A missing control is found while parsing, so the status is kBadScript and not an error line in
  // the trace.
  Played early = play("dataerror 5\n");
  EXPECT_EQ(early.status, kBadScript);
  EXPECT_NE(early.err.find("needs a control"), std::string::npos) << early.err;
}

// Reads Text three times: before typing, after typing with a handler that sets KeyAscii to 0, and
// after typing with the handler cleared. The later readings are compared with the first one, so
// the test does not depend on what the box shows when it gets the focus.
TEST_F(RunnerTest, HostHandlersWriteByReferenceArguments) {
  // The host eats every character: nothing reaches the text box.
  Played p = play(std::string(kFruitSetup) +
                      "on KeyPress set KeyAscii = 0\nfocus in\nget Text\ntype \"ch\"\nget Text\n"
                      "on KeyPress clear\ntype \"c\"\nget Text\n",
                  here());
  ASSERT_EQ(p.status, kRanToEnd) << p.err;
  std::vector<std::string> texts;
  // Searching backwards from position 0 can only match at the start of the line, so this is a test
  // for a prefix.
  for (const auto& l : p.lines())
    if (l.rfind("Text = ", 0) == 0) texts.push_back(l);
  ASSERT_EQ(texts.size(), 3u) << p.out;
  EXPECT_EQ(texts[1], texts[0]);
  EXPECT_NE(texts[2], texts[0]);
  // The trace shows the argument as it was passed in, not as the host left it.
  EXPECT_TRUE(p.has("event KeyPress KeyAscii=99"));
}

// Each of the four failing lines gives exactly one error line, and new prints nothing, so with the
// echo there are five. An error raised to the host does not change the status: the run still
// counts as kRanToEnd. Only the number at the start is compared, not the wording.
TEST_F(RunnerTest, ErrorsThatReachTheHostArePrintedAndTheScriptGoesOn) {
  Played p = play("new\nset Enabled = \"maybe\"\nset BorderStyle = 2\ninvoke 12345 get\n"
                  "call UnNull2 <Picture Width=1 Height=1>\necho still here\n");
  ASSERT_EQ(p.status, kRanToEnd) << p.err;
  auto lines = p.lines();
  ASSERT_EQ(lines.size(), 5u) << p.out;
  EXPECT_EQ(lines[0].rfind("error 13 ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("error 383 ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("error 438 ", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3].rfind("error 13 ", 0), 0u) << lines[3];
  EXPECT_EQ(lines[4], "still here");
}

// The failure to open gives no error status; it is seen in the control, where DropDown reads False
// and mListUnavailable is -1, the platform's True. SQLite by default creates a file that it is
// asked to open and does not find, hence the check that the folder has no new file.
TEST_F(RunnerTest, AMissingDatabaseLeavesTheListUnavailable) {
  Played p = play("new\nset ListDataBaseName = \"no-such.sqlite\"\nset ListRecordSource = \"fruit\"\n"
                  "call ListaApri\nget DropDown\nshow\n",
                  here());
  ASSERT_EQ(p.status, kRanToEnd) << p.err;
  EXPECT_TRUE(p.has("DropDown = False")) << p.out;
  EXPECT_NE(p.out.find("\"mListUnavailable\":-1"), std::string::npos) << p.out;
  EXPECT_FALSE(std::filesystem::exists(db.dir() / "no-such.sqlite")) << "no database file is made";
}

TEST_F(RunnerTest, BadFormFilesGiveAnErrorAndNoControl) {
  {
    // The stream is a temporary, destroyed at the end of the statement, so the text is written out
    // and the file closed before the script loads it. The JSON stops inside the controls array.
    std::ofstream(db.dir() / "broken.json") << "{\"format\": \"gridpick-form\", \"controls\": [";
  }
  Played p = play("load \"missing.json\"\nload \"broken.json\"\nget Text\nnew\nget Text\n", here());
  ASSERT_EQ(p.status, kRanToEnd) << p.err;
  auto lines = p.lines();
  ASSERT_GE(lines.size(), 4u) << p.out;
  EXPECT_EQ(lines[0].rfind("error 53 \"missing.json", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("error 321 \"broken.json", 0), 0u) << lines[1];
  // The parser lets get Text through because a load stands before it; that no load succeeded is
  // known only at run time, where it becomes error 91. After new the last line has no number in
  // front, so the failed loads left no control behind.
  EXPECT_EQ(lines[2].rfind("error 91 ", 0), 0u) << lines[2];
  EXPECT_EQ(lines.back(), "Text = \"\"");
}

TEST_F(RunnerTest, SavedFormsLoadWithTheirSettings) {
  // The form is loaded while the first control is still there, so the loaded one becomes number 2
  // and the current one, and its lines start with [2]. Text reads cherry, the name for id 3, which
  // shows that the loaded control looks up its bound value in the list again.
  Played p = play(std::string(kFruitSetup) +
                      "set ListHeight = I4(1500)\nset BoundText = \"3\"\nmove 300 400\nsave \"form.json\"\n"
                      "load \"form.json\"\nget ListHeight\nget BoundText\nget Text\nshow\n",
                  here());
  ASSERT_EQ(p.status, kRanToEnd) << p.err;
  ASSERT_TRUE(std::filesystem::exists(db.dir() / "form.json"));
  EXPECT_TRUE(p.has("[2] ListHeight = I4(1500)")) << p.out;
  EXPECT_TRUE(p.has("[2] BoundText = \"3\""));
  EXPECT_TRUE(p.has("[2] Text = \"cherry\""));
  EXPECT_NE(p.out.find("[2] state {"), std::string::npos);
  EXPECT_NE(p.out.find("\"Left\":300,\"Top\":400"), std::string::npos) << "the saved place comes back";
}

TEST_F(RunnerTest, ASaveThatFailsIsAnErrorLine) {
  // The folder does not exist, and save does not make it. The error line carries the name as the
  // script wrote it, and the echo shows that the next command still runs.
  Played p = play("new\nsave \"no-folder/form.json\"\necho on\n", here());
  ASSERT_EQ(p.status, kRanToEnd);
  EXPECT_EQ(p.lines().at(0).rfind("error 75 \"no-folder/form.json", 0), 0u) << p.out;
  EXPECT_EQ(p.lines().at(1), "on");
}

TEST_F(RunnerTest, TheEditRequestAnswerDecidesTheBoundValue) {
  // The answer has to be set before the assignment that asks for it. With the request denied the 3
  // is not taken, and BoundText reads 1, the id of apple, the first row by name.
  Played p = play(std::string(kFruitSetup) + "editrequest deny\nset BoundText = \"3\"\nget BoundText\n", here());
  ASSERT_EQ(p.status, kRanToEnd) << p.err;
  EXPECT_TRUE(p.has("request BoundText denied")) << p.out;
  EXPECT_TRUE(p.has("BoundText = \"1\"")) << p.out;
}

TEST_F(RunnerTest, SeveralControlsAreNamedInTheTrace) {
  // Numbers start at 1 and appear in the trace only once there is a second control, so the same
  // get Text prints without one at first and with [2] later. A new control becomes the current one
  // until use picks another. The parser accepts use 3; with two controls it fails at run time as
  // error 9.
  Played p = play("new\nget Text\nnew top=600\nget Text\nuse 1\nget ListHeight\nuse 3\n");
  ASSERT_EQ(p.status, kRanToEnd) << p.err;
  auto lines = p.lines();
  EXPECT_EQ(lines.at(0), "Text = \"\"");
  EXPECT_EQ(lines.at(1), "[2] Text = \"\"");
  EXPECT_EQ(lines.at(2), "[1] ListHeight = I4(2055)");
  EXPECT_EQ(lines.at(3).rfind("error 9 ", 0), 0u) << lines.at(3);
}

TEST_F(RunnerTest, TheSamplePathIsWrittenBackAsSample) {
  RunOptions o;
  int made = 0;
  // The callback makes the sample when a script needs it, and made counts how often that happens.
  // It holds references to the fixture and to made, so both must outlive the run.
  o.sample = [this, &made] {
    ++made;
    return db.path();
  };
  Played p = play("new\nset ListDataBaseName = \"$SAMPLE\"\nget ListDataBaseName\nsave \"$TEMP/f.json\"\n"
                  "load \"$TEMP/missing.json\"\n",
                  o);
  ASSERT_EQ(p.status, kRanToEnd) << p.err;
  EXPECT_EQ(made, 1);
  // The script was given a full path, yet the trace prints the variable again, so that traces do
  // not depend on where the temporary files lie. The same holds for $TEMP in the error line below.
  EXPECT_TRUE(p.has("ListDataBaseName = \"$SAMPLE\"")) << p.out;
  EXPECT_NE(p.out.find("error 53 \"$TEMP/missing.json"), std::string::npos) << p.out;

  // No sample: the program says so and runs nothing.
  p = play("new\nset ListDataBaseName = \"$SAMPLE\"\n");
  // The script itself is correct here, so the status differs from kBadScript.
  EXPECT_EQ(p.status, kProgramFailure);
  EXPECT_EQ(p.out, "");
  EXPECT_NE(p.err.find("sample"), std::string::npos);
}

TEST_F(RunnerTest, JsonTraceIsOneObjectPerLine) {
  RunOptions o = here();
  o.json = true;
  Played p = play(std::string(kFruitSetup) +
                      "echo start\nfocus in\ntype \"b\"\nclick grid row=2\nget BoundText\nget ListHeight\nget Font\n"
                      "set BoundText = \"4\"\nset Enabled = \"x\"\nshow\n",
                  o);
  ASSERT_EQ(p.status, kRanToEnd) << p.err;
  // Counts the lines of each kind. The checks in the loop apply only to the kinds they name, so
  // without the count at the end a kind that never came would pass unnoticed.
  std::map<std::string, int> kinds;
  for (const auto& line : p.lines()) {
    nlohmann::json j;
    ASSERT_NO_THROW(j = nlohmann::json::parse(line)) << line;
    ASSERT_TRUE(j.is_object()) << line;
    ASSERT_TRUE(j.contains("t")) << line;
    kinds[j["t"].get<std::string>()]++;
    const std::string t = j["t"];
    // Only echo lines may lack the script line number.
    if (t != "echo") {
      EXPECT_TRUE(j.contains("line")) << line;
    }
    if (t == "event" && j["name"] == "KeyUp") {
      // Numbers keep their platform type beside the value: KeyCode is an I2 with a JSON number,
      // not a number in quotes.
      EXPECT_EQ(j["args"]["KeyCode"]["type"], "I2");
      EXPECT_TRUE(j["args"]["KeyCode"]["value"].is_number_integer());
    }
    if (t == "value" && j["name"] == "ListHeight") {
      EXPECT_EQ(j["value"], (nlohmann::json{{"type", "I4"}, {"value", 2055}}));
    }
    if (t == "value" && j["name"] == "BoundText") {
      EXPECT_EQ(j["value"]["type"], "String");
    }
    if (t == "value" && j["name"] == "Font") {
      EXPECT_EQ(j["value"]["type"], "Font");
    }
    if (t == "error") {
      // The only error in this script is the text "x" given to Enabled, a type mismatch.
      EXPECT_EQ(j["number"].get<int>(), 13);
    }
    if (t == "state") {
      EXPECT_EQ(j["rows"], 4);
      EXPECT_TRUE(j["children"]["DBGrid1"].contains("Visible"));
      // The setup selects every column of fruit, so there are three: id, name and price.
      EXPECT_EQ(j["columns"].size(), 3u);
    }
  }
  for (const char* k : {"event", "notice", "request", "value", "error", "state", "echo", "keys"})
    EXPECT_GT(kinds[k], 0) << "no " << k << " line in\n" << p.out;
}

}  // namespace
}  // namespace gp::cli
