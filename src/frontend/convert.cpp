#include "frontend/convert.h"

uint32_t GT_ConvertQB2GTM(const char*, const char*, const GTM_Options*, const KML_Options*, const PLT_Options*,
                          const CSV_Options*, const STATS_Options*, GT_ProgressCallback) { return 1; }
