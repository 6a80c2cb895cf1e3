// The sample database of the tour and of scripts that name $SAMPLE: made from the SQL
// text built into the program (data/sample.sql), kept in the user's cache folder under a
// name that changes with the text, so it is made once per version of the sample.
#pragma once
#include <filesystem>
#include <string_view>

namespace gp::cli {

// The SQL text of the sample (empty when the program was built without it).
std::string_view sampleSql();

// Makes the sample database at `path`, which must not exist yet. Throws
// std::runtime_error saying what failed.
void makeSampleDatabase(const std::filesystem::path& path);

// The sample database in the cache folder ($XDG_CACHE_HOME/gridpick, else
// ~/.cache/gridpick, else a temporary folder removed when the program ends), made when it
// is not there. Throws std::runtime_error when it cannot be made.
std::filesystem::path cachedSampleDatabase();

}  // namespace gp::cli
