// One input log to the whole set of reports.
#pragma once

#include <cstdint>

#include "model/gtm.h"
#include "writers/csv_nav.h"
#include "writers/kml.h"
#include "writers/plt_series.h"
#include "writers/stats.h"

// Takes the percentage done; returns non-zero to stop the run.
using GT_ProgressCallback = uint8_t (*)(double percent);

constexpr uint32_t GT_CONVERT_DONE = 0;
constexpr uint32_t GT_CONVERT_FAILED = 1;
constexpr uint32_t GT_CONVERT_STOPPED = 8;

uint32_t GT_ConvertQB2GTM(const char* program, const char* input_path, const GTM_Options* gtm_options,
                          const KML_Options* kml_options, const PLT_Options* plt_options,
                          const CSV_Options* csv_options, const STATS_Options* stats_options,
                          GT_ProgressCallback progress);
