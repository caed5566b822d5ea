// Words, colours and short texts that the reports show.
#pragma once

#include <cstdint>

namespace navdigest {

uint32_t rhumb_count();
const char* rhumb_name(uint32_t index);
const char* direction_rhumb_name(double direction_deg);

// Colours are 0xRRGGBB.
constexpr uint32_t COLOR_GREY = 0xCCCCCCu;
const char* color_name(int32_t color);
// KML aabbggrr code of a named colour, 0 for any other.
uint32_t kml_color_code(int32_t color);
// The position modes of a fix; a heading and a baseline have the same ones.
// The codes are those the reports print; a receiver may send others, which
// are named "Unknown".
enum class PositionMode : uint8_t {
    NoFix = 0,
    Sps = 1,
    Dgps = 2,
    RtkFloat = 3,
    RtkFixed = 4,
    Dr = 5,
    Sbas = 6,
    Manual = 7,
    Simulator = 8,
};
constexpr uint8_t mode_code(PositionMode mode)
{
    return static_cast<uint8_t>(mode);
}
uint32_t mode_color(PositionMode mode);
const char* mode_name(PositionMode mode);

// "1d 1h 1m 1.5s"; cut to the buffer, never overrun.
uint32_t duration_text(char* buf, uint32_t size, double seconds);
// "1023 B", "1.0 KB", "1.0 MB", "1.0 GB".
uint32_t byte_count_text(uint64_t bytes, char* buf, uint32_t size);

}  // namespace navdigest
