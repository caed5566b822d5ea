#include "writers/plt_trk.h"

uint32_t GT_GTM_PLT_TRK_Create(const char*, const char*, const PLT_Options*, uint32_t) { return 0; }
