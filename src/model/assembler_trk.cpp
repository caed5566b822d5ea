/*
 * Merges one tracking message at a time into an Epoch's per-band C/N0 arrays and satellite counts.
 * Each merge starts a fresh Tally and routes entries above 10 dB-Hz through place() and store() by
 * band. finish() then replaces the epoch's counts and sets the tracking bit of msg_mask. C/N0
 * values are written but never cleared, so a satellite that a later message leaves out keeps its
 * earlier value.
 */
#include <cstddef>

#include "model/assembler_internal.h"
#include "util/gnss_signals.h"

namespace navdigest::assembly {
namespace {

// A signal counts only above this carrier-to-noise density.
constexpr float CN0_MIN_DBHZ = 10.0f;

// First GLONASS satellite number of MEAS STATE; slot = sat - 92.
constexpr uint8_t MEAS_GLO_SAT_BASE = 92;

// What one tracking message saw: the satellites per constellation (a
// satellite on two bands is one satellite) and the signals per band.
struct Tally {
    // Indexed by satellite number or slot less one and shared by both bands, so a satellite on two
    // bands is counted once.
    bool gps[32];
    bool glo[14];
    bool gal[36];
    bool bds[36];
    // Band counters rise once per stored entry.
    uint8_t gps_l1;
    uint8_t gps_l2;
    uint8_t glo_g1;
    uint8_t glo_g2;
    uint8_t sbas;
    uint8_t gal_e1;
    uint8_t gal_e2;
    uint8_t bds_b1;
    uint8_t bds_b2;
};

template <size_t N>
uint8_t count_marked(const bool (&seen)[N])
{
    uint8_t n = 0;
    for (const bool s : seen) n = static_cast<uint8_t>(n + (s ? 1 : 0));
    return n;
}

// key is the 1-based satellite number or GLONASS slot; out of range is skipped.
template <size_t N>
void store(float (&cno)[N], bool (&seen)[N], uint8_t& counter, uint32_t key, float cn0)
{
    // Keys outside 1-N are dropped uncounted, for example GPS 33 or GLONASS channel 0.
    if (key < 1 || key > N) return;
    cno[key - 1] = cn0;
    seen[key - 1] = true;
    ++counter;
}

void place(Epoch& d, Tally& t, uint8_t sat, uint8_t code, uint32_t glo_slot, float cn0)
{
    switch (counted_band(code)) {
    case CountedBand::GpsL1: store(d.cno_gps_l1, t.gps, t.gps_l1, sat, cn0); break;
    case CountedBand::GpsL2: store(d.cno_gps_l2, t.gps, t.gps_l2, sat, cn0); break;
    case CountedBand::Sbas:
        // Only one SBAS satellite is kept: the message's last SBAS entry wins, though each one is
        // counted.
        d.sbas_sv = sat;
        d.sbas_cno = cn0;
        ++t.sbas;
        break;
    case CountedBand::GloG1: store(d.cno_glo_g1, t.glo, t.glo_g1, glo_slot, cn0); break;
    case CountedBand::GloG2: store(d.cno_glo_g2, t.glo, t.glo_g2, glo_slot, cn0); break;
    case CountedBand::BdsB1: store(d.cno_bds_b1, t.bds, t.bds_b1, sat, cn0); break;
    case CountedBand::BdsB2: store(d.cno_bds_b2, t.bds, t.bds_b2, sat, cn0); break;
    case CountedBand::GalE1: store(d.cno_gal_e1, t.gal, t.gal_e1, sat, cn0); break;
    case CountedBand::GalE2: store(d.cno_gal_e2, t.gal, t.gal_e2, sat, cn0); break;
    case CountedBand::None: break;
    }
}

void finish(Epoch& d, const Tally& t)
{
    // For example, GPS 5 on L1 and L2 plus one SBAS entry give 2.
    d.svs_tracked = static_cast<uint8_t>(count_marked(t.gps) + count_marked(t.glo) + count_marked(t.gal) +
                                         count_marked(t.bds) + t.sbas);
    d.svs_gps_l1 = t.gps_l1;
    d.svs_gps_l2 = t.gps_l2;
    d.svs_glo_g1 = t.glo_g1;
    d.svs_glo_g2 = t.glo_g2;
    d.svs_sbas = t.sbas;
    d.svs_gal_e1 = t.gal_e1;
    d.svs_gal_e2 = t.gal_e2;
    d.svs_bds_b1 = t.bds_b1;
    d.svs_bds_b2 = t.bds_b2;
    d.svs_tracked_valid = true;
    d.msg_mask |= MASK_TRACKING;
}

uint32_t entry_count(uint32_t n_entries, uint32_t capacity)
{
    return n_entries < capacity ? n_entries : capacity;
}

}  // namespace

// The satellite of this older message is a zero-based GPS index.
void merge_trk_state_dep_b(Epoch& data, const qbp::TrkStateDepB& msg)
{
    Tally t{};
    const uint32_t n = entry_count(msg.n_entries, qbp::TRK_STATE_DEP_B_MAX);
    for (uint32_t i = 0; i < n; ++i) {
        const qbp::TrkStateDepBEntry& e = msg.entries[i];
        if (e.state == 0 || !(e.cn0 > CN0_MIN_DBHZ) || e.sat >= 32) continue;
        // Marked before the code test, so an entry with a code other than 0 or 1 counts in
        // svs_tracked but in no band.
        t.gps[e.sat] = true;
        if (e.code == 0) {
            data.cno_gps_l1[e.sat] = e.cn0;
            ++t.gps_l1;
        } else if (e.code == 1) {
            data.cno_gps_l2[e.sat] = e.cn0;
            ++t.gps_l2;
        }
    }
    // GPS only: the counts of the other bands keep their earlier values.
    data.svs_tracked = count_marked(t.gps);
    data.svs_gps_l1 = t.gps_l1;
    data.svs_gps_l2 = t.gps_l2;
    data.svs_tracked_valid = true;
    data.msg_mask |= MASK_TRACKING;
}

// GLONASS entries are keyed by their frequency channel field.
void merge_trk_state(Epoch& data, const qbp::TrkState& msg)
{
    Tally t{};
    const uint32_t n = entry_count(msg.n_entries, qbp::TRK_STATE_MAX);
    for (uint32_t i = 0; i < n; ++i) {
        const qbp::TrkStateEntry& e = msg.entries[i];
        if (!(e.cn0 > CN0_MIN_DBHZ)) continue;
        // The frequency channel is the slot; store() drops channels outside 1-14.
        place(data, t, e.sat, e.code, e.fcn, e.cn0);
    }
    finish(data, t);
}

// GLONASS satellites 93..106 are slots 1..14.
void merge_meas_state(Epoch& data, const qbp::MeasState& msg)
{
    Tally t{};
    const uint32_t n = entry_count(msg.n_entries, qbp::MEAS_STATE_MAX);
    for (uint32_t i = 0; i < n; ++i) {
        const qbp::MeasStateEntry& e = msg.entries[i];
        if (!(e.cn0 > CN0_MIN_DBHZ)) continue;
        // Satellite 95 gives slot 3; the slot matters only for GLONASS bands, and store() drops
        // slots above 14.
        const uint32_t glo_slot = e.sat > MEAS_GLO_SAT_BASE ? e.sat - MEAS_GLO_SAT_BASE : 0;
        place(data, t, e.sat, e.code, glo_slot, e.cn0);
    }
    finish(data, t);
}

}  // namespace navdigest::assembly
