#include "writers/csv_trk.h"

uint32_t GT_GTM_CSV_TRK_Open(const char*, const CSV_Options*) { return 0; }
uint32_t GT_GTM_CSV_TRK_Line(const GTM_DataSet*) { return 0; }
uint32_t GT_GTM_CSV_TRK_Close() { return 1; }
