// How an ODBC connection hands over texts and takes statements: whether binding texts as
// SQL_C_CHAR gives UTF-8, which the columns take as they come, or whether they must come
// through the wide (UTF-16) calls; and whether a statement must go to the driver narrow.
//
// A driver converts SQL_C_CHAR texts to the client's character set: a Unicode driver to
// the one the environment's locale names (on Windows the ANSI code page), an ANSI driver
// to its connection's. Rather than guess that set from the locale, the connection is
// asked: a Latin letter, a CJK ideograph and a character past the BMP (no legacy set
// holds all three), selected and fetched narrow, must come back as exactly their UTF-8.
// Selected twice in one statement: built from code points (an ASCII statement, which
// reaches every driver unchanged) for the texts, as a literal for the statements.
// The wide path proves nothing more, and it can be the broken one: the PostgreSQL ANSI
// driver refuses every SQL_C_WCHAR binding, so through it texts read only narrow.
#pragma once
#include "data/engines/odbc_connect.h"
#include "data/engines/odbc_statement.h"
#include "platform/odbc_api.h"

namespace gp {

struct TextPaths {
  // Texts bound as SQL_C_CHAR arrive as UTF-8.
  bool utf8Texts = false;
  // Statements (and the names of result columns) must pass narrow, as UTF-8. For a
  // driver without wide calls the driver manager narrows a wide statement itself, unit
  // by unit (unixODBC keeps the low byte: U+00E9 becomes the byte E9, U+4E2D the byte
  // 2D), so a literal or a name past ASCII reaches the server changed and the statement
  // gives other rows. Only where the letters as a literal come back changed through the
  // wide call and whole, with narrow texts of UTF-8, through the narrow one.
  bool narrowStatements = false;
  // Statements past ASCII would reach the server changed and neither call can pass them
  // whole (the wide call changed the letters, and narrow texts are not UTF-8), so they
  // are refused: the driver manager's narrowing can make a letter a quote or a ";"
  // (U+0127 gives 27, U+013B gives 3B) after the statement check has read the text.
  bool asciiStatementsOnly = false;
};

// How `dbc` hands over texts and takes statements. Runs a constant statement of its own
// (checked as a record source is) once, and once more narrow when its literal came back
// changed; any failure, mismatch or doubt leaves a path as it was (wide), and the
// connection as it was (the caller runs it before any transaction of its own).
TextPaths textPaths(SQLHDBC dbc, SqlDialect dialect, DriverKind kind);

// What the probe's answers decide: whether its row came back, and whether each of its
// two columns (fetched narrow) was exactly the letters' UTF-8. `narrow` asks again
// through the narrow call, only when the wide answer leaves the question open.
struct ProbeAnswer {
  bool fetched = false, built = false, literal = false;
};
template <class AskNarrow>
TextPaths textPathsFrom(ProbeAnswer wide, AskNarrow&& narrow) {
  if (wide.literal) return {wide.built, false, false};
  // From here on the wide call (where the row came back at all) changed the literal.
  if (wide.fetched && !wide.built) return {false, false, true};
  const ProbeAnswer again = narrow();
  if (again.built && again.literal) return {true, true, false};
  return {wide.built, false, wide.fetched};
}

}  // namespace gp
