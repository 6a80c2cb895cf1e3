// The Windows side's shared helpers: <windows.h> with its narrowing macros off, and the
// system's text for an error code. Included by win/*.cpp only.
#pragma once
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

namespace gp::win {

// The system's message for `code` (GetLastError's), without its closing line break.
std::u16string systemText(DWORD code);
inline const wchar_t* wide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

}  // namespace gp::win
