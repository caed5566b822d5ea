// The few operating-system services the program needs.
#pragma once

#include <cstdint>

namespace navdigest::os {

char dir_separator();
// 0 when the directory exists afterwards (created or already there), else
// the errno of the failure (EEXIST when something other than a directory has
// that name).
int make_directory(const char* path);
// As make_directory, with every missing parent created first.
int make_directories(const char* path);
// Milliseconds of a monotonic clock from an arbitrary start (wall time, not
// processor time); callers may keep the low 32 bits and compare them as
// unsigned numbers.
uint64_t monotonic_ms();

}  // namespace navdigest::os
