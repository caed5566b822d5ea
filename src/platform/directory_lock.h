// An exclusive lock on a directory, held while the object lives (flock on
// the directory itself, so no lock file is ever left behind). Conversions
// that put their reports in place in one directory take it for that step and
// so do it one after the other: of two conversions of logs with the same
// base name, the last to finish leaves its whole set. Where the lock cannot
// be had the step goes on without it; each file is still whole on its own.
#pragma once

#include <string>

namespace navdigest {

class DirectoryLock {
public:
    // dir: "" for the current directory.
    explicit DirectoryLock(const std::string& dir);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace navdigest
