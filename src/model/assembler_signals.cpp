/*
 * Gathers each epoch's tracked signals from the three tracking message kinds into a TrackedSignals
 * set, and satellite directions from SV AZ EL into a SkyView. Every tracking entry that passes its
 * handler's filter goes through add(), which finds repeats through a flat index keyed by code and
 * satellite or slot. The sky is updated by sv_az_el(), given times by stamp() and has its
 * per-epoch flags reset by next_epoch(); clear() empties only the signal set.
 */
#include "model/assembler_detail.h"

namespace navdigest::assembly {

namespace {

// A signal counts only above this carrier-to-noise density, as in the epoch.
constexpr float CN0_MIN_DBHZ = 10.0f;

// MEAS STATE gives GLONASS slot s as satellite 92 + s.
constexpr uint8_t MEAS_GLO_SAT_FIRST = 93;
constexpr uint8_t MEAS_GLO_SAT_LAST = 106;
constexpr uint8_t GLO_SLOT_LAST = 14;

// TRK STATE DEP B: a zero-based GPS index below 32, bands 0 (L1) and 1 (L2),
// which are the signal codes of GPS L1 and L2.
constexpr uint16_t DEP_B_SATS = 32;

// GLONASS satellites without a slot are keyed after the slots.
constexpr uint32_t GLO_UNSLOTTED_KEY = 256;

uint32_t entry_count(uint32_t n_entries, uint32_t capacity)
{
    // Clamps the message's count so that an oversized one never reads past its entries.
    return n_entries < capacity ? n_entries : capacity;
}

template <typename Count>
void count_up(Count& n)
{
    // Saturates at the type's maximum instead of wrapping to 0.
    if (n != static_cast<Count>(~Count{0})) ++n;
}

}  // namespace

void SignalCollector::add(GnssSystem system, uint8_t code, uint8_t sat, uint8_t glo_slot, float cn0)
{
    // Unslotted GLONASS satellites key at 256 + sat, so satellite 5 without a slot (key 261) never
    // meets slot 5 of the same code.
    const uint32_t key = glo_slot != 0 ? glo_slot : (system == GnssSystem::Glonass ? GLO_UNSLOTTED_KEY + sat : sat);
    const uint32_t where = code * KEYS + key;
    uint16_t& at = index_[where];
    // A repeat keeps its place and refreshes its C/N0, and takes a satellite number only when this
    // message gives one.
    if (at != 0) {
        TrackedSignal& s = set_.signals[at - 1];
        s.cn0_dbhz = cn0;
        if (sat != 0) s.sat = sat;
        return;
    }
    if (set_.count == TRACKED_SIGNALS_MAX) {
        count_up(set_.dropped);
        return;
    }
    set_.signals[set_.count] = {system, code, sat, glo_slot, cn0};
    // Remembered so that clear() can reset just the index cells in use.
    index_of_[set_.count] = static_cast<uint16_t>(where);
    at = ++set_.count;
}

void SignalCollector::clear()
{
    for (uint32_t i = 0; i < set_.count; ++i) index_[index_of_[i]] = 0;
    set_.count = 0;
    set_.dropped = 0;
}

void SignalCollector::trk_state_dep_b(const qbp::TrkStateDepB& msg)
{
    const uint32_t n = entry_count(msg.n_entries, qbp::TRK_STATE_DEP_B_MAX);
    for (uint32_t i = 0; i < n; ++i) {
        const qbp::TrkStateDepBEntry& e = msg.entries[i];
        // Written as !(cn0 > limit) so that a NaN C/N0 is skipped too.
        if (e.state == 0 || !(e.cn0 > CN0_MIN_DBHZ) || e.sat >= DEP_B_SATS || e.code > 1) continue;
        // The zero-based index becomes a PRN: index 4 is GPS 5.
        add(GnssSystem::Gps, e.code, static_cast<uint8_t>(e.sat + 1), 0, e.cn0);
    }
}

// GLONASS: the frequency channel 1-14 is the slot; the satellite number is
// kept beside it.
void SignalCollector::trk_state(const qbp::TrkState& msg)
{
    const uint32_t n = entry_count(msg.n_entries, qbp::TRK_STATE_MAX);
    for (uint32_t i = 0; i < n; ++i) {
        const qbp::TrkStateEntry& e = msg.entries[i];
        if (!(e.cn0 > CN0_MIN_DBHZ) || e.code > GNSS_SIGNAL_CODE_MAX) continue;
        const GnssSystem system = gnss_system(e.code);
        if (system == GnssSystem::Glonass) {
            // A channel outside 1-14 gives no slot; the entry then stands on its satellite number,
            // and an entry with neither is skipped.
            const uint8_t slot = e.fcn >= 1 && e.fcn <= GLO_SLOT_LAST ? e.fcn : 0;
            if (slot != 0 || e.sat != 0) add(system, e.code, e.sat, slot, e.cn0);
        } else if (e.sat != 0) {
            add(system, e.code, e.sat, 0, e.cn0);
        }
    }
}

// GLONASS: satellites 93-106 are the slots 1-14 and name no satellite.
void SignalCollector::meas_state(const qbp::MeasState& msg)
{
    const uint32_t n = entry_count(msg.n_entries, qbp::MEAS_STATE_MAX);
    for (uint32_t i = 0; i < n; ++i) {
        const qbp::MeasStateEntry& e = msg.entries[i];
        if (!(e.cn0 > CN0_MIN_DBHZ) || e.code > GNSS_SIGNAL_CODE_MAX || e.sat == 0) continue;
        const GnssSystem system = gnss_system(e.code);
        const bool slotted = system == GnssSystem::Glonass && e.sat >= MEAS_GLO_SAT_FIRST && e.sat <= MEAS_GLO_SAT_LAST;
        // Satellite 100 becomes slot 8 with no satellite number.
        if (slotted)
            add(system, e.code, 0, static_cast<uint8_t>(e.sat - (MEAS_GLO_SAT_FIRST - 1)), e.cn0);
        else
            add(system, e.code, e.sat, 0, e.cn0);
    }
}

void SkyCollector::sv_az_el(const qbp::SvAzEl& msg)
{
    const uint32_t n = entry_count(msg.n_entries, qbp::SV_AZ_EL_MAX);
    for (uint32_t i = 0; i < n; ++i) {
        const qbp::SvAzElEntry& e = msg.entries[i];
        if (e.code > GNSS_SIGNAL_CODE_MAX || e.sat == 0) continue;
        const GnssSystem system = gnss_system(e.code);
        uint16_t& at = sky_.index[static_cast<uint32_t>(system)][e.sat];
        if (at == 0) {
            if (sky_.count == SKY_VIEW_MAX) {
                count_up(sky_.dropped);
                continue;
            }
            // Zeroed so that a new satellite has no UTC time until stamp() gives it one.
            sky_.sats[sky_.count] = {};
            sky_.sats[sky_.count].system = system;
            sky_.sats[sky_.count].sat = e.sat;
            at = ++sky_.count;
        }
        SkyPosition& p = sky_.sats[at - 1];
        p.az_deg = e.az_deg;
        p.el_deg = e.el_deg;
        p.updated = true;
    }
}

void SkyCollector::stamp(const RecordTime& time)
{
    // The last valid UTC time outlives its epoch, so positions from an epoch without one get the
    // time of the last epoch that had one.
    if (time.utc_valid) {
        last_utc_ms_ = time.utc_ms;
        last_utc_valid_ = true;
    }
    for (uint32_t i = 0; i < sky_.count; ++i) {
        SkyPosition& p = sky_.sats[i];
        // Only positions refreshed in this epoch are stamped; older ones keep the time they came
        // at.
        if (!p.updated) continue;
        p.utc_valid = last_utc_valid_;
        p.utc_ms = last_utc_ms_;
    }
}

void SkyCollector::next_epoch()
{
    // Must run after stamp(), or the next stamp() would restamp positions that its epoch did not
    // refresh.
    for (uint32_t i = 0; i < sky_.count; ++i) sky_.sats[i].updated = false;
}

}  // namespace navdigest::assembly
