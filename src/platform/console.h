// The standard streams and the arguments of a command-line program: binary output, so
// that a trace is the same bytes on every system (Windows' text mode would write CR LF
// for each line feed), and the arguments in UTF-8 (Windows hands main() the ANSI code
// page's, in which most names of the world have no form).
// posix/console.cpp and win/console.cpp are the two sides.
#pragma once
#include <string>
#include <vector>

namespace gp {

// Sets standard output and standard error to binary; call before the first output.
void useBinaryStandardOutput();

// The program's arguments in UTF-8, the program's name first: main's own on POSIX, the
// wide command line's on Windows.
std::vector<std::string> commandLineArguments(int argc, char** argv);

}  // namespace gp
