// The record source of an ODBC opening, checked before it is sent: a table or view name,
// or exactly one query statement read as the server's own dialect reads it.
//
// The lexing follows the dialect (how names are quoted, which strings take backslash
// escapes, which comments nest or run to the line's end, where a comment is code), so
// that a `;` or a writing keyword hidden from us is hidden from the server too. A dialect
// we do not know is read every way we know, and a statement is refused when any of them
// refuses it. The check is one line of defence: the engine also makes the server refuse
// a second statement itself (a prepared statement where the driver has one) and runs it
// in a read-only transaction.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gp {

struct SqlDialect {
  enum class Kind { PostgreSQL, SQLite, MySQL, SqlServer, Unknown };
  Kind kind = Kind::Unknown;
};

// The dialect of a server from the driver's SQL_DBMS_NAME.
SqlDialect dialectOfDbms(std::u16string_view dbmsName);

// A table or view name, possibly schema-qualified (plain, "quoted", `quoted` or
// [bracketed] parts): its parts unquoted, or nullopt. The engine quotes them again with
// the driver's own identifier quote, so the bracket form is safe on every server.
std::optional<std::vector<std::u16string>> qualifiedName(std::u16string_view s);

// Error 3219 unless `source` is exactly one SELECT, WITH or VALUES statement (a `;` may
// end it, followed by nothing but blanks and comments) with no writing keyword and no
// refused function outside its literals and comments, as `dialect` reads it. Refused
// everywhere: load_extension and the SQLite driver's file functions; on PostgreSQL also
// the functions whose effects outside the transaction a read-only transaction cannot
// stop (signalling other sessions, advisory locks, notifications, server files and logs,
// replication, and those that run a query given as text).
void checkStatement(const std::u16string& source, SqlDialect dialect);

// The same before the server is known, read with the quoting most dialects share, so
// that a plain second statement or writing keyword is refused without connecting. Only
// an early answer: the check by the server's own dialect follows once connected.
void checkStatementBeforeConnecting(const std::u16string& source);

// The statement that has PostgreSQL itself read `source` before it runs: a DO block that
// opens a cursor over it (the text in dollar quotes of a tag it does not hold). The
// server plans the cursor and runs nothing of it; it refuses a cursor over more than one
// statement ("cannot open multi-query plan as cursor") or over anything but a query.
std::u16string postgresCursorCheck(std::u16string_view source);

}  // namespace gp
