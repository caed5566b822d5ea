/*
 * Creates one directory or a whole missing chain of them, and reads a monotonic clock in
 * milliseconds for timing.
 */
#include "platform/plm.h"

#include <cerrno>
#include <ctime>
#include <string>
#include <sys/stat.h>

namespace navdigest {

char os::dir_separator()
{
    return '/';
}

int os::make_directory(const char* path)
{
    if (mkdir(path, 0755) == 0) return 0;
    if (errno != EEXIST) return errno;
    // An existing file of another kind is no directory to write into.
    struct stat st;
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) return 0;
    return EEXIST;
}

int os::make_directories(const char* path)
{
    const int error = os::make_directory(path);
    if (error != ENOENT) return error;
    // Only a missing parent (ENOENT) leads here: trailing slashes and the last component are cut
    // off, so "a/b/c/" gives the parent "a/b". That parent is made recursively, then the path is
    // tried again. A bare name or "/x" has no parent to make, so it keeps ENOENT.
    std::string parent(path);
    while (!parent.empty() && parent.back() == '/') parent.pop_back();
    const size_t slash = parent.rfind('/');
    if (slash == std::string::npos || slash == 0) return error;
    parent.resize(slash);
    if (const int parent_error = os::make_directories(parent.c_str()); parent_error != 0) return parent_error;
    return os::make_directory(path);
}

uint64_t os::monotonic_ms()
{
    // Read through the vDSO: no system call.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds and nanoseconds become whole milliseconds: 5 s and 250000000 ns give 5250.
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

}  // namespace navdigest
