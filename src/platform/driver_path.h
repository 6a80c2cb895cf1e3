// A file's path as an ODBC driver of this system expects it in a connection string. On
// Windows that is the Windows path, except under Wine, whose ODBC bridge hands it to a
// Linux driver: there it is the file's Unix path (wine_get_unix_file_name). On POSIX it is
// the path itself. posix/driver_path.cpp and win/driver_path.cpp are the two sides.
#pragma once
#include <string>

namespace gp {

// Empty when the path has no form the drivers can read (a Windows path outside Wine's
// drives).
std::u16string pathForOdbcDriver(const std::u16string& path);

}  // namespace gp
