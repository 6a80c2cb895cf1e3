// Paths from and to our texts. Every path is made from UTF-8 or UTF-16 explicitly:
// std::filesystem::path(std::string) takes the narrow text in the system's code page,
// which on Windows is the ANSI code page, so a name outside it would change on the way.
// The same code serves every system (char8_t and char16_t conversions are defined by the
// standard library).
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace gp {

std::filesystem::path pathFromUtf8(std::string_view utf8);
std::filesystem::path pathFromUtf16(std::u16string_view utf16);
std::string utf8Path(const std::filesystem::path& path);
std::u16string utf16Path(const std::filesystem::path& path);

}  // namespace gp
