// Names of the QBP message types the program knows.
#pragma once

#include <cstdint>

namespace navdigest::qbp {

// Bits 24-30 of the identifier are ignored; "Unknown" when not catalogued.
const char* message_name(uint32_t id);

}  // namespace navdigest::qbp
