// Local time, the one place that asks the system for the time zone: localtime_r on POSIX,
// localtime_s on Windows (posix/localtime.cpp, win/localtime.cpp), both safe to call from
// any thread.
#pragma once
#include <ctime>

namespace gp {

// The broken-down local time of `t`; all fields 0 when the system cannot say.
std::tm localTime(std::time_t t);

}  // namespace gp
