// Gnuplot time-series scripts with inline data, one quantity against GPS TOW,
// coloured by solution mode: altitude, speed, satellites used, corrections
// age and RTK baseline.
#pragma once

#include <cstdint>

#include "model/gtm.h"

constexpr int PLT_TITLE_LEN = 21;

struct PLT_Options {
    uint8_t heading_mode;
    double heading_offset_deg;
    char title[PLT_TITLE_LEN];  // "<title> - " cut to 20 characters, or empty
};

uint32_t GT_GTM_PLT_ALT_Open(const char* path, const char* input_path, const PLT_Options* options);
uint32_t GT_GTM_PLT_ALT_Point(const GTM_DataSet* data);
uint32_t GT_GTM_PLT_ALT_Close();

uint32_t GT_GTM_PLT_SPD_Open(const char* path, const char* input_path, const PLT_Options* options);
uint32_t GT_GTM_PLT_SPD_Point(const GTM_DataSet* data);
uint32_t GT_GTM_PLT_SPD_Close();

uint32_t GT_GTM_PLT_SVS_Open(const char* path, const char* input_path, const PLT_Options* options);
uint32_t GT_GTM_PLT_SVS_Point(const GTM_DataSet* data);
uint32_t GT_GTM_PLT_SVS_Close();

uint32_t GT_GTM_PLT_CORR_AGE_Open(const char* path, const char* input_path, const PLT_Options* options);
uint32_t GT_GTM_PLT_CORR_AGE_Point(const GTM_DataSet* data);
uint32_t GT_GTM_PLT_CORR_AGE_Close();

uint32_t GT_GTM_PLT_BSLN_Open(const char* path, const char* input_path, const PLT_Options* options);
uint32_t GT_GTM_PLT_BSLN_Point(const GTM_DataSet* data);
uint32_t GT_GTM_PLT_BSLN_Close();
