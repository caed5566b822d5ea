// KML track for a globe viewer.
#pragma once

#include <cstdint>
#include <cstdio>

#include "model/gtm.h"

struct KML_Options {
    uint32_t output_rate_hz;  // 0 = every epoch, else 1, 2, 5 or 10
    uint8_t heading_mode;
    double heading_offset_deg;
    uint8_t show_base;
    uint8_t viewer_icons;  // the globe viewer's own icon sets
};

uint32_t GT_GTM_KML_Open(const char* path, const KML_Options* options);
uint32_t GT_GTM_KML_Placemark(const GTM_DataSet* data);
uint32_t GT_GTM_KML_Placemark_Base(const GTM_BaseDataSet* base);
uint32_t GT_GTM_KML_Close();
