#include "platform/plm.h"

char GT_PLM_FS_DIR_Separator() { return 0x2F; }
uint32_t GT_PLM_FS_DIR_Create(const char*) { return 1; }
uint32_t GT_PLM_FS_FILE_Delete(const char*) { return 0; }
int GT_PLM_OS_SYS_KbNoEcho(int) { return 0; }
int GT_PLM_OS_SYS_KbHit() { return 0; }
uint64_t GT_PLM_OS_TimeFromStartMs() { return 0; }
