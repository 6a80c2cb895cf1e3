// Making and finding the demo's databases. The SQL is our own text (the built-in sample
// and the generator below); nothing the user types reaches it.
#include "hosts/qt/demo/sample_data.h"

#include <QFile>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "data/sqlscript.h"
#include "platform/error.h"
#include "platform/tempfolder.h"

namespace gp::demo {

std::string sampleSql() {
  QFile embedded(QStringLiteral(":/gridpick/sample.sql"));
  if (embedded.open(QIODevice::ReadOnly)) return embedded.readAll().toStdString();
  std::ifstream in(GRIDPICK_SAMPLE_SQL, std::ios::binary);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::filesystem::path dataFolder() {
  std::filesystem::path base;
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x) base = x;
  else if (const char* h = std::getenv("HOME"); h && *h) base = std::filesystem::path(h) / ".cache";
  std::error_code ec;
  if (!base.empty()) {
    auto dir = base / "gridpick-demo";
    std::filesystem::create_directories(dir, ec);
    if (!ec && std::filesystem::is_directory(dir)) return dir;
  }
  // The shared temporary folder: a folder of our own there, never one another user could
  // have made for us (the lists are reused between runs, so the name is fixed per user).
  const auto tmp = systemTempFolder();
  auto dir = tmp / ("gridpick-demo-" + std::to_string(::getuid()));
  ::mkdir(dir.c_str(), 0700);
  struct stat st {};
  if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
      (st.st_mode & 077) == 0)
    return dir;
  if (auto made = makePrivateFolder(tmp, "gridpick-demo-")) return *made;
  throw gp::Error(75, u"No folder can be made for the demo's databases.");
}

std::filesystem::path sampleDatabase(const std::filesystem::path& folder, const std::string& sql) {
  return cachedDatabaseFromSql(folder, "sample", sql, ".sqlite");
}

std::string generatedListSql(int rows) {
  std::ostringstream s;
  s << "CREATE TABLE items(id INTEGER PRIMARY KEY, code TEXT NOT NULL, name TEXT, price REAL);\n"
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
    << rows
    << ")\n"
       "INSERT INTO items SELECT i, printf('K%07d', i),\n"
       "  CASE WHEN i % 97 = 0 THEN NULL ELSE printf('Article %d', (i * 7919) % 1000003) END,\n"
       "  round(((i * 37) % 100000) / 100.0, 2) FROM n;\n";
  return s.str();
}

std::filesystem::path generatedListDatabase(const std::filesystem::path& folder, int rows) {
  return cachedDatabaseFromSql(folder, "list-" + std::to_string(rows), generatedListSql(rows), ".sqlite");
}

}  // namespace gp::demo
