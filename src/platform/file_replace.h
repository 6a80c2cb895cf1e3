// Replacing a file safely: the new contents go to a temporary file beside it, are flushed
// to the disk, and take the file's name in one step, so a crash or a full disk leaves the
// old file or the whole new one, never a part. Saving through a link replaces the file it
// points to, not the link; only a regular file is replaced, never a read-only one, and the
// new file keeps the permissions of the one it replaces. posix/file_replace.cpp and
// win/file_replace.cpp are the two sides; what a form file holds is formfile's.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace gp {

struct ReplaceResult {
  enum class Outcome {
    Saved,
    Refused,        // nothing was changed: `why` says why
    SavedUnflushed, // the file is replaced but its folder could not be flushed: `why`
  };
  Outcome outcome = Outcome::Saved;
  std::string why;  // UTF-8
};

ReplaceResult replaceFileContents(const std::filesystem::path& path, std::string_view bytes);

}  // namespace gp

namespace gp {

enum class PlaceResult { Placed, Exists, Failed };

// Gives the file `from` the name `to` unless `to` exists (Exists: `from` is left), in one
// step that no other program can come between, and flushed to the disk where the system
// lets it. `from` and `to` lie in one file system.
PlaceResult placeNewFile(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace gp
