// The checked open of a database file: the checks every file engine shares and their
// messages. The open itself, read-only, non-blocking and with the file's kind taken from
// the open handle, is the platform's (platform/file_read.h).
#include "data/engines/database_file.h"

#include "platform/error.h"
#include "platform/file_read.h"

namespace gp {

DatabaseFile::DatabaseFile(const std::u16string& path) : path_(path) {
  if (path.empty()) throw Error(err::FileNotFound, u"Could not find the database file: no database name is set.");
  auto file = std::make_unique<ReadOnlyFile>(path);
  switch (file->status()) {
    case ReadOnlyFile::Status::Open:
      break;
    case ReadOnlyFile::Status::NotFound:
      throw Error(err::FileNotFound, u"Could not find the database file '" + path + u"'.");
    case ReadOnlyFile::Status::Folder:
      throw Error(err::FileNotFound, u"Could not find the database file '" + path + u"': it is a folder.");
    case ReadOnlyFile::Status::NotDisk:
      throw Error(err::FileNotFound, u"Could not find the database file '" + path + u"': it is " + file->kind() +
                                         u", not a database file.");
    case ReadOnlyFile::Status::Failed:
      throw Error(err::CannotOpenFile, u"The database file '" + path + u"' cannot be opened: " + file->reason() + u".");
  }
  size_ = file->size();
  file_ = std::move(file);
}

DatabaseFile::~DatabaseFile() = default;

int DatabaseFile::descriptor() const { return int(file_->handle()); }

std::vector<uint8_t> DatabaseFile::read(uint64_t offset, size_t count) const {
  std::vector<uint8_t> out(count);
  const int64_t got = file_->readAt(offset, out.data(), count);
  if (got < 0)
    throw Error(err::CannotOpenFile, u"The database file '" + path_ + u"' cannot be read: " + file_->reason() + u".");
  out.resize(size_t(got));
  return out;
}

}  // namespace gp
