// Which build of the control an instance is: the form file records it, the control's
// members and texts follow it.
#pragma once

namespace gp {

enum class Build { V196, V180 };

}  // namespace gp
