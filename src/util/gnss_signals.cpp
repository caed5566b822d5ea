#include "util/gnss_signals.h"

namespace navdigest {

namespace {

const char* const system_names[GNSS_SYSTEM_COUNT] = {"GPS", "SBAS", "GLONASS", "BeiDou", "Galileo"};

}  // namespace

const char* gnss_system_name(GnssSystem system)
{
    const auto index = static_cast<uint32_t>(system);
    return index < GNSS_SYSTEM_COUNT ? system_names[index] : "?";
}

char gnss_constellation_letter(uint8_t code)
{
    return code <= GNSS_SIGNAL_CODE_MAX ? gnss_signal_codes[code].letter : '?';
}

const char* gnss_signal_name(uint8_t code)
{
    return code <= GNSS_SIGNAL_CODE_MAX ? gnss_signal_codes[code].signal : "?";
}

const char* gnss_band_name(uint8_t code)
{
    return code <= GNSS_SIGNAL_CODE_MAX ? gnss_signal_codes[code].band : "?";
}

}  // namespace navdigest
