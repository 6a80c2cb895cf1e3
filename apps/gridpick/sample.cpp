// The sample database: built-in SQL text, made into a file once per version of the text.
#include "sample.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>


#include "data/sqlscript.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/tempfolder.h"

namespace gp::cli {

// Turns SQL text linked into the program as a byte array into database files, either at a path the
// caller picks or in a cache. The cached route tries the user's cache folder first and falls back
// to one temporary folder that the whole process shares. Failures caught on the way to the caller
// are rethrown as std::runtime_error with a message.
extern const unsigned char kSampleSql[];
extern const std::size_t kSampleSqlSize;

namespace {

constexpr const char* kNoSample = "this program was built without the sample database (data/sample.sql)";

std::optional<std::filesystem::path> cacheFolder() {
  if (auto base = userCacheFolder()) return *base / "gridpick";
  return std::nullopt;
}

}  // namespace

std::string_view sampleSql() { return {reinterpret_cast<const char*>(kSampleSql), kSampleSqlSize}; }

void makeSampleDatabase(const std::filesystem::path& path) {
  std::string_view sql = sampleSql();
  if (sql.empty()) throw std::runtime_error(kNoSample);
  try {
    createDatabaseFromSql(utf8Path(path), std::string(sql));
  } catch (const Error& e) {
    throw std::runtime_error("cannot make the sample database " + utf8Path(path) + ": " + utf8(e.description()));
  }
}

std::filesystem::path cachedSampleDatabase() {
  const std::string sql(sampleSql());
  if (sql.empty()) throw std::runtime_error(kNoSample);
  if (auto folder = cacheFolder()) {
    try {
      return cachedDatabaseFromSql(*folder, "sample", sql, ".db");
    } catch (const Error&) {
      // An unwritable cache: a temporary copy will do.
    }
  }
  // Both are static so that later calls reuse the same folder, which stays until the program ends.
  // The lock is held through the build below as well, so two threads cannot create the folder or
  // fill it at the same time.
  static std::mutex m;
  static std::optional<TempFolder> temp;
  std::lock_guard lock(m);
  if (!temp) {
    try {
      temp.emplace("gridpick-sample-");
    } catch (const std::runtime_error&) {
      throw std::runtime_error("cannot make a folder for the sample database");
    }
  }
  try {
    return cachedDatabaseFromSql(temp->path(), "sample", sql, ".db");
  } catch (const Error& e) {
    throw std::runtime_error("cannot make the sample database: " + utf8(e.description()));
  }
}

}  // namespace gp::cli
