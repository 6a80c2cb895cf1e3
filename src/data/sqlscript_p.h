// Running a SQL script in a new database file, the step of createDatabaseFromSql that
// depends on how the build reaches SQLite: sqlscript_sqlite.cpp (its library) or
// sqlscript_odbc.cpp (the SQLite ODBC driver). Not part of the API.
#pragma once
#include <filesystem>
#include <string>

namespace gp {

// Makes the database file `path` (which does not exist) and runs `sqlText` in it. Empty
// when it succeeded; otherwise the engine's message, and no file is left at `path`
// beyond what the caller's folder removal takes away. Scripts cannot attach or write
// other database files.
std::string runSqlScript(const std::filesystem::path& path, const std::string& sqlText);

}  // namespace gp
