// Building a SQLite database file from SQL text, for tools that make sample databases
// (the sample list, benchmarks). The list itself never writes a database.
#pragma once
#include <filesystem>
#include <string>

namespace gp {

// Creates the database file `path` (UTF-8) and runs `sqlText` in it. Refuses to touch
// an existing file (Error 58). The script is run in a temporary file beside `path` that
// takes its name only once the whole script succeeded, so a failing script (Error 3049
// with the engine's message) leaves no file behind. Scripts cannot attach or write other
// database files.
void createDatabaseFromSql(const std::string& path, const std::string& sqlText);

// The database made from `sqlText` in `folder` (created when missing), named
// `<stem>-<16 hex digits><extension>` where the digits change with the text: made the
// first time and reused after; an empty file of that name is made again. It is made in a
// private folder beside it and renamed into place, so a program that makes it at the same
// time, or opens it meanwhile, never sees half a database. Throws gp::Error when the
// folder cannot be written or the script fails (Error 3049); nothing is left behind then.
std::filesystem::path cachedDatabaseFromSql(const std::filesystem::path& folder, const std::string& stem,
                                            const std::string& sqlText, const std::string& extension);

}  // namespace gp
