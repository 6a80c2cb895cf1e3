// Reading a file that someone else may have named: opened read-only, never created,
// never waited on (a FIFO with no writer or a device is refused, not read), its kind taken
// from the open handle rather than from the name, which could change between a check and
// an open. Reads go to offsets, so one handle serves any number of readers in turn.
// posix/file_read.cpp and win/file_read.cpp are the two sides; the database file's
// checks and messages are the data layer's (data/engines/database_file.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace gp {

class ReadOnlyFile {
 public:
  enum class Status {
    Open,
    NotFound,    // no such file, or a name too long or through a missing folder
    Folder,
    NotDisk,     // a FIFO, a device, a socket: `kind` says which
    Failed,      // the system refused: `reason` says why
  };

  // Opens the file named by `path` (UTF-16); status() says whether it is open.
  explicit ReadOnlyFile(const std::u16string& path);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  Status status() const { return status_; }
  const std::u16string& kind() const { return kind_; }      // what a NotDisk file is
  const std::u16string& reason() const { return reason_; }  // the system's text for Failed
  uint64_t size() const { return size_; }

  // Reads up to `count` bytes at `offset` into `out`; the bytes read (fewer at the end of
  // the file), or -1 with reason() set when the system fails the read.
  int64_t readAt(uint64_t offset, uint8_t* out, size_t count);
  // The open file's descriptor (POSIX) or HANDLE (Windows); valid while this lives.
  intptr_t handle() const { return handle_; }

 private:
  Status status_ = Status::Failed;
  std::u16string kind_, reason_;
  uint64_t size_ = 0;
  intptr_t handle_ = -1;  // a descriptor or a HANDLE, by side
};

}  // namespace gp
