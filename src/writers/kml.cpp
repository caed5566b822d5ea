#include "writers/kml.h"

uint32_t GT_GTM_KML_Open(const char*, const KML_Options*) { return 0; }
uint32_t GT_GTM_KML_Placemark(const GTM_DataSet*) { return 0; }
uint32_t GT_GTM_KML_Placemark_Base(const GTM_BaseDataSet*) { return 0; }
uint32_t GT_GTM_KML_Close() { return 1; }
