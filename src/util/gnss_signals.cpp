/*
 * Names the five known constellations by their GnssSystem value; Unknown and any larger value give
 * "?".
 */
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

}  // namespace navdigest
