#include "writers/csv_nav.h"

uint32_t GT_GTM_CSV_NAV_Open(const char*, const CSV_Options*) { return 0; }
uint32_t GT_GTM_CSV_NAV_Line(const GTM_DataSet*) { return 0; }
uint32_t GT_GTM_CSV_NAV_Close() { return 1; }
