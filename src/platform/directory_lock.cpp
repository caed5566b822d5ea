/*
 * Holds an exclusive flock on a directory while the object lives: the constructor opens the
 * directory and blocks for the lock, and closing the descriptor in the destructor releases it.
 */
#include "platform/directory_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace navdigest {

DirectoryLock::DirectoryLock(const std::string& dir)
{
    // An empty name means the current directory; if the open fails, fd_ stays negative and no lock
    // is taken.
    fd_ = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    int r;
    do {
        // Waits for the lock and retries when a signal interrupts the wait; any other failure
        // keeps the descriptor open without the lock.
        r = ::flock(fd_, LOCK_EX);
    } while (r != 0 && errno == EINTR);
}

DirectoryLock::~DirectoryLock()
{
    // Closing the descriptor releases the lock.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace navdigest
