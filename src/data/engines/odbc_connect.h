// The connection string of an ODBC opening, checked before the driver manager sees it,
// and the pairs the engine adds for the drivers it knows.
//
// A Connect may come from someone else's form, so a pair that makes the driver manager
// or a driver load a library, read or write a file at a path, or run a statement of its
// own is refused; DRIVER= must name a driver registered with the driver manager (never a
// path: the manager would load it). The string is read the way each reader there reads
// it (the driver manager's braces, a driver that splits at every `;`, keys with blanks
// around them), and a string those readers would split differently is refused.
//
// Added for the PostgreSQL driver: prepared statements run through the server's
// extended protocol (which refuses a second statement in one), rows read through a
// cursor a block at a time, and its logs off unless the string turns them on. For the
// SQLite driver: a missing file is not created, and rows are stepped as they are read.
// The masking of passwords is connect_text.h's.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace gp {

// A driver the driver manager has registered: its name and its library's file.
struct RegisteredDriver {
  std::u16string name;
  std::u16string library;
};

enum class DriverKind { Other, PostgreSQL, SQLite, MdbTools };

// The kind of a driver from its library's file name (psqlodbcw.so, libsqlite3odbc.so).
DriverKind driverKindOfLibrary(std::u16string_view library);

// Why the string is refused, or empty. `drivers` are those registered.
std::u16string connectRefusal(std::u16string_view connect, const std::vector<RegisteredDriver>& drivers);

// The driver the string names (DRIVER=, else the data source's driver as `dsnDriver`
// gives it for a DSN name), as registered; nullptr when it is none of `drivers`.
const RegisteredDriver* namedDriver(std::u16string_view connect, const std::vector<RegisteredDriver>& drivers,
                                    std::u16string (*dsnDriver)(std::u16string_view dsn, void* ctx), void* ctx);

// The string as it goes to a driver of `kind`: the engine's pairs added where that
// driver reads them first or last.
std::u16string withDriverOptions(std::u16string_view connect, DriverKind kind);

// The rows the PostgreSQL driver's cursor reads at a time.
inline constexpr int kPostgresFetchRows = 8192;

}  // namespace gp
