// Building a SQLite database file from SQL text, for tools that make sample databases
// (the sample list, benchmarks). The list itself never writes a database.
#pragma once
#include <string>

namespace gp {

// Creates the database file `path` (UTF-8) and runs `sqlText` in it. Refuses to touch
// an existing file (Error 58). The script is run in a temporary file beside `path` that
// takes its name only once the whole script succeeded, so a failing script (Error 3049
// with the engine's message) leaves no file behind. Scripts cannot attach or write other
// database files.
void createDatabaseFromSql(const std::string& path, const std::string& sqlText);

}  // namespace gp
