// Opening a database file for the file engines, with the checks they all share: the
// name is set, the file exists, and it is a regular file. The open never waits (it is
// non-blocking, so a FIFO with no writer or a device is refused rather than waited on)
// and never creates anything.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <memory>
#include <vector>

namespace gp {

class ReadOnlyFile;

class DatabaseFile {
 public:
  // Errors: 3024 no name, a missing file, a folder, or anything that is not a regular
  // file (a FIFO, a device, a socket); 3051 a file that cannot be opened or read.
  explicit DatabaseFile(const std::u16string& path);
  ~DatabaseFile();
  DatabaseFile(const DatabaseFile&) = delete;
  DatabaseFile& operator=(const DatabaseFile&) = delete;

  const std::u16string& path() const { return path_; }
  uint64_t size() const { return size_; }
  // Up to `count` bytes from `offset` (fewer at the end of the file); 3051 on a read
  // error.
  std::vector<uint8_t> read(uint64_t offset, size_t count) const;
  // The whole file as it is now.
  std::vector<uint8_t> readAll() const { return read(0, size_t(size_)); }
  // The open descriptor (read-only, POSIX), e.g. to hand to a child; valid while this lives.
  int descriptor() const;

 private:
  std::u16string path_;
  std::unique_ptr<ReadOnlyFile> file_;  // open whenever the object exists
  uint64_t size_ = 0;
};

}  // namespace gp
