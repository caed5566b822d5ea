/*
 * Writes the tidy tracking CSV, one row per tracked signal or per sky-only satellite. sats_rows
 * gathers the rows of an epoch: each tracked signal with its sky-view entry if one is found, then
 * each sky-view entry updated this epoch that no signal claimed. It then sorts them by a packed
 * key. sats_row_values turns a row into the printed fields and decides whether its direction is
 * recent enough. epoch_detail builds the time prefix once and prints every row after it.
 */
#include "writers/csv/csv_sats.h"

#include <algorithm>
#include <array>
#include <bitset>

#include "model/epoch_detail.h"
#include "util/utc_text.h"

namespace navdigest {

namespace {

constexpr size_t SATS_LINE_MAX = 256;

// A position older than this tags no measurement: SV AZ EL comes every
// second or few, and a satellite moves about half a degree a minute.
constexpr int64_t SKY_AGE_MAX_MS = 60000;

// Rows in the tracking CSV's order of the constellations.
uint32_t system_rank(GnssSystem system)
{
    // Unknown and any other system rank 5, after SBAS, though sats_rows skips Unknown entries
    // before ranking.
    switch (system) {
    case GnssSystem::Gps: return 0;
    case GnssSystem::Glonass: return 1;
    case GnssSystem::Galileo: return 2;
    case GnssSystem::BeiDou: return 3;
    case GnssSystem::Sbas: return 4;
    default: return 5;
    }
}

// MEAS STATE and SV AZ EL give the GLONASS slots 1-14 as 93-106.
constexpr uint32_t glonass_slot_base = 92;
constexpr uint32_t glonass_slots = 14;

// The tracking CSV's GLONASS slot of such a number, else 0.
uint32_t glonass_slot(GnssSystem system, uint32_t sat)
{
    // Only 93 to 106 count: 93 gives slot 1 and 106 gives slot 14, while 92, 107 or any
    // non-GLONASS number gives 0.
    const bool slot = system == GnssSystem::Glonass && sat > glonass_slot_base && sat <= glonass_slot_base + glonass_slots;
    return slot ? sat - glonass_slot_base : 0;
}

uint32_t row_order(GnssSystem system, uint32_t sat, uint32_t code)
{
    // Rank in bits 24 and up, satellite key in bits 8 to 23, code in bits 0 to 7. GPS satellite 5
    // with code 2 gives 0x000502, and Galileo satellite 5 with code 2 gives 0x02000502. The fields
    // stay apart only while the key fits 16 bits and the code 8.
    return system_rank(system) << 24 | sat << 8 | code;
}

}  // namespace

void SatsCsvReport::write_head()
{
    file_.write("GPS Week,GPS TOW [s],UTC,Constellation,SV,GLO Slot,Band,Signal,C/N0 [dB-Hz],Azimuth [deg],"
                "Elevation [deg]\r\n");
}

size_t sats_rows(const EpochDetail& detail, std::span<SatsRow, SATS_ROWS_MAX> rows)
{
    const TrackedSignals* signals = detail.signals;
    const SkyView* sky = detail.sky;
    size_t n = 0;
    // Indexed by position in sky->sats, which is why the pointer difference pos - sky->sats gives
    // the bit to set.
    std::bitset<SKY_VIEW_MAX> named;  // sky-view entries of a tracked signal
    if (signals != nullptr) {
        for (uint32_t i = 0; i < signals->count; ++i) {
            const TrackedSignal& s = signals->signals[i];
            if (s.system == GnssSystem::Unknown) continue;
            const SkyPosition* pos = sky != nullptr ? sky->find(s) : nullptr;
            if (pos != nullptr) named.set(static_cast<size_t>(pos - sky->sats));
            // A GLONASS signal with a known slot sorts by that slot, like the tracking CSV's slot
            // columns; any other signal sorts by its satellite number.
            const uint32_t key = s.system == GnssSystem::Glonass && s.glo_slot != 0 ? s.glo_slot : s.sat;
            // rows holds TRACKED_SIGNALS_MAX + SKY_VIEW_MAX entries, enough while the signal and
            // sky counts stay within those maxima.
            rows[n++] = {row_order(s.system, key, s.code), &s, pos};
        }
    }
    if (sky != nullptr) {
        for (uint32_t i = 0; i < sky->count; ++i) {
            const SkyPosition& p = sky->sats[i];
            // An entry that a tracked signal already carries is skipped, so its satellite is not
            // listed a second time as sky-only. Entries not updated this epoch get no row of their
            // own.
            if (!p.updated || named.test(i) || p.system == GnssSystem::Unknown) continue;
            const uint32_t slot = glonass_slot(p.system, p.sat);
            const uint32_t key = slot != 0 ? slot : p.sat;
            // Code 0xFF puts a sky-only row after every signal row with the same system and key.
            rows[n++] = {row_order(p.system, key, 0xFF), nullptr, &p};
        }
    }
    std::sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(n),
              [](const SatsRow& a, const SatsRow& b) { return a.order < b.order; });
    return n;
}

SatsRowValues sats_row_values(const SatsRow& row, const RecordTime& time)
{
    const TrackedSignal* s = row.signal;
    const SkyPosition* p = row.sky;
    SatsRowValues v{};
    // sats_rows gives every row a signal or a sky entry, so p is set whenever s is null.
    v.system = s != nullptr ? s->system : p->system;
    if (s != nullptr) {
        v.sat_valid = s->sat != 0;
        v.sat = s->sat;
        if (s->system == GnssSystem::Glonass) v.glo_slot = s->glo_slot;
        v.has_signal = true;
        v.code = s->code;
        v.cn0_dbhz = s->cn0_dbhz;
    } else {
        // GLONASS 93-106 is the MEAS STATE form of a slot, as for a tracked signal.
        const uint32_t slot = glonass_slot(v.system, p->sat);
        // Sky view entry 95 gives slot 3 with the SV column empty; entry 20 gives SV 20 and no
        // slot.
        v.sat_valid = slot == 0;
        v.sat = p->sat;
        v.glo_slot = static_cast<uint8_t>(slot);
    }
    // A direction updated this epoch always counts. An older one counts only if both UTC times are
    // known and it is 0 to 60000 ms older. With the epoch at 120000 ms, a direction from 70000 is
    // 50000 ms old and is printed; one stamped 130000 gives a negative age and is not.
    v.direction_valid = p != nullptr && (p->updated || (p->utc_valid && time.utc_valid &&
                                                       time.utc_ms - p->utc_ms >= 0 &&
                                                       time.utc_ms - p->utc_ms <= SKY_AGE_MAX_MS));
    if (v.direction_valid) {
        v.az_deg = p->az_deg;
        v.el_deg = p->el_deg;
    }
    return v;
}

void SatsCsvReport::epoch_detail(const Epoch&, const EpochDetail& detail)
{
    // Depends on detail.time being set, which the STREAM_TIME bit in streams() asks for.
    const RecordTime& time = *detail.time;
    std::array<SatsRow, SATS_ROWS_MAX> rows;
    const size_t n = sats_rows(detail, rows);
    // An epoch with no rows writes nothing, not even its time.
    if (n == 0) return;

    // The epoch's time, the same on each of its rows.
    char stamp[64];
    // The prefix ends with a comma, so each row's constellation follows it directly.
    TextBuilder t(stamp, stamp + sizeof stamp);
    if (time.gps_week_valid) t.u32(time.gps_week);
    t.chr(',');
    if (time.gps_tow_ms_valid) t.millis(time.gps_tow_ms);
    t.chr(',');
    if (time.utc_valid) t.to(fmt::iso_utc(t.pos(), t.end(), time.utc_ms));
    t.chr(',');

    for (size_t r = 0; r < n; ++r) {
        const SatsRowValues v = sats_row_values(rows[r], time);
        TextBuilder line = file_.line(SATS_LINE_MAX);
        line.text(t.view()).text(gnss_system_name(v.system)).chr(',');
        if (v.sat_valid) line.u32(v.sat);
        line.chr(',');
        if (v.glo_slot != 0) line.u32(v.glo_slot);
        line.chr(',');
        if (v.has_signal) {
            line.text(gnss_band_name(v.code)).chr(',').text(gnss_signal_name(v.code)).chr(',').fixed1(v.cn0_dbhz);
        } else {
            // Empty band and signal fields; the comma after them closes the empty C/N0 field.
            line.text(",,");
        }
        line.chr(',');
        // Without a direction this comma gives an empty azimuth and an empty elevation.
        if (v.direction_valid) line.u32(v.az_deg).chr(',').i32(v.el_deg);
        else line.chr(',');
        line.crlf();
        file_.commit(line);
    }
}

}  // namespace navdigest
