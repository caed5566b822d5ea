#include "writers/stats.h"

uint32_t GT_GTM_STATS_Open(const char*, const STATS_Options*) { return 0; }
uint32_t GT_GTM_STATS_Add(const GTM_DataSet*) { return 0; }
uint32_t GT_GTM_STATS_Output(const char*, const char*, uint32_t* mask) { *mask = 0; return 0; }
uint32_t GT_GTM_STATS_Close() { return 1; }
