// Internal to the decoder: the bounded payload view and the per-type fill
// steps that the dispatch in decoder.cpp calls after clearing the record.
#pragma once

#include <cstdint>

#include "model/qbp_records.h"
#include "util/le.h"

namespace navdigest {

// A payload and its length; every read goes through the bounded getters, so a
// field cut short by the end keeps the bytes it has and one beyond it reads as zero.
struct QbpPayload {
    const uint8_t* p;
    uint32_t len;

    uint8_t u8(uint32_t off) const { return le_u8(p, len, off); }
    int8_t i8(uint32_t off) const { return le_i8(p, len, off); }
    uint16_t u16(uint32_t off) const { return le_u16(p, len, off); }
    int16_t i16(uint32_t off) const { return le_i16(p, len, off); }
    uint32_t u32(uint32_t off) const { return le_u32(p, len, off); }
    int32_t i32(uint32_t off) const { return le_i32(p, len, off); }
    uint64_t u64(uint32_t off) const { return le_u64(p, len, off); }
    float f32(uint32_t off) const { return le_f32(p, len, off); }
    double f64(uint32_t off) const { return le_f64(p, len, off); }
    // A view of the bytes from off on (empty when off is past the end).
    QbpPayload from(uint32_t off) const { return off < len ? QbpPayload{p + off, len - off} : QbpPayload{p, 0}; }
};

// Time, position and orientation.
void qbp_fill_gps_time(const QbpPayload& in, qbp::GpsTime& r);
void qbp_fill_ext_event(const QbpPayload& in, qbp::ExtEvent& r);
void qbp_fill_utc_time(const QbpPayload& in, qbp::UtcTime& r);
void qbp_fill_dops(const QbpPayload& in, qbp::Dops& r);
void qbp_fill_pos_ecef(const QbpPayload& in, qbp::PosEcef& r);
void qbp_fill_pos_lla(const QbpPayload& in, qbp::PosLla& r);
void qbp_fill_vec_ecef(const QbpPayload& in, qbp::VecEcef& r);
void qbp_fill_vec_ned(const QbpPayload& in, qbp::VecNed& r);
void qbp_fill_baseline_hdg(const QbpPayload& in, qbp::BaselineHdg& r);
void qbp_fill_corr_age(const QbpPayload& in, qbp::CorrAge& r);
void qbp_fill_pos_cov(const QbpPayload& in, qbp::PosCov& r);
void qbp_fill_vel_cov(const QbpPayload& in, qbp::VelCov& r);
void qbp_fill_vel_body(const QbpPayload& in, qbp::VelBody& r);
void qbp_fill_orient_quat(const QbpPayload& in, qbp::OrientQuat& r);
void qbp_fill_orient_euler(const QbpPayload& in, qbp::OrientEuler& r);
void qbp_fill_angular_rate(const QbpPayload& in, qbp::AngularRate& r);
void qbp_fill_base_pos_ecef(const QbpPayload& in, qbp::BasePosEcef& r);
void qbp_fill_odometry(const QbpPayload& in, qbp::Odometry& r);

// Tracking, observations and ephemerides.
void qbp_fill_trk_state_dep_b(const QbpPayload& in, qbp::TrkStateDepB& r);
void qbp_fill_trk_state(const QbpPayload& in, qbp::TrkState& r);
void qbp_fill_meas_state(const QbpPayload& in, qbp::MeasState& r);
void qbp_fill_sv_az_el(const QbpPayload& in, qbp::SvAzEl& r);
void qbp_fill_obs(const QbpPayload& in, qbp::Obs& r);
void qbp_fill_glo_biases(const QbpPayload& in, qbp::GloBiases& r);
void qbp_fill_eph_header(const QbpPayload& in, qbp::EphHeader& r);

// Settings, log, device and inertial-sensor messages.
void qbp_fill_settings_read(const QbpPayload& in, qbp::Settings& r);
void qbp_fill_settings_read_by_idx(const QbpPayload& in, qbp::Settings& r);
void qbp_fill_settings_write(const QbpPayload& in, qbp::Settings& r);
void qbp_fill_log(const QbpPayload& in, qbp::Log& r);
void qbp_fill_thread_state(const QbpPayload& in, qbp::ThreadState& r);
void qbp_fill_uart_state(const QbpPayload& in, qbp::UartState& r);
void qbp_fill_device_monitor(const QbpPayload& in, qbp::DeviceMonitor& r);
void qbp_fill_net_bandwidth(const QbpPayload& in, qbp::NetBandwidth& r);
void qbp_fill_cell_modem(const QbpPayload& in, qbp::CellModem& r);
void qbp_fill_imu_raw(const QbpPayload& in, qbp::ImuRaw& r);
void qbp_fill_imu_aux(const QbpPayload& in, qbp::ImuAux& r);
void qbp_fill_mag_raw(const QbpPayload& in, qbp::MagRaw& r);
void qbp_fill_startup(const QbpPayload& in, qbp::Startup& r);
void qbp_fill_dgnss_status(const QbpPayload& in, qbp::DgnssStatus& r);
void qbp_fill_ins_status(const QbpPayload& in, qbp::InsStatus& r);
void qbp_fill_heartbeat(const QbpPayload& in, qbp::Heartbeat& r);

}  // namespace navdigest
