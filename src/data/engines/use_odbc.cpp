// Compiled into each program that links GridPick::Odbc in a shared build: a reference to
// the ODBC engine from the program's own code, so that a linker that drops the libraries a
// program does not refer to (--as-needed) keeps the engine's. The core's table refers to
// the engine only weakly (engine.h).
namespace gp {
struct Engine;
extern const Engine odbcEngine;
namespace {
[[gnu::used]] const void* const kODBCEngineLinked = &odbcEngine;
}  // namespace
}  // namespace gp
