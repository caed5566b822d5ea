// Message log renderings of the navigation solution, time, inertial-sensor and
// odometry messages.
#include <cmath>

#include "model/qbp_records.h"
#include "protocol/msglog_render.h"
#include "util/geodesy.h"
#include "util/gnss_time.h"

namespace navdigest {

namespace {

// Each mode table has eight entries so that any three-bit value from mode_of() indexes it without
// a bounds check; "No Fix" at 0 is never reached here, because position_fixed() prints it itself
// and stops first.
constexpr const char* fix_mode_txt[8] = {"No Fix", "SPS", "DGNSS", "RTK Float", "RTK Fixed", "DR", "SBAS", "Unknown"};
// Indexed by flag bits 3 and 4. For example, flags 0x0C give (0x0C >> 3) & 3 = 1, so mode 4 prints
// "RTK Fixed + INS".
constexpr const char* ins_mode_txt[4] = {"", " + INS", " Unknown INS", " Unknown INS"};
// Only baseline_hdg() reaches mode 1 ("Reserved") or modes 5 to 7; the other baseline renderers
// pass only modes 2 to 4.
constexpr const char* baseline_mode_txt[8] = {"No Fix", "Reserved", "DGNSS", "RTK Float",
                                              "RTK Fixed", "Unknown", "Unknown", "Unknown"};
// Entry 0 is never printed from this table: vel_valid() writes "Invalid" and returns before any
// renderer indexes it.
constexpr const char* vel_mode_str[8] = {"Invalid", "Meas. Doppler", "Comp. Doppler", "DR",
                                         "Mode 4", "Mode 5", "Mode 6", "Mode 7"};
// Entry 0 is unused, because gps_time() and utc_time() write nothing when the source is 0.
constexpr const char* time_source_txt[8] = {"No Time", "GNSS", "Propagated", "Unknown",
                                            "Unknown", "Unknown", "Unknown", "Unknown"};
// Indexed by flag bits 3 and 4 of the UTC time record.
constexpr const char* utc_offset_source_txt[4] = {"Factory Default", "NVM", "Decoded", "Unknown"};

// The index of "DR" in fix_mode_txt.
constexpr uint8_t FIX_DR = 5;
// The index of "DR" in vel_mode_str.
constexpr uint8_t VEL_DR = 3;
constexpr double PI = 3.14159265358979323846;

// The low three bits, 0 to 7, which match the eight-entry mode tables exactly.
uint8_t mode_of(uint8_t flags) { return flags & 0x07; }
const char* ins_suffix(uint8_t flags) { return ins_mode_txt[(flags >> 3) & 0x03]; }

// Dead reckoning is an inertial solution already, so it takes no INS suffix.
const char* fix_ins_suffix(uint8_t flags) { return mode_of(flags) == FIX_DR ? "" : ins_suffix(flags); }
// Callers pass flags >> 3, which can still carry higher bits; the mask here keeps the index within
// the four entries.
const char* vel_ins_suffix(uint8_t vel_mode, uint8_t ins_mode)
{
    return vel_mode == VEL_DR ? "" : ins_mode_txt[ins_mode & 0x03];
}

// True for DGNSS, RTK Float and RTK Fixed (modes 2 to 4); any other mode leaves the baseline line
// without TOW or data.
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

// atan2(e, n) measures from north toward east in -π..π, and negatives are moved up by 2π. For
// example, n = 0 and e = -1 give -π/2, then 3π/2, which is 270°. The speed includes the down
// component, and the down axis is flipped so that climbing is positive: d = -0.5 gives 0.5.
CourseSpeed course_speed(double n, double e, double d)
{
    double course = std::atan2(e, n);
    if (course < 0) course += 2.0 * PI;
    return {course * 180.0 / PI, std::sqrt(n * n + e * e + d * d), -d};
}

// " | X: %.3f m | Y: %.3f m | Z: %.3f m"
void xyz_m(MessageText& t, double x, double y, double z)
{
    t.data.text(" | X: ").fixed(x, 3).text(" m | Y: ").fixed(y, 3).text(" m | Z: ").fixed(z, 3).text(" m");
}

// " | X: %.<decimals>f | Y: ... | Z: ... [m/s]"
void xyz_mps(MessageText& t, double x, double y, double z, int decimals)
{
    t.data
        .text(" | X: ").fixed(x, decimals)
        .text(" | Y: ").fixed(y, decimals)
        .text(" | Z: ").fixed(z, decimals)
        .text(" [m/s]");
}

// " | Lat: %.7f deg | Lon: %.7f deg | Alt: %.3f m"
void lat_lon_alt(MessageText& t, double lat_deg, double lon_deg, double height_m)
{
    t.data
        .text(" | Lat: ").fixed(lat_deg, 7)
        .text(" deg | Lon: ").fixed(lon_deg, 7)
        .text(" deg | Alt: ").fixed(height_m, 3)
        .text(" m");
}

// " | COG: %.2f deg | SOG: %.2f m/s | Vert Vel: %.2f m/s"
void course_speed_text(MessageText& t, const CourseSpeed& cs)
{
    t.data
        .text(" | COG: ").fixed(cs.cog_deg, 2)
        .text(" deg | SOG: ").fixed(cs.sog_mps, 2)
        .text(" m/s | Vert Vel: ").fixed(cs.vert_mps, 2)
        .text(" m/s");
}

// The six covariance terms, "%.3f" each, the first after lead and every one
// after its label.
constexpr const char* ned_cov_txt[6] = {"", " NE: ", " ND: ", " EE: ", " ED: ", " DD: "};
constexpr const char* xyz_cov_txt[6] = {"", " XY: ", " XZ: ", " YY: ", " YZ: ", " ZZ: "};

void covariance(MessageText& t, const char* lead, const char* const (&labels)[6], const float (&cov)[6])
{
    TextBuilder& d = t.data;
    d.text(lead);
    for (int i = 0; i < 6; ++i) d.text(labels[i]).fixed(cov[i], 3);
}

// Positions always print their TOW; fix 0 gives "No Fix"; returns whether to go on.
bool position_fixed(uint8_t flags, uint32_t tow_ms, MessageText& t)
{
    // The TOW is written before the mode is checked, so even a "No Fix" line carries its time.
    t.tow_millis(tow_ms);
    if (mode_of(flags) != 0) return true;
    t.data.text("No Fix");
    return false;
}

void dops(const qbp::Dops& r, MessageText& t)
{
    // Mode 0 leaves both the TOW and the data columns empty.
    if (mode_of(r.flags) == 0) return;
    t.tow_millis(r.tow_ms);
    t.data.text("HDOP: ").fixed(r.hdop, 1).text(" | PDOP: ").fixed(r.pdop, 1);
}

void pos_ecef(const qbp::PosEcef& r, MessageText& t)
{
    if (!position_fixed(r.flags, r.tow_ms, t)) return;
    // The INS suffix is dropped for dead reckoning, so mode 5 prints just "DR".
    t.data.text(fix_mode_txt[mode_of(r.flags)]).text(fix_ins_suffix(r.flags));
    xyz_m(t, r.x_m, r.y_m, r.z_m);
    t.data.text(" | Used SVs: ").u32(r.n_sats);
}

void pos_lla(const qbp::PosLla& r, MessageText& t)
{
    if (!position_fixed(r.flags, r.tow_ms, t)) return;
    t.data.text(fix_mode_txt[mode_of(r.flags)]).text(fix_ins_suffix(r.flags));
    lat_lon_alt(t, r.lat_deg, r.lon_deg, r.height_m);
    t.data.text(" | Used SVs: ").u32(r.n_sats);
}

void pos_lla_cov(const qbp::PosCov& r, MessageText& t)
{
    if (!position_fixed(r.flags, r.tow_ms, t)) return;
    t.data.text(fix_mode_txt[mode_of(r.flags)]).text(fix_ins_suffix(r.flags));
    lat_lon_alt(t, r.pos[0], r.pos[1], r.pos[2]);
    // The covariance goes after the position and before the satellite count, the same order that
    // pos_ecef_cov uses.
    covariance(t, " | COV NN: ", ned_cov_txt, r.cov);
    t.data.text(" | Used SVs: ").u32(r.n_sats);
}

void pos_ecef_cov(const qbp::PosCov& r, MessageText& t)
{
    if (!position_fixed(r.flags, r.tow_ms, t)) return;
    t.data.text(fix_mode_txt[mode_of(r.flags)]).text(fix_ins_suffix(r.flags));
    xyz_m(t, r.pos[0], r.pos[1], r.pos[2]);
    covariance(t, " | COV XX: ", xyz_cov_txt, r.cov);
    t.data.text(" | Used SVs: ").u32(r.n_sats);
}

void baseline_ecef(const qbp::VecEcef& r, MessageText& t)
{
    // Unlike the position renderers, an unfixed baseline writes no TOW and no text.
    if (!baseline_fixed(r.flags)) return;
    t.tow_millis(r.tow_ms);
    t.data.text(baseline_mode_txt[mode_of(r.flags)]);
    xyz_m(t, r.x, r.y, r.z);
}

void baseline_ned(const qbp::VecNed& r, MessageText& t)
{
    if (!baseline_fixed(r.flags)) return;
    t.tow_millis(r.tow_ms);
    // The baseline length is the norm of N, E and D. For example, 3, 4 and 0 print "Baseline:
    // 5.000 m".
    t.data
        .text(baseline_mode_txt[mode_of(r.flags)])
        .text(" | N: ").fixed(r.n, 3)
        .text(" m | E: ").fixed(r.e, 3)
        .text(" m | D: ").fixed(r.d, 3)
        .text(" m | Baseline: ").fixed(std::sqrt(r.n * r.n + r.e * r.e + r.d * r.d), 3)
        .text(" m");
}

void baseline_hdg(const qbp::BaselineHdg& r, MessageText& t)
{
    // Any nonzero mode prints here, so "Reserved" and "Unknown" can appear.
    if (mode_of(r.flags) == 0) return;
    t.tow_millis(r.tow_ms);
    t.data.text(baseline_mode_txt[mode_of(r.flags)]).text(" | Hdg: ").fixed(r.heading_deg, 2).text(" deg");
}

// Velocities: mode 0 gives "Invalid" and no TOW; returns whether to go on.
bool vel_valid(uint8_t vel_mode, uint32_t tow_ms, MessageText& t)
{
    // Unlike positions, an invalid velocity leaves the TOW column empty.
    if (vel_mode == 0) {
        t.data.text("Invalid");
        return false;
    }
    t.tow_millis(tow_ms);
    return true;
}

void vel_ecef(const qbp::VecEcef& r, MessageText& t)
{
    const uint8_t mode = mode_of(r.flags);
    if (!vel_valid(mode, r.tow_ms, t)) return;
    // The ECEF velocity prints three decimals, while the body velocity prints one.
    t.data.text(vel_mode_str[mode]).text(vel_ins_suffix(mode, r.flags >> 3));
    xyz_mps(t, r.x, r.y, r.z, 3);
}

void vel_ned(const qbp::VecNed& r, MessageText& t)
{
    const uint8_t mode = mode_of(r.flags);
    if (!vel_valid(mode, r.tow_ms, t)) return;
    // The course, speed and vertical velocity are derived from NED, so the raw N, E and D values
    // are not printed.
    const CourseSpeed cs = course_speed(r.n, r.e, r.d);
    t.data.text(vel_mode_str[mode]).text(vel_ins_suffix(mode, r.flags >> 3));
    course_speed_text(t, cs);
}

void vel_ned_cov(const qbp::VelCov& r, MessageText& t)
{
    const uint8_t mode = mode_of(r.flags);
    if (!vel_valid(mode, r.tow_ms, t)) return;
    const CourseSpeed cs = course_speed(r.vel[0], r.vel[1], r.vel[2]);
    t.data.text(vel_mode_str[mode]).text(vel_ins_suffix(mode, r.flags >> 3));
    course_speed_text(t, cs);
    covariance(t, " | COV NN: ", ned_cov_txt, r.cov);
}

void vel_ecef_cov(const qbp::VelCov& r, MessageText& t)
{
    const uint8_t mode = mode_of(r.flags);
    if (!vel_valid(mode, r.tow_ms, t)) return;
    t.data.text(vel_mode_str[mode]).text(vel_ins_suffix(mode, r.flags >> 3));
    xyz_mps(t, r.vel[0], r.vel[1], r.vel[2], 3);
    covariance(t, " | COV XX: ", xyz_cov_txt, r.cov);
}

void vel_body(const qbp::VelBody& r, MessageText& t)
{
    // The body velocity keeps its velocity and INS modes in separate fields rather than packed
    // into flags.
    const uint8_t mode = r.vel_mode & 0x07;
    if (!vel_valid(mode, r.tow_ms, t)) return;
    t.data.text(vel_mode_str[mode]).text(vel_ins_suffix(mode, r.ins_mode));
    xyz_mps(t, r.x, r.y, r.z, 1);
}

void corr_age(const qbp::CorrAge& r, MessageText& t)
{
    // Without a valid age, the line has neither TOW nor data.
    if (!r.age_valid) return;
    t.tow_millis(r.tow_ms);
    t.data.fixed(r.age_s, 1).text(" s");
}

void orient_quat(const qbp::OrientQuat& r, MessageText& t)
{
    // The orientation and rate messages print only when the low three flag bits equal exactly 1;
    // any other value writes nothing.
    if ((r.flags & 0x07) != 1) return;
    t.tow_millis(r.tow_ms);
    t.data
        .text("w: ").fixed(r.w, 3)
        .text(" | x: ").fixed(r.x, 3)
        .text(" | y: ").fixed(r.y, 3)
        .text(" | z: ").fixed(r.z, 3)
        .text(" | (").fixed(r.w_acc, 3)
        .text(" | ").fixed(r.x_acc, 3)
        .text(" | ").fixed(r.y_acc, 3)
        .text(" | ").fixed(r.z_acc, 3)
        .text(")");
}

void orient_euler(const qbp::OrientEuler& r, MessageText& t)
{
    if ((r.flags & 0x07) != 1) return;
    t.tow_millis(r.tow_ms);
    t.data
        .text("Roll: ").fixed(r.roll_deg, 1)
        .text(" | Pitch: ").fixed(r.pitch_deg, 1)
        .text(" | Yaw: ").fixed(r.yaw_deg, 1)
        .text(" | (").fixed(r.roll_acc, 2)
        .text(" | ").fixed(r.pitch_acc, 2)
        .text(" | ").fixed(r.yaw_acc, 2)
        .text(") [deg]");
}

void angular_rate(const qbp::AngularRate& r, MessageText& t)
{
    if ((r.flags & 0x07) != 1) return;
    t.tow_millis(r.tow_ms);
    t.data
        .text("Roll Rate: ").fixed(r.x, 1)
        .text(" | Pitch Rate: ").fixed(r.y, 1)
        .text(" | Yaw Rate: ").fixed(r.z, 1)
        .text(" [deg/s]");
}

void base_pos_ecef(const qbp::BasePosEcef& r, MessageText& t)
{
    // The base position has no TOW. The ECEF coordinates are printed together with their geodetic
    // conversion, and lla is read in the order latitude, longitude, height.
    const double ecef[3] = {r.x_m, r.y_m, r.z_m};
    double lla[3];
    geo::ecef_to_lla(ecef, lla);
    t.data.format("X: %.3f m | Y: %.3f m | Z: %.3f m (Lat: %.7f deg | Lon: %.7f deg | Alt: %.3f m)", r.x_m,
                          r.y_m, r.z_m, lla[0], lla[1], lla[2]);
}

void gps_time(const qbp::GpsTime& r, MessageText& t)
{
    const uint8_t source = r.flags & 0x07;
    if (source == 0) return;
    t.tow_millis(r.tow_ms);
    t.data.text("Wk: ").u32(r.wn).text(" (").text(time_source_txt[source]).text(")");
}

void utc_time(const qbp::UtcTime& r, MessageText& t)
{
    const uint8_t source = r.flags & 0x07;
    if (source == 0) return;
    t.tow_millis(r.tow_ms);
    // Whole milliseconds, cut down, so the printed seconds never round up to 60.000.
    const double seconds = std::floor(r.seconds * 1000.0) / 1000.0;
    t.data
        .u32(r.year).chr('-').u32_zero(r.month, 2).chr('-').u32_zero(r.day, 2)
        .chr(' ').u32_zero(r.hours, 2).chr(':').u32_zero(r.minutes, 2).chr(':').fixed_zero(seconds, 3, 6)
        .text(" (").text(time_source_txt[source])
        .text(") | UTC Offset: ").text(utc_offset_source_txt[(r.flags >> 3) & 0x03]);
}

void ext_event(const qbp::ExtEvent& r, MessageText& t)
{
    // Flag bit 1 marks a good time and bit 0 the edge. The data column is written either way, but
    // only a good time fills the TOW.
    const bool time_good = (r.flags & 0x02) != 0;
    if (time_good) {
        // The event time is the TOW plus the nanosecond residual, wrapped back into one week. For
        // example, TOW 0 ms with a residual of -500000000 ns gives -0.5 s, which becomes
        // GPS_WEEK_SECONDS - 0.5.
        double event_s = r.ns_residual * 1e-9 + r.tow_ms * 0.001;
        if (event_s < 0) {
            event_s += GPS_WEEK_SECONDS;
        } else if (event_s >= GPS_WEEK_SECONDS) {
            event_s -= GPS_WEEK_SECONDS;
        }
        // Nine decimals, not the millisecond form, so the residual shows in the TOW column.
        t.tow.format("%.9f", event_s);
    }
    t.data.format("Time: %s | Pin: %u | Edge: %s", time_good ? "Good" : "Unknown", r.pin,
                          (r.flags & 0x01) ? "Rising" : "Falling");
}

// Bit 31 set: the sensor sample carries no valid time.
void sensor_raw_tow(uint32_t tow, MessageText& t)
{
    // Only a sample with bit 31 clear fills the TOW column; the data column stays empty for raw
    // sensor samples.
    if (tow & 0x80000000u) return;
    t.tow_millis(tow);
}

void imu_aux(const qbp::ImuAux& r, MessageText& t)
{
    // The auxiliary IMU line has no TOW. The temperature is added only when it is marked valid.
    t.data.text("Acc: ").u32(r.acc_range_g).text(" g | Gyr: ").u32(r.gyr_range_dps).text(" deg/s");
    if (r.temp_valid) t.data.text(" | Timu: ").fixed(r.temp_c, 1).text(" C");
}

void odometry(const qbp::Odometry& r, MessageText& t)
{
    // The TOW column is filled only for time source 1, but the data always shows the time in
    // seconds, for example 123456 ms as "Time: 123.456 s".
    if (r.time_source == 1) t.tow_millis(r.tow_ms);
    t.data.format("Time Src: %u | Vel Src: %u | Time: %.3f s | Vel: %.3f m/s", r.time_source, r.vel_source,
                          r.tow_ms / 1000.0, r.velocity_mps);
}

}  // namespace

// Returns true for every type it knows, even when the renderer writes nothing, so the message log
// tries no further renderer. The record is read as the alternative that the message type names.
bool msglog_render_nav(uint32_t type, const qbp::Record& rec, MessageText& t)
{
    switch (type) {
    case qbp::msg::DOPS: dops(msglog_record<qbp::Dops>(rec), t); return true;
    case qbp::msg::POS_ECEF: pos_ecef(msglog_record<qbp::PosEcef>(rec), t); return true;
    case qbp::msg::POS_LLA: pos_lla(msglog_record<qbp::PosLla>(rec), t); return true;
    case qbp::msg::POS_LLA_COV: pos_lla_cov(msglog_record<qbp::PosCov>(rec), t); return true;
    case qbp::msg::POS_ECEF_COV: pos_ecef_cov(msglog_record<qbp::PosCov>(rec), t); return true;
    case qbp::msg::BASELINE_ECEF: baseline_ecef(msglog_record<qbp::VecEcef>(rec), t); return true;
    case qbp::msg::BASELINE_NED: baseline_ned(msglog_record<qbp::VecNed>(rec), t); return true;
    case qbp::msg::BASELINE_HDG: baseline_hdg(msglog_record<qbp::BaselineHdg>(rec), t); return true;
    case qbp::msg::VEL_ECEF: vel_ecef(msglog_record<qbp::VecEcef>(rec), t); return true;
    case qbp::msg::VEL_NED: vel_ned(msglog_record<qbp::VecNed>(rec), t); return true;
    case qbp::msg::VEL_NED_COV: vel_ned_cov(msglog_record<qbp::VelCov>(rec), t); return true;
    case qbp::msg::VEL_ECEF_COV: vel_ecef_cov(msglog_record<qbp::VelCov>(rec), t); return true;
    case qbp::msg::VEL_BODY: vel_body(msglog_record<qbp::VelBody>(rec), t); return true;
    case qbp::msg::CORR_AGE: corr_age(msglog_record<qbp::CorrAge>(rec), t); return true;
    case qbp::msg::ORIENT_QUAT: orient_quat(msglog_record<qbp::OrientQuat>(rec), t); return true;
    case qbp::msg::ORIENT_EULER: orient_euler(msglog_record<qbp::OrientEuler>(rec), t); return true;
    case qbp::msg::ANGULAR_RATE: angular_rate(msglog_record<qbp::AngularRate>(rec), t); return true;
    case qbp::msg::BASE_POS_ECEF: base_pos_ecef(msglog_record<qbp::BasePosEcef>(rec), t); return true;
    case qbp::msg::GPS_TIME: gps_time(msglog_record<qbp::GpsTime>(rec), t); return true;
    case qbp::msg::UTC_TIME: utc_time(msglog_record<qbp::UtcTime>(rec), t); return true;
    case qbp::msg::EXT_EVENT: ext_event(msglog_record<qbp::ExtEvent>(rec), t); return true;
    case qbp::msg::IMU_RAW: sensor_raw_tow(msglog_record<qbp::ImuRaw>(rec).tow, t); return true;
    case qbp::msg::MAG_RAW: sensor_raw_tow(msglog_record<qbp::MagRaw>(rec).tow, t); return true;
    case qbp::msg::IMU_AUX: imu_aux(msglog_record<qbp::ImuAux>(rec), t); return true;
    case qbp::msg::ODOMETRY: odometry(msglog_record<qbp::Odometry>(rec), t); return true;
    // An unknown type lets MessageLog::message try the next renderer in its list.
    default: return false;
    }
}

}  // namespace navdigest
