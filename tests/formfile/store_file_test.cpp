// The form file: every variant type comes back as itself, a damaged or hand-edited file
// gives a clear error and stays as it was, a value that does not suit its property goes
// to the restore step's report, and a failed save keeps the old file.
#include "formfile/store_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <functional>
#include <fstream>
#include <sstream>

#include "hosts/headless/headless_host.h"
#include "platform/strings.h"
#include "support/fixtures.h"

namespace gp {
namespace {

// Binary mode keeps line ends untranslated, so two results can be compared byte for byte. A file
// that cannot be opened gives an empty string, not an error.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
// before a test loads it. It replaces earlier contents, and a NUL inside `text` is written too,
// since the string carries its own length.
void spit(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// Writes `text` as the file, loads it, and expects a format error that names the file
// and contains `says`, with the file left byte for byte as it was.
void expectRefusedUnchanged(const std::filesystem::path& file, const std::string& text,
                            const std::string& says) {
  // The same path can be used for case after case, as each call overwrites what the last one left.
  spit(file, text);
  try {
    loadFormFile(file);
    // This failure does not throw and does not return, so the byte comparison at the end still
    // runs when a load wrongly succeeds.
    ADD_FAILURE() << "loaded";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), formerr::BadFormat);
    const std::string message = utf8(e.description());
    // Searching backwards from position 0 can only match at the very start, so this asks whether
    // the message begins with the path, a colon and a space.
    EXPECT_EQ(message.rfind(file.string() + ": ", 0), 0u) << message;
    EXPECT_NE(message.find(says), std::string::npos) << message;
  }
  EXPECT_EQ(slurp(file), text);
}

// Takes a list of pairs rather than a map because the round-trip tests compare the loaded entries
// with it index by index. The values go in through write, with an empty Variant as the default;
// tests here count on a value equal to that default being stored all the same.
FormFile oneControl(std::vector<std::pair<std::u16string, Variant>> values) {
  FormFile f;
  f.controls.push_back({"GridPick1", Build::V180, 10, 20, 2745, 525, {}});
  for (auto& [k, v] : values) f.controls[0].properties.write(k, v, Variant());
  return f;
}

// Goes through formText and parseFormText in memory, so no disk is involved. Type, key and order
// are checked for each value, and then the value itself, by a comparison that suits its kind.
TEST(FormFile, EveryValueComesBackWithItsType) {
  auto font = std::make_shared<Font>();
  font->name = u"Caf\u00e9 \u4e2d";
  font->size = 9.75;
  font->weight = 600;
  font->underline = true;
  font->strikethrough = true;
  font->charset = 238;
  auto pic = std::make_shared<Picture>(2, 3, 0xFF00FF00);
  // One pixel unlike the others, in the last column of the last row, lets the pixel comparison
  // below notice a picture that came back flipped or shifted.
  pic->set(1, 2, 0x00000000);
  pic->pictureType = 3;
  // Mostly values at the edge of their type. The I4 is -2147483643. The currency works out as
  // -(922337203685477 * 10000 + 5808) = -9223372036854775808, the lowest 64-bit integer; it is
  // built in two steps because that number without its sign does not fit a signed 64-bit literal.
  const std::vector<std::pair<std::u16string, Variant>> values = {
      {u"Empty", Variant()},
      {u"Null", Variant::null()},
      {u"Nothing", Variant::nothing()},
      {u"True", Variant::boolean(true)},
      {u"RawFlag", Variant::booleanRaw(1)},
      {u"I2", Variant::i2(-32768)},
      {u"I4", Variant::i4(int32_t(0x80000005))},
      {u"R4", Variant::r4(0.1f)},
      {u"R4Big", Variant::r4(-3.4e38f)},
      {u"R4NaN", Variant::r4(NAN)},
      {u"R8", Variant::r8(1e-300)},
      {u"R8Inf", Variant::r8(-INFINITY)},
      {u"Currency", Variant::currency(-922337203685477LL * 10000 - 5808)},
      {u"Date", Variant::date(45000.75)},
      {u"String", Variant(u"tab\t\"quote\" \u00e8 \U0001F600")},
      {u"Font", Variant::object(font)},
      {u"Picture", Variant::object(pic)},
  };
  FormFile f = parseFormText(formText(oneControl(values)), "memory");
  // Fatal on a mismatch, because the next line takes the first control by index.
  ASSERT_EQ(f.controls.size(), 1u);
  const FormControl& c = f.controls[0];
  EXPECT_EQ(c.name, "GridPick1");
  EXPECT_EQ(c.build, Build::V180);
  EXPECT_EQ(c.left, 10);
  EXPECT_EQ(c.height, 525);
  // Equal counts make the indexing in the loop valid. They also show that the Empty value got an
  // entry of its own and was not dropped as a default.
  ASSERT_EQ(c.properties.entries.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    const auto& [key, want] = values[i];
    const auto& [gotKey, got] = c.properties.entries[i];
    SCOPED_TRACE(utf8(key));
    EXPECT_EQ(gotKey, key);
    // Checked before the value, since the branches below read the content as the wanted type, for
    // instance through objectAs.
    ASSERT_EQ(got.type(), want.type());
    // NaN is unequal even to itself, so it needs isnan. Fonts and pictures are compared by
    // content, because the loaded object is a new one and not the one that was saved.
    if (key == u"R4NaN") EXPECT_TRUE(std::isnan(got.rawR4()));
    else if (key == u"Font") EXPECT_TRUE(got.objectAs<Font>()->sameAs(*font));
    else if (key == u"Picture") {
      auto p = got.objectAs<Picture>();
      EXPECT_EQ(p->width, 2);
      EXPECT_EQ(p->pixels, pic->pixels);
      EXPECT_EQ(p->pictureType, 3);
    } else EXPECT_EQ(got, want);
  }
  // Read hands out copies of objects; keys are found without regard to case.
  FileStore s = c.properties;
  // Both spellings must find the font, and the comparison that follows is of addresses: two reads
  // have to give two objects, so that changing one cannot change the other or the store.
  auto a = s.read(u"font", Variant()).objectAs<Font>(), b = s.read(u"Font", Variant()).objectAs<Font>();
  EXPECT_NE(a, b);
  // A key that is not there gives back the caller's default, type included.
  EXPECT_EQ(s.read(u"absent", Variant::i2(7)), Variant::i2(7));
  // The text is readable: single values in their short form.
  EXPECT_NE(formText(f).find("\"value\": 0.1\n"), std::string::npos);
}

// Whatever a save writes loads back as it was; what the reader would refuse, the writer
// refuses first, with the file left as it was.
TEST(FormFile, WhatTheWriterWritesTheReaderReads) {
  test::TempDir dir;
  const auto file = dir.path() / "form.json";
  // A plain form without settings is the baseline: each refused save below aims at this file and
  // must leave these bytes.
  saveFormFile(file, oneControl({}));
  const std::string before = slurp(file);
  // The defaults let a case spoil a single field. font(9, u"Arial", 2000) has a good size and
  // character set, so only its weight can be the reason for the refusal.
  auto font = [](double size, const char16_t* name = u"Arial", int16_t weight = 400, int16_t charset = 0) {
    auto f = std::make_shared<Font>();
    f->name = name;
    f->size = size;
    f->weight = weight;
    f->charset = charset;
    return Variant::object(f);
  };
  auto picture = [](int32_t w, int32_t h, int16_t type) {
    auto p = std::make_shared<Picture>(w, h, 0xFF000000);
    p->pictureType = type;
    return Variant::object(p);
  };
  FormFile many;
  // The names differ, so the number of controls is at fault and not a repeated name. The settings
  // below likewise get distinct keys. Adding them in memory succeeds; it is the save that counts
  // them.
  for (int i = 0; i < 4097; ++i) many.controls.push_back({"c" + std::to_string(i), Build::V196, {}, {}, {}, {}, {}});
  FormFile wide = oneControl({});
  for (int i = 0; i < 257; ++i) wide.controls[0].properties.write(u16("k" + std::to_string(i)), Variant(), Variant());

  // The number separates two kinds of refusal: NotPersistable for a font or picture that cannot be
  // stored, BadFormat for a form whose text the reader would turn away.
  struct Refused { const char* what; FormFile form; int32_t number; const char* says; };
  // For the size limit, 4096 by 4096 is 16777216 pixels. At three bytes each that is already 48
  // MiB, and base64 adds a third, which makes 64 MiB before the bitmap header and the JSON around
  // it are counted.
  const std::vector<Refused> refused = {
      {"font size 5000", oneControl({{u"Font", font(5000)}}), formerr::NotPersistable, "\"Font\" cannot be saved: a font size"},
      {"font size NaN", oneControl({{u"Font", font(NAN)}}), formerr::NotPersistable, "a font size"},
      {"font weight 2000", oneControl({{u"Font", font(9, u"Arial", 2000)}}), formerr::NotPersistable, "weight"},
      {"charset 300", oneControl({{u"Font", font(9, u"Arial", 400, 300)}}), formerr::NotPersistable, "character set"},
      {"picture wider than a bitmap", oneControl({{u"MouseIcon", picture(20000, 1, 1)}}), formerr::NotPersistable, "\"MouseIcon\""},
      {"over the size limit", oneControl({{u"MouseIcon", picture(4096, 4096, 1)}}), formerr::BadFormat, "64 MiB at most"},
      {"an empty key", oneControl({{u"", Variant(u"x")}}), formerr::BadFormat, "controls[0].properties: a setting needs a name"},
      {"4097 controls", many, formerr::BadFormat, "4097 controls"},
      {"257 settings", wide, formerr::BadFormat, "257 settings"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    try {
      saveFormFile(file, c.form);
      ADD_FAILURE() << "saved";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), c.number);
      EXPECT_NE(utf8(e.description()).find(c.says), std::string::npos) << utf8(e.description());
    }
    // Outside the try block, so the file is compared whether the save threw or not.
    EXPECT_EQ(slurp(file), before);
  }

  // Lone or reversed surrogates have no valid UTF-8 form, so they survive only if they are written
  // as escapes. The Backslash text is the reverse trap: a real backslash followed by the letters
  // uD800, which must not turn into a surrogate. The last entry puts a lone surrogate in the key,
  // as keys need the same care as values.
  const std::vector<std::pair<std::u16string, Variant>> accepted = {
      {u"EmptyFontName", font(9, u"")},
      {u"PictureType", picture(1, 1, -1)},
      {u"FarDate", Variant::date(1e300)},
      {u"NegativeDate", Variant::date(-1e7)},
      {u"NaNDate", Variant::date(NAN)},
      {u"InfiniteDate", Variant::date(-INFINITY)},
      {u"LoneHigh", Variant(std::u16string(u"a") + char16_t(0xD800) + u"z")},
      {u"LoneLow", Variant(std::u16string(1, char16_t(0xDC00)))},
      {u"Reversed", Variant(std::u16string{char16_t(0xDE00), char16_t(0xD83D)})},
      {u"Pair", Variant(u"\U0001F600")},
      {u"LikeAMark", Variant(std::u16string{char16_t(0xFFFF), char16_t(0xE000), char16_t(0xFFFF)})},
      {u"Backslash", Variant(u"\\uD800")},
      {std::u16string(u"Key") + char16_t(0xDBFF), Variant(u"lone in the key")},
  };
  // This save succeeds and replaces the baseline, so `before` no longer describes the file from
  // here on.
  saveFormFile(file, oneControl(accepted));
  const FormFile back = loadFormFile(file);
  const auto& entries = back.controls.at(0).properties.entries;
  ASSERT_EQ(entries.size(), accepted.size());
  for (size_t i = 0; i < accepted.size(); ++i) {
    const auto& [key, want] = accepted[i];
    const auto& [gotKey, got] = entries[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(gotKey, key);
    ASSERT_EQ(got.type(), want.type());
    // objectAs serves as the type test here: it gives null for a value that is not a Font, and the
    // chain moves on. Infinite dates need no branch of their own, since infinity equals itself;
    // only NaN does.
    if (auto f = want.objectAs<Font>()) EXPECT_TRUE(got.objectAs<Font>()->sameAs(*f));
    else if (auto p = want.objectAs<Picture>()) EXPECT_EQ(got.objectAs<Picture>()->pictureType, p->pictureType);
    else if (want.type() == VarType::Date && std::isnan(want.rawR8())) EXPECT_TRUE(std::isnan(got.rawR8()));
    else EXPECT_EQ(got, want);
  }
  // The file itself holds escapes, and a hand-written one reads as the writer's does.
  EXPECT_NE(slurp(file).find(R"("a\uD800z")"), std::string::npos);
  const FormFile typed = parseFormText(
      R"({"format":"gridpick-form","version":1,"controls":[{"name":"A","build":"1.96","properties":{)"
      R"("T":{"type":"String","value":"\udbff\uDFFF \uD800\uD800 \uFFFF \\uD800"}}}]})", "typed");
  EXPECT_EQ(typed.controls[0].properties.entries[0].second,
            Variant(std::u16string(u"\U0010FFFF ") + char16_t(0xD800) + char16_t(0xD800) + u" " + char16_t(0xFFFF) +
                    u" \\uD800"));
}

TEST(FormFile, ValuesTheFileCannotHoldAreRefused) {
  // These values are refused at write, before any save. One store serves both rounds, so the check
  // for no entries at the end covers the two refusals together.
  FileStore s;
  auto rs = std::make_shared<GridColumns>();
  for (const Variant& v : {Variant::object(rs), Variant::missing()}) {
    try {
      s.write(u"Recordset", v, Variant());
      ADD_FAILURE();
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), formerr::NotPersistable);
      EXPECT_NE(e.description().find(u"Recordset"), std::u16string::npos);
    }
  }
  EXPECT_TRUE(s.entries.empty());
}

TEST(FormFile, DamagedFilesGiveAClearErrorAndStayAsTheyWere) {
  test::TempDir dir;
  const auto file = dir.path() / "damaged.json";
  // The smallest form used here that loads, as the last line of the test confirms. Without that,
  // the cut version could be refused for some reason other than the cut.
  const std::string good = R"({"format":"gridpick-form","version":1,"controls":[{"name":"A","build":"1.96","properties":{}}]})";
  struct Case { const char* what; std::string text; const char* place; };
  // Pastes `v` in unchecked, so a case can also close the value and add another key after it, as
  // the one with "locked" does.
  auto withValue = [](const std::string& v) {
    return R"({"format":"gridpick-form","version":1,"controls":[{"name":"A","build":"1.96","properties":{"Locked":)" + v + "}}]}";
  };
  // `place` is mostly the path of the offending member, which a user needs to find it in a large
  // file. Cutting five characters takes off {}}]} and leaves "properties": with no value. A key
  // repeated exactly and one repeated in another case give different messages. In the invalid
  // UTF-8, the byte C3 announces a continuation byte, and 28 is not one.
  const std::vector<Case> cases = {
      {"empty file", "", "not a JSON text"},
      {"cut short", good.substr(0, good.size() - 5), "not a JSON text"},
      {"not an object", "[]", "expected a form object"},
      {"another format", R"({"format":"other","version":1,"controls":[]})", "format"},
      {"a later version", R"({"format":"gridpick-form","version":2,"controls":[]})", "version"},
      {"unknown top member", R"({"format":"gridpick-form","version":1,"controls":[],"x":1})", "x: unknown member"},
      {"no name", R"({"format":"gridpick-form","version":1,"controls":[{"build":"1.96","properties":{}}]})", "controls[0]: the member \"name\""},
      {"two controls alike", R"({"format":"gridpick-form","version":1,"controls":[{"name":"A","build":"1.96","properties":{}},{"name":"a","build":"1.96","properties":{}}]})", "controls[1].name"},
      {"unknown build", R"({"format":"gridpick-form","version":1,"controls":[{"name":"A","build":"2.0","properties":{}}]})", "controls[0].build"},
      {"negative width", R"({"format":"gridpick-form","version":1,"controls":[{"name":"A","build":"1.96","width":-1,"properties":{}}]})", "controls[0].width"},
      {"bare value", withValue("true"), "controls[0].properties.Locked: expected an object"},
      {"unknown type", withValue(R"({"type":"Bool","value":true})"), "controls[0].properties.Locked.type"},
      {"I2 out of range", withValue(R"({"type":"I2","value":40000})"), "controls[0].properties.Locked.value"},
      {"I4 not whole", withValue(R"({"type":"I4","value":1.5})"), "controls[0].properties.Locked.value"},
      {"text for a number", withValue(R"({"type":"R4","value":"1"})"), "controls[0].properties.Locked.value"},
      {"missing value", withValue(R"({"type":"String"})"), "controls[0].properties.Locked: the member \"value\""},
      {"extra member", withValue(R"({"type":"Null","value":1})"), "controls[0].properties.Locked.value: unknown member"},
      {"bad currency", withValue(R"({"type":"Currency","value":"1.23456"})"), "controls[0].properties.Locked.value"},
      {"font without size", withValue(R"({"type":"Font","name":"Arial"})"), "controls[0].properties.Locked"},
      {"picture not base64", withValue(R"({"type":"Picture","bmp":"***"})"), "controls[0].properties.Locked.bmp"},
      {"picture not a bitmap", withValue(R"({"type":"Picture","bmp":"AAAA"})"), "controls[0].properties.Locked.bmp"},
      {"repeated key", R"({"format":"gridpick-form","version":1,"controls":[{"name":"A","build":"1.96","properties":{"Text":{"type":"Empty"},"Text":{"type":"Null"}}}]})", "controls[0].properties.Text: the key appears twice"},
      {"repeated in any case", withValue(R"({"type":"Null"},"locked":{"type":"Null"})"), "controls[0].properties.locked: the setting appears twice"},
      {"invalid UTF-8", withValue("{\"type\":\"String\",\"value\":\"\xC3\x28\"}"), "not a JSON text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectRefusedUnchanged(file, c.text, c.place);
  }
  // A file that does not exist has its own error number, so a caller can tell it from a damaged
  // one.
  try {
    loadFormFile(dir.path() / "absent.json");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), formerr::FileNotFound);
    EXPECT_NE(utf8(e.description()).find("absent.json"), std::string::npos);
  }
  EXPECT_EQ(parseFormText(good, "x").controls.size(), 1u);
}

// Input made to break the reader: each case is refused with the file's name, the file is
// left as it was, and nothing runs away (no deep recursion, no huge allocation).
TEST(FormFile, HostileFilesAreRefusedCleanly) {
  test::TempDir dir;
  const auto file = dir.path() / "hostile.json";
  // The helpers nest: picture fills value, value fills control, control fills form. What is passed
  // to control must bring its own "properties" member, since only the name and build are supplied.
  auto form = [](const std::string& control) {
    return R"({"format":"gridpick-form","version":1,"controls":[)" + control + "]}";
  };
  auto control = [&](const std::string& members) {
    return form(R"({"name":"A","build":"1.96",)" + members + "}");
  };
  auto value = [&](const std::string& v) { return control(R"("properties":{"MouseIcon":)" + v + "}"); };
  auto picture = [&](const std::vector<uint8_t>& bmp) {
    return value(R"({"type":"Picture","bmp":")" + base64Encode(bmp) + R"("})");
  };
  // A real bitmap, then the same with its header lying about its size or cut short.
  const std::vector<uint8_t> bmp = Picture(4, 4, 0xFF336699).toBmp();
  // Stores `v` with its lowest byte first, as bitmap headers do. patched(18, 0x7FFFFFFF) puts FF
  // FF FF 7F where the width is; offset 22 holds the height and offset 10 the start of the pixel
  // data.
  auto patched = [&](size_t at, uint32_t v) {
    auto b = bmp;
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
    return b;
  };
  // The header stays as it was and so promises five bytes more than there are.
  const std::vector<uint8_t> cut(bmp.begin(), bmp.end() - 5);
  // Deep enough that a reader calling itself once per level would risk running out of stack, so
  // the limit has to act while the text is being read.
  const size_t depth = 100000;
  // Joins the pieces with commas and none at the end, so the list is valid JSON and only its
  // length can be refused.
  auto many = [](int n, const std::function<std::string(int)>& one) {
    std::string t;
    for (int i = 0; i < n; ++i) t += (i ? "," : "") + one(i);
    return t;
  };
  // members(2) is {"k":{}}: one opening less than `n`, then the innermost empty object, then as
  // many closing braces. The braces balance, so depth is the only thing wrong.
  auto members = [](int n) {  // {"k":{"k":...{}...}}, n objects deep
    std::string t;
    for (int i = 1; i < n; ++i) t += R"({"k":)";
    return t + "{}" + std::string(size_t(n - 1), '}');
  };

  struct Case { const char* what; std::string text; const char* says; };
  // 1e400 is beyond the largest double, about 1.8e308, and fails as JSON; 1e39 is a good double
  // but beyond the largest single, about 3.4e38, so it fails at the value. The NUL case gives its
  // length, 13, because a string built from the bare literal would end after the nine characters
  // in front of the NUL.
  const std::vector<Case> cases = {
      {"deep arrays", std::string(depth, '[') + std::string(depth, ']'), "nested too deeply"},
      {"deep arrays in a value", value(std::string(depth, '[') + std::string(depth, ']')),
       "controls[0].properties.MouseIcon[0][0]"},
      {"deep and unclosed", std::string(depth, '['), "nested too deeply"},
      {"deep members", control(R"("properties":)" + members(40) + "}"), "properties.k.k.k"},
      {"too many settings", control(R"("properties":{)" + many(257, [](int i) {
         return "\"k" + std::to_string(i) + R"(":{"type":"Empty"})";
       }) + "}"), "controls[0].properties: too many members"},
      {"too many controls", form(many(4097, [](int i) {
         // Distinct names and complete controls leave the count as the only ground for refusal.
         return R"({"name":"c)" + std::to_string(i) + R"(","build":"1.96","properties":{}})";
       })), "controls: too many elements"},
      {"number beyond a double", value(R"({"type":"R8","value":1e400})"), "not a JSON text"},
      {"huge whole number", value(R"({"type":"I4","value":123456789012345678901234567890})"), "MouseIcon.value"},
      {"single beyond its range", value(R"({"type":"R4","value":1e39})"), "MouseIcon.value"},
      {"huge version", R"({"format":"gridpick-form","version":1e30,"controls":[]})", "version"},
      {"huge width", control(R"("width":1e300,"properties":{})"), "controls[0].width"},
      {"huge left", control(R"("left":-1e300,"properties":{})"), "controls[0].left"},
      {"huge font size", value(R"({"type":"Font","name":"Arial","size":1e308})"), "MouseIcon.size"},
      {"controls not a list", R"({"format":"gridpick-form","version":1,"controls":"A"})", "controls: expected an array"},
      {"control not an object", form("7"), "controls[0]: expected a control object"},
      {"name a number", form(R"({"name":5,"build":"1.96","properties":{}})"), "controls[0].name: expected a text"},
      {"build a number", form(R"({"name":"A","build":1.96,"properties":{}})"), "controls[0].build: expected a text"},
      {"left a text", control(R"("left":"10","properties":{})"), "controls[0].left: expected a number"},
      {"properties a list", control(R"("properties":[])"), "controls[0].properties: expected an object"},
      {"type not a text", value(R"({"type":2,"value":1})"), "MouseIcon.type: expected a text"},
      {"flag a text", value(R"({"type":"Boolean","value":"yes"})"), "MouseIcon.value"},
      {"font size a text", value(R"({"type":"Font","name":"Arial","size":"9"})"), "MouseIcon.size"},
      {"bmp a number", value(R"({"type":"Picture","bmp":12})"), "MouseIcon.bmp"},
      {"base64 with a stray character", value(R"({"type":"Picture","bmp":"Qk0*"})"), "MouseIcon.bmp"},
      {"base64 padding in the middle", value(R"({"type":"Picture","bmp":"Qk==Qk0A"})"), "MouseIcon.bmp"},
      {"bitmap far too wide", picture(patched(18, 0x7FFFFFFF)), "MouseIcon.bmp"},
      {"bitmap far too tall", picture(patched(22, 0x7FFFFFFF)), "MouseIcon.bmp"},
      {"bitmap offset past the end", picture(patched(10, 0xFFFFFFF0)), "MouseIcon.bmp"},
      {"bitmap cut short", picture(cut), "MouseIcon.bmp"},
      {"NUL inside", std::string("{\"format\"\0:1}", 13), "not a JSON text"},
  };
  ASSERT_EQ(Picture::fromBmp(bmp)->width, 4);  // the unpatched bitmap is good
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectRefusedUnchanged(file, c.text, c.says);
  }
  // Not a file at all.
  try {
    // A folder exists, so the answer is FileAccess and not the FileNotFound that an absent file
    // gets.
    loadFormFile(dir.path());
    ADD_FAILURE() << "loaded a folder";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), formerr::FileAccess);
    EXPECT_NE(utf8(e.description()).find("not a file"), std::string::npos);
  }
}

// Loading checks only that a value is well formed for its stated type. Whether that type suits the
// property shows when a control restores from the settings, so this file loads without an error
// and the complaint appears in the host's trace.
TEST(FormFile, AWellFormedValueThatDoesNotSuitGoesToTheRestoreReport) {
  test::TempDir dir;
  const auto file = dir.path() / "form.json";
  spit(file, R"({"format":"gridpick-form","version":1,"controls":[{"name":"A","build":"1.96","properties":{
      "ColsCaption":{"type":"String","value":"kept"},
      "Locked":{"type":"String","value":"maybe"},
      "Text":{"type":"String","value":"never"}}}]})");
  const std::string before = slurp(file);
  FormFile f = loadFormFile(file);
  headless::Form form;
  GridPick& g = form.load(Build::V196, f.controls[0].properties).control();
  // The text check runs only for message boxes, so without this count a restore that reported
  // nothing would pass.
  int boxes = 0;
  for (const auto& e : form.trace)
    if (e.kind == headless::TraceEntry::Kind::MessageBox) {
      ++boxes;
      EXPECT_NE(e.text.find(u"    /M_005 \n\n"), std::u16string::npos);
    }
  EXPECT_EQ(boxes, 1);
  // The setting that suits is taken from the file, while Text is empty although the file holds
  // "never" for it.
  EXPECT_EQ(g.getColsCaption(), u"kept");
  EXPECT_EQ(g.getText(), u"");
  // Neither the load nor the restore writes anything back, even after a complaint.
  EXPECT_EQ(slurp(file), before);
}

TEST(FormFile, AFailedSaveLeavesTheOldFile) {
  test::TempDir dir;
  const auto file = dir.path() / "form.json";
  saveFormFile(file, oneControl({{u"Text", Variant(u"first")}}));
  const std::string first = slurp(file);

  // A value the file cannot hold: refused before the disk is touched.
  FormFile bad = oneControl({{u"Text", Variant(u"second")}});
  // Names are compared without regard to case, as the reader does for A and a, so this would be a
  // second GridPick1.
  bad.controls.push_back({"gridpick1", Build::V196, {}, {}, {}, {}, {}});  // same name, other case
  EXPECT_THROW(saveFormFile(file, bad), Error);
  EXPECT_EQ(slurp(file), first);
  // Nor a place or size the reader would refuse.
  for (double v : {double(NAN), 1e300, -2e6}) {
    FormFile far = oneControl({});
    far.controls[0].top = v;
    try {
      saveFormFile(file, far);
      ADD_FAILURE() << v;
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), formerr::BadFormat);
      EXPECT_NE(utf8(e.description()).find("controls[0].top"), std::string::npos);
    }
    EXPECT_EQ(slurp(file), first);
  }

  // The folder cannot take the temporary file: the target stays, nothing is left behind.
  EXPECT_THROW(saveFormFile(dir.path() / "no-such-folder" / "form.json", bad), Error);
  // A directory in the way of the rename.
  std::filesystem::create_directory(dir.path() / "taken");
  // The target is an existing folder, which must be reported as a FileAccess error.
  try {
    saveFormFile(dir.path() / "taken", oneControl({}));
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), formerr::FileAccess);
  }
  // Adds one for each regular file; the folder "taken" counts as zero.
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);  // only form.json: no temporary file survives

  // A good save to the same path still works after the refusals, so none of them left anything
  // that blocks the next one.
  saveFormFile(file, oneControl({{u"Text", Variant(u"second")}}));
  EXPECT_EQ(loadFormFile(file).controls[0].properties.read(u"Text", Variant()), Variant(u"second"));

}

TEST(Base64, RoundTripAndRefusals) {
  // Lengths 0 to 6 meet each remainder by three at least twice, and so the endings with no
  // padding, two signs and one sign.
  for (std::string s : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
    std::vector<uint8_t> bytes(s.begin(), s.end());
    EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes) << s;
  }
  // A round trip alone would also pass with a private alphabet, so one known text is pinned: foo
  // fills the group Zm9v, and the b left over becomes Yg with two padding signs.
  EXPECT_EQ(base64Encode(std::vector<uint8_t>{'f', 'o', 'o', 'b'}), "Zm9vYg==");
  // In turn: a length that is no multiple of four, a padding sign after a full group, a letter
  // after padding, a single letter whose six bits cannot make a byte, and a space inside.
  for (const char* bad : {"Zm9", "Zm9v=", "Zg=a", "Z===", "Zm 9"})
    EXPECT_THROW(base64Decode(bad), Error) << bad;
}

}  // namespace
}  // namespace gp
