// Statistics report ("-stats.txt"): figures accumulated over every epoch and
// written once the input is exhausted.
#pragma once

#include <cstdint>

#include "model/gtm.h"

constexpr int STATS_TITLE_LEN = 21;

struct STATS_Options {
    uint8_t rate_override;  // -r given
    double rate_hz;         // 10.0 unless -r says otherwise
    uint8_t heading_mode;
    double heading_offset_deg;
    char title[STATS_TITLE_LEN];
};

uint32_t GT_GTM_STATS_Open(const char* path, const STATS_Options* options);
uint32_t GT_GTM_STATS_Add(const GTM_DataSet* data);
// Writes the report and returns the constellation mask through the pointer.
uint32_t GT_GTM_STATS_Output(const char* program, const char* input_path, uint32_t* constellation_mask);
uint32_t GT_GTM_STATS_Close();
