// The built-in tour: a script over the sample database whose echo lines explain the
// trace between them.
#pragma once
#include <string_view>

namespace gp::cli {

std::string_view tourScript();

}  // namespace gp::cli
