// The POSIX side of console.h: POSIX streams have no text mode, and the arguments are
// taken as they come (UTF-8 in a UTF-8 locale).
#include "platform/console.h"

namespace gp {

void useBinaryStandardOutput() {}

std::vector<std::string> commandLineArguments(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace gp
