// Inertial CSV: one line per inertial record.
#pragma once

#include <cstdint>

#include "model/gtm.h"
#include "writers/csv_nav.h"

uint32_t GT_GTM_CSV_INS_Open(const char* path, const CSV_Options* options);
uint32_t GT_GTM_CSV_INS_Line(const GTM_InsDataSet* data);
uint32_t GT_GTM_CSV_INS_Close();
