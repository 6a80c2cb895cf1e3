// How an ODBC connection hands over texts and takes statements: whether binding texts as
// SQL_C_CHAR gives UTF-8, which the columns take as they come, or whether they must come
// through the wide (UTF-16) calls; and whether a statement must go to the driver narrow.
//
// A driver converts SQL_C_CHAR texts to the client's character set: a Unicode driver to
// the one the environment's locale names (on Windows the ANSI code page), an ANSI driver
// to its connection's. Rather than guess that set from the locale, the connection is
// asked: a Latin letter, a CJK ideograph and a character past the BMP (no legacy set
// holds all three), selected and fetched narrow, must come back as exactly their UTF-8.
// The wide path proves nothing more, and it can be the broken one: the PostgreSQL ANSI
// driver refuses every SQL_C_WCHAR binding, so through it texts read only narrow.
#pragma once
#include "data/engines/odbc_connect.h"
#include "data/engines/odbc_statement.h"
#include "platform/odbc_api.h"

namespace gp {

// Whether texts bound as SQL_C_CHAR on `dbc` arrive as UTF-8. Runs one statement of its
// own (a constant, checked as a record source is); any failure, mismatch or doubt gives
// false, and the connection is as it was (the caller runs it before any transaction of
// its own).
bool handsUtf8Texts(SQLHDBC dbc, SqlDialect dialect, DriverKind kind);

// Whether statements (and the names of result columns) must pass narrow, as UTF-8. For a
// driver without wide calls the driver manager narrows a wide statement itself, unit by
// unit (unixODBC keeps the low byte: U+00E9 becomes the byte E9, U+4E2D the byte 2D), so
// a literal or a name past ASCII reaches the server changed and the statement gives
// other rows. True only where texts hand UTF-8 (`utf8Texts`), the probe's letters as a
// literal come back changed through the wide call and whole through the narrow one.
bool takesNarrowStatements(SQLHDBC dbc, SqlDialect dialect, DriverKind kind, bool utf8Texts);

}  // namespace gp
