#include "writers/plt_series.h"

uint32_t GT_GTM_PLT_ALT_Open(const char*, const char*, const PLT_Options*) { return 0; }
uint32_t GT_GTM_PLT_ALT_Point(const GTM_DataSet*) { return 0; }
uint32_t GT_GTM_PLT_ALT_Close() { return 1; }

uint32_t GT_GTM_PLT_SPD_Open(const char*, const char*, const PLT_Options*) { return 0; }
uint32_t GT_GTM_PLT_SPD_Point(const GTM_DataSet*) { return 0; }
uint32_t GT_GTM_PLT_SPD_Close() { return 1; }

uint32_t GT_GTM_PLT_SVS_Open(const char*, const char*, const PLT_Options*) { return 0; }
uint32_t GT_GTM_PLT_SVS_Point(const GTM_DataSet*) { return 0; }
uint32_t GT_GTM_PLT_SVS_Close() { return 1; }

uint32_t GT_GTM_PLT_CORR_AGE_Open(const char*, const char*, const PLT_Options*) { return 0; }
uint32_t GT_GTM_PLT_CORR_AGE_Point(const GTM_DataSet*) { return 0; }
uint32_t GT_GTM_PLT_CORR_AGE_Close() { return 1; }

uint32_t GT_GTM_PLT_BSLN_Open(const char*, const char*, const PLT_Options*) { return 0; }
uint32_t GT_GTM_PLT_BSLN_Point(const GTM_DataSet*) { return 0; }
uint32_t GT_GTM_PLT_BSLN_Close() { return 1; }
