// The script parser: literal forms and their types, commands and their checks, errors
// with file and line, and that a script with an error runs nothing.
#include "script.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <sstream>

#include "hosts/headless/headless_host.h"
#include "platform/font.h"
#include "platform/strings.h"
#include "runner.h"

namespace gp::cli {
namespace {

// Parses a literal and makes its value. A failure is reported with the parser's message but does
// not end the test: an Empty value is returned, so a table of cases goes on to its next row.
Variant lit(const std::string& text) {
  std::string error;
  auto l = parseLiteral(text, &error);
  EXPECT_TRUE(l) << text << ": " << error;
  return l ? l->make() : Variant();
}

// The counterpart of lit for text that must be refused. It returns the message for the caller to
// search; if the text parses after all, the string is normally empty and the caller's search fails
// as well.
std::string litError(const std::string& text) {
  std::string error;
  auto l = parseLiteral(text, &error);
  EXPECT_FALSE(l) << text << " should not parse";
  return error;
}

// A plain whole number takes the first type that holds it: 32767 is an I2, 32768 an I4 and
// 2147483648 an R8. The sign counts before the choice, so -32768 is still an I2. A point or an
// exponent makes an R8 even when the value is whole, as in 2.0.
TEST(ScriptLiteral, NumbersTakeThePlatformsTypes) {
  struct Case {
    const char* text;
    Variant expected;
  };
  // Hexadecimal goes by bits: &HFFFF fills 16 and is the I2 -1, &H10000 needs an I4. I4(&HFFFF) is
  // -1 because the inner literal is an I2 before it is widened. Currency counts ten-thousandths
  // and rounds halves to even: 0.00015 is 1.5 units and gives 2, -0.00005 is -0.5 and gives 0. The
  // largest currency value has more digits than a double can hold, so it must not be read through
  // one.
  const Case cases[] = {
      {"5", Variant::i2(5)},
      {"-32768", Variant::i2(-32768)},
      {"32767", Variant::i2(32767)},
      {"32768", Variant::i4(32768)},
      {"-2147483648", Variant::i4(INT32_MIN)},
      {"2147483648", Variant::r8(2147483648.0)},
      {"1.5", Variant::r8(1.5)},
      {".5", Variant::r8(0.5)},
      {"2.0", Variant::r8(2.0)},
      {"1e3", Variant::r8(1000)},
      {"-1.5E-2", Variant::r8(-0.015)},
      {"&HFF", Variant::i2(255)},
      {"&hff", Variant::i2(255)},
      {"&HFFFF", Variant::i2(-1)},
      {"&H10000", Variant::i4(65536)},
      {"&H80000005", Variant::i4(int32_t(0x80000005u))},
      {"&HFF&", Variant::i4(255)},
      {"&O17", Variant::i2(15)},
      {"-&H10", Variant::i2(-16)},
      {"5&", Variant::i4(5)},
      {"5%", Variant::i2(5)},
      {"5!", Variant::r4(5)},
      {"5#", Variant::r8(5)},
      {"1.25@", Variant::currency(12500)},
      {"I2(5)", Variant::i2(5)},
      {"i4(5)", Variant::i4(5)},
      {"I4(&HFFFF)", Variant::i4(-1)},
      {"R4(1.5)", Variant::r4(1.5f)},
      {"R4(0.1)", Variant::r4(0.1f)},
      {"R8(2)", Variant::r8(2)},
      {"CY(1.25)", Variant::currency(12500)},
      {"CY(-0.00005)", Variant::currency(0)},
      {"CY(0.00015)", Variant::currency(2)},
      {"CY(922337203685477.5807)", Variant::currency(INT64_MAX)},
      {"Boolean(5)", Variant::booleanRaw(5)},
  };
  for (const auto& c : cases) {
    Variant v = lit(c.text);
    // The type is checked apart from the value, as it is the point of the table: 5, 5& and 5#
    // differ in nothing else.
    EXPECT_EQ(v.type(), c.expected.type()) << c.text;
    EXPECT_TRUE(v == c.expected) << c.text << " gives " << headless::Form::formatValue(v);
  }
}

TEST(ScriptLiteral, KeywordsStringsAndDates) {
  EXPECT_TRUE(lit("True") == Variant::boolean(true));
  EXPECT_TRUE(lit("false") == Variant::boolean(false));
  EXPECT_EQ(lit("Null").type(), VarType::Null);
  EXPECT_EQ(lit("Empty").type(), VarType::Empty);
  EXPECT_EQ(lit("Missing").type(), VarType::Missing);
  Variant nothing = lit("Nothing");
  // Nothing is an object value with a null pointer, which keeps it apart from Null, Empty and
  // Missing above; code that takes an object must still check the pointer.
  ASSERT_TRUE(nothing.isObject());
  EXPECT_EQ(nothing.rawObject(), nullptr);

  // The raw string keeps the backslashes, so it is the script parser and not the C++ compiler that
  // turns them into characters. The last line of this group has the UTF-8 bytes themselves, and
  // shows that = and # mean nothing inside quotes.
  EXPECT_EQ(lit(R"("a \"b\" \\ c\n\t")").rawString(), u"a \"b\" \\ c\n\t");
  EXPECT_EQ(lit(R"("\u00e8\u20AC")").rawString(), u"\u00e8\u20ac");
  EXPECT_EQ(lit("\"caff\xc3\xa8 = #1\"").rawString(), u"caff\u00e8 = #1");
  EXPECT_EQ(lit(R"("")").rawString(), u"");

  EXPECT_TRUE(lit("#12/25/2020#") == Variant::date(makeDate(2020, 12, 25)));
  // The month comes first: 1/5/2020 is 5 January. A time without a day falls on 30 December 1899,
  // day zero of the platform's dates, and 12:15 AM is a quarter past midnight, not past noon.
  EXPECT_TRUE(lit("#1/5/2020 10:30:00#") == Variant::date(makeDate(2020, 1, 5, 10, 30, 0)));
  EXPECT_TRUE(lit("#1/5/2020 10:30 PM#") == Variant::date(makeDate(2020, 1, 5, 22, 30, 0)));
  EXPECT_TRUE(lit("#12:15:00 AM#") == Variant::date(makeDate(1899, 12, 30, 0, 15, 0)));
}

TEST(ScriptLiteral, ObjectLiteralsMakeFreshObjects) {
  // The literal is parsed once and made twice. If both calls gave the same object, a change made
  // through one control would show in another that got its font from the same line.
  auto l = parseLiteral(R"(<Font Name="Arial" Size=10 Bold=True Italic=True>)");
  ASSERT_TRUE(l);
  auto a = l->make().objectAs<Font>();
  auto b = l->make().objectAs<Font>();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b) << "each use hands the control an object of its own";
  EXPECT_EQ(a->name, u"Arial");
  EXPECT_EQ(a->size, 10);
  EXPECT_TRUE(a->bold());
  EXPECT_TRUE(a->italic);
  auto p = lit("<Picture Width=16 Height=15>").objectAs<Picture>();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 16);
  EXPECT_EQ(p->height, 15);
}

TEST(ScriptLiteral, WhatTheTraceWritesReadsBackAsTheSameValue) {
  // Besides plain values the list holds text that cannot be written as it is: a quote, a line
  // feed, half of a surrogate pair and the character with code 1. Raw Booleans such as 1 must come
  // back as 1 and not as -1. For dates, -657434 is 1 January 100 and 2958465.5 is noon on 31
  // December 9999, so 2958466 is the first day past the end.
  const Variant values[] = {
      Variant::i2(-7), Variant::i4(2055), Variant::r4(0.1f), Variant::r4(0), Variant::r8(1.5),
      Variant::r8(2), Variant::r8(1e20), Variant::r8(-1.25e-7), Variant::currency(12345678),
      Variant::currency(-5), Variant::boolean(true), Variant::booleanRaw(1), Variant::null(), Variant(),
      Variant(u"q\"uote\\ line\nfeed \u00e8 \U0001F600"), Variant(std::u16string(1, char16_t(0xD800))),
      Variant(std::u16string(1, char16_t(1))), Variant::date(makeDate(2020, 12, 25)),
      Variant::date(makeDate(1999, 1, 2, 3, 4, 5)),
      // The edges: NaN and the infinities, the largest Single, the currency range, days
      // outside the years 100 to 9999.
      Variant::r8(NAN), Variant::r8(-NAN), Variant::r8(INFINITY), Variant::r8(-INFINITY),
      Variant::r4(NAN), Variant::r4(-INFINITY), Variant::r4(FLT_MAX), Variant::r4(-FLT_MAX),
      Variant::r8(DBL_MAX), Variant::r8(5e-324), Variant::currency(INT64_MIN), Variant::currency(INT64_MAX),
      Variant::i4(INT32_MIN), Variant::booleanRaw(-32768), Variant::date(-1e7), Variant::date(1e300),
      Variant::date(NAN), Variant::date(-INFINITY), Variant::date(-657434), Variant::date(2958465.5),
      Variant::date(2958466),
  };
  for (const Variant& v : values) {
    // The text goes through formatValue, the form in which the trace prints values, so a new
    // output form also needs a literal that the parser reads.
    std::string text = headless::Form::formatValue(v);
    Variant back = lit(text);
    // NaN is no value equal to itself: its text stands for it.
    EXPECT_TRUE(back == v || (back.type() == v.type() && headless::Form::formatValue(back) == text))
        << text << " reads back as " << headless::Form::formatValue(back);
  }
  // Inside an object literal too.
  auto font = std::make_shared<Font>();
  // The size is tested with isnan, since comparing it with NAN would be false even when the value
  // came back correctly.
  font->size = NAN;
  const std::string text = headless::Form::formatValue(Variant::object(font));
  EXPECT_TRUE(std::isnan(lit(text).objectAs<Font>()->size)) << text;
}

// Each check looks for the part of the message that names the cause, so the rest of the wording
// may change. Some pairs are close: 25/12/2020 fails because there is no month 25, 2/30/2020
// because February has no day 30. CY refuses the exponent that a plain number may have.
TEST(ScriptLiteral, BadLiteralsSayWhatIsWrong) {
  EXPECT_NE(litError("I2(40000)").find("overflow"), std::string::npos);
  EXPECT_NE(litError("I4(1.5)").find("whole number"), std::string::npos);
  EXPECT_NE(litError("&HFFFFFFFFF").find("overflow"), std::string::npos);
  EXPECT_NE(litError("&HXYZ").find("hexadecimal"), std::string::npos);
  EXPECT_NE(litError("1.2.3").find("not a number"), std::string::npos);
  EXPECT_NE(litError("X9(1)").find("unknown type"), std::string::npos);
  EXPECT_NE(litError("hello").find("double quotes"), std::string::npos);
  EXPECT_NE(litError("\"open").find("closing quote"), std::string::npos);
  EXPECT_NE(litError(R"("\q")").find("unknown escape"), std::string::npos);
  EXPECT_NE(litError(R"("\u12")").find("four hexadecimal"), std::string::npos);
  EXPECT_NE(litError("#2/30/2020#").find("calendar"), std::string::npos);
  EXPECT_NE(litError("#25/12/2020#").find("calendar"), std::string::npos);
  EXPECT_NE(litError("#12/25/2020").find("closing #"), std::string::npos);
  EXPECT_NE(litError("#12/25/2020 25:00#").find("time of day"), std::string::npos);
  EXPECT_NE(litError("<Recordset>").find("cannot be written"), std::string::npos);
  EXPECT_NE(litError("<Font Colour=1>").find("no attribute"), std::string::npos);
  EXPECT_NE(litError("CY(1e5)").find("currency"), std::string::npos);
}

TEST(ScriptParse, CommandsAndTheirArguments) {
  Script s = parseScript(R"(# a comment
build 1.80
  # an indented comment
locale it-IT
container width=6000 height=4000 scaleheight=none backcolor=&H8000000F
new left=100 top=200 width=3000
set ListHeight = I4(1500)
set Text="abc"
get Columns 0
invoke &H60030031 method
invoke -512 get
key Down shift=Shift+Ctrl
key F12
key a
key 65
click grid row=3 button=right x=1.5 y=20
on KeyDown set KeyCode = 0
echo Hello   there "friend"
echo "quoted \"echo\""
use 1
)",
                         "t.gp");
  // The message is built only when the assertion fails, so front() is not reached on an empty list
  // of errors.
  ASSERT_TRUE(s.ok()) << s.errors.front().text();
  ASSERT_EQ(s.commands.size(), 18u);
  const auto& c = s.commands;
  EXPECT_EQ(c[0].op, Op::Build);
  EXPECT_EQ(c[0].build, Build::V180);
  EXPECT_EQ(c[0].line, 2);
  EXPECT_EQ(c[1].locale, "it-IT");
  EXPECT_EQ(c[2].width, 6000);
  EXPECT_TRUE(c[2].noScaleHeight);
  EXPECT_EQ(c[2].backColor, 0x8000000Fu);
  EXPECT_EQ(c[3].left, 100);
  EXPECT_EQ(c[3].top, 200);
  EXPECT_EQ(c[3].width, 3000);
  // A size that the script leaves out stays unset, which is not the same as 0.
  EXPECT_FALSE(c[3].height);
  EXPECT_EQ(c[4].name, u"ListHeight");
  EXPECT_TRUE(c[4].args.at(0).value == Variant::i4(1500));
  EXPECT_EQ(c[5].name, u"Text");
  EXPECT_EQ(c[6].args.size(), 1u);
  EXPECT_EQ(c[7].dispid, 0x60030031);
  EXPECT_EQ(c[7].kind, InvokeKind::Method);
  EXPECT_EQ(c[8].dispid, -512);
  EXPECT_EQ(c[9].keyCode, 40);
  // Shift is 1 and Ctrl is 2, and the names joined by + are added up to 3.
  EXPECT_EQ(c[9].shift, 3);
  EXPECT_EQ(c[10].keyCode, 123);
  // A key can be given as a letter or as its code: a and 65 are the same key, and the small letter
  // adds no shift.
  EXPECT_EQ(c[11].keyCode, 65);
  EXPECT_EQ(c[12].keyCode, 65);
  EXPECT_EQ(c[13].where, ChildId::DBGrid1);
  EXPECT_EQ(c[13].row, 3);
  EXPECT_EQ(c[13].button, 2);
  EXPECT_EQ(c[13].x, 1.5f);
  EXPECT_EQ(c[14].op, Op::On);
  EXPECT_EQ(c[14].name, u"KeyDown");
  EXPECT_EQ(c[14].argName, u"KeyCode");
  // Without quotes echo keeps the rest of the line as it stands, with its blanks and inner quotes.
  // When the text starts with a quote it is read as a string, and the escapes are resolved.
  EXPECT_EQ(c[15].name, u"Hello   there \"friend\"");
  EXPECT_EQ(c[16].name, u"quoted \"echo\"");
  EXPECT_EQ(c[17].index, 1);
}

TEST(ScriptParse, MemberAndEventNamesIgnoreCaseAndTakeTheirOwnSpelling) {
  // The names are looked up while parsing and stored in their own spelling, so later code can
  // compare them exactly.
  Script s = parseScript("new\nget boundtext\non keyup set keycode = 1\n", "t.gp");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s.commands[1].name, u"BoundText");
  EXPECT_EQ(s.commands[2].name, u"KeyUp");
  EXPECT_EQ(s.commands[2].argName, u"KeyCode");
}

TEST(ScriptParse, EveryBadLineIsReportedWithFileAndLine) {
  Script s = parseScript(R"(new
frobnicate
set Text "no equals"
get NoSuchMember
key Hyper
click grid row=0
on Explode set A = 1
on KeyDown set Button = 1
build 2.0
locale xx-XX
container depth=3
new left=abc
type unquoted
get Text
)",
                         "dir/bad.gp");
  ASSERT_EQ(s.errors.size(), 12u);
  std::vector<int> lines;
  for (const auto& e : s.errors) lines.push_back(e.line);
  EXPECT_EQ(lines, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
  EXPECT_EQ(s.errors[0].text(), "dir/bad.gp:2: unknown command \"frobnicate\"");
  EXPECT_NE(s.errors[2].message.find("NoSuchMember"), std::string::npos);
  EXPECT_NE(s.errors[6].message.find("KeyCode, Shift"), std::string::npos);
}

TEST(ScriptParse, AQuoteLeftUnescapedInAStringIsNamed) {
  struct Case { const char* line; const char* says; };
  const Case cases[] = {
      {R"(set Text = "say "hi"")", R"(a " right after "say ")"},
      {R"(type "6" tall")", R"(a " right after tall)"},
      {R"(set Text = ab"c")", R"(a " right after ab)"},
      {R"(set Text = "open)", "the string has no closing quote"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The new in front is needed because set and type would otherwise also be reported for having
    // no control, and there must be exactly one error.
    Script s = parseScript(std::string("new\n") + c.line + "\n", "q.gp");
    ASSERT_EQ(s.errors.size(), 1u);
    EXPECT_NE(s.errors[0].message.find(c.says), std::string::npos) << s.errors[0].message;
    // The general usage text would hide the real cause, the stray quote, so it must not appear.
    EXPECT_EQ(s.errors[0].message.find("usage"), std::string::npos) << s.errors[0].message;
  }
  // Escaped, and where a string ends before = or a blank, all is well.
  Script ok = parseScript("new\nset Text = \"say \\\"hi\\\"\"\nload \"a.json\" control=\"A\"\n", "q.gp");
  EXPECT_TRUE(ok.ok()) << (ok.ok() ? "" : ok.errors[0].message);
}

TEST(ScriptParse, CommandsThatNeedAControlComeAfterOne) {
  Script s = parseScript("get Text\nfocus in\nshow\nfocus out\ntype \"a\"\nnew\nget Text\n", "t.gp");
  ASSERT_EQ(s.errors.size(), 3u);
  EXPECT_EQ(s.errors[0].line, 1);
  EXPECT_EQ(s.errors[1].line, 2);
  EXPECT_EQ(s.errors[2].line, 3);
  EXPECT_NE(s.errors[0].message.find("new or load"), std::string::npos);
}

TEST(ScriptParse, VariablesAreReplacedInsideStringsOnly) {
  Script plain = parseScript("new\nset ListDataBaseName = \"$SAMPLE\"\n", "t.gp");
  // Parsing without values only notes which variables occur, so a caller can learn that a sample
  // is needed before one is made.
  EXPECT_TRUE(plain.usesSample);
  EXPECT_FALSE(plain.usesTemp);
  Script s = parseScript("new\nset ListDataBaseName = \"$SAMPLE\"\nsave \"$TEMP/f.json\"\n"
                         "set Text = \"\\u0024SAMPLE $SAMPLED\"\n",
                         "t.gp", {u"/db/s.db", u"/tmp/x"});
  ASSERT_TRUE(s.ok());
  EXPECT_TRUE(s.commands[1].args[0].value == Variant(u"/db/s.db"));
  EXPECT_EQ(s.commands[2].name, u"/tmp/x/f.json");
  EXPECT_TRUE(s.commands[3].args[0].value == Variant(u"$SAMPLE $SAMPLED"));
}

TEST(ScriptPlay, ABadScriptRunsNothing) {
  // The error is on the last line: the lines before it must not have run.
  std::ostringstream out, err;
  int rc = playText("new\necho ran\nset Text = \"x\"\nget Text\nbogus\n", "s.gp", out, err, {});
  EXPECT_EQ(rc, kBadScript);
  EXPECT_EQ(out.str(), "");
  // The whole text is compared, so this also fixes the closing line, with its count in the
  // singular.
  EXPECT_EQ(err.str(), "s.gp:5: unknown command \"bogus\"\ns.gp: 1 error; nothing was run\n");
}

TEST(ScriptPlay, AMissingScriptIsABadScript) {
  std::ostringstream out, err;
  EXPECT_EQ(playFile("/nonexistent/folder/x.gp", out, err, {}), kBadScript);
  EXPECT_NE(err.str().find("no such script file"), std::string::npos);
  // The path exists but is a folder, which checkFile must refuse like a missing file.
  EXPECT_EQ(checkFile("/", err), kBadScript);
}

}  // namespace
}  // namespace gp::cli
