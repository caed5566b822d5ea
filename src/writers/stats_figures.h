// Figures that the statistics report gathers epoch by epoch (stats.cpp) and
// writes at the end (stats_report.cpp).
#pragma once

#include <cstdint>

namespace navdigest {

// Mode codes 0..9 are counted one by one; higher codes only in the totals.
constexpr uint32_t STATS_MODE_CODES = 10;

// Tracked-satellite categories, in the order of the epoch record.
enum STATS_SvsCategory : uint32_t {
    STATS_SVS_ALL,
    STATS_SVS_GPS_L1,
    STATS_SVS_GPS_L2,
    STATS_SVS_GLO_G1,
    STATS_SVS_GLO_G2,
    STATS_SVS_SBAS,
    STATS_SVS_GAL_E1,
    STATS_SVS_GAL_E2,
    STATS_SVS_BDS_B1,
    STATS_SVS_BDS_B2,
    STATS_SVS_CATEGORIES
};

struct STATS_SvsFigure {
    uint64_t sum;  // 64-bit so that averages of very long logs stay exact
    uint8_t min;
    uint8_t max;
};

struct STATS_Data {
    uint32_t pos_cnt;
    uint32_t spd_cnt;
    uint32_t hdg_cnt;
    uint32_t msgs_before_valid_tow;
    bool tow_valid;
    uint32_t first_tow_ms;
    uint32_t last_tow_ms;
    uint32_t pos_mode_cnt[STATS_MODE_CODES];
    uint32_t hdg_mode_cnt[STATS_MODE_CODES];
    uint32_t hdg_mode_total;
    uint32_t ins_used_cnt;
    uint32_t svs_trk_samples;
    STATS_SvsFigure svs_trk[STATS_SVS_CATEGORIES];
    uint32_t svs_used_samples;
    uint64_t svs_used_sum;
    uint8_t svs_used_min;
    uint8_t svs_used_max;
    bool sog_valid;
    double sog_min_mps;
    double sog_max_mps;
    bool prev_position_valid;
    double prev_lat_deg;
    double prev_lon_deg;
    double distance_traveled_m;
};

// Figures derived from the accumulated ones and the whole run, once the input
// is over.
struct STATS_Derived {
    uint64_t total_bytes;          // valid and invalid
    double span_s;                 // from the first to the last time of week
    double frequency_hz;           // the solution frequency the epochs are counted by
    const char* frequency_label;   // "(manual)", "" (the receiver's) or "(default)"
    double duration_s;             // the span and the epochs before the first time of week
    uint32_t expected_epochs;      // the epochs that fit into the duration, both ends counted
};

}  // namespace navdigest
