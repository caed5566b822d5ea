// The few operating-system services the program needs.
#pragma once

#include <cstdint>

namespace navdigest {

char GT_PLM_FS_DIR_Separator();
// 0 when the directory exists afterwards (created or already there), else 1.
uint32_t GT_PLM_FS_DIR_Create(const char* path);
// The same with the reason: 0, or the errno of the failure (EEXIST when
// something other than a directory has that name).
int make_directory(const char* path);
// As make_directory, with every missing parent created first.
int make_directories(const char* path);
// As make_directory for a directory of the program's own making (the -tow
// sub-directory): a symbolic link in its place is not followed, ELOOP.
int make_own_directory(const char* path);
// Always 0; a missing file is not an error.
uint32_t GT_PLM_FS_FILE_Delete(const char* path);
// on != 0: standard input without echo and line buffering; on == 0: restore.
int GT_PLM_OS_SYS_KbNoEcho(int on);
// 1 when a character can be read from standard input without waiting.
int GT_PLM_OS_SYS_KbHit();
// Milliseconds of a monotonic clock from an arbitrary start (wall time, not
// processor time); callers may keep the low 32 bits and compare them as
// unsigned numbers.
uint64_t GT_PLM_OS_TimeFromStartMs();

}  // namespace navdigest
