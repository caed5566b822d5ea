/*
 * Builds epochs from a stream of decoded records. Each timed message kind owns a msg_mask bit. The
 * epoch is dispatched when a kind arrives a second time, or when a usable message carries a
 * different time of week, and only then is the new message merged. dispatch applies the TOW range,
 * hands the epoch to the detail gatherer or straight to the sink, and resets it. Tracking records
 * go through the merge_ helpers and are copied to the detail; inertial records build a separate
 * sample that is emitted when its own time changes. provide() must precede the first message, and
 * end() flushes both the open epoch and the pending inertial line.
 */
#include "model/assembler.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "model/assembler_detail.h"
#include "model/assembler_internal.h"
#include "model/report.h"

namespace navdigest {

using namespace assembly;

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

// Converts the atan2 result in on_vel_ned from radians.
constexpr double DEG_PER_RAD = 180.0 / std::numbers::pi;

// field is a pointer to one fixed-size char array member of ReceiverInfo, so a single loop can
// fill any of them.
struct RxInfoSetting {
    const char* section;
    const char* name;
    char (ReceiverInfo::*field)[RECEIVER_TEXT_LEN];
};

// Maps a settings section and name to the receiver field it fills; a setting not listed here is
// ignored.
const RxInfoSetting rx_info_settings[] = {
    {"system_info", "hw_revision", &ReceiverInfo::hw_revision},
    {"system_info", "product_id", &ReceiverInfo::product_id},
    {"system_info", "serial_number", &ReceiverInfo::serial_number},
    {"system_info", "firmware_version", &ReceiverInfo::firmware_version},
    {"system_info", "firmware_build_date", &ReceiverInfo::firmware_build_date},
    {"system_info", "pfwp_build_id", &ReceiverInfo::pfwp_build_id},
    {"solution", "soln_freq", &ReceiverInfo::soln_freq},
};

uint8_t fix_mode(uint8_t flags)
{
    // The low three bits of flags are the fix mode; for example, flags 0x0C gives 4.
    return flags & 0x07;
}

// The fix mode of a position, baseline or heading message (codes 0 to 7).
PositionMode position_mode(uint8_t flags)
{
    return static_cast<PositionMode>(fix_mode(flags));
}

uint8_t ins_mode_bits(uint8_t flags)
{
    // Bits 3 and 4 are the inertial mode; for example, flags 0x0C gives 1.
    return (flags >> 3) & 0x03;
}

// The record of the message type being merged; the decoder made it so.
template <typename R>
const R& as(const qbp::Record& record)
{
    // std::get throws std::bad_variant_access if the record holds another alternative.
    return std::get<R>(record);
}

}  // namespace

EpochAssembler::EpochAssembler(const Options& options, EpochSink& sink)
    : tow_range_(options.tow_range),
      ignore_ins_cleared_(options.ignore_ins_cleared),
      ignore_ins_set_(options.ignore_ins_set),
      sink_(sink)
{
}

EpochAssembler::~EpochAssembler() = default;

void EpochAssembler::provide(uint32_t streams)
{
    if ((streams & STREAM_DETAIL) == 0) return;
    // Without STREAM_DETAIL no gatherer is made and epochs go straight to the sink. The gatherer
    // keeps a reference to epoch_, so it sees the epoch being assembled when it times inertial
    // lines.
    details_ = std::make_unique<EpochDetails>((streams & STREAM_SIGNALS) != 0, (streams & STREAM_SKY) != 0, epoch_, sink_);
}

// The inertial lines get their time on the way when a report asked for it.
EpochSink& EpochAssembler::inertial_sink()
{
    // The gatherer is itself an EpochSink; its inertial() adds the time and forwards the line to
    // sink_.
    if (details_) return *details_;
    return sink_;
}

// -ig drops inertial mode 0, -ii drops inertial mode 1; modes 2 and 3 pass.
bool EpochAssembler::dropped_by_ins_filter(uint8_t flags) const
{
    const uint8_t ins = ins_mode_bits(flags);
    return (ignore_ins_cleared_ && ins == 0) || (ignore_ins_set_ && ins == 1);
}

// A second message of a kind opens the next epoch.
void EpochAssembler::repeat_test(uint32_t bit)
{
    // Runs before the message is merged, so the old epoch leaves intact and the repeated message
    // starts the new one.
    if (epoch_.msg_mask & bit) dispatch();
}

// A usable message with another time of week opens the next epoch.
void EpochAssembler::time_test(uint32_t tow_ms)
{
    // Nothing closes an epoch that has no time of week yet. Example: with the epoch at 1000 ms, a
    // message at 1200 ms dispatches the 1000 ms epoch first.
    if (epoch_.gps_tow_ms_valid && epoch_.gps_tow_ms != tow_ms) dispatch();
}

void EpochAssembler::take_time(uint32_t bit, uint32_t tow_ms)
{
    epoch_.gps_tow_ms = tow_ms;
    epoch_.gps_tow_ms_valid = true;
    epoch_.msg_mask |= bit;
}

// The common start of a timed kind: repeat test, usability, time test, time.
// Returns whether the message's fields are to be merged.
bool EpochAssembler::open_timed(uint32_t bit, bool usable, uint32_t tow_ms)
{
    repeat_test(bit);
    // An unusable message still sets its bit, so a second one of the kind closes the epoch, but it
    // brings no time and no fields.
    if (!usable) {
        epoch_.msg_mask |= bit;
        return false;
    }
    time_test(tow_ms);
    // take_time follows the time test, so a dispatched epoch keeps its own time and the new one
    // starts with this message's.
    take_time(bit, tow_ms);
    return true;
}

void EpochAssembler::on_gps_time(const qbp::GpsTime& m)
{
    // Usable when the fix mode is not 0; only then are the week and the time of week taken.
    if (!open_timed(MASK_GPS_TIME, fix_mode(m.flags) != 0, m.tow_ms)) return;
    epoch_.gps_week = m.wn;
    epoch_.gps_week_valid = true;
}

void EpochAssembler::on_utc_time(const qbp::UtcTime& m)
{
    if (!open_timed(MASK_UTC_TIME, fix_mode(m.flags) != 0, m.tow_ms)) return;
    epoch_.utc_year = m.year;
    epoch_.utc_month = m.month;
    epoch_.utc_day = m.day;
    epoch_.utc_date_valid = true;
    epoch_.utc_hour = m.hours;
    epoch_.utc_min = m.minutes;
    epoch_.utc_sec = m.seconds;
    epoch_.utc_time_valid = true;
}

void EpochAssembler::on_dops(const qbp::Dops& m)
{
    if (!open_timed(MASK_DOPS, fix_mode(m.flags) != 0, m.tow_ms)) return;
    epoch_.pdop = m.pdop;
    epoch_.pdop_valid = true;
    epoch_.hdop = m.hdop;
    epoch_.hdop_valid = true;
}

// The position mode is recorded even for an unusable fix, and any fix mode
// but 0 takes part in the time test.
void EpochAssembler::on_pos_lla(const qbp::PosLla& m)
{
    // A filtered message leaves no trace: it sets no bit, records no mode and closes no epoch.
    if (dropped_by_ins_filter(m.flags)) return;
    const PositionMode fix = position_mode(m.flags);
    // Usable means a mode from Sps to Sbas in the enum's order. Other nonzero modes still run the
    // time test and may close the epoch, but they record NoFix and give no time or position.
    const bool usable = fix >= PositionMode::Sps && fix <= PositionMode::Sbas;
    repeat_test(MASK_POS_LLA);
    if (fix != PositionMode::NoFix) time_test(m.tow_ms);
    epoch_.pos_mode = usable ? fix : PositionMode::NoFix;
    epoch_.pos_mode_valid = true;
    // Inertial bits equal to 1 give mode 1; the values 0, 2 and 3 all record 0.
    epoch_.ins_mode = ins_mode_bits(m.flags) == 1 ? 1 : 0;
    epoch_.ins_mode_valid = true;
    epoch_.msg_mask |= MASK_POS_LLA;
    if (!usable) return;
    take_time(MASK_POS_LLA, m.tow_ms);
    epoch_.lat_deg = m.lat_deg;
    epoch_.lon_deg = m.lon_deg;
    epoch_.lat_lon_deg_valid = true;
    epoch_.alt_ellips_m = m.height_m;
    epoch_.alt_ellips_m_valid = true;
    epoch_.svs_used = m.n_sats;
    epoch_.svs_used_valid = true;
    epoch_.ehpe_m = m.h_accuracy_m;
    epoch_.ehpe_m_valid = true;
    epoch_.evpe_m = m.v_accuracy_m;
    epoch_.evpe_m_valid = true;
}

void EpochAssembler::on_baseline_ned(const qbp::VecNed& m)
{
    const PositionMode fix = position_mode(m.flags);
    // A baseline counts as usable only for modes from Dgps to RtkFixed.
    const bool usable = fix >= PositionMode::Dgps && fix <= PositionMode::RtkFixed;
    if (!open_timed(MASK_BASELINE_NED, usable, m.tow_ms)) return;
    epoch_.baseline_n_m = m.n;
    epoch_.baseline_e_m = m.e;
    epoch_.baseline_d_m = m.d;
    epoch_.baseline_2d_m = std::sqrt(m.n * m.n + m.e * m.e);
    epoch_.baseline_3d_m = std::sqrt(m.n * m.n + m.e * m.e + m.d * m.d);
    epoch_.baseline_mode = fix;
    // Any NaN component makes both lengths NaN and the baseline invalid, while its components and
    // mode stay written.
    epoch_.baseline_valid = !std::isnan(epoch_.baseline_2d_m) && !std::isnan(epoch_.baseline_3d_m);
}

void EpochAssembler::on_vel_ned(const qbp::VecNed& m)
{
    if (dropped_by_ins_filter(m.flags)) return;
    if (!open_timed(MASK_VEL_NED, fix_mode(m.flags) != 0, m.tow_ms)) return;
    // Speed over ground here is the 3-D magnitude, including the down component.
    epoch_.sog_mps = std::sqrt(m.n * m.n + m.e * m.e + m.d * m.d);
    epoch_.sog_mps_valid = !std::isnan(epoch_.sog_mps);
    double cog_deg = std::atan2(m.e, m.n) * DEG_PER_RAD;
    // atan2 gives -180 to 180, and negatives are shifted into 0 to 360. Example: n 0, e -1 gives
    // -90, stored as 270.
    if (cog_deg < 0.0) cog_deg += 360.0;
    epoch_.cog_deg = cog_deg;
    epoch_.cog_deg_valid = !std::isnan(cog_deg);
    // Down is positive in NED, so the upward velocity is its negative.
    epoch_.vert_vel_mps = -m.d;
    epoch_.vert_vel_mps_valid = !std::isnan(epoch_.vert_vel_mps);
}

// The heading mode is set only after the time test, so that an epoch closed
// by this message keeps its own heading mode.
void EpochAssembler::on_baseline_hdg(const qbp::BaselineHdg& m)
{
    repeat_test(MASK_BASELINE_HDG);
    const PositionMode fix = position_mode(m.flags);
    // Only an RTK fixed heading carries a time and an angle. A float or DGPS heading keeps its
    // mode, and any other mode records NoFix; none of these runs the time test.
    if (fix != PositionMode::RtkFixed) {
        const bool float_or_dgps = fix == PositionMode::RtkFloat || fix == PositionMode::Dgps;
        epoch_.hdg_mode = float_or_dgps ? fix : PositionMode::NoFix;
        epoch_.hdg_mode_valid = true;
        epoch_.msg_mask |= MASK_BASELINE_HDG;
        return;
    }
    time_test(m.tow_ms);
    take_time(MASK_BASELINE_HDG, m.tow_ms);
    epoch_.hdg_mode = PositionMode::RtkFixed;
    epoch_.hdg_mode_valid = true;
    epoch_.hdg_deg = m.heading_deg;
    epoch_.hdg_deg_valid = !std::isnan(m.heading_deg);
}

void EpochAssembler::on_corr_age(const qbp::CorrAge& m)
{
    // Only age_valid equal to 1 counts as usable.
    if (!open_timed(MASK_CORR_AGE, m.age_valid == 1, m.tow_ms)) return;
    epoch_.corr_age_s = m.age_s;
    epoch_.corr_age_s_valid = true;
}

void EpochAssembler::on_orient_euler(const qbp::OrientEuler& m)
{
    // Any nonzero flags value counts as usable.
    if (!open_timed(MASK_ORIENT_EULER, m.flags != 0, m.tow_ms)) return;
    epoch_.roll_deg = m.roll_deg;
    epoch_.roll_deg_valid = true;
    epoch_.pitch_deg = m.pitch_deg;
    epoch_.pitch_deg_valid = true;
    epoch_.yaw_deg = m.yaw_deg;
    epoch_.yaw_deg_valid = true;
}

// Base positions go straight to the sink, never into the epoch; with a TOW
// range only while the last timed epoch was inside it.
void EpochAssembler::on_base_pos_ecef(const qbp::BasePosEcef& m)
{
    // epoch_in_tow_range_ starts false, so with a range set every base position is dropped until
    // the first epoch with a time of week is dispatched.
    if (tow_range_.enabled && !epoch_in_tow_range_) return;
    BasePosition base{};
    base.base_pos_valid = true;
    base.ecef_x_m = m.x_m;
    base.ecef_y_m = m.y_m;
    base.ecef_z_m = m.z_m;
    sink_.base_position(base);
}

void EpochAssembler::on_setting(const qbp::Settings& m)
{
    for (const RxInfoSetting& s : rx_info_settings) {
        // Each strncmp is bounded by its array's size, so a text that fills its array without a
        // terminator still compares.
        if (std::strncmp(m.section, s.section, sizeof m.section) != 0) continue;
        if (std::strncmp(m.name, s.name, sizeof m.name) != 0) continue;
        char* const field = receiver_.*s.field;
        // At most RECEIVER_TEXT_LEN - 1 bytes are copied, so the terminator always fits and a
        // longer value is cut. A later setting of the same name overwrites the earlier one.
        const size_t len = strnlen(m.value, RECEIVER_TEXT_LEN - 1);
        std::memcpy(field, m.value, len);
        field[len] = '\0';
        return;
    }
}

bool EpochAssembler::message(uint32_t gtm_id, const qbp::Record& record)
{
    // Other families and empty records are reported as not handled.
    if ((gtm_id & MESSAGE_FAMILY_MASK) != MESSAGE_FAMILY_QBP || !qbp::has_record(record)) return false;
    switch (gtm_id & MESSAGE_TYPE_MASK) {
    case qbp::msg::TRK_STATE_DEP_B:
        // Tracking and measurement records neither open nor close an epoch. They are merged into
        // the open one and, with the detail, also collected per signal.
        merge_trk_state_dep_b(epoch_, as<qbp::TrkStateDepB>(record));
        if (details_) details_->trk_state_dep_b(as<qbp::TrkStateDepB>(record));
        return true;
    case qbp::msg::TRK_STATE:
        merge_trk_state(epoch_, as<qbp::TrkState>(record));
        if (details_) details_->trk_state(as<qbp::TrkState>(record));
        return true;
    case qbp::msg::MEAS_STATE:
        merge_meas_state(epoch_, as<qbp::MeasState>(record));
        if (details_) details_->meas_state(as<qbp::MeasState>(record));
        return true;
    case qbp::msg::BASE_POS_ECEF: on_base_pos_ecef(as<qbp::BasePosEcef>(record)); return true;
    case qbp::msg::SETTINGS_READ_RESP:
    case qbp::msg::SETTINGS_READ_BY_IDX_RESP: on_setting(as<qbp::Settings>(record)); return true;
    case qbp::msg::GPS_TIME: on_gps_time(as<qbp::GpsTime>(record)); return true;
    case qbp::msg::UTC_TIME: on_utc_time(as<qbp::UtcTime>(record)); return true;
    case qbp::msg::DOPS: on_dops(as<qbp::Dops>(record)); return true;
    case qbp::msg::POS_LLA: on_pos_lla(as<qbp::PosLla>(record)); return true;
    case qbp::msg::BASELINE_NED: on_baseline_ned(as<qbp::VecNed>(record)); return true;
    case qbp::msg::VEL_NED: on_vel_ned(as<qbp::VecNed>(record)); return true;
    case qbp::msg::BASELINE_HDG: on_baseline_hdg(as<qbp::BaselineHdg>(record)); return true;
    case qbp::msg::CORR_AGE: on_corr_age(as<qbp::CorrAge>(record)); return true;
    case qbp::msg::ORIENT_EULER: on_orient_euler(as<qbp::OrientEuler>(record)); return true;
    // Inertial records fill the separate inertial_ sample, not the epoch; raw IMU and magnetometer
    // records may emit the previous line here when their time changes.
    case qbp::msg::IMU_RAW: ins_imu_raw(inertial_, as<qbp::ImuRaw>(record), tow_range_, inertial_sink()); return true;
    case qbp::msg::IMU_AUX: ins_imu_aux(inertial_, as<qbp::ImuAux>(record)); return true;
    case qbp::msg::MAG_RAW: ins_mag_raw(inertial_, as<qbp::MagRaw>(record), tow_range_, inertial_sink()); return true;
    // Only the epoch detail's sky view takes SV AZ EL; kept out of the
    // switch, which then stays as it is without the detail.
    default:
        // Returns the gatherer's answer, which is false when no report asked for the sky.
        if (details_ && (gtm_id & MESSAGE_TYPE_MASK) == qbp::msg::SV_AZ_EL) return details_->sv_az_el(as<qbp::SvAzEl>(record));
        return false;
    }
}

// An epoch without a time of week keeps the verdict of the last one.
bool EpochAssembler::epoch_in_tow_range()
{
    if (!tow_range_.enabled) return true;
    if (epoch_.gps_tow_ms_valid) epoch_in_tow_range_ = tow_in_range(tow_range_, epoch_.gps_tow_ms);
    return epoch_in_tow_range_;
}

void EpochAssembler::dispatch()
{
    // The verdict is taken before the reset. The gatherer receives every epoch, including those
    // out of range, so its time keeper still learns from them.
    const bool write = epoch_in_tow_range();
    if (details_)
        details_->finish_epoch(epoch_, write);
    else if (write)
        sink_.epoch(epoch_);
    // msg_mask is cleared with the rest, so every kind may arrive once again.
    epoch_ = {};
}

void EpochAssembler::end()
{
    // Dispatches whatever epoch is open, whether or not any message reached it since the last
    // reset.
    dispatch();
    // After dispatch the open epoch is empty, so a gatherer times this last line from the epochs
    // before it.
    ins_emit(inertial_, tow_range_, inertial_sink());
}

}  // namespace navdigest
