// Private temporary folders: a folder of our own (mode 0700, or an access list for its
// owner alone; a fresh name, mkdtemp's or one made the same way), never one another user
// could have made for us beforehand. makePrivateFolder makes one and leaves it;
// TempFolder makes one in the system's temporary folder and removes it, with everything
// in it, when it goes. posix/tempfolder.cpp and win/tempfolder.cpp are the two sides.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace gp {

// The system's temporary folder ($TMPDIR, or /tmp when it names none; GetTempPathW).
std::filesystem::path systemTempFolder();

// The user's folder for data a program may make again ($XDG_CACHE_HOME, else ~/.cache;
// %LOCALAPPDATA%); empty when the system names none.
std::optional<std::filesystem::path> userCacheFolder();

// A new folder in `parent` named `prefix` and six random characters; empty when it
// cannot be made (the caller says why in its own words).
std::optional<std::filesystem::path> makePrivateFolder(const std::filesystem::path& parent,
                                                       const std::string& prefix);

class TempFolder {
 public:
  // Throws std::runtime_error when no folder can be made.
  explicit TempFolder(const std::string& prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace gp
