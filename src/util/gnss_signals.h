// The signal codes of the tracking and observation messages: the
// constellation, the signal and the band each code stands for.
#pragma once

#include <cstdint>
#include <string_view>

namespace navdigest {

// Codes 0 to 20 are known; a larger code names no constellation or signal.
constexpr uint8_t GNSS_SIGNAL_CODE_MAX = 20;

enum class GnssSystem : uint8_t { Gps, Sbas, Glonass, BeiDou, Galileo, Unknown };
constexpr uint32_t GNSS_SYSTEM_COUNT = 5;  // the known ones, Gps to Galileo

// The system's bit in a mask of constellations.
constexpr uint32_t system_bit(GnssSystem system)
{
    return 1u << static_cast<uint32_t>(system);
}

// The band a code's signals are counted in: the tracking CSV's C/N0 columns,
// the epoch's signal counts and the message log's tracking summaries. Codes
// of the other signals are counted nowhere.
enum class CountedBand : uint8_t { None, GpsL1, GpsL2, Sbas, GloG1, GloG2, BdsB1, BdsB2, GalE1, GalE2 };

struct GnssSignalCode {
    GnssSystem system;
    char letter;         // the message log's constellation letter
    std::string_view signal;  // the message log's signal name: its length known, it is copied without a scan
    const char* band;    // the band, named as the tracking CSV's columns where it has one
    CountedBand counted;
};

// Indexed by the code; inline, since the tracking messages look up every entry.
inline constexpr GnssSignalCode gnss_signal_codes[GNSS_SIGNAL_CODE_MAX + 1] = {
    {GnssSystem::Gps, 'G', "L1C", "L1", CountedBand::GpsL1},
    {GnssSystem::Gps, 'G', "L2C", "L2", CountedBand::GpsL2},
    {GnssSystem::Sbas, 'S', "L1C", "L1", CountedBand::Sbas},
    {GnssSystem::Glonass, 'R', "G1C", "G1", CountedBand::GloG1},
    {GnssSystem::Glonass, 'R', "G2C", "G2", CountedBand::GloG2},
    {GnssSystem::Gps, 'G', "L1P", "L1", CountedBand::GpsL1},
    {GnssSystem::Gps, 'G', "L2P", "L2", CountedBand::GpsL2},
    {GnssSystem::Gps, 'G', "L2C", "L2", CountedBand::None},
    {GnssSystem::Gps, 'G', "L2C", "L2", CountedBand::None},
    {GnssSystem::Gps, 'G', "L5I", "L5", CountedBand::None},
    {GnssSystem::Gps, 'G', "L5Q", "L5", CountedBand::None},
    {GnssSystem::Gps, 'G', "L5X", "L5", CountedBand::None},
    {GnssSystem::BeiDou, 'B', "B1", "B1", CountedBand::BdsB1},
    {GnssSystem::BeiDou, 'B', "B2", "B2", CountedBand::BdsB2},
    {GnssSystem::Galileo, 'E', "E1B", "E1", CountedBand::GalE1},
    {GnssSystem::Galileo, 'E', "E1C", "E1", CountedBand::None},
    {GnssSystem::Galileo, 'E', "E1X", "E1", CountedBand::None},
    {GnssSystem::Galileo, 'E', "E6B", "E6", CountedBand::None},
    {GnssSystem::Galileo, 'E', "E6C", "E6", CountedBand::None},
    {GnssSystem::Galileo, 'E', "E6X", "E6", CountedBand::None},
    {GnssSystem::Galileo, 'E', "E7I", "E2", CountedBand::GalE2},
};

inline GnssSystem gnss_system(uint8_t code)
{
    return code <= GNSS_SIGNAL_CODE_MAX ? gnss_signal_codes[code].system : GnssSystem::Unknown;
}

// The message log's one-letter constellation: 'G', 'S', 'R', 'B', 'E'; '?'
// above code 20.
inline char gnss_constellation_letter(uint8_t code)
{
    return code <= GNSS_SIGNAL_CODE_MAX ? gnss_signal_codes[code].letter : '?';
}

// The message log's signal name: "L1C", "L2C", "G1C", "L1P", "E1B", "B1",
// ...; "?" above code 20.
inline std::string_view gnss_signal_name(uint8_t code)
{
    return code <= GNSS_SIGNAL_CODE_MAX ? gnss_signal_codes[code].signal : "?";
}

// The band of the code, as the tracking CSV names its columns where it has
// one: "L1", "L2", "L5", "G1", "G2", "B1", "B2", "E1", "E6", "E2" (the
// Galileo band of code 20, the tracking CSV's second Galileo band); "?" above
// code 20.
inline const char* gnss_band_name(uint8_t code)
{
    return code <= GNSS_SIGNAL_CODE_MAX ? gnss_signal_codes[code].band : "?";
}

inline CountedBand counted_band(uint8_t code)
{
    return code <= GNSS_SIGNAL_CODE_MAX ? gnss_signal_codes[code].counted : CountedBand::None;
}

// "GPS", "SBAS", "GLONASS", "BeiDou", "Galileo"; "?" for Unknown.
const char* gnss_system_name(GnssSystem system);

}  // namespace navdigest
