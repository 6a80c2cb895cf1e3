// UTF-16 helpers. The control's strings are UTF-16 like the platform's counted wide
// strings; lengths and caret positions count UTF-16 units. These helpers convert at the
// edges (files, terminals, SQLite) and nowhere else.
#pragma once
#include <string>
#include <string_view>

namespace gp {

// UTF-8 to UTF-16; ill-formed parts become U+FFFD (the decoder is utf8.h's).
std::u16string u16(std::string_view utf8);
// UTF-16 to UTF-8; lone surrogates become U+FFFD.
std::string utf8(std::u16string_view text);
// One code point (at most U+10FFFF, not a surrogate) appended as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

// Blanks (character 32 only) removed at both ends.
std::u16string trimBlanks(std::u16string_view text);
// `text` between two `quote`s, each `quote` inside doubled: how a quoted SQL identifier
// and a text literal of a criterion both escape, so what is read back is `text`.
std::u16string quoteDoubled(std::u16string_view text, char16_t quote);

// ASCII-only case folding, for names and keywords of our own formats.
std::u16string asciiLower(std::u16string_view text);
bool equalsIgnoreAsciiCase(std::u16string_view a, std::u16string_view b);

// Case folding for the words a date or a truth value may hold: ASCII plus the Latin-1
// capitals (U+00C0 to U+00DE but for the multiplication sign) that the regional presets use.
char16_t latin1Lower(char16_t c);
bool equalsIgnoreLatin1Case(std::u16string_view a, std::u16string_view b);

}  // namespace gp
