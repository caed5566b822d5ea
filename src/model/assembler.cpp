#include "model/assembler.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "model/assembler_internal.h"
#include "protocol/qbp_records.h"
#include "writers/csv_ins.h"
#include "writers/csv_nav.h"
#include "writers/csv_trk.h"
#include "writers/kml.h"
#include "writers/plt_series.h"
#include "writers/plt_trj.h"
#include "writers/stats.h"

using namespace gtm_assembly;

namespace {

// msg_mask bits of the timed message kinds (tracking is bit 10).
constexpr uint32_t MASK_GPS_TIME = 1u << 11;
constexpr uint32_t MASK_UTC_TIME = 1u << 12;
constexpr uint32_t MASK_POS_LLA = 1u << 13;
constexpr uint32_t MASK_BASELINE_NED = 1u << 14;
constexpr uint32_t MASK_VEL_NED = 1u << 15;
constexpr uint32_t MASK_DOPS = 1u << 16;
constexpr uint32_t MASK_BASELINE_HDG = 1u << 17;
constexpr uint32_t MASK_CORR_AGE = 1u << 18;
constexpr uint32_t MASK_ORIENT_EULER = 1u << 19;

constexpr double DEG_PER_RAD = 180.0 / std::numbers::pi;

// Every finished epoch goes to these writers, in this order.
uint32_t (*const epoch_writers[])(const GTM_DataSet*) = {
    GT_GTM_CSV_NAV_Line,
    GT_GTM_CSV_TRK_Line,
    GT_GTM_KML_Placemark,
    GT_GTM_PLT_TRJ_Point,
    GT_GTM_PLT_ALT_Point,
    GT_GTM_PLT_BSLN_Point,
    GT_GTM_PLT_BSLN_TRJ_Point,
    GT_GTM_PLT_SPD_Point,
    GT_GTM_PLT_SVS_Point,
    GT_GTM_PLT_CORR_AGE_Point,
    GT_GTM_STATS_Add,
};

struct RxInfoSetting {
    const char* section;
    const char* name;
    char (GTM_RxInfo::*field)[GTM_RX_INFO_LEN];
};

const RxInfoSetting rx_info_settings[] = {
    {"system_info", "hw_revision", &GTM_RxInfo::hw_revision},
    {"system_info", "product_id", &GTM_RxInfo::product_id},
    {"system_info", "serial_number", &GTM_RxInfo::serial_number},
    {"system_info", "firmware_version", &GTM_RxInfo::firmware_version},
    {"system_info", "firmware_build_date", &GTM_RxInfo::firmware_build_date},
    {"system_info", "pfwp_build_id", &GTM_RxInfo::pfwp_build_id},
    {"solution", "soln_freq", &GTM_RxInfo::soln_freq},
};

GTM_Options gtm_options{};
GTM_DataSet data_set{};
GTM_BaseDataSet base_data_set{};
GTM_InsDataSet ins_data_set{};
GTM_RxInfo rx_info{};
// Verdict of the TOW range for the last epoch that had a time of week.
bool data_in_tow_range = false;

uint8_t fix_mode(uint8_t flags)
{
    return flags & 0x07;
}

uint8_t ins_mode_bits(uint8_t flags)
{
    return (flags >> 3) & 0x03;
}

// -ig drops inertial mode 0, -ii drops inertial mode 1; modes 2 and 3 pass.
bool dropped_by_ins_filter(uint8_t flags)
{
    const uint8_t ins = ins_mode_bits(flags);
    return (gtm_options.ignore_ins_cleared && ins == 0) || (gtm_options.ignore_ins_set && ins == 1);
}

// A second message of a kind opens the next epoch.
void repeat_test(uint32_t bit)
{
    if (data_set.msg_mask & bit) SendAllOutAndClear();
}

// A usable message with another time of week opens the next epoch.
void time_test(uint32_t tow_ms)
{
    if (data_set.gps_tow_ms_valid && data_set.gps_tow_ms != tow_ms) SendAllOutAndClear();
}

void take_time(uint32_t bit, uint32_t tow_ms)
{
    data_set.gps_tow_ms = tow_ms;
    data_set.gps_tow_ms_valid = true;
    data_set.msg_mask |= bit;
}

// The common start of a timed kind: repeat test, usability, time test, time.
// Returns whether the message's fields are to be merged.
bool open_timed(uint32_t bit, bool usable, uint32_t tow_ms)
{
    repeat_test(bit);
    if (!usable) {
        data_set.msg_mask |= bit;
        return false;
    }
    time_test(tow_ms);
    take_time(bit, tow_ms);
    return true;
}

void on_gps_time(const QBP_GpsTime& m)
{
    if (!open_timed(MASK_GPS_TIME, fix_mode(m.flags) != 0, m.tow_ms)) return;
    data_set.gps_week = m.wn;
    data_set.gps_week_valid = true;
}

void on_utc_time(const QBP_UtcTime& m)
{
    if (!open_timed(MASK_UTC_TIME, fix_mode(m.flags) != 0, m.tow_ms)) return;
    data_set.utc_year = m.year;
    data_set.utc_month = m.month;
    data_set.utc_day = m.day;
    data_set.utc_date_valid = true;
    data_set.utc_hour = m.hours;
    data_set.utc_min = m.minutes;
    data_set.utc_sec = m.seconds;
    data_set.utc_time_valid = true;
}

void on_dops(const QBP_Dops& m)
{
    if (!open_timed(MASK_DOPS, fix_mode(m.flags) != 0, m.tow_ms)) return;
    data_set.pdop = m.pdop;
    data_set.pdop_valid = true;
    data_set.hdop = m.hdop;
    data_set.hdop_valid = true;
}

// The position mode is recorded even for an unusable fix, and any fix mode
// but 0 takes part in the time test.
void on_pos_lla(const QBP_PosLla& m)
{
    if (dropped_by_ins_filter(m.flags)) return;
    const uint8_t fix = fix_mode(m.flags);
    const bool usable = fix >= GTM_MODE_SPS && fix <= GTM_MODE_SBAS;
    repeat_test(MASK_POS_LLA);
    if (fix != 0) time_test(m.tow_ms);
    data_set.pos_mode = usable ? fix : GTM_MODE_NO_FIX;
    data_set.pos_mode_valid = true;
    data_set.ins_mode = ins_mode_bits(m.flags) == 1 ? 1 : 0;
    data_set.ins_mode_valid = true;
    data_set.msg_mask |= MASK_POS_LLA;
    if (!usable) return;
    take_time(MASK_POS_LLA, m.tow_ms);
    data_set.lat_deg = m.lat_deg;
    data_set.lon_deg = m.lon_deg;
    data_set.lat_lon_deg_valid = true;
    data_set.alt_ellips_m = m.height_m;
    data_set.alt_ellips_m_valid = true;
    data_set.svs_used = m.n_sats;
    data_set.svs_used_valid = true;
    data_set.ehpe_m = m.h_accuracy_m;
    data_set.ehpe_m_valid = true;
    data_set.evpe_m = m.v_accuracy_m;
    data_set.evpe_m_valid = true;
}

void on_baseline_ned(const QBP_VecNed& m)
{
    const uint8_t fix = fix_mode(m.flags);
    const bool usable = fix >= GTM_MODE_DGPS && fix <= GTM_MODE_RTK_FIXED;
    if (!open_timed(MASK_BASELINE_NED, usable, m.tow_ms)) return;
    data_set.baseline_n_m = m.n;
    data_set.baseline_e_m = m.e;
    data_set.baseline_d_m = m.d;
    data_set.baseline_2d_m = std::sqrt(m.n * m.n + m.e * m.e);
    data_set.baseline_3d_m = std::sqrt(m.n * m.n + m.e * m.e + m.d * m.d);
    data_set.baseline_mode = fix;
    data_set.baseline_valid = !std::isnan(data_set.baseline_2d_m) && !std::isnan(data_set.baseline_3d_m);
}

void on_vel_ned(const QBP_VecNed& m)
{
    if (dropped_by_ins_filter(m.flags)) return;
    if (!open_timed(MASK_VEL_NED, fix_mode(m.flags) != 0, m.tow_ms)) return;
    data_set.sog_mps = std::sqrt(m.n * m.n + m.e * m.e + m.d * m.d);
    data_set.sog_mps_valid = !std::isnan(data_set.sog_mps);
    double cog_deg = std::atan2(m.e, m.n) * DEG_PER_RAD;
    if (cog_deg < 0.0) cog_deg += 360.0;
    data_set.cog_deg = cog_deg;
    data_set.cog_deg_valid = !std::isnan(cog_deg);
    data_set.vert_vel_mps = -m.d;
    data_set.vert_vel_mps_valid = !std::isnan(data_set.vert_vel_mps);
}

// The heading mode is set only after the time test, so that an epoch closed
// by this message keeps its own heading mode.
void on_baseline_hdg(const QBP_BaselineHdg& m)
{
    repeat_test(MASK_BASELINE_HDG);
    const uint8_t fix = fix_mode(m.flags);
    if (fix != GTM_MODE_RTK_FIXED) {
        const bool float_or_dgps = fix == GTM_MODE_RTK_FLOAT || fix == GTM_MODE_DGPS;
        data_set.hdg_mode = float_or_dgps ? fix : GTM_MODE_NO_FIX;
        data_set.hdg_mode_valid = true;
        data_set.msg_mask |= MASK_BASELINE_HDG;
        return;
    }
    time_test(m.tow_ms);
    take_time(MASK_BASELINE_HDG, m.tow_ms);
    data_set.hdg_mode = GTM_MODE_RTK_FIXED;
    data_set.hdg_mode_valid = true;
    data_set.hdg_deg = m.heading_deg;
    data_set.hdg_deg_valid = !std::isnan(m.heading_deg);
}

void on_corr_age(const QBP_CorrAge& m)
{
    if (!open_timed(MASK_CORR_AGE, m.age_valid == 1, m.tow_ms)) return;
    data_set.corr_age_s = m.age_s;
    data_set.corr_age_s_valid = true;
}

void on_orient_euler(const QBP_OrientEuler& m)
{
    if (!open_timed(MASK_ORIENT_EULER, m.flags != 0, m.tow_ms)) return;
    data_set.roll_deg = m.roll_deg;
    data_set.roll_deg_valid = true;
    data_set.pitch_deg = m.pitch_deg;
    data_set.pitch_deg_valid = true;
    data_set.yaw_deg = m.yaw_deg;
    data_set.yaw_deg_valid = true;
}

// Base positions go straight to the KML writer, never into the epoch.
void on_base_pos_ecef(const QBP_BasePosEcef& m)
{
    base_data_set.base_pos_valid = true;
    base_data_set.ecef_x_m = m.x_m;
    base_data_set.ecef_y_m = m.y_m;
    base_data_set.ecef_z_m = m.z_m;
    if (!gtm_options.tow_range_enabled || data_in_tow_range) GT_GTM_KML_Placemark_Base(&base_data_set);
    base_data_set = {};
}

void on_setting(const QBP_Settings& m)
{
    for (const RxInfoSetting& s : rx_info_settings) {
        if (std::strncmp(m.section, s.section, sizeof m.section) != 0) continue;
        if (std::strncmp(m.name, s.name, sizeof m.name) != 0) continue;
        char* const field = rx_info.*s.field;
        const size_t len = strnlen(m.value, GTM_RX_INFO_LEN - 1);
        std::memcpy(field, m.value, len);
        field[len] = '\0';
        return;
    }
}

template <typename Record>
const Record& as(const void* record)
{
    return *static_cast<const Record*>(record);
}

}  // namespace

uint32_t GT_GTM_Init(const GTM_Options* options)
{
    gtm_options = options != nullptr ? *options : GTM_Options{};
    data_set = {};
    base_data_set = {};
    ins_data_set = {};
    rx_info = {};
    data_in_tow_range = false;
    return 0;
}

uint32_t GT_GTM_New_Message(uint32_t gtm_id, const void* record, uint32_t)
{
    if ((gtm_id & GTM_FAMILY_MASK) != GTM_QBP_FAMILY || record == nullptr) return 0;
    switch (gtm_id & GTM_TYPE_MASK) {
    case QBP_MSG_TRK_STATE_DEP_B: merge_trk_state_dep_b(data_set, as<QBP_TrkStateDepB>(record)); return 1;
    case QBP_MSG_TRK_STATE: merge_trk_state(data_set, as<QBP_TrkState>(record)); return 1;
    case QBP_MSG_MEAS_STATE: merge_meas_state(data_set, as<QBP_MeasState>(record)); return 1;
    case QBP_MSG_BASE_POS_ECEF: on_base_pos_ecef(as<QBP_BasePosEcef>(record)); return 1;
    case QBP_MSG_SETTINGS_READ_RESP:
    case QBP_MSG_SETTINGS_READ_BY_IDX_RESP: on_setting(as<QBP_Settings>(record)); return 1;
    case QBP_MSG_GPS_TIME: on_gps_time(as<QBP_GpsTime>(record)); return 1;
    case QBP_MSG_UTC_TIME: on_utc_time(as<QBP_UtcTime>(record)); return 1;
    case QBP_MSG_DOPS: on_dops(as<QBP_Dops>(record)); return 1;
    case QBP_MSG_POS_LLA: on_pos_lla(as<QBP_PosLla>(record)); return 1;
    case QBP_MSG_BASELINE_NED: on_baseline_ned(as<QBP_VecNed>(record)); return 1;
    case QBP_MSG_VEL_NED: on_vel_ned(as<QBP_VecNed>(record)); return 1;
    case QBP_MSG_BASELINE_HDG: on_baseline_hdg(as<QBP_BaselineHdg>(record)); return 1;
    case QBP_MSG_CORR_AGE: on_corr_age(as<QBP_CorrAge>(record)); return 1;
    case QBP_MSG_ORIENT_EULER: on_orient_euler(as<QBP_OrientEuler>(record)); return 1;
    case QBP_MSG_IMU_RAW:
        ins_imu_raw(ins_data_set, as<QBP_ImuRaw>(record), gtm_options, GT_GTM_CSV_INS_Line);
        return 1;
    case QBP_MSG_IMU_AUX: ins_imu_aux(ins_data_set, as<QBP_ImuAux>(record)); return 1;
    case QBP_MSG_MAG_RAW:
        ins_mag_raw(ins_data_set, as<QBP_MagRaw>(record), gtm_options, GT_GTM_CSV_INS_Line);
        return 1;
    default: return 0;
    }
}

void SendAllOutAndClear()
{
    if (gtm_options.tow_range_enabled) {
        // An epoch without a time of week keeps the verdict of the last one.
        if (data_set.gps_tow_ms_valid) data_in_tow_range = tow_in_range(gtm_options, data_set.gps_tow_ms);
        if (!data_in_tow_range) {
            data_set = {};
            return;
        }
    }
    for (const auto write : epoch_writers) write(&data_set);
    data_set = {};
}

uint32_t GT_GTM_End()
{
    SendAllOutAndClear();
    ins_emit(ins_data_set, gtm_options, GT_GTM_CSV_INS_Line);
    return 0;
}

const GTM_RxInfo& GT_GTM_RxInfo()
{
    return rx_info;
}

namespace gtm_assembly {

bool tow_in_range(const GTM_Options& options, uint32_t tow_ms)
{
    const uint32_t s = tow_ms / 1000;
    if (options.tow_end_s < options.tow_begin_s) return s >= options.tow_begin_s || s < options.tow_end_s;
    return s >= options.tow_begin_s && s < options.tow_end_s;
}

}  // namespace gtm_assembly
