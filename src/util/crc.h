// The table-driven CRC of the frames.
#pragma once

#include <cstdint>

namespace navdigest {

// CRC-16, polynomial 0x1021, MSB first, no final XOR (XMODEM from 0).
uint16_t crc16(const uint8_t* data, int32_t len, uint32_t init);

}  // namespace navdigest
