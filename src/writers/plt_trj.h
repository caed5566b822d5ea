// Gnuplot trajectory scripts: the receiver's track relative to its first
// position, and the RTK baseline vector relative to the base.
#pragma once

#include <cstdint>

#include "model/gtm.h"
#include "writers/plt_series.h"

uint32_t GT_GTM_PLT_TRJ_Open(const char* path, const char* input_path, const PLT_Options* options);
uint32_t GT_GTM_PLT_TRJ_Point(const GTM_DataSet* data);
uint32_t GT_GTM_PLT_TRJ_Close();

uint32_t GT_GTM_PLT_BSLN_TRJ_Open(const char* path, const char* input_path, const PLT_Options* options);
uint32_t GT_GTM_PLT_BSLN_TRJ_Point(const GTM_DataSet* data);
uint32_t GT_GTM_PLT_BSLN_TRJ_Close();
