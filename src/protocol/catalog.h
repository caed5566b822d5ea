// Names of the QBP message types the program knows.
#pragma once

#include <cstdint>

namespace navdigest {

// Bits 24-30 of the identifier are ignored; "Unknown" when not catalogued.
const char* GT_PROTO_QBP_UTIL_GetMsgName(uint32_t id);

}  // namespace navdigest
