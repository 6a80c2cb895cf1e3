// Test fixtures: temporary SQLite databases made from SQL text, and small helpers.
#pragma once
#include <filesystem>
#include <string>

namespace gp::test {

// A database file in a fresh temporary folder, created from `sql`; removed with the
// object.
class TempDatabase {
 public:
  explicit TempDatabase(const std::string& sql);
  ~TempDatabase();
  TempDatabase(const TempDatabase&) = delete;
  TempDatabase& operator=(const TempDatabase&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::u16string path16() const;
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path path_;
};

// A fresh empty temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

}  // namespace gp::test
