#include "writers/csv_ins.h"

uint32_t GT_GTM_CSV_INS_Open(const char*, const CSV_Options*) { return 0; }
uint32_t GT_GTM_CSV_INS_Line(const GTM_InsDataSet*) { return 0; }
uint32_t GT_GTM_CSV_INS_Close() { return 1; }
