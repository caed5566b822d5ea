// Words, colours and short texts that the reports show.
#pragma once

#include <cstdint>

namespace navdigest {

uint32_t GT_UTIL_GetMaxRhumbs();
const char* GT_UTIL_GetRhumbName(uint32_t index);
const char* GT_UTIL_DirectionToRhumbName(double direction_deg);

// Colours are 0xRRGGBB.
constexpr uint32_t GT_COLOR_GREY = 0xCCCCCCu;
const char* GT_UTIL_ColorToString(int32_t color);
// KML aabbggrr code of a named colour, 0 for any other.
uint32_t GT_UTIL_ColorToCode(int32_t color);
uint32_t GT_UTIL_GnssModeToColor(uint32_t mode);
const char* GT_UTIL_GnssModeToString(uint32_t mode);

// "1d 1h 1m 1.5s"; cut to the buffer, never overrun.
uint32_t GT_UTIL_SecToDHMS(char* buf, uint32_t size, double seconds);
// "1023 B", "1.0 KB", "1.0 MB", "1.0 GB".
uint32_t GT_UTIL_BytesToKMGB(uint64_t bytes, char* buf, uint32_t size);

}  // namespace navdigest
