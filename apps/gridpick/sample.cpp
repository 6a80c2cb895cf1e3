// The sample database: built-in SQL text, made into a file once per version of the text.
#include "sample.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include <stdlib.h>

#include "listsource/sqlscript.h"
#include "platform/error.h"
#include "platform/strings.h"

namespace gp::cli {

extern const unsigned char kSampleSql[];
extern const std::size_t kSampleSqlSize;

std::string_view sampleSql() { return {reinterpret_cast<const char*>(kSampleSql), kSampleSqlSize}; }

void makeSampleDatabase(const std::filesystem::path& path) {
  std::string_view sql = sampleSql();
  if (sql.empty()) throw std::runtime_error("this program was built without the sample database (data/sample.sql)");
  try {
    createDatabaseFromSql(path.string(), std::string(sql));
  } catch (const Error& e) {
    throw std::runtime_error("cannot make the sample database " + path.string() + ": " + utf8(e.description()));
  }
}

namespace {

// FNV-1a: a short name that changes with the text.
std::string fingerprint(std::string_view text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

std::optional<std::filesystem::path> cacheFolder() {
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x == '/') return std::filesystem::path(x) / "gridpick";
  if (const char* home = std::getenv("HOME"); home && *home == '/')
    return std::filesystem::path(home) / ".cache" / "gridpick";
  return std::nullopt;
}

// Made in a private folder beside the target and renamed into place, so a second
// program making it at the same time never sees half a database.
std::filesystem::path makeIn(const std::filesystem::path& folder, const std::string& name) {
  std::filesystem::path target = folder / name;
  std::error_code ec;
  if (std::filesystem::exists(target, ec)) return target;
  std::filesystem::create_directories(folder, ec);
  std::string tmpl = (folder / ".making-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot write in " + folder.string());
  std::filesystem::path work = tmpl;
  try {
    makeSampleDatabase(work / name);
  } catch (...) {
    std::filesystem::remove_all(work, ec);
    throw;
  }
  std::filesystem::rename(work / name, target, ec);
  std::filesystem::remove_all(work, ec);
  if (!std::filesystem::exists(target)) throw std::runtime_error("cannot place the sample database in " + folder.string());
  return target;
}

struct TempCache {
  std::filesystem::path dir;
  ~TempCache() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

}  // namespace

std::filesystem::path cachedSampleDatabase() {
  const std::string name = "sample-" + fingerprint(sampleSql()) + ".db";
  if (auto folder = cacheFolder()) {
    try {
      return makeIn(*folder, name);
    } catch (const std::exception&) {
      // An unwritable cache: a temporary copy will do.
    }
  }
  static std::mutex m;
  static TempCache temp;
  std::lock_guard lock(m);
  if (temp.dir.empty()) {
    std::error_code ec;
    auto base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string tmpl = (base / "gridpick-sample-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a folder for the sample database");
    temp.dir = tmpl;
  }
  return makeIn(temp.dir, name);
}

}  // namespace gp::cli
