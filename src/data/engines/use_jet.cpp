// Compiled into each program that links GridPick::Jet in a shared build: a reference to the
// Jet engine from the program's own code, so that a linker that drops the libraries a
// program does not refer to (--as-needed) keeps the engine's. The core's table refers to
// the engine only weakly (engine.h).
namespace gp {
struct Engine;
extern const Engine jetEngine;
namespace {
[[gnu::used]] const void* const kJetEngineLinked = &jetEngine;
}  // namespace
}  // namespace gp
