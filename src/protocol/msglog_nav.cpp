// Message log renderings of the navigation solution, time, inertial-sensor and
// odometry messages.
#include <cmath>

#include "protocol/msglog_render.h"
#include "protocol/qbp_records.h"
#include "util/geodesy.h"

namespace {

constexpr const char* fix_mode_txt[8] = {"No Fix", "SPS", "DGNSS", "RTK Float", "RTK Fixed", "DR", "SBAS", "Unknown"};
constexpr const char* ins_mode_txt[4] = {"", " + INS", " Unknown INS", " Unknown INS"};
constexpr const char* baseline_mode_txt[8] = {"No Fix", "Reserved", "DGNSS", "RTK Float",
                                              "RTK Fixed", "Unknown", "Unknown", "Unknown"};
constexpr const char* vel_mode_str[8] = {"Invalid", "Meas. Doppler", "Comp. Doppler", "DR",
                                         "Mode 4", "Mode 5", "Mode 6", "Mode 7"};
constexpr const char* time_source_txt[8] = {"No Time", "GNSS", "Propagated", "Unknown",
                                            "Unknown", "Unknown", "Unknown", "Unknown"};
constexpr const char* utc_offset_source_txt[4] = {"Factory Default", "NVM", "Decoded", "Unknown"};

constexpr uint8_t FIX_DR = 5;
constexpr uint8_t VEL_DR = 3;
constexpr double SECONDS_PER_WEEK = 604800.0;
constexpr double PI = 3.14159265358979323846;

uint8_t mode_of(uint8_t flags) { return flags & 0x07; }
const char* ins_suffix(uint8_t flags) { return ins_mode_txt[(flags >> 3) & 0x03]; }

// Dead reckoning is an inertial solution already, so it takes no INS suffix.
const char* fix_ins_suffix(uint8_t flags) { return mode_of(flags) == FIX_DR ? "" : ins_suffix(flags); }
const char* vel_ins_suffix(uint8_t vel_mode, uint8_t ins_mode)
{
    return vel_mode == VEL_DR ? "" : ins_mode_txt[ins_mode & 0x03];
}

bool baseline_fixed(uint8_t flags)
{
    const uint8_t fix = mode_of(flags);
    return fix >= 2 && fix <= 4;
}

// Course over ground 0..360 degrees, full 3-D speed, vertical velocity positive up.
struct CourseSpeed {
    double cog_deg;
    double sog_mps;
    double vert_mps;
};

CourseSpeed course_speed(double n, double e, double d)
{
    double course = std::atan2(e, n);
    if (course < 0) course += 2.0 * PI;
    return {course * 180.0 / PI, std::sqrt(n * n + e * e + d * d), -d};
}

// Positions always print their TOW; fix 0 gives "No Fix"; returns whether to go on.
bool position_fixed(uint8_t flags, uint32_t tow_ms, MsgText& t)
{
    GT_PROTO_QBP_CSV_TowMs(t, tow_ms);
    if (mode_of(flags) != 0) return true;
    GT_PROTO_QBP_CSV_DataStr(t, "No Fix");
    return false;
}

void dops(const QBP_Dops& r, MsgText& t)
{
    if (mode_of(r.flags) == 0) return;
    GT_PROTO_QBP_CSV_TowMs(t, r.tow_ms);
    GT_PROTO_QBP_CSV_Data(t, "HDOP: %.1f | PDOP: %.1f", r.hdop, r.pdop);
}

void pos_ecef(const QBP_PosEcef& r, MsgText& t)
{
    if (!position_fixed(r.flags, r.tow_ms, t)) return;
    GT_PROTO_QBP_CSV_Data(t, "%s%s | X: %.3f m | Y: %.3f m | Z: %.3f m | Used SVs: %u", fix_mode_txt[mode_of(r.flags)],
                          fix_ins_suffix(r.flags), r.x_m, r.y_m, r.z_m, r.n_sats);
}

void pos_lla(const QBP_PosLla& r, MsgText& t)
{
    if (!position_fixed(r.flags, r.tow_ms, t)) return;
    GT_PROTO_QBP_CSV_Data(t, "%s%s | Lat: %.7f deg | Lon: %.7f deg | Alt: %.3f m | Used SVs: %u",
                          fix_mode_txt[mode_of(r.flags)], fix_ins_suffix(r.flags), r.lat_deg, r.lon_deg, r.height_m,
                          r.n_sats);
}

void pos_lla_cov(const QBP_PosCov& r, MsgText& t)
{
    if (!position_fixed(r.flags, r.tow_ms, t)) return;
    GT_PROTO_QBP_CSV_Data(t,
                          "%s%s | Lat: %.7f deg | Lon: %.7f deg | Alt: %.3f m | COV NN: %.3f NE: %.3f ND: %.3f "
                          "EE: %.3f ED: %.3f DD: %.3f | Used SVs: %u",
                          fix_mode_txt[mode_of(r.flags)], fix_ins_suffix(r.flags), r.pos[0], r.pos[1], r.pos[2],
                          r.cov[0], r.cov[1], r.cov[2], r.cov[3], r.cov[4], r.cov[5], r.n_sats);
}

void pos_ecef_cov(const QBP_PosCov& r, MsgText& t)
{
    if (!position_fixed(r.flags, r.tow_ms, t)) return;
    GT_PROTO_QBP_CSV_Data(t,
                          "%s%s | X: %.3f m | Y: %.3f m | Z: %.3f m | COV XX: %.3f XY: %.3f XZ: %.3f YY: %.3f "
                          "YZ: %.3f ZZ: %.3f | Used SVs: %u",
                          fix_mode_txt[mode_of(r.flags)], fix_ins_suffix(r.flags), r.pos[0], r.pos[1], r.pos[2],
                          r.cov[0], r.cov[1], r.cov[2], r.cov[3], r.cov[4], r.cov[5], r.n_sats);
}

void baseline_ecef(const QBP_VecEcef& r, MsgText& t)
{
    if (!baseline_fixed(r.flags)) return;
    GT_PROTO_QBP_CSV_TowMs(t, r.tow_ms);
    GT_PROTO_QBP_CSV_Data(t, "%s | X: %.3f m | Y: %.3f m | Z: %.3f m", baseline_mode_txt[mode_of(r.flags)], r.x, r.y,
                          r.z);
}

void baseline_ned(const QBP_VecNed& r, MsgText& t)
{
    if (!baseline_fixed(r.flags)) return;
    GT_PROTO_QBP_CSV_TowMs(t, r.tow_ms);
    GT_PROTO_QBP_CSV_Data(t, "%s | N: %.3f m | E: %.3f m | D: %.3f m | Baseline: %.3f m",
                          baseline_mode_txt[mode_of(r.flags)], r.n, r.e, r.d,
                          std::sqrt(r.n * r.n + r.e * r.e + r.d * r.d));
}

void baseline_hdg(const QBP_BaselineHdg& r, MsgText& t)
{
    if (mode_of(r.flags) == 0) return;
    GT_PROTO_QBP_CSV_TowMs(t, r.tow_ms);
    GT_PROTO_QBP_CSV_Data(t, "%s | Hdg: %.2f deg", baseline_mode_txt[mode_of(r.flags)], r.heading_deg);
}

// Velocities: mode 0 gives "Invalid" and no TOW; returns whether to go on.
bool vel_valid(uint8_t vel_mode, uint32_t tow_ms, MsgText& t)
{
    if (vel_mode == 0) {
        GT_PROTO_QBP_CSV_DataStr(t, "Invalid");
        return false;
    }
    GT_PROTO_QBP_CSV_TowMs(t, tow_ms);
    return true;
}

void vel_ecef(const QBP_VecEcef& r, MsgText& t)
{
    const uint8_t mode = mode_of(r.flags);
    if (!vel_valid(mode, r.tow_ms, t)) return;
    GT_PROTO_QBP_CSV_Data(t, "%s%s | X: %.3f | Y: %.3f | Z: %.3f [m/s]", vel_mode_str[mode],
                          vel_ins_suffix(mode, r.flags >> 3), r.x, r.y, r.z);
}

void vel_ned(const QBP_VecNed& r, MsgText& t)
{
    const uint8_t mode = mode_of(r.flags);
    if (!vel_valid(mode, r.tow_ms, t)) return;
    const CourseSpeed cs = course_speed(r.n, r.e, r.d);
    GT_PROTO_QBP_CSV_Data(t, "%s%s | COG: %.2f deg | SOG: %.2f m/s | Vert Vel: %.2f m/s", vel_mode_str[mode],
                          vel_ins_suffix(mode, r.flags >> 3), cs.cog_deg, cs.sog_mps, cs.vert_mps);
}

void vel_ned_cov(const QBP_VelCov& r, MsgText& t)
{
    const uint8_t mode = mode_of(r.flags);
    if (!vel_valid(mode, r.tow_ms, t)) return;
    const CourseSpeed cs = course_speed(r.vel[0], r.vel[1], r.vel[2]);
    GT_PROTO_QBP_CSV_Data(t,
                          "%s%s | COG: %.2f deg | SOG: %.2f m/s | Vert Vel: %.2f m/s | COV NN: %.3f NE: %.3f ND: %.3f "
                          "EE: %.3f ED: %.3f DD: %.3f",
                          vel_mode_str[mode], vel_ins_suffix(mode, r.flags >> 3), cs.cog_deg, cs.sog_mps, cs.vert_mps,
                          r.cov[0], r.cov[1], r.cov[2], r.cov[3], r.cov[4], r.cov[5]);
}

void vel_ecef_cov(const QBP_VelCov& r, MsgText& t)
{
    const uint8_t mode = mode_of(r.flags);
    if (!vel_valid(mode, r.tow_ms, t)) return;
    GT_PROTO_QBP_CSV_Data(t,
                          "%s%s | X: %.3f | Y: %.3f | Z: %.3f [m/s] | COV XX: %.3f XY: %.3f XZ: %.3f YY: %.3f "
                          "YZ: %.3f ZZ: %.3f",
                          vel_mode_str[mode], vel_ins_suffix(mode, r.flags >> 3), r.vel[0], r.vel[1], r.vel[2],
                          r.cov[0], r.cov[1], r.cov[2], r.cov[3], r.cov[4], r.cov[5]);
}

void vel_body(const QBP_VelBody& r, MsgText& t)
{
    const uint8_t mode = r.vel_mode & 0x07;
    if (!vel_valid(mode, r.tow_ms, t)) return;
    GT_PROTO_QBP_CSV_Data(t, "%s%s | X: %.1f | Y: %.1f | Z: %.1f [m/s]", vel_mode_str[mode],
                          vel_ins_suffix(mode, r.ins_mode), r.x, r.y, r.z);
}

void corr_age(const QBP_CorrAge& r, MsgText& t)
{
    if (!r.age_valid) return;
    GT_PROTO_QBP_CSV_TowMs(t, r.tow_ms);
    GT_PROTO_QBP_CSV_Data(t, "%.1f s", r.age_s);
}

void orient_quat(const QBP_OrientQuat& r, MsgText& t)
{
    if ((r.flags & 0x07) != 1) return;
    GT_PROTO_QBP_CSV_TowMs(t, r.tow_ms);
    GT_PROTO_QBP_CSV_Data(t, "w: %.3f | x: %.3f | y: %.3f | z: %.3f | (%.3f | %.3f | %.3f | %.3f)", r.w, r.x, r.y, r.z,
                          r.w_acc, r.x_acc, r.y_acc, r.z_acc);
}

void orient_euler(const QBP_OrientEuler& r, MsgText& t)
{
    if ((r.flags & 0x07) != 1) return;
    GT_PROTO_QBP_CSV_TowMs(t, r.tow_ms);
    GT_PROTO_QBP_CSV_Data(t, "Roll: %.1f | Pitch: %.1f | Yaw: %.1f | (%.2f | %.2f | %.2f) [deg]", r.roll_deg,
                          r.pitch_deg, r.yaw_deg, r.roll_acc, r.pitch_acc, r.yaw_acc);
}

void angular_rate(const QBP_AngularRate& r, MsgText& t)
{
    if ((r.flags & 0x07) != 1) return;
    GT_PROTO_QBP_CSV_TowMs(t, r.tow_ms);
    GT_PROTO_QBP_CSV_Data(t, "Roll Rate: %.1f | Pitch Rate: %.1f | Yaw Rate: %.1f [deg/s]", r.x, r.y, r.z);
}

void base_pos_ecef(const QBP_BasePosEcef& r, MsgText& t)
{
    const double ecef[3] = {r.x_m, r.y_m, r.z_m};
    double lla[3];
    GT_UTIL_EcefToLla(ecef, lla);
    GT_PROTO_QBP_CSV_Data(t, "X: %.3f m | Y: %.3f m | Z: %.3f m (Lat: %.7f deg | Lon: %.7f deg | Alt: %.3f m)", r.x_m,
                          r.y_m, r.z_m, lla[0], lla[1], lla[2]);
}

void gps_time(const QBP_GpsTime& r, MsgText& t)
{
    const uint8_t source = r.flags & 0x07;
    if (source == 0) return;
    GT_PROTO_QBP_CSV_TowMs(t, r.tow_ms);
    GT_PROTO_QBP_CSV_Data(t, "Wk: %u (%s)", r.wn, time_source_txt[source]);
}

void utc_time(const QBP_UtcTime& r, MsgText& t)
{
    const uint8_t source = r.flags & 0x07;
    if (source == 0) return;
    GT_PROTO_QBP_CSV_TowMs(t, r.tow_ms);
    // Whole milliseconds, cut down, so the printed seconds never round up to 60.000.
    const double seconds = std::floor(r.seconds * 1000.0) / 1000.0;
    GT_PROTO_QBP_CSV_Data(t, "%u-%02u-%02u %02u:%02u:%06.3f (%s) | UTC Offset: %s", r.year, r.month, r.day, r.hours,
                          r.minutes, seconds, time_source_txt[source], utc_offset_source_txt[(r.flags >> 3) & 0x03]);
}

void ext_event(const QBP_ExtEvent& r, MsgText& t)
{
    const bool time_good = (r.flags & 0x02) != 0;
    if (time_good) {
        double event_s = r.ns_residual * 1e-9 + r.tow_ms * 0.001;
        if (event_s < 0) {
            event_s += SECONDS_PER_WEEK;
        } else if (event_s >= SECONDS_PER_WEEK) {
            event_s -= SECONDS_PER_WEEK;
        }
        GT_PROTO_QBP_CSV_Tow(t, "%.9f", event_s);
    }
    GT_PROTO_QBP_CSV_Data(t, "Time: %s | Pin: %u | Edge: %s", time_good ? "Good" : "Unknown", r.pin,
                          (r.flags & 0x01) ? "Rising" : "Falling");
}

// Bit 31 set: the sensor sample carries no valid time.
void sensor_raw_tow(uint32_t tow, MsgText& t)
{
    if (tow & 0x80000000u) return;
    GT_PROTO_QBP_CSV_TowMs(t, tow);
}

void imu_aux(const QBP_ImuAux& r, MsgText& t)
{
    GT_PROTO_QBP_CSV_Data(t, "Acc: %u g | Gyr: %u deg/s", r.acc_range_g, r.gyr_range_dps);
    if (r.temp_valid) GT_PROTO_QBP_CSV_Data(t, " | Timu: %.1f C", r.temp_c);
}

void odometry(const QBP_Odometry& r, MsgText& t)
{
    if (r.time_source == 1) GT_PROTO_QBP_CSV_TowMs(t, r.tow_ms);
    GT_PROTO_QBP_CSV_Data(t, "Time Src: %u | Vel Src: %u | Time: %.3f s | Vel: %.3f m/s", r.time_source, r.vel_source,
                          r.tow_ms / 1000.0, r.velocity_mps);
}

}  // namespace

bool GT_PROTO_QBP_CSV_RenderNav(uint32_t type, const void* rec, MsgText& t)
{
    switch (type) {
    case QBP_MSG_DOPS: dops(msglog_record<QBP_Dops>(rec), t); return true;
    case QBP_MSG_POS_ECEF: pos_ecef(msglog_record<QBP_PosEcef>(rec), t); return true;
    case QBP_MSG_POS_LLA: pos_lla(msglog_record<QBP_PosLla>(rec), t); return true;
    case QBP_MSG_POS_LLA_COV: pos_lla_cov(msglog_record<QBP_PosCov>(rec), t); return true;
    case QBP_MSG_POS_ECEF_COV: pos_ecef_cov(msglog_record<QBP_PosCov>(rec), t); return true;
    case QBP_MSG_BASELINE_ECEF: baseline_ecef(msglog_record<QBP_VecEcef>(rec), t); return true;
    case QBP_MSG_BASELINE_NED: baseline_ned(msglog_record<QBP_VecNed>(rec), t); return true;
    case QBP_MSG_BASELINE_HDG: baseline_hdg(msglog_record<QBP_BaselineHdg>(rec), t); return true;
    case QBP_MSG_VEL_ECEF: vel_ecef(msglog_record<QBP_VecEcef>(rec), t); return true;
    case QBP_MSG_VEL_NED: vel_ned(msglog_record<QBP_VecNed>(rec), t); return true;
    case QBP_MSG_VEL_NED_COV: vel_ned_cov(msglog_record<QBP_VelCov>(rec), t); return true;
    case QBP_MSG_VEL_ECEF_COV: vel_ecef_cov(msglog_record<QBP_VelCov>(rec), t); return true;
    case QBP_MSG_VEL_BODY: vel_body(msglog_record<QBP_VelBody>(rec), t); return true;
    case QBP_MSG_CORR_AGE: corr_age(msglog_record<QBP_CorrAge>(rec), t); return true;
    case QBP_MSG_ORIENT_QUAT: orient_quat(msglog_record<QBP_OrientQuat>(rec), t); return true;
    case QBP_MSG_ORIENT_EULER: orient_euler(msglog_record<QBP_OrientEuler>(rec), t); return true;
    case QBP_MSG_ANGULAR_RATE: angular_rate(msglog_record<QBP_AngularRate>(rec), t); return true;
    case QBP_MSG_BASE_POS_ECEF: base_pos_ecef(msglog_record<QBP_BasePosEcef>(rec), t); return true;
    case QBP_MSG_GPS_TIME: gps_time(msglog_record<QBP_GpsTime>(rec), t); return true;
    case QBP_MSG_UTC_TIME: utc_time(msglog_record<QBP_UtcTime>(rec), t); return true;
    case QBP_MSG_EXT_EVENT: ext_event(msglog_record<QBP_ExtEvent>(rec), t); return true;
    case QBP_MSG_IMU_RAW: sensor_raw_tow(msglog_record<QBP_ImuRaw>(rec).tow, t); return true;
    case QBP_MSG_MAG_RAW: sensor_raw_tow(msglog_record<QBP_MagRaw>(rec).tow, t); return true;
    case QBP_MSG_IMU_AUX: imu_aux(msglog_record<QBP_ImuAux>(rec), t); return true;
    case QBP_MSG_ODOMETRY: odometry(msglog_record<QBP_Odometry>(rec), t); return true;
    default: return false;
    }
}
