// Navigation CSV: one line of 29 columns per epoch.
#pragma once

#include <cstdint>

#include "model/gtm.h"

struct CSV_Options {
    uint8_t heading_mode;
    double heading_offset_deg;  // added to the heading before it is printed
};

uint32_t GT_GTM_CSV_NAV_Open(const char* path, const CSV_Options* options);
uint32_t GT_GTM_CSV_NAV_Line(const GTM_DataSet* data);
uint32_t GT_GTM_CSV_NAV_Close();
