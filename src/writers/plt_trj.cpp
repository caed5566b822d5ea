#include "writers/plt_trj.h"

uint32_t GT_GTM_PLT_TRJ_Open(const char*, const char*, const PLT_Options*) { return 0; }
uint32_t GT_GTM_PLT_TRJ_Point(const GTM_DataSet*) { return 0; }
uint32_t GT_GTM_PLT_TRJ_Close() { return 1; }

uint32_t GT_GTM_PLT_BSLN_TRJ_Open(const char*, const char*, const PLT_Options*) { return 0; }
uint32_t GT_GTM_PLT_BSLN_TRJ_Point(const GTM_DataSet*) { return 0; }
uint32_t GT_GTM_PLT_BSLN_TRJ_Close() { return 1; }
