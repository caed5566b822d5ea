#include "writers/csv/csv_sats.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <span>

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
    switch (system) {
    case GnssSystem::Gps: return 0;
    case GnssSystem::Glonass: return 1;
    case GnssSystem::Galileo: return 2;
    case GnssSystem::BeiDou: return 3;
    case GnssSystem::Sbas: return 4;
    default: return 5;
    }
}

struct Row {
    uint32_t order;  // rank, satellite, code: the rows of an epoch sorted by it
    const TrackedSignal* signal;  // null for a satellite only in the sky view
    const SkyPosition* sky;
};

// MEAS STATE and SV AZ EL give the GLONASS slots 1-14 as 93-106.
constexpr uint32_t glonass_slot_base = 92;
constexpr uint32_t glonass_slots = 14;

// The tracking CSV's GLONASS slot of such a number, else 0.
uint32_t glonass_slot(GnssSystem system, uint32_t sat)
{
    const bool slot = system == GnssSystem::Glonass && sat > glonass_slot_base && sat <= glonass_slot_base + glonass_slots;
    return slot ? sat - glonass_slot_base : 0;
}

uint32_t row_order(GnssSystem system, uint32_t sat, uint32_t code)
{
    return system_rank(system) << 24 | sat << 8 | code;
}

// Every tracked signal of the epoch, and every satellite that only the sky
// view names, in the order of the rows; returns their count.
size_t collect_rows(const TrackedSignals* signals, const SkyView* sky, std::span<Row> rows)
{
    size_t n = 0;
    std::bitset<SKY_VIEW_MAX> named;  // sky-view entries of a tracked signal
    if (signals != nullptr) {
        for (uint32_t i = 0; i < signals->count; ++i) {
            const TrackedSignal& s = signals->signals[i];
            if (s.system == GnssSystem::Unknown) continue;
            const SkyPosition* pos = sky != nullptr ? sky->find(s) : nullptr;
            if (pos != nullptr) named.set(static_cast<size_t>(pos - sky->sats));
            const uint32_t key = s.system == GnssSystem::Glonass && s.glo_slot != 0 ? s.glo_slot : s.sat;
            rows[n++] = {row_order(s.system, key, s.code), &s, pos};
        }
    }
    if (sky != nullptr) {
        for (uint32_t i = 0; i < sky->count; ++i) {
            const SkyPosition& p = sky->sats[i];
            if (!p.updated || named.test(i) || p.system == GnssSystem::Unknown) continue;
            const uint32_t slot = glonass_slot(p.system, p.sat);
            const uint32_t key = slot != 0 ? slot : p.sat;
            rows[n++] = {row_order(p.system, key, 0xFF), nullptr, &p};
        }
    }
    std::sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(n),
              [](const Row& a, const Row& b) { return a.order < b.order; });
    return n;
}

// The epoch's time, the same on each of its rows: week, time of week, UTC.
void put_epoch_time(TextBuilder& t, const RecordTime& time)
{
    if (time.gps_week_valid) t.u32(time.gps_week);
    t.chr(',');
    if (time.gps_tow_ms_valid) t.millis(time.gps_tow_ms);
    t.chr(',');
    if (time.utc_valid) t.to(fmt::iso_utc(t.pos(), t.end(), time.utc_ms));
    t.chr(',');
}

// One row after the epoch's time.
void put_row(TextBuilder& line, const Row& row, const RecordTime& time)
{
    const TrackedSignal* s = row.signal;
    const SkyPosition* p = row.sky;
    const GnssSystem system = s != nullptr ? s->system : p->system;
    line.text(gnss_system_name(system)).chr(',');
    if (s != nullptr) {
        if (s->sat != 0) line.u32(s->sat);
        line.chr(',');
        if (s->system == GnssSystem::Glonass && s->glo_slot != 0) line.u32(s->glo_slot);
        line.chr(',').text(gnss_band_name(s->code)).chr(',').text(gnss_signal_name(s->code)).chr(',');
        line.fixed1(s->cn0_dbhz);
    } else {
        // GLONASS 93-106 is the MEAS STATE form of a slot, as for a tracked signal.
        const uint32_t slot = glonass_slot(system, p->sat);
        if (slot == 0) line.u32(p->sat);
        line.chr(',');
        if (slot != 0) line.u32(slot);
        line.text(",,,");
    }
    line.chr(',');
    const bool fresh = p != nullptr && (p->updated || (p->utc_valid && time.utc_valid &&
                                                       time.utc_ms - p->utc_ms >= 0 &&
                                                       time.utc_ms - p->utc_ms <= SKY_AGE_MAX_MS));
    if (fresh) line.u32(p->az_deg).chr(',').i32(p->el_deg);
    else line.chr(',');
    line.crlf();
}

}  // namespace

void SatsCsvReport::write_head()
{
    file_.write("GPS Week,GPS TOW [s],UTC,Constellation,SV,GLO Slot,Band,Signal,C/N0 [dB-Hz],Azimuth [deg],"
                "Elevation [deg]\r\n");
}

void SatsCsvReport::epoch_detail(const Epoch&, const EpochDetail& detail)
{
    std::array<Row, TRACKED_SIGNALS_MAX + SKY_VIEW_MAX> rows;
    const size_t n = collect_rows(detail.signals, detail.sky, rows);
    if (n == 0) return;

    const RecordTime& time = *detail.time;
    char stamp[64];
    TextBuilder t(stamp, stamp + sizeof stamp);
    put_epoch_time(t, time);
    for (size_t r = 0; r < n; ++r) {
        TextBuilder line = file_.line(SATS_LINE_MAX);
        line.text(t.view());
        put_row(line, rows[r], time);
        file_.commit(line);
    }
}

}  // namespace navdigest
