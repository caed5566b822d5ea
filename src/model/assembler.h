// Epoch assembly: merges decoded records into one epoch and hands every
// finished epoch to the writers.
#pragma once

#include <cstdint>

#include "model/gtm.h"

uint32_t GT_GTM_Init(const GTM_Options* options);
// Returns 1 when the identifier is a handled type, else 0. The size is unused.
uint32_t GT_GTM_New_Message(uint32_t gtm_id, const void* record, uint32_t record_size);
void SendAllOutAndClear();
uint32_t GT_GTM_End();

// The receiver information of the current file, kept until the next Init.
const GTM_RxInfo& GT_GTM_RxInfo();
