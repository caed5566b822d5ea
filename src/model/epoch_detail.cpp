/*
 * Looks up a satellite's last sky position, directly by system and number or, for a tracked
 * signal, with GLONASS fallbacks.
 */
#include "model/epoch_detail.h"

namespace navdigest {

namespace {

// MEAS STATE and SV AZ EL give GLONASS satellites as 92 + slot.
constexpr uint32_t GLONASS_SLOT_NUMBER_BASE = 92;

}  // namespace

const SkyPosition* SkyView::find(GnssSystem system, uint8_t sat) const
{
    const auto s = static_cast<uint32_t>(system);
    // A system beyond the table or an empty index cell gives null.
    if (s >= GNSS_SYSTEM_COUNT || index[s][sat] == 0) return nullptr;
    return &sats[index[s][sat] - 1];
}

const SkyPosition* SkyView::find(const TrackedSignal& signal) const
{
    if (signal.system != GnssSystem::Glonass) return find(signal.system, signal.sat);
    if (signal.sat != 0) {
        if (const SkyPosition* p = find(signal.system, signal.sat)) return p;
    }
    if (signal.glo_slot == 0) return nullptr;
    // Slot 5 looks up satellite 97.
    return find(signal.system, static_cast<uint8_t>(GLONASS_SLOT_NUMBER_BASE + signal.glo_slot));
}

}  // namespace navdigest
