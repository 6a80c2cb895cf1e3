// The ODBC connection string's check and the drivers' added pairs (odbc_connect.h).
#include "data/engines/odbc_connect.h"

#include <optional>

#include "platform/strings.h"

namespace gp {

namespace {

struct Pair {
  std::u16string key;    // blanks trimmed
  std::u16string value;  // braces removed ("}}" as "}"); unbraced: as written
};

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v'; }

std::u16string trimmed(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return std::u16string(s.substr(b, e - b));
}

// The pairs as the driver manager reads them (a value in braces when "{" follows "="),
// or why the string is refused: a brace that does not close, text after a closing brace
// before the next ";", or blanks between "=" and a brace (the readers part there).
std::optional<std::vector<Pair>> bracedReading(std::u16string_view s, std::u16string& why) {
  std::vector<Pair> out;
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    while (i < n && (isBlank(s[i]) || s[i] == u';')) ++i;
    size_t eq = i;
    while (eq < n && s[eq] != u'=' && s[eq] != u';') ++eq;
    if (eq >= n || s[eq] == u';') {
      i = eq + 1;
      continue;
    }
    Pair p{trimmed(s.substr(i, eq - i)), {}};
    size_t v = eq + 1;
    if (v < n && s[v] == u'{') {
      size_t k = v + 1;
      bool closed = false;
      for (; k < n; ++k) {
        if (s[k] != u'}') { p.value += s[k]; continue; }
        if (k + 1 < n && s[k + 1] == u'}') { p.value += u'}'; ++k; continue; }
        closed = true;
        ++k;
        break;
      }
      if (!closed) { why = u"a value in braces in it is not closed."; return std::nullopt; }
      while (k < n && isBlank(s[k])) ++k;
      if (k < n && s[k] != u';') { why = u"text follows a value in braces before the next ';'."; return std::nullopt; }
      i = k;
    } else {
      size_t k = v;
      while (k < n && s[k] != u';') ++k;
      p.value = std::u16string(s.substr(v, k - v));
      if (trimmed(p.value).starts_with(u'{')) {
        why = u"a value starts with blanks before a brace.";
        return std::nullopt;
      }
      i = k;
    }
    out.push_back(std::move(p));
  }
  return out;
}

// The pairs as a driver that splits at every ";" reads them (braces not known).
std::vector<Pair> splitReading(std::u16string_view s, bool trimKeys) {
  std::vector<Pair> out;
  size_t i = 0;
  while (i <= s.size()) {
    size_t end = s.find(u';', i);
    if (end == std::u16string_view::npos) end = s.size();
    std::u16string_view part = s.substr(i, end - i);
    if (size_t eq = part.find(u'='); eq != std::u16string_view::npos)
      out.push_back({trimKeys ? trimmed(part.substr(0, eq)) : std::u16string(part.substr(0, eq)),
                     std::u16string(part.substr(eq + 1))});
    i = end + 1;
  }
  return out;
}

// Keys that load a library, read or write a file at a path, set the driver manager's
// attributes by number, or run a statement at connection time.
constexpr std::u16string_view kRefusedKeys[] = {
    u"LoadExt",      // the SQLite driver loads this library
    u"FILEDSN",      // the driver manager reads the connection from this file
    u"SAVEFILE",     // ... and writes it to this one
    u"DMEnvAttr", u"DMConnAttr", u"DMStmtAttr",  // the driver manager's attributes (trace files among them)
    u"ConnSettings", u"A6",  // the PostgreSQL driver runs these statements on connecting
    u"Logdir",       // where the PostgreSQL driver writes its logs
    u"Tracefile",    // the SQLite driver's trace, written to this path
    u"JournalMode",  // the SQLite driver changes the database file's journal
};

std::u16string unbraced(std::u16string_view v) {
  if (v.size() >= 2 && v.front() == u'{' && v.back() == u'}') return std::u16string(v.substr(1, v.size() - 2));
  return std::u16string(v);
}

bool keyIs(std::u16string_view key, std::u16string_view name) { return equalsIgnoreAsciiCase(key, name); }

bool setsKey(std::u16string_view connect, std::initializer_list<std::u16string_view> names) {
  // As the driver reads keys: as written, no blanks trimmed.
  for (const Pair& p : splitReading(connect, false))
    for (std::u16string_view name : names)
      if (keyIs(p.key, name)) return true;
  return false;
}

std::u16string baseName(std::u16string_view path) {
  size_t slash = path.find_last_of(u"/\\");
  return asciiLower(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

DriverKind driverKindOfLibrary(std::u16string_view library) {
  const std::u16string b = baseName(library);
  if (b.starts_with(u"psqlodbc")) return DriverKind::PostgreSQL;
  if (b.starts_with(u"libsqlite3odbc") || b.starts_with(u"libsqliteodbc") || b.starts_with(u"sqlite3odbc"))
    return DriverKind::SQLite;
  if (b.starts_with(u"libmdbodbc")) return DriverKind::MdbTools;
  return DriverKind::Other;
}

std::u16string connectRefusal(std::u16string_view connect, const std::vector<RegisteredDriver>& drivers) {
  std::u16string why;
  auto braced = bracedReading(connect, why);
  if (!braced) return why;
  std::vector<Pair> all = *braced;
  for (Pair& p : splitReading(connect, true)) all.push_back(std::move(p));
  for (const Pair& p : all) {
    for (std::u16string_view refused : kRefusedKeys)
      if (keyIs(p.key, refused))
        return u"its " + p.key + u"= pair is not taken from a form (it loads code, names a file or runs a statement).";
    if (!keyIs(p.key, u"DRIVER")) continue;
    const std::u16string name = unbraced(p.value);
    if (name.find_first_of(u"/\\") != std::u16string::npos)
      return u"DRIVER= names a file; it must be the name of a driver registered with the driver manager.";
    bool registered = false;
    for (const RegisteredDriver& d : drivers) registered |= equalsIgnoreAsciiCase(d.name, name);
    if (!registered)
      return u"DRIVER={" + name + u"} is not a driver registered with the driver manager (see odbcinst -q -d).";
  }
  return {};
}

const RegisteredDriver* namedDriver(std::u16string_view connect, const std::vector<RegisteredDriver>& drivers,
                                    std::u16string (*dsnDriver)(std::u16string_view dsn, void* ctx), void* ctx) {
  std::u16string why;
  auto pairs = bracedReading(connect, why);
  if (!pairs) return nullptr;
  // The driver manager takes the first of DSN and DRIVER, and the last value of a key.
  std::optional<std::u16string> driver, dsn;
  for (const Pair& p : *pairs) {
    if (keyIs(p.key, u"DRIVER") && !dsn) driver = p.value;
    else if (keyIs(p.key, u"DSN") && !driver) dsn = p.value;
  }
  std::u16string name;
  if (driver) name = *driver;
  else if (dsn && dsnDriver) name = dsnDriver(*dsn, ctx);
  for (const RegisteredDriver& d : drivers)
    if (equalsIgnoreAsciiCase(d.name, name)) return &d;
  return nullptr;
}

std::u16string withDriverOptions(std::u16string_view connect, DriverKind kind) {
  std::u16string out(connect);
  auto add = [&](std::u16string_view pair) {
    if (!out.empty() && out.back() != u';') out += u';';
    out += pair;
  };
  switch (kind) {
    case DriverKind::PostgreSQL:
      // The driver takes the last value of a key: these come last.
      add(u"UseServerSidePrepare=1");
      add(u"UseDeclareFetch=1");
      add(u"Fetch=" + u16(std::to_string(kPostgresFetchRows)));
      if (!setsKey(connect, {u"CommLog", u"B3"})) add(u"CommLog=0");
      if (!setsKey(connect, {u"Debug", u"B2"})) add(u"Debug=0");
      break;
    case DriverKind::SQLite:
      // The driver takes the first value of a key: these come first.
      out = u"NoCreat=1;StepAPI=1;" + out;
      break;
    case DriverKind::MdbTools:
    case DriverKind::Other:
      break;
  }
  return out;
}

}  // namespace gp
