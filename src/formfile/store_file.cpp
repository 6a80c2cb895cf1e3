// The form file: JSON text to FileStores and back, with every value typed, checked in
// full before anything is handed to a host, and saved through a temporary file.
#include "formfile/store_file.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <tuple>

#include "platform/flags.h"
#include "platform/file_replace.h"
#include "platform/font.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace gp {

using Json = nlohmann::ordered_json;

FormControl* FormFile::find(std::string_view name) {
  for (FormControl& c : controls)
    if (equalsIgnoreAsciiCase(u16(c.name), u16(name))) return &c;
  return nullptr;
}

FormFile loadFormControls(const std::u16string& path, const std::u16string& only) {
  FormFile file = loadFormFile(pathFromUtf16(path));
  if (file.controls.empty()) throw Error(formerr::BadFormat, path + u": the form holds no control");
  if (!only.empty()) {
    FormControl* one = file.find(utf8(only));
    if (!one) throw Error(formerr::BadFormat, path + u": the form holds no control named " + only);
    FormControl keep = std::move(*one);
    file.controls.clear();
    file.controls.push_back(std::move(keep));
  }
  return file;
}

// ------------------------------------------------------------------ base64

std::string base64Encode(std::span<const uint8_t> bytes) {
  static const char abc[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t n = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
    out += abc[n >> 18];
    out += abc[(n >> 12) & 63];
    out += abc[(n >> 6) & 63];
    out += abc[n & 63];
  }
  if (i + 1 == bytes.size()) {
    uint32_t n = uint32_t(bytes[i]) << 16;
    out += abc[n >> 18];
    out += abc[(n >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    uint32_t n = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8;
    out += abc[n >> 18];
    out += abc[(n >> 12) & 63];
    out += abc[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

std::vector<uint8_t> base64Decode(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  if (text.size() % 4 != 0) throw Error(formerr::BadFormat, u"base64 text must come in groups of four characters");
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    int pad = 0;
    uint32_t n = 0;
    for (size_t j = 0; j < 4; ++j) {
      char c = text[i + j];
      int v;
      if (c == '=' && last && j >= 2 && (j == 3 || text[i + 3] == '=')) {
        ++pad;
        v = 0;
      } else {
        v = value(c);
        if (v < 0 || pad) throw Error(formerr::BadFormat, u"not base64 text");
      }
      n = n << 6 | uint32_t(v);
    }
    out.push_back(uint8_t(n >> 16));
    if (pad < 2) out.push_back(uint8_t(n >> 8));
    if (pad < 1) out.push_back(uint8_t(n));
  }
  return out;
}

// ------------------------------------------------------------------ lone surrogates

namespace {

// UTF-8 cannot hold a lone UTF-16 surrogate and the JSON library refuses JSON's own
// "\uD800" for one, so between this file's code and the library a lone surrogate travels
// marked: U+FFFF, then U+E000 plus its distance from U+D800; a U+FFFF of the text itself
// is doubled. The file holds the "\uD800" escape; a control never sees a mark.
constexpr char16_t kMark = 0xFFFF, kMarkBase = 0xE000;
constexpr std::string_view kMarkUtf8 = "\xEF\xBF\xBF";

bool isHigh(unsigned c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(unsigned c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A text of the form as the library's UTF-8, its lone surrogates and U+FFFF marked.
std::string marked(std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (isHigh(c) && i + 1 < s.size() && isLow(s[i + 1])) {
      out += c;
      out += s[++i];
    } else if (isHigh(c) || isLow(c)) {
      out += kMark;
      out += char16_t(kMarkBase + (c - 0xD800));
    } else {
      if (c == kMark) out += kMark;
      out += c;
    }
  }
  return utf8(out);
}

// The text a marked library string stands for.
std::u16string unmarked(std::string_view text) {
  std::u16string s = u16(text);
  if (s.find(kMark) == std::u16string::npos) return s;
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c == kMark && i + 1 < s.size()) {
      const char16_t n = s[++i];
      out += n == kMark ? kMark : char16_t(0xD800 + (n - kMarkBase));
    } else {
      out += c;
    }
  }
  return out;
}

std::string hex4(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
  return buf;
}

bool readHex4(std::string_view t, size_t at, unsigned& v) {
  if (at + 4 > t.size()) return false;
  auto r = std::from_chars(t.data() + at, t.data() + at + 4, v, 16);
  return r.ec == std::errc() && r.ptr == t.data() + at + 4;
}

// The library's output with the marks written as the escapes they stand for. Only texts
// hold U+FFFF there, and each of them went through marked().
std::string escapeMarks(std::string text) {
  if (text.find(kMarkUtf8) == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, 3, kMarkUtf8) != 0 || i + 6 > text.size()) {
      out += text[i++];
      continue;
    }
    if (text.compare(i + 3, 3, kMarkUtf8) == 0) {
      out += kMarkUtf8;
    } else {
      // U+E000 to U+E7FF: EE, then 80 to 9F, then the last six bits.
      const unsigned cp = (unsigned(uint8_t(text[i + 3])) & 0x0F) << 12 | (unsigned(uint8_t(text[i + 4])) & 0x3F) << 6 |
                          (unsigned(uint8_t(text[i + 5])) & 0x3F);
      out += "\\u" + hex4(0xD800 + (cp - kMarkBase));
    }
    i += 6;
  }
  return out;
}

// The file's text with the lone surrogate escapes and the U+FFFF inside its strings
// marked, so that the library reads them.
std::string markEscapes(std::string_view t) {
  if (t.find("\\u") == std::string_view::npos && t.find(kMarkUtf8) == std::string_view::npos) return std::string(t);
  std::string out;
  out.reserve(t.size());
  bool inString = false;
  for (size_t i = 0; i < t.size();) {
    const char c = t[i];
    if (c == '"') {
      inString = !inString;
    } else if (inString && c == '\\') {
      unsigned v = 0, w = 0;
      if (i + 1 < t.size() && t[i + 1] == 'u' && readHex4(t, i + 2, v)) {
        if (isHigh(v) && t.compare(i + 6, 2, "\\u") == 0 && readHex4(t, i + 8, w) && isLow(w)) {
          out.append(t.substr(i, 12));
          i += 12;
        } else if (isHigh(v) || isLow(v)) {
          out += "\\uFFFF\\u" + hex4(kMarkBase + (v - 0xD800));
          i += 6;
        } else {
          out.append(v == kMark ? "\\uFFFF\\uFFFF" : t.substr(i, 6));
          i += 6;
        }
      } else {
        out.append(t.substr(i, 2));  // another escape, or a text cut short
        i += 2;
      }
      continue;
    } else if (inString && t.compare(i, 3, kMarkUtf8) == 0) {
      out += kMarkUtf8;
      out += kMarkUtf8;
      i += 3;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace

// ------------------------------------------------------------------ JSON codec

namespace {

// A fault in the file's shape at one place.
struct ShapeError {
  std::string place;
  std::string problem;
};

[[noreturn]] void fail(const std::string& place, const std::string& problem) { throw ShapeError{place, problem}; }

std::string member(const std::string& place, const std::string& name) {
  return place.empty() ? name : place + "." + name;
}

const char* jsonKind(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "an array";
    case Json::value_t::string: return "a text";
    case Json::value_t::boolean: return "true or false";
    case Json::value_t::binary: return "binary data";
    case Json::value_t::discarded: return "nothing";
    default: return "a number";
  }
}

void onlyMembers(const Json& obj, const std::string& place, std::initializer_list<const char*> allowed) {
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    bool ok = false;
    for (const char* a : allowed) ok = ok || it.key() == a;
    if (!ok) fail(member(place, it.key()), "unknown member");
  }
}

const Json& need(const Json& obj, const std::string& place, const char* name) {
  auto it = obj.find(name);
  if (it == obj.end()) fail(place, std::string("the member \"") + name + "\" is missing");
  return *it;
}

bool wantBool(const Json& j, const std::string& place) {
  if (!j.is_boolean()) fail(place, std::string("expected true or false, found ") + jsonKind(j));
  return j.get<bool>();
}

std::string wantString(const Json& j, const std::string& place) {
  if (!j.is_string()) fail(place, std::string("expected a text, found ") + jsonKind(j));
  return j.get<std::string>();
}

double wantNumber(const Json& j, const std::string& place) {
  if (!j.is_number()) fail(place, std::string("expected a number, found ") + jsonKind(j));
  double d = j.get<double>();
  if (!std::isfinite(d)) fail(place, "the number is out of range");
  return d;
}

int64_t wantWhole(const Json& j, const std::string& place, int64_t lo, int64_t hi, const char* what) {
  std::string range = std::string(what) + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
  if (j.is_number_integer()) {
    if (j.is_number_unsigned()) {
      uint64_t u = j.get<uint64_t>();
      if (u > uint64_t(hi)) fail(place, range);
      return int64_t(u);
    }
    int64_t v = j.get<int64_t>();
    if (v < lo || v > hi) fail(place, range);
    return v;
  }
  if (j.is_number_float()) {
    double d = j.get<double>();
    if (!std::isfinite(d) || d != std::floor(d) || d < double(lo) || d > double(hi)) fail(place, range);
    return int64_t(d);
  }
  fail(place, range + ", found " + jsonKind(j));
}

// A floating value, with the three texts JSON has no number for.
double wantFloating(const Json& j, const std::string& place, double limit) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (s == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (s == "Infinity") return std::numeric_limits<double>::infinity();
    if (s == "-Infinity") return -std::numeric_limits<double>::infinity();
    fail(place, "expected a number, or \"NaN\", \"Infinity\" or \"-Infinity\"");
  }
  double d = wantNumber(j, place);
  if (std::fabs(d) > limit) fail(place, "the number is out of range");
  return d;
}

Json floatingJson(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  return d;
}

// The shortest text that reads back as this single, as a double: the file shows 0.1, not
// 0.10000000149011612.
Json singleJson(float f) {
  if (!std::isfinite(f)) return floatingJson(double(f));
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  std::string s(buf, r.ptr);
  return std::strtod(s.c_str(), nullptr);
}

std::string currencyText(int64_t scaled) {
  bool neg = scaled < 0;
  uint64_t mag = neg ? uint64_t(0) - uint64_t(scaled) : uint64_t(scaled);
  std::string s = std::to_string(mag / 10000);
  uint64_t frac = mag % 10000;
  if (frac) {
    std::string f = std::to_string(frac);
    f = std::string(4 - f.size(), '0') + f;
    while (!f.empty() && f.back() == '0') f.pop_back();
    s += "." + f;
  }
  return neg ? "-" + s : s;
}

int64_t parseCurrency(const std::string& s, const std::string& place) {
  const std::string bad = "expected a decimal text such as \"-12.3456\" (at most 4 decimals) in the currency range";
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && s[i] == '-') neg = true, ++i;
  const uint64_t limit = neg ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
  uint64_t mag = 0;
  auto push = [&](char c) {
    unsigned d = unsigned(c - '0');
    if (mag > (limit - d) / 10) fail(place, bad);
    mag = mag * 10 + d;
  };
  size_t digits = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits) push(s[i]);
  if (!digits) fail(place, bad);
  int decimals = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      if (++decimals > 4) fail(place, bad);
      push(s[i]);
    }
    if (!decimals) fail(place, bad);
  }
  if (i != s.size()) fail(place, bad);
  for (; decimals < 4; ++decimals) push('0');
  return neg ? int64_t(uint64_t(0) - mag) : int64_t(mag);
}

// Positions and sizes beyond this are no form's: the layout's 32-bit twips could not
// hold their sums, and a host would try to make a window of that size.
constexpr double kLargestTwips = 1000000;

// Fonts the reader takes, and so the writer writes.
constexpr double kLargestFontSize = 2048;
constexpr const char* kFontSizeRule = "a font size must be above 0 and at most 2048 points";
constexpr int64_t kLightest = 0, kHeaviest = 1000, kLastCharset = 255;
bool fontSizeFits(double size) { return size > 0 && size <= kLargestFontSize; }

Variant parseValue(const Json& j, const std::string& place) {
  if (!j.is_object()) fail(place, std::string("expected an object with a \"type\", found ") + jsonKind(j));
  std::string type = wantString(need(j, place, "type"), member(place, "type"));
  const std::string vplace = member(place, "value");
  if (type == "Empty" || type == "Null" || type == "Nothing") {
    onlyMembers(j, place, {"type"});
    if (type == "Empty") return Variant();
    if (type == "Null") return Variant::null();
    return Variant::nothing();
  }
  if (type == "Font") {
    onlyMembers(j, place, {"type", "name", "size", "bold", "italic", "underline", "strikethrough", "weight", "charset"});
    auto f = std::make_shared<Font>();
    // An empty name is the host's default face.
    f->name = unmarked(wantString(need(j, place, "name"), member(place, "name")));
    f->size = wantNumber(need(j, place, "size"), member(place, "size"));
    if (!fontSizeFits(f->size)) fail(member(place, "size"), kFontSizeRule);
    if (j.contains("bold")) f->setBold(wantBool(j["bold"], member(place, "bold")));
    if (j.contains("weight")) f->weight = int16_t(wantWhole(j["weight"], member(place, "weight"), kLightest, kHeaviest, "a weight"));
    if (j.contains("italic")) f->italic = wantBool(j["italic"], member(place, "italic"));
    if (j.contains("underline")) f->underline = wantBool(j["underline"], member(place, "underline"));
    if (j.contains("strikethrough")) f->strikethrough = wantBool(j["strikethrough"], member(place, "strikethrough"));
    if (j.contains("charset")) f->charset = int16_t(wantWhole(j["charset"], member(place, "charset"), 0, kLastCharset, "a character set"));
    return Variant::object(f);
  }
  if (type == "Picture") {
    onlyMembers(j, place, {"type", "pictureType", "bmp"});
    std::vector<uint8_t> bytes;
    std::shared_ptr<Picture> p;
    try {
      bytes = base64Decode(wantString(need(j, place, "bmp"), member(place, "bmp")));
      p = Picture::fromBmp(bytes);
    } catch (const Error& e) {
      fail(member(place, "bmp"), "not a picture: " + utf8(e.description()));
    }
    if (!p) fail(member(place, "bmp"), "not a picture");
    if (j.contains("pictureType"))
      p->pictureType = int16_t(wantWhole(j["pictureType"], member(place, "pictureType"), -32768, 32767, "a picture type"));
    return Variant::object(p);
  }

  onlyMembers(j, place, {"type", "value"});
  const Json& v = need(j, place, "value");
  if (type == "Boolean") {
    if (v.is_boolean()) return Variant::boolean(v.get<bool>());
    return Variant::booleanRaw(int16_t(wantWhole(v, vplace, -32768, 32767, "a Boolean (true, false or a 16-bit number)")));
  }
  if (type == "I2") return Variant::i2(int16_t(wantWhole(v, vplace, -32768, 32767, "an I2")));
  if (type == "I4") return Variant::i4(int32_t(wantWhole(v, vplace, INT32_MIN, INT32_MAX, "an I4")));
  if (type == "R4") return Variant::r4(float(wantFloating(v, vplace, double(std::numeric_limits<float>::max()))));
  if (type == "R8") return Variant::r8(wantFloating(v, vplace, std::numeric_limits<double>::max()));
  if (type == "Currency") return Variant::currency(parseCurrency(wantString(v, vplace), vplace));
  // Any day number a variant holds, as a settings value (About, a field) may hold one.
  if (type == "Date") return Variant::date(wantFloating(v, vplace, std::numeric_limits<double>::max()));
  if (type == "String") return Variant(unmarked(wantString(v, vplace)));
  fail(member(place, "type"), "unknown type \"" + type + "\" (Empty, Null, Nothing, Boolean, I2, I4, R4, R8, Currency, Date, String, Font, Picture)");
}

Json valueJson(const Variant& v, const std::u16string& key) {
  Json j;
  switch (v.type()) {
    case VarType::Empty: j["type"] = "Empty"; break;
    case VarType::Null: j["type"] = "Null"; break;
    case VarType::Boolean:
      j["type"] = "Boolean";
      if (isTrue(v.rawI2()) || !nonZero(v.rawI2())) j["value"] = nonZero(v.rawI2());
      else j["value"] = v.rawI2();
      break;
    case VarType::Integer: j["type"] = "I2"; j["value"] = v.rawI2(); break;
    case VarType::Long: j["type"] = "I4"; j["value"] = v.rawI4(); break;
    case VarType::Single: j["type"] = "R4"; j["value"] = singleJson(v.rawR4()); break;
    case VarType::Double: j["type"] = "R8"; j["value"] = floatingJson(v.rawR8()); break;
    case VarType::Currency: j["type"] = "Currency"; j["value"] = currencyText(v.rawCurrency()); break;
    case VarType::Date: j["type"] = "Date"; j["value"] = floatingJson(v.rawR8()); break;
    case VarType::String: j["type"] = "String"; j["value"] = marked(v.rawString()); break;
    case VarType::Object: {
      if (!v.rawObject()) {
        j["type"] = "Nothing";
      } else if (auto f = v.objectAs<Font>()) {
        auto refuse = [&](const std::string& why) {
          throw Error(formerr::NotPersistable, u"The setting \"" + key + u"\" cannot be saved: " + u16(why));
        };
        if (!fontSizeFits(f->size)) refuse(std::string(kFontSizeRule) + " (it is " + std::to_string(f->size) + ")");
        if (f->weight < kLightest || f->weight > kHeaviest)
          refuse("a font weight must lie from 0 to 1000 (it is " + std::to_string(f->weight) + ")");
        if (f->charset < 0 || f->charset > kLastCharset)
          refuse("a character set must lie from 0 to 255 (it is " + std::to_string(f->charset) + ")");
        j["type"] = "Font";
        j["name"] = marked(f->name);
        j["size"] = f->size;
        j["bold"] = f->bold();
        j["italic"] = f->italic;
        j["underline"] = f->underline;
        j["strikethrough"] = f->strikethrough;
        j["weight"] = f->weight;
        j["charset"] = f->charset;
      } else if (auto p = v.objectAs<Picture>()) {
        j["type"] = "Picture";
        j["pictureType"] = p->pictureType;
        std::vector<uint8_t> bytes;
        try {
          bytes = p->toBmp();
        } catch (const Error& e) {
          throw Error(formerr::NotPersistable, u"The setting \"" + key + u"\" cannot be saved: its picture is too large (" +
                                                   u16(std::to_string(p->width)) + u" x " + u16(std::to_string(p->height)) +
                                                   u" pixels)");
        }
        j["bmp"] = base64Encode(bytes);
      } else {
        throw Error(formerr::NotPersistable, u"The setting \"" + key + u"\" cannot be saved: it holds a " +
                                                 v.rawObject()->typeName() + u" object");
      }
      break;
    }
    case VarType::Missing:
      throw Error(formerr::NotPersistable, u"The setting \"" + key + u"\" cannot be saved: it holds a missing argument");
  }
  return j;
}

const char* buildText(Build b) { return b == Build::V180 ? "1.80" : "1.96"; }

// A form nests five deep (form, controls, control, properties, value) and holds a few
// dozen members in an object. Far deeper nesting and far longer objects or lists are
// refused as they come, before they cost memory or time in proportion to the file.
constexpr size_t kDeepest = 32;
constexpr size_t kMostMembers = 256;
constexpr size_t kMostElements = 4096;
// The largest form file read, and so written.
constexpr std::uintmax_t kLargestForm = 64u << 20;

// What the reader would refuse is not written: names, and a place or size the file
// cannot hold (a NaN would even come out as null).
void checkForm(const FormFile& form, const std::string& source) {
  if (form.controls.size() > kMostElements)
    throw Error(formerr::BadFormat, u16(source + " holds " + std::to_string(form.controls.size()) +
                                        " controls; a form file holds " + std::to_string(kMostElements) + " at most"));
  std::set<std::u16string> names;
  for (size_t i = 0; i < form.controls.size(); ++i) {
    const FormControl& c = form.controls[i];
    const std::string place = source + ": controls[" + std::to_string(i) + "]";
    if (c.name.empty()) throw Error(formerr::BadFormat, u16(place + " has no name"));
    for (const auto& [what, v, size] : {std::tuple{"left", c.left, false}, std::tuple{"top", c.top, false},
                                        std::tuple{"width", c.width, true}, std::tuple{"height", c.height, true}})
      if (v && (!std::isfinite(*v) || std::fabs(*v) > kLargestTwips || (size && *v < 0)))
        throw Error(formerr::BadFormat, u16(place + "." + what + ": a position or size must lie within " +
                                            std::to_string(int(kLargestTwips)) + " twips" +
                                            (size ? " and not be negative" : "")));
    if (!names.insert(asciiLower(u16(c.name))).second)
      throw Error(formerr::BadFormat, u16(source + ": two controls are named \"" + c.name + "\""));
    const auto& entries = c.properties.entries;
    if (entries.size() > kMostMembers)
      throw Error(formerr::BadFormat, u16(place + " holds " + std::to_string(entries.size()) + " settings; a control holds " +
                                          std::to_string(kMostMembers) + " at most"));
    for (const auto& entry : entries)
      if (entry.first.empty()) throw Error(formerr::BadFormat, u16(place + ".properties: a setting needs a name"));
  }
}

// A first reading of the text that builds nothing: it stops at nesting or lengths beyond
// the bounds above and notes the first key that an object repeats (the JSON reader would
// otherwise keep one of the two silently). Syntax errors are thrown as the reader's own.
class StrictCheck : public nlohmann::json_sax<Json> {
 public:
  std::string dupPlace;

  bool null() override { return element(); }
  bool boolean(bool) override { return element(); }
  bool number_integer(number_integer_t) override { return element(); }
  bool number_unsigned(number_unsigned_t) override { return element(); }
  bool number_float(number_float_t, const string_t&) override { return element(); }
  bool string(string_t&) override { return element(); }
  bool binary(binary_t&) override { return element(); }
  bool start_object(std::size_t) override { return open(false); }
  bool start_array(std::size_t) override { return open(true); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& k) override {
    Frame& f = stack_.back();
    f.key.clear();  // here() is now the object's own place
    if (f.keys.size() >= kMostMembers)
      fail(here(), "too many members (an object of a form holds " + std::to_string(kMostMembers) + " at most)");
    if (!f.keys.insert(k).second && dupPlace.empty()) dupPlace = here().empty() ? k : here() + "." + k;
    f.key = k;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override { throw e; }

 private:
  struct Frame {
    bool array;
    size_t index = 0;  // elements begun so far (lists)
    std::string key;   // the member being read (objects)
    std::set<std::string> keys;
  };

  // Where the value being read stands, as `controls[0].properties.Text`; with `list`, the
  // place of the innermost list itself.
  std::string here(bool list = false) const {
    std::string p;
    for (const Frame& f : stack_) {
      if (list && &f == &stack_.back()) break;
      if (f.array) p += "[" + std::to_string(f.index - 1) + "]";
      else if (!f.key.empty()) p += (p.empty() ? "" : ".") + f.key;
    }
    return p;
  }
  bool element() {
    if (!stack_.empty() && stack_.back().array && ++stack_.back().index > kMostElements)
      fail(here(true), "too many elements (a list of a form holds " + std::to_string(kMostElements) + " at most)");
    return true;
  }
  bool open(bool array) {
    element();
    if (stack_.size() >= kDeepest)
      fail(here(), "nested too deeply (a form nests " + std::to_string(kDeepest) + " levels at most)");
    stack_.push_back(Frame{array, 0, {}, {}});
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }

  std::vector<Frame> stack_;
};

// Checks the text (see StrictCheck), then reads it. Fills `dupPlace` with where a key
// repeats; throws ShapeError for a text beyond the bounds, the reader's error for bad syntax.
Json parseStrict(std::string_view file, std::string& dupPlace) {
  const std::string text = markEscapes(file);
  StrictCheck check;
  Json::sax_parse(text.begin(), text.end(), &check);
  dupPlace = check.dupPlace;
  if (!dupPlace.empty()) return Json();
  return Json::parse(text.begin(), text.end());
}

}  // namespace

struct FormFileCodec {
  static FormFile parse(std::string_view text, const std::string& source) {
    Json root;
    std::string dup;
    try {
      root = parseStrict(text, dup);
    } catch (const ShapeError& e) {
      throw Error(formerr::BadFormat, u16(source + ": " + (e.place.empty() ? "" : e.place + ": ") + e.problem));
    } catch (const Json::exception& e) {
      std::string what = e.what();
      auto close = what.find("] ");
      if (what.rfind("[json.exception.", 0) == 0 && close != std::string::npos) what = what.substr(close + 2);
      throw Error(formerr::BadFormat, u16(source + ": not a JSON text: " + what));
    }
    if (!dup.empty()) throw Error(formerr::BadFormat, u16(source + ": " + dup + ": the key appears twice"));
    try {
      return fromJson(root, source);
    } catch (const ShapeError& e) {
      throw Error(formerr::BadFormat, u16(source + ": " + (e.place.empty() ? "" : e.place + ": ") + e.problem));
    }
  }

  static FormFile fromJson(const Json& root, const std::string& source) {
    if (!root.is_object()) fail("", std::string("expected a form object, found ") + jsonKind(root));
    onlyMembers(root, "", {"format", "version", "controls"});
    if (wantString(need(root, "", "format"), "format") != "gridpick-form")
      fail("format", "this is not a GridPick form file (expected \"gridpick-form\")");
    int64_t version = wantWhole(need(root, "", "version"), "version", 1, INT32_MAX, "the version");
    if (version != 1) fail("version", "the file was written by a later version (" + std::to_string(version) + ")");
    const Json& controls = need(root, "", "controls");
    if (!controls.is_array()) fail("controls", std::string("expected an array, found ") + jsonKind(controls));
    FormFile form;
    // Names seen so far, case folded: a file may hold very many, and each is checked.
    std::set<std::u16string> names;
    for (size_t i = 0; i < controls.size(); ++i) {
      const std::string place = "controls[" + std::to_string(i) + "]";
      const Json& c = controls[i];
      if (!c.is_object()) fail(place, std::string("expected a control object, found ") + jsonKind(c));
      onlyMembers(c, place, {"name", "build", "left", "top", "width", "height", "properties"});
      FormControl ctl;
      ctl.name = utf8(unmarked(wantString(need(c, place, "name"), member(place, "name"))));
      if (ctl.name.empty()) fail(member(place, "name"), "a control needs a name");
      if (!names.insert(asciiLower(u16(ctl.name))).second)
        fail(member(place, "name"), "another control is named \"" + ctl.name + "\"");
      std::string build = wantString(need(c, place, "build"), member(place, "build"));
      if (build == "1.96") ctl.build = Build::V196;
      else if (build == "1.80") ctl.build = Build::V180;
      else fail(member(place, "build"), "unknown build \"" + build + "\" (1.96 or 1.80)");
      auto geometry = [&](const char* name, std::optional<double>& out, bool size) {
        if (!c.contains(name)) return;
        out = wantNumber(c[name], member(place, name));
        if (size && *out < 0) fail(member(place, name), "a size cannot be negative");
        if (std::fabs(*out) > kLargestTwips)
          fail(member(place, name), "a position or size must lie within " + std::to_string(int(kLargestTwips)) + " twips");
      };
      geometry("left", ctl.left, false);
      geometry("top", ctl.top, false);
      geometry("width", ctl.width, true);
      geometry("height", ctl.height, true);
      const std::string pplace = member(place, "properties");
      const Json& props = need(c, place, "properties");
      if (!props.is_object()) fail(pplace, std::string("expected an object, found ") + jsonKind(props));
      std::set<std::u16string> keys;
      for (auto it = props.begin(); it != props.end(); ++it) {
        std::u16string key = unmarked(it.key());
        if (key.empty()) fail(pplace, "a setting needs a name");
        if (!keys.insert(asciiLower(key)).second) fail(member(pplace, it.key()), "the setting appears twice");
        ctl.properties.entries.emplace_back(key, parseValue(it.value(), member(pplace, it.key())));
      }
      ctl.properties.setOrigin(u16(ctl.name + " in " + source));
      form.controls.push_back(std::move(ctl));
    }
    return form;
  }

  static std::string text(const FormFile& form) {
    checkForm(form, "the form");
    Json root;
    root["format"] = "gridpick-form";
    root["version"] = 1;
    root["controls"] = Json::array();
    for (const FormControl& c : form.controls) {
      Json jc;
      jc["name"] = marked(u16(c.name));
      jc["build"] = buildText(c.build);
      if (c.left) jc["left"] = *c.left;
      if (c.top) jc["top"] = *c.top;
      if (c.width) jc["width"] = *c.width;
      if (c.height) jc["height"] = *c.height;
      Json props = Json::object();
      for (const auto& [key, value] : c.properties.entries) props[marked(key)] = valueJson(value, key);
      jc["properties"] = std::move(props);
      root["controls"].push_back(std::move(jc));
    }
    std::string out = escapeMarks(root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
    if (out.size() > kLargestForm)
      throw Error(formerr::BadFormat, u16("the form would take " + std::to_string(out.size() >> 20) +
                                          " MiB; a form file holds " + std::to_string(kLargestForm >> 20) + " MiB at most"));
    return out;
  }
};

FormFile parseFormText(std::string_view json, const std::string& source) { return FormFileCodec::parse(json, source); }

std::string formText(const FormFile& form) { return FormFileCodec::text(form); }

// ------------------------------------------------------------------ files

namespace {
std::u16string sysText(int e) { return u16(std::strerror(e)); }
}  // namespace

FormFile loadFormFile(const std::filesystem::path& path) {
  const std::string name = utf8Path(path);
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) throw Error(formerr::FileNotFound, u16(name + ": no such form file"));
  if (!std::filesystem::is_regular_file(status)) throw Error(formerr::FileAccess, u16(name + ": not a file"));
  auto size = std::filesystem::file_size(path, ec);
  if (ec) throw Error(formerr::FileAccess, u16(name + ": cannot be read: ") + u16(ec.message()));
  if (size > kLargestForm) throw Error(formerr::BadFormat, u16(name + ": too large for a form file"));
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error(formerr::FileAccess, u16(name + ": cannot be opened: ") + sysText(errno));
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) throw Error(formerr::FileAccess, u16(name + ": cannot be read"));
  return parseFormText(buf.str(), name);
}

void saveFormFile(const std::filesystem::path& path, const FormFile& form) {
  // Everything that can be refused is refused before the disk is touched.
  const std::string text = formText(form);
  const std::string name = utf8Path(path);
  auto refuse = [&](const std::string& why) { throw Error(formerr::FileAccess, u16(name + ": cannot be saved: " + why)); };
  const ReplaceResult result = replaceFileContents(path, text);
  if (result.outcome == ReplaceResult::Outcome::Refused) refuse(result.why);
  if (result.outcome == ReplaceResult::Outcome::SavedUnflushed)
    throw Error(formerr::FileAccess, u16(name + ": saved, but its folder could not be flushed: " + result.why));
}

}  // namespace gp
