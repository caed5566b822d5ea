// Gnuplot scripts that plot the tracking CSV: signals per band, and C/N0 per
// constellation for every constellation in the mask.
#pragma once

#include <cstdint>

#include "writers/plt_series.h"

// Bits of the constellation mask.
constexpr uint32_t GT_CONST_GPS = 1u << 0;
constexpr uint32_t GT_CONST_GLONASS = 1u << 1;
constexpr uint32_t GT_CONST_GALILEO = 1u << 2;
constexpr uint32_t GT_CONST_BEIDOU = 1u << 3;
constexpr uint32_t GT_CONST_SBAS = 1u << 4;

// trk_base: the tracking CSV path without ".csv" (ends in "-trk").
uint32_t GT_GTM_PLT_TRK_Create(const char* trk_base, const char* input_path, const PLT_Options* options,
                               uint32_t constellation_mask);
