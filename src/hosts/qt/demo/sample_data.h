// The demo's databases: the sample list made from the project's own SQL (data/sample.sql,
// built into the program, or read from the source tree), and a list of a million rows
// generated with SQL. Both live in the user's cache folder under names that change with
// their SQL, so each is made once and reused; a damaged or missing one is made again.
#pragma once
#include <filesystem>
#include <string>

namespace gp::demo {

// The sample's SQL text; empty when neither the program nor the source tree holds it.
std::string sampleSql();

// $XDG_CACHE_HOME/gridpick-demo (else ~/.cache/gridpick-demo, else a temporary folder),
// created when missing.
std::filesystem::path dataFolder();

// The sample database in `folder`, made from `sql` when it is not there yet. Throws
// gp::Error when the SQL fails (no file is left behind then).
std::filesystem::path sampleDatabase(const std::filesystem::path& folder, const std::string& sql);

// The SQL of the generated list: table items(id, code, name, price), `rows` rows, codes
// K0000001 upward in id order.
std::string generatedListSql(int rows);
// That list's database in `folder`, made when missing.
std::filesystem::path generatedListDatabase(const std::filesystem::path& folder, int rows);

}  // namespace gp::demo
