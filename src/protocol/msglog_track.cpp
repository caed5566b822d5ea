// Message log renderings of the observation, tracking and ephemeris messages.
#include <bit>

#include "model/qbp_records.h"
#include "protocol/msglog_render.h"
#include "util/gnss_signals.h"

namespace navdigest {

namespace {

// An entry counts towards the signal counts only above this C/N0 (dB-Hz).
constexpr float CN0_COUNT_MIN = 10.0f;

// Converts a count of any integer type to uint32_t and caps it at max; for example, a count of 50
// with max 40 gives 40. A negative signed count converts to a large value and so also gives max.
template <typename Count>
uint32_t clamp_entries(Count n, uint32_t max)
{
    return static_cast<uint32_t>(n) < max ? static_cast<uint32_t>(n) : max;
}

// Returns upper when the bit is set and its lower-case form otherwise, for example 'P' or 'p'; the
// arithmetic holds only for an upper-case letter.
char flag_letter(uint8_t flags, uint8_t bit, char upper)
{
    return (flags & (1u << bit)) ? upper : static_cast<char>(upper - 'A' + 'a');
}

void obs(const qbp::Obs& r, MessageText& t)
{
    t.tow_millis(r.tow_ms);
    const uint32_t n = clamp_entries(r.n_entries, qbp::OBS_MAX);
    TextBuilder& d = t.data;
    // The 0-based index shows as 1-based, so index 0 of 2 reads "Msg 1 of 2". The parenthesised
    // count is n_entries as received, not the clamped n, so it can exceed the entries shown.
    d.text("Msg ").u32(r.n_obs_index + 1u).text(" of ").u32(r.n_obs_total).text(" (").u32(r.n_entries).text(")");
    // " [%c%u-%s:%c%c%c%c%c:%.1f]" per entry
    for (uint32_t i = 0; i < n && !t.data.full(); ++i) {
        // Entries are rendered only while the Data text has room, so no work is spent on entries
        // that would be cut anyway.
        const qbp::ObsEntry& e = r.entries[i];
        d.text(" [").chr(gnss_constellation_letter(e.code)).u32(e.sat).chr('-');
        d.text(gnss_signal_name(e.code)).chr(':');
        // The letters P, C, D, A, R come from bits 0, 1, 3, 2 and 7, with D before A although its
        // bit is higher; for example, flags 0x05 read "PcdAr".
        d.chr(flag_letter(e.flags, 0, 'P')).chr(flag_letter(e.flags, 1, 'C')).chr(flag_letter(e.flags, 3, 'D'));
        d.chr(flag_letter(e.flags, 2, 'A')).chr(flag_letter(e.flags, 7, 'R'));
        d.chr(':').fixed1(e.cn0).chr(']');
    }
}

// Bit (satellite - 1) of a 36-satellite set; satellite 0 has none.
uint64_t wide_sat_bit(uint32_t sat) { return sat >= 1 && sat <= 36 ? uint64_t{1} << (sat - 1u) : 0; }

// GPS satellites 1..32 are bits 0..31, (satellite - 1) modulo 32, so that a
// satellite 0 shares bit 31 with satellite 32; GLONASS 1..28, Galileo and
// BeiDou 1..36 likewise from bit 0. Satellite 0 of Galileo or BeiDou counts in
// its band but has no bit.
void meas_state(const qbp::MeasState& r, MessageText& t)
{
    // GPS and GLONASS fit in 32-bit sets, while Galileo and BeiDou need 64 bits for 36 satellites.
    // The sets count a satellite once however many signals it has, whereas the band counters count
    // entries.
    uint32_t gps = 0;
    uint32_t glo = 0;
    uint64_t gal = 0;
    uint64_t bds = 0;
    uint32_t l1 = 0, l2 = 0, g1 = 0, g2 = 0, e1 = 0, e2 = 0, b1 = 0, b2 = 0, sbas = 0;

    const uint32_t n = clamp_entries(r.n_entries, qbp::MEAS_STATE_MAX);
    for (uint32_t i = 0; i < n; ++i) {
        const qbp::MeasStateEntry& e = r.entries[i];
        // The comparison is negated so that a NaN C/N0 is skipped along with a low one.
        if (!(e.cn0 > CN0_COUNT_MIN)) continue;
        const uint32_t sat = e.sat;
        const uint32_t gps_bit = 1u << ((sat - 1u) % 32u);
        const CountedBand band = counted_band(e.code);
        switch (band) {
        case CountedBand::GpsL1:
        case CountedBand::GpsL2:
            if (sat <= 32) {
                ++(band == CountedBand::GpsL1 ? l1 : l2);
                gps |= gps_bit;
            }
            break;
        // SBAS has no satellite set, so each counted entry adds one to the total, even two signals
        // of the same satellite.
        case CountedBand::Sbas: ++sbas; break;
        case CountedBand::GloG1:
        case CountedBand::GloG2:
            if (sat >= 1 && sat <= 28) {
                ++(band == CountedBand::GloG1 ? g1 : g2);
                glo |= 1u << (sat - 1u);
            }
            break;
        case CountedBand::GalE1:
        case CountedBand::GalE2:
            if (sat <= 36) {
                ++(band == CountedBand::GalE1 ? e1 : e2);
                gal |= wide_sat_bit(sat);
            }
            break;
        case CountedBand::BdsB1:
        case CountedBand::BdsB2:
            if (sat <= 36) {
                ++(band == CountedBand::BdsB1 ? b1 : b2);
                bds |= wide_sat_bit(sat);
            }
            break;
        case CountedBand::None: break;
        }
    }
    // The total is the number of distinct satellites in the four sets plus the SBAS entries. For
    // example, GPS satellite 5 on both L1 and L2 gives L1: 1 and L2: 1 but adds only 1 to the
    // total.
    const uint32_t total = static_cast<uint32_t>(std::popcount(gps) + std::popcount(glo) + std::popcount(gal) +
                                                 std::popcount(bds)) + sbas;
    t.data
        .text("Total SVs: ").u32(total)
        .text(" | L1: ").u32(l1)
        .text(" | L2: ").u32(l2)
        .text(" | G1: ").u32(g1)
        .text(" | G2: ").u32(g2)
        .text(" | E1: ").u32(e1)
        .text(" | E2: ").u32(e2)
        .text(" | B1: ").u32(b1)
        .text(" | B2: ").u32(b2)
        .text(" | SBAS: ").u32(sbas);
}

// GPS satellites are numbered 0..31 here; GLONASS satellites are told apart
// by frequency channel 1..14.
void trk_state(const qbp::TrkState& r, MessageText& t)
{
    // This follows the meas_state scheme without Galileo and BeiDou, so both sets fit in 32 bits.
    uint32_t gps = 0;
    uint32_t glo = 0;
    uint32_t l1 = 0, l2 = 0, g1 = 0, g2 = 0, sbas = 0;

    const uint32_t n = clamp_entries(r.n_entries, qbp::TRK_STATE_MAX);
    for (uint32_t i = 0; i < n; ++i) {
        const qbp::TrkStateEntry& e = r.entries[i];
        if (!(e.cn0 > CN0_COUNT_MIN)) continue;
        const CountedBand band = counted_band(e.code);
        switch (band) {
        case CountedBand::GpsL1:
        case CountedBand::GpsL2:
            // Satellite n sets bit n directly; satellite 32 and above are left out of both the set
            // and the band counts.
            if (e.sat <= 31) {
                ++(band == CountedBand::GpsL1 ? l1 : l2);
                gps |= 1u << e.sat;
            }
            break;
        case CountedBand::Sbas: ++sbas; break;
        case CountedBand::GloG1:
        case CountedBand::GloG2:
            // Two entries on the same frequency channel share one bit, so between them they add
            // one to the total while each still adds to its band count.
            if (e.fcn >= 1 && e.fcn <= 14) {
                ++(band == CountedBand::GloG1 ? g1 : g2);
                glo |= 1u << (e.fcn - 1u);
            }
            break;
        default: break;  // this message's summary counts GPS, SBAS and GLONASS only
        }
    }
    const uint32_t total = static_cast<uint32_t>(std::popcount(gps) + std::popcount(glo)) + sbas;
    t.data
        .text("Total: ").u32(total)
        .text(" | L1: ").u32(l1)
        .text(" | L2: ").u32(l2)
        .text(" | G1: ").u32(g1)
        .text(" | G2: ").u32(g2)
        .text(" | SBAS: ").u32(sbas);
}

// The entry's code field holds the band: 0 for L1, 1 for L2.
void trk_state_dep_b(const qbp::TrkStateDepB& r, MessageText& t)
{
    // One set holds every satellite, so a satellite tracked on both bands adds one to the total
    // and one to each band count.
    uint32_t sats = 0;
    uint32_t l1 = 0, l2 = 0;

    const uint32_t n = clamp_entries(r.n_entries, qbp::TRK_STATE_DEP_B_MAX);
    for (uint32_t i = 0; i < n; ++i) {
        const qbp::TrkStateDepBEntry& e = r.entries[i];
        // An entry is skipped when its state is 0, when its C/N0 is NaN or not above the minimum,
        // or when its satellite is 32 or more, which keeps the shift below the width of sats.
        if (e.state == 0 || !(e.cn0 > CN0_COUNT_MIN) || e.sat >= 32) continue;
        sats |= 1u << e.sat;
        // A code other than 0 or 1 still puts the satellite in the total but in neither band
        // count.
        if (e.code == 0) ++l1;
        if (e.code == 1) ++l2;
    }
    t.data.format("Total: %u | L1: %u | L2: %u", static_cast<uint32_t>(std::popcount(sats)), l1, l2);
}

void sv_az_el(const qbp::SvAzEl& r, MessageText& t)
{
    const uint32_t n = clamp_entries(r.n_entries, qbp::SV_AZ_EL_MAX);
    // The raw n_entries is shown, even when fewer entries are read or fit.
    t.data.format("(%u)", r.n_entries);
    for (uint32_t i = 0; i < n && !t.data.full(); ++i) {
        const qbp::SvAzElEntry& e = r.entries[i];
        // Each entry appends one bracketed group after a space; as in obs, the loop stops once the
        // Data text is full.
        t.data.format(" [%c%u %u %d]", gnss_constellation_letter(e.code), e.sat, e.az_deg, e.el_deg);
    }
}

// "L1C: %.2f m" when the bias is present, "L1C: ---" when not; each part is
// cut at 23 characters.
void glo_bias(TextBuilder& d, bool present, const char* label, double bias_m)
{
    char part[24];
    // The part is built on its own and then appended whole, so a label and its value are cut
    // together to the part's limit before they reach the Data text.
    TextBuilder p(part, part + sizeof part - 1);
    p.text(label);
    if (present)
        p.fixed(bias_m, 2).text(" m");
    else
        p.text("---");
    d.text(p.view());
}

void glo_biases(const qbp::GloBiases& r, MessageText& t)
{
    // Mask bits 3, 2, 1 and 0 mark L1C, L1P, L2C and L2P. For example, mask 0x0A shows values for
    // L1C and L2C and "---" for L1P and L2P.
    glo_bias(t.data, r.mask & 0x08, "L1C: ", r.l1ca_bias_m);
    t.data.text(" | ");
    glo_bias(t.data, r.mask & 0x04, "L1P: ", r.l1p_bias_m);
    t.data.text(" | ");
    glo_bias(t.data, r.mask & 0x02, "L2C: ", r.l2ca_bias_m);
    t.data.text(" | ");
    glo_bias(t.data, r.mask & 0x01, "L2P: ", r.l2p_bias_m);
}

void ephemeris(const qbp::EphHeader& r, MessageText& t)
{
    // Only the header common to all five ephemeris types is printed: sat, then toe_wn and toe_tow,
    // then ura and fit_interval, then valid and health_bits.
    t.data.format("%u | %u %u | %.1f %u | %u %u", r.sat, r.toe_wn, r.toe_tow, r.ura, r.fit_interval, r.valid,
                          r.health_bits);
}

}  // namespace

// The five ephemeris types all read the EphHeader record, so rec must hold that alternative for
// any of them. Other types return false with nothing written.
bool msglog_render_track(uint32_t type, const qbp::Record& rec, MessageText& t)
{
    switch (type) {
    case qbp::msg::OBS: obs(msglog_record<qbp::Obs>(rec), t); return true;
    case qbp::msg::MEAS_STATE: meas_state(msglog_record<qbp::MeasState>(rec), t); return true;
    case qbp::msg::TRK_STATE: trk_state(msglog_record<qbp::TrkState>(rec), t); return true;
    case qbp::msg::TRK_STATE_DEP_B: trk_state_dep_b(msglog_record<qbp::TrkStateDepB>(rec), t); return true;
    case qbp::msg::SV_AZ_EL: sv_az_el(msglog_record<qbp::SvAzEl>(rec), t); return true;
    case qbp::msg::GLO_BIASES: glo_biases(msglog_record<qbp::GloBiases>(rec), t); return true;
    case qbp::msg::EPH_BDS:
    case qbp::msg::EPH_GPS:
    case qbp::msg::EPH_GLO:
    case qbp::msg::EPH_SBAS:
    case qbp::msg::EPH_GAL: ephemeris(msglog_record<qbp::EphHeader>(rec), t); return true;
    default: return false;
    }
}

}  // namespace navdigest
