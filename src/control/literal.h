// The literal language of values: how a Variant is written in a script, in a trace line
// and in the command-line host's output, and how that text is read back. The writer and
// the reader live together in literal.cpp, so a form one of them learns the other learns
// too: every value the writer writes reads back equal (a NaN as a NaN of its type).
//
// Forms: Empty Null Nothing Missing True False Boolean(n); 5 (Integer) I4(5) R4(0.1) 1.5
// R8(2) CY(1.25) with suffixes 5% 5& 5! 5# 1.25@ and &HFF / &O17; "text" with \" \\ \n \t
// \uXXXX (a lone surrogate and control characters are written as \uXXXX); #12/25/2020#
// and #12/25/2020 10:30:00# (month first), Date(N) for day numbers the # form cannot
// hold; <Font Name="Arial" Size=10 Bold=True Italic=True> and <Picture Width=16
// Height=15>. Other objects are written for show (<Recordset RecordCount=3 Fields=2>)
// and are not read.
//
// The script language around the literals (commands, $SAMPLE) is the command-line
// host's (apps/gridpick/script.h).
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/variant.h"

namespace gp {

// A literal that does not read; the message says why, in the script's words.
struct LiteralError {
  std::string message;
};

// ---- Writing
std::string writeLiteral(const Variant& v);
std::string quoteLiteral(const std::u16string& text);  // a string literal

// ---- Reading. Each throws LiteralError.
// One whole literal, blanks around it allowed. Fonts and pictures come back as fresh
// objects.
Variant readLiteral(std::string_view text);
// The pieces a tokenizer of a larger language hands over:
// a string literal at `pos` (its opening quote); `pos` ends after the closing quote.
std::u16string readStringLiteral(std::string_view text, size_t& pos);
// one escape at `pos` (its backslash), appended to `out`; `pos` ends after it.
void readEscape(std::string_view text, size_t& pos, std::u16string& out);
// a date literal's text between its # signs.
Variant readDateLiteral(std::string_view inside);
// an object literal's text between < and >.
Variant readObjectLiteral(std::string_view inside);
// a word: a keyword, a number or a typed literal such as I4(5).
Variant readWordLiteral(std::string_view word);
// a number alone (5, 1.5, &HFF, 5&); nullopt when the word does not look like a number.
std::optional<Variant> readNumberLiteral(std::string_view word);

}  // namespace gp
