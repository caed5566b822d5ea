/*
 * Maps a QBP message identifier to a printable name by a binary search over a constant table of
 * type numbers and names. The identifier is masked down to its type, the sorted table is searched,
 * and "Unknown" comes back for any type not listed. The returned pointers point into static
 * storage, so callers may keep them.
 */
#include "protocol/catalog.h"

#include <algorithm>
#include <iterator>

namespace navdigest {

namespace {

struct MessageName {
    uint32_t type;
    // A fixed array rather than a pointer, so the whole table is a constant aggregate that can be
    // checked while compiling.
    char name[64];
};

constexpr MessageName message_names[] = {
    {17, "TRK STATE DETAILED"},
    {19, "TRK STATE DEP B"},
    {23, "THREAD STATE"},
    {29, "UART STATE"},
    {30, "ACQ SV PROFILE DEP"},
    {31, "ACQ RESULT DEP"},
    {46, "ACQ SV PROFILE"},
    {47, "ACQ RESULT"},
    {65, "TRK STATE"},
    {72, "BASE POS ECEF"},
    {74, "OBS"},
    {97, "MEAS STATE"},
    {112, "ALMANAC GPS DEP"},
    {114, "ALMANAC GPS"},
    {115, "ALMANAC GLO"},
    {117, "GLO BIASES"},
    {129, "EPH GPS DEP E"},
    {134, "EPH GPS DEP F"},
    {136, "EPH GLO DEP D"},
    {137, "EPH BDS"},
    {138, "EPH GPS"},
    {139, "EPH GLO"},
    {140, "EPH SBAS"},
    {144, "IONO"},
    {145, "SV CONFIGURATION GPS"},
    {146, "GROUP DELAY DEP A"},
    {147, "GROUP DELAY DEP B"},
    {148, "GROUP DELAY"},
    {149, "EPH GAL"},
    {151, "SV AZ EL"},
    {165, "SETTINGS READ RESP"},
    {166, "SETTINGS READ BY IDX DONE"},
    {167, "SETTINGS READ BY IDX RESP"},
    {175, "SETTINGS WRITE RESP"},
    {181, "DEVICE MONITOR"},
    {189, "NET BANDWIDTH USAGE"},
    {190, "CELL MODEM STATUS"},
    {257, "EXT EVENT"},
    {258, "GPS TIME"},
    {259, "UTC TIME"},
    {520, "DOPS"},
    {521, "POS ECEF"},
    {522, "POS LLA"},
    {523, "BASELINE ECEF"},
    {524, "BASELINE NED"},
    {525, "VEL ECEF"},
    {526, "VEL NED"},
    {527, "BASELINE HDG"},
    {528, "CORR AGE"},
    {529, "POS LLA COV"},
    {530, "VEL NED COV"},
    {531, "VEL BODY"},
    {532, "POS ECEF COV"},
    {533, "VEL ECEF COV"},
    {544, "ORIENT QUAT"},
    {545, "ORIENT EULER"},
    {546, "ANGULAR RATE"},
    {1024, "NDB EVENT"},
    {1025, "LOG"},
    {1026, "FWD"},
    {1500, "SSR ORBIT CLK DEP A"},
    {1501, "SSR ORBIT CLK"},
    {1505, "SSR CODE BIASES"},
    {1510, "SSR PHASE BIASES"},
    {1515, "SSR STEC CORRECTION"},
    {1520, "SSR GRIDDED CORRECTION"},
    {1525, "SSR GRID DEFINITION"},
    {1600, "OSR"},
    {2304, "IMU RAW"},
    {2305, "IMU AUX"},
    {2306, "MAG RAW"},
    {2307, "ODOMETRY"},
    {30583, "SBAS RAW"},
    {65280, "STARTUP"},
    {65282, "DGNSS STATUS"},
    {65283, "INS STATUS"},
    {65535, "HEARTBEAT"},
};

// The build fails if an entry is added or removed without this count being changed with it.
static_assert(sizeof message_names / sizeof message_names[0] == 77);

constexpr bool by_type(const MessageName& a, const MessageName& b) { return a.type < b.type; }

// The message log looks up the name of every message: the table is kept in
// ascending type order so that a binary search finds it.
static_assert(std::is_sorted(std::begin(message_names), std::end(message_names), by_type));

}  // namespace

const char* qbp::message_name(uint32_t id)
{
    // The mask clears bits 24 to 30 and keeps bit 31 and the low 24 bits. For example, 0x7F000208
    // becomes 0x208, which is 520, "DOPS". Every listed type is below 2^31, so an identifier with
    // bit 31 set finds no entry.
    const uint32_t type = id & 0x80FFFFFFu;
    const MessageName* const entry =
        std::lower_bound(std::begin(message_names), std::end(message_names), type,
                         [](const MessageName& e, uint32_t t) { return e.type < t; });
    // lower_bound gives the first entry not below the type, so the types must be compared as well.
    // For type 600 it lands on 1024, which does not match, and the result is "Unknown".
    if (entry != std::end(message_names) && entry->type == type) return entry->name;
    return "Unknown";
}

}  // namespace navdigest
