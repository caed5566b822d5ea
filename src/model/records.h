// The navigation records that the epoch assembler fills and every report
// reads. Every value has its own validity flag that stands right before it; a
// value is meaningful only while its flag is set.
#pragma once

#include <cstdint>

#include "util/present.h"

namespace navdigest {

// A message's identifier in the model: its QBP message type (qbp::msg) plus
// the family tag.
constexpr uint32_t MESSAGE_FAMILY_QBP = 0x30000000u;
constexpr uint32_t MESSAGE_FAMILY_MASK = 0x7F000000u;
// Clearing the family bits yields the bare message type.
constexpr uint32_t MESSAGE_TYPE_MASK = 0x80FFFFFFu;

constexpr uint32_t message_id(uint16_t qbp_type)
{
    return MESSAGE_FAMILY_QBP | qbp_type;
}

// One navigation epoch, zeroed whole after every dispatch.
struct Epoch {
    uint32_t msg_mask;

    bool gps_week_valid;
    uint32_t gps_week;
    bool gps_tow_ms_valid;
    uint32_t gps_tow_ms;

    bool utc_date_valid;
    uint16_t utc_year;
    uint8_t utc_month;
    uint8_t utc_day;
    bool utc_time_valid;
    uint8_t utc_hour;
    uint8_t utc_min;
    double utc_sec;

    bool pos_mode_valid;
    PositionMode pos_mode;
    bool ins_mode_valid;
    uint8_t ins_mode;
    bool hdg_mode_valid;
    PositionMode hdg_mode;

    // svs_tracked_valid also covers the band counts, the C/N0 arrays and SBAS.
    bool svs_tracked_valid;
    uint8_t svs_tracked;
    uint8_t svs_gps_l1;
    uint8_t svs_gps_l2;
    uint8_t svs_glo_g1;
    uint8_t svs_glo_g2;
    uint8_t svs_sbas;
    uint8_t svs_gal_e1;
    uint8_t svs_gal_e2;
    uint8_t svs_bds_b1;
    uint8_t svs_bds_b2;
    float cno_gps_l1[32];  // index 0 is PRN 1; 0 means not tracked
    float cno_gps_l2[32];
    float cno_glo_g1[14];  // GLONASS slot 1..14
    float cno_glo_g2[14];
    float cno_gal_e1[36];
    float cno_gal_e2[36];
    float cno_bds_b1[36];
    float cno_bds_b2[36];
    uint8_t sbas_sv;
    float sbas_cno;

    bool svs_used_valid;
    uint8_t svs_used;

    bool lat_lon_deg_valid;
    double lat_deg;
    double lon_deg;
    bool alt_ellips_m_valid;
    double alt_ellips_m;
    bool sog_mps_valid;
    double sog_mps;
    bool cog_deg_valid;
    double cog_deg;
    bool hdg_deg_valid;
    double hdg_deg;  // without the user's heading offset
    bool yaw_deg_valid;
    double yaw_deg;
    bool pitch_deg_valid;
    double pitch_deg;
    bool roll_deg_valid;
    double roll_deg;
    bool vert_vel_mps_valid;
    double vert_vel_mps;  // positive up
    bool pdop_valid;
    double pdop;
    bool hdop_valid;
    double hdop;
    bool ehpe_m_valid;
    double ehpe_m;
    bool evpe_m_valid;
    double evpe_m;

    bool baseline_valid;
    double baseline_n_m;
    double baseline_e_m;
    double baseline_d_m;
    double baseline_2d_m;
    double baseline_3d_m;
    PositionMode baseline_mode;

    bool corr_age_s_valid;
    double corr_age_s;
};

// A base-station position, alive only while one BASE POS ECEF is handled.
struct BasePosition {
    bool base_pos_valid;
    double ecef_x_m;
    double ecef_y_m;
    double ecef_z_m;
};

// One line of the inertial CSV. imu_range_valid and the ranges outlive a line.
struct InertialSample {
    bool gps_tow_ms_valid;
    uint32_t gps_tow_ms;
    bool imu_temp_c_valid;
    float imu_temp_c;
    bool imu_range_valid;
    uint16_t acc_range_g;
    uint16_t gyr_range_dps;
    bool acc_gyr_valid;
    double acc_x_g;
    double acc_y_g;
    double acc_z_g;
    double gyr_x_dps;
    double gyr_y_dps;
    double gyr_z_dps;
    bool mag_valid;
    double mag_x_mt;
    double mag_y_mt;
    double mag_z_mt;
};

constexpr int RECEIVER_TEXT_LEN = 64;

// Receiver identity from settings responses; an empty text means unknown.
struct ReceiverInfo {
    char hw_revision[RECEIVER_TEXT_LEN];
    char product_id[RECEIVER_TEXT_LEN];
    char serial_number[RECEIVER_TEXT_LEN];
    char firmware_version[RECEIVER_TEXT_LEN];
    char firmware_build_date[RECEIVER_TEXT_LEN];
    char pfwp_build_id[RECEIVER_TEXT_LEN];
    char soln_freq[RECEIVER_TEXT_LEN];
};


// A position that can be measured, drawn and compared: latitude and
// longitude finite and on the globe (|lat| <= 90, |lon| <= 180), and the
// altitude, when there is one, finite. A receiver may send anything; the
// CSV and the message log show it as received, but a position that is not
// usable enters no distance, track, origin or plot.
bool usable_position(const Epoch& epoch);

// The constellations whose signals an epoch with a fix shows as tracked, as
// a mask of system_bit (util/gnss_signals.h);
// 0 for an epoch without a fix or without tracking information.
uint32_t tracked_constellations(const Epoch& epoch);

}  // namespace navdigest
