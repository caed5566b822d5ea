// Time, position, velocity, baseline and orientation messages.
#include "protocol/decode_fill.h"

namespace navdigest {

namespace {

// Keeps the low three bits of a flags byte as the mode; flags 0x1A give 2.
constexpr uint8_t MODE_BITS = 0x07;  // bits 0-2: fix, velocity or time-source mode
constexpr uint16_t CORR_AGE_UNKNOWN = 0xFFFF;
constexpr double QUAT_SCALE = 4.656612873077393e-10;  // 2^-31

// Returns bits 3 and 4 as a value 0..3; flags 0x1A (binary 11010) give 3.
uint8_t bits_3_to_4(uint8_t flags)
{
    return static_cast<uint8_t>((flags >> 3) & 0x03);
}

}  // namespace

// Week u16 at 0, time of week u32 at 2, signed nanosecond residual at 6, flags at 10; any field
// beyond a short payload stays zero.
void qbp_fill_gps_time(const QbpPayload& in, qbp::GpsTime& r)
{
    r.wn = in.u16(0);
    r.tow_ms = in.u32(2);
    r.ns_residual = in.i32(6);
    r.flags = in.u8(10);
}

void qbp_fill_ext_event(const QbpPayload& in, qbp::ExtEvent& r)
{
    // Bytes 0-10 have the GPS time layout, so that step fills the shared fields and only the pin
    // byte at 11 is added here.
    qbp_fill_gps_time(in, r);
    r.pin = in.u8(11);
}

void qbp_fill_utc_time(const QbpPayload& in, qbp::UtcTime& r)
{
    r.flags = in.u8(0);
    r.tow_ms = in.u32(1);
    r.year = in.u16(5);
    r.month = in.u8(7);
    r.day = in.u8(8);
    r.hours = in.u8(9);
    r.minutes = in.u8(10);
    // Whole seconds from byte 11 plus nanoseconds from the u32 at 12; 12 and 500000000 give 12.5.
    r.seconds = in.u8(11) + in.u32(12) * 1e-9;
}

void qbp_fill_dops(const QbpPayload& in, qbp::Dops& r)
{
    r.tow_ms = in.u32(0);
    // Each DOP is carried in hundredths, so a raw 150 becomes 1.5.
    r.gdop = in.u16(4) / 100.0;
    r.pdop = in.u16(6) / 100.0;
    r.tdop = in.u16(8) / 100.0;
    r.hdop = in.u16(10) / 100.0;
    r.vdop = in.u16(12) / 100.0;
    r.flags = in.u8(14);
}

void qbp_fill_pos_ecef(const QbpPayload& in, qbp::PosEcef& r)
{
    r.tow_ms = in.u32(0);
    r.x_m = in.f64(4);
    r.y_m = in.f64(12);
    r.z_m = in.f64(20);
    // Accuracy is carried in thousandths, so 2500 becomes 2.5.
    r.accuracy_m = in.u16(28) / 1000.0;
    r.n_sats = in.u8(30);
    r.flags = in.u8(31);
}

void qbp_fill_pos_lla(const QbpPayload& in, qbp::PosLla& r)
{
    r.tow_ms = in.u32(0);
    r.lat_deg = in.f64(4);
    r.lon_deg = in.f64(12);
    r.height_m = in.f64(20);
    r.h_accuracy_m = in.u16(28) / 1000.0;
    r.v_accuracy_m = in.u16(30) / 1000.0;
    r.n_sats = in.u8(32);
    r.flags = in.u8(33);
}

void qbp_fill_vec_ecef(const QbpPayload& in, qbp::VecEcef& r)
{
    r.tow_ms = in.u32(0);
    // Signed thousandths per axis, for both the baseline and the velocity ECEF messages; -1500
    // becomes -1.5.
    r.x = in.i32(4) / 1000.0;
    r.y = in.i32(8) / 1000.0;
    r.z = in.i32(12) / 1000.0;
    r.accuracy = in.u16(16) / 1000.0;
    r.n_sats = in.u8(18);
    r.flags = in.u8(19);
}

void qbp_fill_vec_ned(const QbpPayload& in, qbp::VecNed& r)
{
    r.tow_ms = in.u32(0);
    r.n = in.i32(4) / 1000.0;
    r.e = in.i32(8) / 1000.0;
    r.d = in.i32(12) / 1000.0;
    r.h_accuracy = in.u16(16) / 1000.0;
    r.v_accuracy = in.u16(18) / 1000.0;
    r.n_sats = in.u8(20);
    r.flags = in.u8(21);
}

void qbp_fill_baseline_hdg(const QbpPayload& in, qbp::BaselineHdg& r)
{
    r.tow_ms = in.u32(0);
    // Unsigned thousandths of a degree, so 90000 becomes 90.0.
    r.heading_deg = in.u32(4) / 1000.0;
    r.n_sats = in.u8(8);
    r.flags = in.u8(9);
}

void qbp_fill_corr_age(const QbpPayload& in, qbp::CorrAge& r)
{
    r.tow_ms = in.u32(0);
    const uint16_t age = in.u16(4);
    // The all-ones marker leaves age_valid and age_s at the zero the decoder cleared them to.
    // Otherwise the age is in tenths, so 25 gives 2.5 s.
    if (age == CORR_AGE_UNKNOWN) return;
    r.age_valid = 1;
    r.age_s = age / 10.0;
}

void qbp_fill_pos_cov(const QbpPayload& in, qbp::PosCov& r)
{
    r.tow_ms = in.u32(0);
    // Three doubles at 4, 12 and 20, then six floats at 28 to 48. The LLA and ECEF covariance
    // messages both use this layout.
    for (uint32_t i = 0; i < 3; ++i) r.pos[i] = in.f64(4 + 8 * i);
    for (uint32_t i = 0; i < 6; ++i) r.cov[i] = in.f32(28 + 4 * i);
    r.n_sats = in.u8(52);
    r.flags = in.u8(53);
}

void qbp_fill_vel_cov(const QbpPayload& in, qbp::VelCov& r)
{
    r.tow_ms = in.u32(0);
    // Same shape as the position covariance, but the three components are signed thousandths in 4
    // bytes each. So the floats start at 16 and the counts at 40.
    for (uint32_t i = 0; i < 3; ++i) r.vel[i] = in.i32(4 + 4 * i) / 1000.0;
    for (uint32_t i = 0; i < 6; ++i) r.cov[i] = in.f32(16 + 4 * i);
    r.n_sats = in.u8(40);
    r.flags = in.u8(41);
}

void qbp_fill_vel_body(const QbpPayload& in, qbp::VelBody& r)
{
    // The flags byte follows the covariance block at 41. It holds the velocity mode in bits 0-2
    // and the INS mode in bits 3-4.
    const uint8_t flags = in.u8(41);
    r.vel_mode = flags & MODE_BITS;
    r.ins_mode = bits_3_to_4(flags);
    r.tow_ms = in.u32(0);
    r.x = in.i32(4) / 1000.0;
    r.y = in.i32(8) / 1000.0;
    r.z = in.i32(12) / 1000.0;
    for (uint32_t i = 0; i < 6; ++i) r.cov[i] = in.f32(16 + 4 * i);
    r.n_sats = in.u8(40);
}

void qbp_fill_orient_quat(const QbpPayload& in, qbp::OrientQuat& r)
{
    r.flags = in.u8(36) & MODE_BITS;
    r.tow_ms = in.u32(0);
    // Each component is a signed 32-bit value scaled by QUAT_SCALE; a raw 1073741824 gives 0.5.
    r.w = in.i32(4) * QUAT_SCALE;
    r.x = in.i32(8) * QUAT_SCALE;
    r.y = in.i32(12) * QUAT_SCALE;
    r.z = in.i32(16) * QUAT_SCALE;
    r.w_acc = in.f32(20);
    r.x_acc = in.f32(24);
    r.y_acc = in.f32(28);
    r.z_acc = in.f32(32);
}

void qbp_fill_orient_euler(const QbpPayload& in, qbp::OrientEuler& r)
{
    r.flags = in.u8(28) & MODE_BITS;
    r.tow_ms = in.u32(0);
    // Angles are signed millionths, so 45000000 gives 45.0.
    r.roll_deg = in.i32(4) * 1e-6;
    r.pitch_deg = in.i32(8) * 1e-6;
    r.yaw_deg = in.i32(12) * 1e-6;
    r.roll_acc = in.f32(16);
    r.pitch_acc = in.f32(20);
    r.yaw_acc = in.f32(24);
}

void qbp_fill_angular_rate(const QbpPayload& in, qbp::AngularRate& r)
{
    r.flags = in.u8(16) & MODE_BITS;
    r.tow_ms = in.u32(0);
    // Same millionth scale as the Euler angles; the flags byte follows at 16.
    r.x = in.i32(4) * 1e-6;
    r.y = in.i32(8) * 1e-6;
    r.z = in.i32(12) * 1e-6;
}

void qbp_fill_base_pos_ecef(const QbpPayload& in, qbp::BasePosEcef& r)
{
    // This message has no time of week; only the three doubles are read.
    r.x_m = in.f64(0);
    r.y_m = in.f64(8);
    r.z_m = in.f64(16);
}

void qbp_fill_odometry(const QbpPayload& in, qbp::Odometry& r)
{
    const uint8_t flags = in.u8(8);
    r.tow_ms = in.u32(0);
    r.velocity_mps = in.i32(4) / 1000.0;
    // The flags byte at 8 holds two sources: bits 0-2 and bits 3-4.
    r.time_source = flags & MODE_BITS;
    r.vel_source = bits_3_to_4(flags);
}

}  // namespace navdigest
