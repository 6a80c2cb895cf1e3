// A Jet (.mdb) or ACE (.accdb) database file opened for reading through mdbtools'
// library: its catalogue, its tables' columns and rows in their stored form, and the
// text of its saved select queries.
//
// Read-only by construction: the file is opened once through DatabaseFile (a regular
// file only, never waited on, opened read-only) and mapped into the reader's memory
// read-only and private; the library works on that mapping and never sees the path, so
// nothing can be written, locked or created beside the file.
//
// Contained: the library runs in a reader process (jet_child.h), under memory and CPU
// limits and the opening's budget, its printing kept off this process's streams; the
// rows stream back. A damaged file, whatever the library does with it, gives error 3049
// naming the file (and the table and row where known). The reader of the file opened
// last is kept, with its catalogue, for the next JetFile of the same unchanged file.
//
// Values keep their stored form: dates the stored day count (the same count Date
// values use), currency the stored 8-byte integer (exact to four decimals; past 2^53
// ten-thousandths the exact digits are kept as read), Decimal its stored digits, Memo
// and OLE values whole, text decoded from the stored UTF-16 (Jet 4's compressed form
// included) or, in Jet 3 files, from the file's code page.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/engines/engine.h"

namespace gp {

// Whether the first bytes are a Jet 3/4 or ACE file's.
bool isJetHeader(std::span<const uint8_t> header);

class JetFile {
 public:
  // Errors: those of DatabaseFile; 3343 a file that is not a Jet or ACE database, or
  // whose header or catalogue is damaged; 3049 when its reader fails on it; the
  // budget's own while the catalogue is read.
  JetFile(const std::u16string& path, ReadBudget& budget);
  ~JetFile();
  JetFile(const JetFile&) = delete;
  JetFile& operator=(const JetFile&) = delete;

  // The file's name for a user table or a saved query: exactly as written, else without
  // regard to case; nullopt when there is none.
  std::optional<std::u16string> tableNamed(std::u16string_view name) const;
  std::optional<std::u16string> queryNamed(std::u16string_view name) const;
  std::vector<std::u16string> tableNames() const;

  // The rows of a table (a name tableNamed gave), columns in the table's order. 3049
  // for a damaged row (naming the table and the row) or a table whose pages are not all
  // in the file.
  std::vector<ColumnData> readTable(const std::u16string& name, ReadBudget& budget);

  // The Jet SQL of a saved select query, rebuilt from its stored definition; 3219 when
  // the definition holds anything that cannot be rebuilt faithfully (other query kinds,
  // parameters, several outer joins, ...).
  std::u16string querySql(const std::u16string& name, ReadBudget& budget);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace gp
