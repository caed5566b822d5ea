// Tracking, measurement, observation and ephemeris messages. The list
// messages take their entry count from the payload length; a trailing partial
// entry is ignored.
#include <algorithm>

#include "protocol/decode_fill.h"

namespace navdigest {

namespace {

// Fixed entry sizes of the list messages; entry i is read through a view that starts at i times
// its size.
constexpr uint32_t TRK_STATE_DEP_B_ENTRY_LEN = 9;
constexpr uint32_t TRK_STATE_ENTRY_LEN = 4;
constexpr uint32_t MEAS_STATE_ENTRY_LEN = 3;
constexpr uint32_t SV_AZ_EL_ENTRY_LEN = 4;
constexpr uint32_t OBS_HEADER_LEN = 11;
constexpr uint32_t OBS_ENTRY_LEN = 17;

// The entry count of a list, never more than the record holds.
uint32_t entry_count(uint32_t payload_len, uint32_t entry_len, uint32_t room)
{
    // Ten bytes of 3-byte entries give 3; the last byte is dropped.
    return std::min(payload_len / entry_len, room);
}

}  // namespace

void qbp_fill_trk_state_dep_b(const QbpPayload& in, qbp::TrkStateDepB& r)
{
    r.n_entries = entry_count(in.len, TRK_STATE_DEP_B_ENTRY_LEN, qbp::TRK_STATE_DEP_B_MAX);
    for (uint32_t i = 0; i < r.n_entries; ++i) {
        const QbpPayload e = in.from(i * TRK_STATE_DEP_B_ENTRY_LEN);
        qbp::TrkStateDepBEntry& out = r.entries[i];
        out.state = e.u8(0);
        // In this layout the satellite is a u16 at 1, which puts the float C/N0 at 5.
        out.sat = e.u16(1);
        out.code = e.u8(3);
        out.reserved = e.u8(4);
        out.cn0 = e.f32(5);
    }
}

void qbp_fill_trk_state(const QbpPayload& in, qbp::TrkState& r)
{
    r.n_entries = entry_count(in.len, TRK_STATE_ENTRY_LEN, qbp::TRK_STATE_MAX);
    for (uint32_t i = 0; i < r.n_entries; ++i) {
        const QbpPayload e = in.from(i * TRK_STATE_ENTRY_LEN);
        qbp::TrkStateEntry& out = r.entries[i];
        out.sat = e.u8(0);
        out.code = e.u8(1);
        out.fcn = e.u8(2);
        // C/N0 in quarter units, so 160 gives 40.0.
        out.cn0 = e.u8(3) * 0.25f;
    }
}

void qbp_fill_meas_state(const QbpPayload& in, qbp::MeasState& r)
{
    r.n_entries = entry_count(in.len, MEAS_STATE_ENTRY_LEN, qbp::MEAS_STATE_MAX);
    for (uint32_t i = 0; i < r.n_entries; ++i) {
        const QbpPayload e = in.from(i * MEAS_STATE_ENTRY_LEN);
        qbp::MeasStateEntry& out = r.entries[i];
        out.sat = e.u8(0);
        out.code = e.u8(1);
        out.cn0 = e.u8(2) * 0.25f;
    }
}

void qbp_fill_sv_az_el(const QbpPayload& in, qbp::SvAzEl& r)
{
    r.n_entries = entry_count(in.len, SV_AZ_EL_ENTRY_LEN, qbp::SV_AZ_EL_MAX);
    for (uint32_t i = 0; i < r.n_entries; ++i) {
        const QbpPayload e = in.from(i * SV_AZ_EL_ENTRY_LEN);
        qbp::SvAzElEntry& out = r.entries[i];
        out.sat = e.u8(0);
        out.code = e.u8(1);
        // Azimuth is stored halved, so a byte of 90 gives 180. Elevation is a signed byte.
        out.az_deg = static_cast<uint16_t>(e.u8(2) * 2);
        out.el_deg = e.i8(3);
    }
}

void qbp_fill_obs(const QbpPayload& in, qbp::Obs& r)
{
    const uint8_t n_obs = in.u8(10);
    r.tow_ms = in.u32(0);
    r.ns_residual = in.i32(4);
    r.wn = in.u16(8);
    // The high nibble is the total and the low nibble the index; 0x32 gives 3 and 2.
    r.n_obs_total = static_cast<uint8_t>(n_obs >> 4);
    r.n_obs_index = n_obs & 0x0F;

    // Entries start after the 11-byte header, so their count comes from the remaining length.
    const QbpPayload list = in.from(OBS_HEADER_LEN);
    r.n_entries = static_cast<uint8_t>(entry_count(list.len, OBS_ENTRY_LEN, qbp::OBS_MAX));
    for (uint32_t i = 0; i < r.n_entries; ++i) {
        const QbpPayload e = list.from(i * OBS_ENTRY_LEN);
        qbp::ObsEntry& out = r.entries[i];
        // Units of 0.02, so a raw 1000 gives 20.0.
        out.pseudorange_m = e.u32(0) * 0.02;
        // An integer part plus a byte of 1/256ths; -5 and 128 give -4.5.
        out.carrier_phase_cyc = static_cast<float>(e.i32(4) + e.u8(8) / 256.0);
        out.doppler_hz = static_cast<float>(e.i16(9) + e.u8(11) / 256.0);
        out.cn0 = e.u8(12) * 0.25f;
        out.lock = e.u8(13);
        out.flags = e.u8(14);
        out.sat = e.u8(15);
        out.code = e.u8(16);
    }
}

void qbp_fill_glo_biases(const QbpPayload& in, qbp::GloBiases& r)
{
    r.mask = in.u8(0);
    // Signed units of 0.02, so -50 gives -1.0.
    r.l1ca_bias_m = in.i16(1) * 0.02;
    r.l1p_bias_m = in.i16(3) * 0.02;
    r.l2ca_bias_m = in.i16(5) * 0.02;
    r.l2p_bias_m = in.i16(7) * 0.02;
}

void qbp_fill_eph_header(const QbpPayload& in, qbp::EphHeader& r)
{
    // All five ephemeris types share this header layout, which ends with the health byte at 17.
    r.sat = in.u8(0);
    r.code = in.u8(1);
    r.toe_tow = in.u32(2);
    r.toe_wn = in.u16(6);
    r.ura = in.f32(8);
    r.fit_interval = in.u32(12);
    r.valid = in.u8(16);
    r.health_bits = in.u8(17);
}

}  // namespace navdigest
