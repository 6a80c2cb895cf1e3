// The dual interface's table of entries as C++ text, derived from the control's function
// table: one line a function, in table order, each naming the entry as the IDL compiler's
// header names it, its parameters with their C++ types, and whether a result comes back.
// The Windows library compiles the committed copy (generated/dual_entries.inc) into the
// vtable (dual_vtable.cpp); a test regenerates it here and compares, so the vtable and the
// member table cannot part. This file is plain C++ and builds on every platform.
#pragma once
#include <string>

namespace gp::com {

// Lines of the form
//   GP_DUAL_RESULT(7, get_BackColor, (OLE_COLOR* r), (), r)
//   GP_DUAL_VOID(8, put_BackColor, (OLE_COLOR a0), (a0))
// after a short comment saying where the text comes from.
std::string dualEntriesText();

}  // namespace gp::com
