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
void qbp_fill_gps_time(const QbpPayload& in, QBP_GpsTime& r);
void qbp_fill_ext_event(const QbpPayload& in, QBP_ExtEvent& r);
void qbp_fill_utc_time(const QbpPayload& in, QBP_UtcTime& r);
void qbp_fill_dops(const QbpPayload& in, QBP_Dops& r);
void qbp_fill_pos_ecef(const QbpPayload& in, QBP_PosEcef& r);
void qbp_fill_pos_lla(const QbpPayload& in, QBP_PosLla& r);
void qbp_fill_vec_ecef(const QbpPayload& in, QBP_VecEcef& r);
void qbp_fill_vec_ned(const QbpPayload& in, QBP_VecNed& r);
void qbp_fill_baseline_hdg(const QbpPayload& in, QBP_BaselineHdg& r);
void qbp_fill_corr_age(const QbpPayload& in, QBP_CorrAge& r);
void qbp_fill_pos_cov(const QbpPayload& in, QBP_PosCov& r);
void qbp_fill_vel_cov(const QbpPayload& in, QBP_VelCov& r);
void qbp_fill_vel_body(const QbpPayload& in, QBP_VelBody& r);
void qbp_fill_orient_quat(const QbpPayload& in, QBP_OrientQuat& r);
void qbp_fill_orient_euler(const QbpPayload& in, QBP_OrientEuler& r);
void qbp_fill_angular_rate(const QbpPayload& in, QBP_AngularRate& r);
void qbp_fill_base_pos_ecef(const QbpPayload& in, QBP_BasePosEcef& r);
void qbp_fill_odometry(const QbpPayload& in, QBP_Odometry& r);

// Tracking, observations and ephemerides.
void qbp_fill_trk_state_dep_b(const QbpPayload& in, QBP_TrkStateDepB& r);
void qbp_fill_trk_state(const QbpPayload& in, QBP_TrkState& r);
void qbp_fill_meas_state(const QbpPayload& in, QBP_MeasState& r);
void qbp_fill_sv_az_el(const QbpPayload& in, QBP_SvAzEl& r);
void qbp_fill_obs(const QbpPayload& in, QBP_Obs& r);
void qbp_fill_glo_biases(const QbpPayload& in, QBP_GloBiases& r);
void qbp_fill_eph_header(const QbpPayload& in, QBP_EphHeader& r);

// Settings, log, device and inertial-sensor messages.
void qbp_fill_settings_read(const QbpPayload& in, QBP_Settings& r);
void qbp_fill_settings_read_by_idx(const QbpPayload& in, QBP_Settings& r);
void qbp_fill_settings_write(const QbpPayload& in, QBP_Settings& r);
void qbp_fill_log(const QbpPayload& in, QBP_Log& r);
void qbp_fill_thread_state(const QbpPayload& in, QBP_ThreadState& r);
void qbp_fill_uart_state(const QbpPayload& in, QBP_UartState& r);
void qbp_fill_device_monitor(const QbpPayload& in, QBP_DeviceMonitor& r);
void qbp_fill_net_bandwidth(const QbpPayload& in, QBP_NetBandwidth& r);
void qbp_fill_cell_modem(const QbpPayload& in, QBP_CellModem& r);
void qbp_fill_imu_raw(const QbpPayload& in, QBP_ImuRaw& r);
void qbp_fill_imu_aux(const QbpPayload& in, QBP_ImuAux& r);
void qbp_fill_mag_raw(const QbpPayload& in, QBP_MagRaw& r);
void qbp_fill_startup(const QbpPayload& in, QBP_Startup& r);
void qbp_fill_dgnss_status(const QbpPayload& in, QBP_DgnssStatus& r);
void qbp_fill_ins_status(const QbpPayload& in, QBP_InsStatus& r);
void qbp_fill_heartbeat(const QbpPayload& in, QBP_Heartbeat& r);

}  // namespace navdigest
