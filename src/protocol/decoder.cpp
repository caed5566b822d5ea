/*
 * Turns one framed message into a typed record. decode_frame checks the header's length byte
 * against the frame length, reports the sender and a family-offset identifier, then passes the
 * payload to decode_payload. decode_payload picks a fill step by message type, and types with the
 * same layout share a step. decode_as builds the record as that step's type and zeroes it before
 * filling, so each step writes only the fields its payload reaches. Unknown types and malformed
 * frames leave the record empty and return 1.
 */
#include "protocol/decoder.h"

#include <cstring>
#include <type_traits>

#include "model/records.h"
#include "protocol/decode_fill.h"
#include "protocol/parser.h"

namespace navdigest {

namespace {

// The default limit, under which no payload is too long.
constexpr uint32_t NO_LIMIT = UINT32_MAX;

// Longest payloads of the list messages whose records have a fixed number of
// entries; a longer payload fails rather than being cut.
constexpr uint32_t TRK_STATE_DEP_B_LIMIT = 296;
constexpr uint32_t TRK_STATE_LIMIT = 259;
constexpr uint32_t MEAS_STATE_LIMIT = 257;
constexpr uint32_t SV_AZ_EL_LIMIT = 255;

// The shared failure path resets the variant to no record, so a caller never keeps an earlier
// message's record.
uint32_t fail(qbp::Record& record)
{
    record = std::monostate{};
    return 1;
}

// Makes the record of the type, all zero (its padding too, so that a record's
// bytes depend on the payload alone), and fills it. A list message over its
// limit still hands out its record, all zero, so that the message log prints
// it with no entries.
template <typename R>
uint32_t decode_as(const QbpPayload& in, qbp::Record& record, void (*fill)(const QbpPayload&, R&),
                   uint32_t limit = NO_LIMIT)
{
    // A memset over the whole object is valid only for trivially copyable types.
    static_assert(std::is_trivially_copyable_v<R>);
    R& r = record.emplace<R>();
    // Zeroing comes before the limit check and the fill. So an over-limit payload, or any field
    // beyond a short payload, reads as zero, and flags such as age_valid start cleared.
    std::memset(&r, 0, sizeof r);
    // An over-limit payload returns 1 but leaves the zeroed record in place instead of monostate.
    if (in.len > limit) return 1;
    fill(in, r);
    return 0;
}

}  // namespace

uint32_t qbp::decode_frame(const uint8_t* frame, uint32_t frame_len, uint32_t* sender, uint32_t* gtm_id,
                           qbp::Record& record)
{
    // A frame shorter than the header has no length byte to read.
    if (frame_len < qbp::MESSAGE_HEADER_LEN) return fail(record);
    const uint32_t payload_len = frame[4];
    // The length byte must account for the whole frame exactly: a payload of 10 needs a frame of
    // 10 plus the header length.
    if (payload_len + qbp::MESSAGE_HEADER_LEN != frame_len) return fail(record);

    // Type and sender are little-endian u16 at 0 and 2. The outputs are written only after both
    // length checks pass.
    const uint16_t msg_type = le_u16(frame, frame_len, 0);
    *sender = le_u16(frame, frame_len, 2);
    *gtm_id = msg_type + MESSAGE_FAMILY_QBP;
    return qbp::decode_payload(frame + qbp::MESSAGE_HEADER_LEN, payload_len, msg_type, record);
}

uint32_t qbp::decode_payload(const uint8_t* payload, uint32_t payload_len, uint32_t msg_type, qbp::Record& record)
{
    const QbpPayload in{payload, payload_len};

    switch (msg_type) {
    case qbp::msg::EXT_EVENT: return decode_as(in, record, qbp_fill_ext_event);
    case qbp::msg::GPS_TIME: return decode_as(in, record, qbp_fill_gps_time);
    case qbp::msg::UTC_TIME: return decode_as(in, record, qbp_fill_utc_time);
    case qbp::msg::DOPS: return decode_as(in, record, qbp_fill_dops);
    case qbp::msg::POS_ECEF: return decode_as(in, record, qbp_fill_pos_ecef);
    case qbp::msg::POS_LLA: return decode_as(in, record, qbp_fill_pos_lla);
    // The baseline and velocity ECEF messages share one layout and record type; the paired cases
    // below work the same way.
    case qbp::msg::BASELINE_ECEF:
    case qbp::msg::VEL_ECEF: return decode_as(in, record, qbp_fill_vec_ecef);
    case qbp::msg::BASELINE_NED:
    case qbp::msg::VEL_NED: return decode_as(in, record, qbp_fill_vec_ned);
    case qbp::msg::BASELINE_HDG: return decode_as(in, record, qbp_fill_baseline_hdg);
    case qbp::msg::CORR_AGE: return decode_as(in, record, qbp_fill_corr_age);
    case qbp::msg::POS_LLA_COV:
    case qbp::msg::POS_ECEF_COV: return decode_as(in, record, qbp_fill_pos_cov);
    case qbp::msg::VEL_NED_COV:
    case qbp::msg::VEL_ECEF_COV: return decode_as(in, record, qbp_fill_vel_cov);
    case qbp::msg::VEL_BODY: return decode_as(in, record, qbp_fill_vel_body);
    case qbp::msg::ORIENT_QUAT: return decode_as(in, record, qbp_fill_orient_quat);
    case qbp::msg::ORIENT_EULER: return decode_as(in, record, qbp_fill_orient_euler);
    case qbp::msg::ANGULAR_RATE: return decode_as(in, record, qbp_fill_angular_rate);
    case qbp::msg::BASE_POS_ECEF: return decode_as(in, record, qbp_fill_base_pos_ecef);
    case qbp::msg::ODOMETRY: return decode_as(in, record, qbp_fill_odometry);

    // Only these four list types get a payload limit. OBS and network usage rely on the entry cap
    // inside their fill steps instead.
    case qbp::msg::TRK_STATE_DEP_B: return decode_as(in, record, qbp_fill_trk_state_dep_b, TRK_STATE_DEP_B_LIMIT);
    case qbp::msg::TRK_STATE: return decode_as(in, record, qbp_fill_trk_state, TRK_STATE_LIMIT);
    case qbp::msg::MEAS_STATE: return decode_as(in, record, qbp_fill_meas_state, MEAS_STATE_LIMIT);
    case qbp::msg::SV_AZ_EL: return decode_as(in, record, qbp_fill_sv_az_el, SV_AZ_EL_LIMIT);
    case qbp::msg::OBS: return decode_as(in, record, qbp_fill_obs);
    case qbp::msg::GLO_BIASES: return decode_as(in, record, qbp_fill_glo_biases);
    case qbp::msg::EPH_BDS:
    case qbp::msg::EPH_GPS:
    case qbp::msg::EPH_GLO:
    case qbp::msg::EPH_SBAS:
    // Only the common ephemeris header is decoded; the rest of each payload is not read.
    case qbp::msg::EPH_GAL: return decode_as(in, record, qbp_fill_eph_header);

    case qbp::msg::SETTINGS_READ_RESP: return decode_as(in, record, qbp_fill_settings_read);
    case qbp::msg::SETTINGS_READ_BY_IDX_RESP: return decode_as(in, record, qbp_fill_settings_read_by_idx);
    case qbp::msg::SETTINGS_WRITE_RESP: return decode_as(in, record, qbp_fill_settings_write);
    case qbp::msg::LOG: return decode_as(in, record, qbp_fill_log);
    case qbp::msg::THREAD_STATE: return decode_as(in, record, qbp_fill_thread_state);
    case qbp::msg::UART_STATE: return decode_as(in, record, qbp_fill_uart_state);
    case qbp::msg::DEVICE_MONITOR: return decode_as(in, record, qbp_fill_device_monitor);
    case qbp::msg::NET_BANDWIDTH_USAGE: return decode_as(in, record, qbp_fill_net_bandwidth);
    case qbp::msg::CELL_MODEM_STATUS: return decode_as(in, record, qbp_fill_cell_modem);
    case qbp::msg::IMU_RAW: return decode_as(in, record, qbp_fill_imu_raw);
    case qbp::msg::IMU_AUX: return decode_as(in, record, qbp_fill_imu_aux);
    case qbp::msg::MAG_RAW: return decode_as(in, record, qbp_fill_mag_raw);
    case qbp::msg::STARTUP: return decode_as(in, record, qbp_fill_startup);
    case qbp::msg::DGNSS_STATUS: return decode_as(in, record, qbp_fill_dgnss_status);
    case qbp::msg::INS_STATUS: return decode_as(in, record, qbp_fill_ins_status);
    case qbp::msg::HEARTBEAT: return decode_as(in, record, qbp_fill_heartbeat);
    // Unknown types fail with no record.
    default: return fail(record);
    }
}

}  // namespace navdigest
