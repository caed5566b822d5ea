#include "util/present.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "util/fmt.h"

namespace navdigest {

namespace {

const char* const Rhumb_String[16] = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                      "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};

struct NamedColor {
    uint32_t color;  // 0xRRGGBB
    const char* name;
    uint32_t kml_code;  // 0xAABBGGRR
};

const NamedColor named_colors[] = {
    {0x000000, "Black", 0xFF000000}, {0x0000FF, "Blue", 0xFFFF0000},   {0x00FF00, "Green", 0xFF00FF00},
    {0x00FFFF, "Cyan", 0xFFFFFF00},  {0xFF0000, "Red", 0xFF0000FF},    {0xFF00FF, "Purple", 0xFFFF00FF},
    {0xFF8C00, "Orange", 0xFF008CFF}, {0xFFFF00, "Yellow", 0xFF00FFFF}, {0xFFFFFF, "White", 0xFFFFFFFF},
};

struct GnssMode {
    const char* name;
    uint32_t color;
};

// Indexed by the GTM position mode; codes past the table are "Unknown".
const GnssMode gnss_modes[] = {
    {"No Fix", COLOR_GREY}, {"SPS", 0xFF0000},       {"DGPS", 0x00FFFF},
    {"RTK Float", 0x0000FF},   {"RTK Fixed", 0x00FF00}, {"DR", 0x000000},
    {"SBAS", 0xFF00FF},        {"Manual", COLOR_GREY}, {"Simulator", COLOR_GREY},
};
constexpr uint32_t gnss_mode_count = sizeof gnss_modes / sizeof gnss_modes[0];

const NamedColor* find_color(int32_t color)
{
    for (const NamedColor& c : named_colors)
        if (static_cast<int32_t>(c.color) == color) return &c;
    return nullptr;
}

// Appends src, cut to the 9 characters of a scratch piece, to buf, cut so that
// buf never holds more than size - 1 characters.
void append_cut(char* buf, uint32_t size, char* src)
{
    src[9] = '\0';
    const size_t len = std::strlen(buf);
    if (len + 1 >= size) return;
    const size_t room = size - len - 1;
    const size_t n = std::min(std::strlen(src), room);
    std::memcpy(buf + len, src, n);
    buf[len + n] = '\0';
}

// Whole units of a count, cut toward zero. Counted in 64 bits, so that any
// duration a receiver's 64-bit millisecond counter can report is split, never
// wrapped; a negative or non-finite count has no whole units.
uint64_t whole_units(double v)
{
    return v >= 1.0 && v < 1.8e19 ? static_cast<uint64_t>(v) : 0;
}

// snprintf into buf of size bytes, through util/fmt: the same characters, cut
// the same way, whatever the process's locale.
__attribute__((format(printf, 3, 4))) void print_cut(char* buf, size_t size, const char* format, ...)
{
    if (size == 0) return;
    va_list args;
    va_start(args, format);
    *fmt::vformat(buf, buf + size - 1, format, args) = '\0';
    va_end(args);
}

}  // namespace

uint32_t rhumb_count()
{
    return 16;
}

const char* rhumb_name(uint32_t index)
{
    return index < 16 ? Rhumb_String[index] : "";
}

const char* direction_rhumb_name(double direction_deg)
{
    if (direction_deg >= 348.75 || direction_deg <= 11.25) return Rhumb_String[0];
    for (uint32_t i = 1; i < 16; ++i)
        if (direction_deg <= 11.25 + 22.5 * i) return Rhumb_String[i];
    return Rhumb_String[0];  // not a number
}

const char* color_name(int32_t color)
{
    const NamedColor* c = find_color(color);
    return c ? c->name : "Unknown";
}

uint32_t kml_color_code(int32_t color)
{
    const NamedColor* c = find_color(color);
    return c ? c->kml_code : 0;
}

uint32_t mode_color(PositionMode mode)
{
    return mode_code(mode) < gnss_mode_count ? gnss_modes[mode_code(mode)].color : COLOR_GREY;
}

const char* mode_name(PositionMode mode)
{
    return mode_code(mode) < gnss_mode_count ? gnss_modes[mode_code(mode)].name : "Unknown";
}

uint32_t duration_text(char* buf, uint32_t size, double seconds)
{
    if (size == 0) return 0;
    buf[0] = '\0';
    // Every piece lives in a 10-character scratch text: longer pieces are cut.
    char piece[32];

    const uint64_t d = whole_units(seconds / 86400.0);
    if (d != 0) {
        print_cut(piece, sizeof piece, "%llud ", static_cast<unsigned long long>(d));
        append_cut(buf, size, piece);
    }
    const double after_days = seconds - d * 86400.0;
    const uint64_t h = whole_units(after_days / 3600.0);
    if (h != 0 || buf[0] != '\0') {
        print_cut(piece, sizeof piece, "%lluh ", static_cast<unsigned long long>(h));
        append_cut(buf, size, piece);
    }
    const double after_hours = after_days - h * 3600.0;
    const uint64_t m = whole_units(after_hours / 60.0);
    if (m != 0 || buf[0] != '\0') {
        print_cut(piece, sizeof piece, "%llum ", static_cast<unsigned long long>(m));
        append_cut(buf, size, piece);
    }
    print_cut(piece, sizeof piece, "%.1fs", after_hours - m * 60.0);
    append_cut(buf, size, piece);
    return 0;
}

uint32_t byte_count_text(uint64_t bytes, char* buf, uint32_t size)
{
    if (bytes < 1024u) print_cut(buf, size, "%llu B", static_cast<unsigned long long>(bytes));
    else if (bytes < 1048576u) print_cut(buf, size, "%.1f KB", bytes / 1024.0);
    else if (bytes < 1073741824u) print_cut(buf, size, "%.1f MB", bytes / 1048576.0);
    else print_cut(buf, size, "%.1f GB", bytes / 1073741824.0);
    return 0;
}

}  // namespace navdigest
