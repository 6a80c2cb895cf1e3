// The ODBC API's headers, in the order each system needs: Windows' <sql.h> uses types of
// <windows.h>, which must come first (with its min/max macros off); unixODBC's stand
// alone. Every file that calls ODBC includes this instead of <sql.h>.
#pragma once
#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>
