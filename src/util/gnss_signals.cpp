#include "util/gnss_signals.h"

namespace navdigest {

namespace {

struct SignalCode {
    GnssSystem system;
    char letter;
    const char* signal;
    const char* band;
};

const SignalCode signal_codes[GNSS_SIGNAL_CODE_MAX + 1] = {
    {GnssSystem::Gps, 'G', "L1C", "L1"},     {GnssSystem::Gps, 'G', "L2C", "L2"},
    {GnssSystem::Sbas, 'S', "L1C", "L1"},    {GnssSystem::Glonass, 'R', "G1C", "G1"},
    {GnssSystem::Glonass, 'R', "G2C", "G2"}, {GnssSystem::Gps, 'G', "L1P", "L1"},
    {GnssSystem::Gps, 'G', "L2P", "L2"},     {GnssSystem::Gps, 'G', "L2C", "L2"},
    {GnssSystem::Gps, 'G', "L2C", "L2"},     {GnssSystem::Gps, 'G', "L5I", "L5"},
    {GnssSystem::Gps, 'G', "L5Q", "L5"},     {GnssSystem::Gps, 'G', "L5X", "L5"},
    {GnssSystem::BeiDou, 'B', "B1", "B1"},   {GnssSystem::BeiDou, 'B', "B2", "B2"},
    {GnssSystem::Galileo, 'E', "E1B", "E1"}, {GnssSystem::Galileo, 'E', "E1C", "E1"},
    {GnssSystem::Galileo, 'E', "E1X", "E1"}, {GnssSystem::Galileo, 'E', "E6B", "E6"},
    {GnssSystem::Galileo, 'E', "E6C", "E6"}, {GnssSystem::Galileo, 'E', "E6X", "E6"},
    {GnssSystem::Galileo, 'E', "E7I", "E2"},
};

const char* const system_names[GNSS_SYSTEM_COUNT] = {"GPS", "SBAS", "GLONASS", "BeiDou", "Galileo"};

}  // namespace

GnssSystem gnss_system(uint8_t code)
{
    return code <= GNSS_SIGNAL_CODE_MAX ? signal_codes[code].system : GnssSystem::Unknown;
}

const char* gnss_system_name(GnssSystem system)
{
    const auto index = static_cast<uint32_t>(system);
    return index < GNSS_SYSTEM_COUNT ? system_names[index] : "?";
}

char gnss_constellation_letter(uint8_t code)
{
    return code <= GNSS_SIGNAL_CODE_MAX ? signal_codes[code].letter : '?';
}

const char* gnss_signal_name(uint8_t code)
{
    return code <= GNSS_SIGNAL_CODE_MAX ? signal_codes[code].signal : "?";
}

const char* gnss_band_name(uint8_t code)
{
    return code <= GNSS_SIGNAL_CODE_MAX ? signal_codes[code].band : "?";
}

}  // namespace navdigest
