#include "platform/plm.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <sys/select.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace navdigest {

namespace {

// Saved and modified attributes of standard input; errors of the terminal
// calls (standard input is no terminal) leave them untouched and harmless.
termios oldt{};
termios newt{};
// Only attributes actually read are ever written back.
bool oldt_saved = false;

}  // namespace

char GT_PLM_FS_DIR_Separator()
{
    return '/';
}

int make_directory(const char* path)
{
    if (mkdir(path, 0755) == 0) return 0;
    if (errno != EEXIST) return errno;
    // An existing file of another kind is no directory to write into.
    struct stat st;
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) return 0;
    return EEXIST;
}

int make_own_directory(const char* path)
{
    if (mkdir(path, 0755) == 0) return 0;
    if (errno != EEXIST) return errno;
    // lstat on "name/" would follow a link: the name is looked at without its slashes.
    std::string name(path);
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    struct stat st;
    if (lstat(name.c_str(), &st) != 0) return errno;
    if (S_ISLNK(st.st_mode)) return ELOOP;
    return S_ISDIR(st.st_mode) ? 0 : EEXIST;
}

uint32_t GT_PLM_FS_DIR_Create(const char* path)
{
    return make_directory(path) == 0 ? 0 : 1;
}

int make_directories(const char* path)
{
    const int error = make_directory(path);
    if (error != ENOENT) return error;
    std::string parent(path);
    while (!parent.empty() && parent.back() == '/') parent.pop_back();
    const size_t slash = parent.rfind('/');
    if (slash == std::string::npos || slash == 0) return error;
    parent.resize(slash);
    if (const int parent_error = make_directories(parent.c_str()); parent_error != 0) return parent_error;
    return make_directory(path);
}

uint32_t GT_PLM_FS_FILE_Delete(const char* path)
{
    std::remove(path);
    return 0;
}

int GT_PLM_OS_SYS_KbNoEcho(int on)
{
    if (on == 0) return oldt_saved ? tcsetattr(STDIN_FILENO, TCSANOW, &oldt) : -1;
    if (tcgetattr(STDIN_FILENO, &oldt) != 0) return -1;
    oldt_saved = true;
    newt = oldt;
    newt.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    return tcsetattr(STDIN_FILENO, TCSANOW, &newt);
}

int GT_PLM_OS_SYS_KbHit()
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(STDIN_FILENO, &readable);
    timeval no_wait{0, 0};
    return select(STDIN_FILENO + 1, &readable, nullptr, nullptr, &no_wait) > 0 ? 1 : 0;
}

uint64_t GT_PLM_OS_TimeFromStartMs()
{
    // Read through the vDSO: no system call.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

}  // namespace navdigest
