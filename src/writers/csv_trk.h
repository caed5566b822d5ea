// Tracking CSV: per epoch the tracked-signal counts and the C/N0 of every
// satellite and band in fixed columns (251 in all).
#pragma once

#include <cstdint>

#include "model/gtm.h"
#include "writers/csv_nav.h"

uint32_t GT_GTM_CSV_TRK_Open(const char* path, const CSV_Options* options);
uint32_t GT_GTM_CSV_TRK_Line(const GTM_DataSet* data);
uint32_t GT_GTM_CSV_TRK_Close();
