// The text of a record source, as every engine reads it: whether it is one table or
// view name (plain, [bracketed], "quoted" or `quoted`) or a statement, and the refusal
// every engine gives for a source it will not run.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace gp {

// The table or view name a record source stands for when it is one identifier; nullopt
// when it is anything else.
std::optional<std::u16string> identifierForm(std::u16string_view s);

// Skips blanks, semicolons (when `semicolons`) and SQL comments from `p`.
const char* skipFiller(const char* p, bool semicolons);
// Whether `p` starts with `keyword` (upper case) as a whole word, in any case.
bool startsWithKeyword(const char* p, const char* keyword);
// Whether the statement (UTF-8) starts, after blanks and comments, with SELECT, WITH or
// VALUES: the only statements a record source may be.
bool startsAsQuery(const char* sql);

// Error 3219 naming why the record source is refused.
[[noreturn]] void refuseSource(const std::u16string& source, const std::u16string& why);

// `name` as a quoted identifier: inside `quote`, each `quote` in it doubled.
std::u16string quoteIdentifier(std::u16string_view name, char16_t quote = u'"');

}  // namespace gp
