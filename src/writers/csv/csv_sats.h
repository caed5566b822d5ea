// Tidy tracking CSV: one row per epoch, satellite and signal, with every
// satellite the tracking messages name (no column limits: BeiDou and Galileo
// above 36, every SBAS satellite), the GPS week, time of week and UTC time of
// the epoch, the C/N0, and the satellite's azimuth and elevation from SV AZ
// EL when it gave them within the last minute. A satellite that SV AZ EL
// names in an epoch without a tracked signal gets a row of its own with no
// signal and no C/N0. An empty field means unknown, never zero.
//
// GLONASS satellites carry the tracking CSV's slot (its "n G1" columns)
// besides the number the message gives, where it gives one. The rows of an
// epoch are in the tracking CSV's order: GPS, GLONASS, Galileo, BeiDou,
// SBAS, each by satellite and signal code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "model/epoch_detail.h"
#include "model/file_report.h"

namespace navdigest {

// One row of the tidy tracking data: a tracked signal (with its satellite's
// last direction, when SV AZ EL gave one), or a satellite that SV AZ EL
// named in the epoch without a tracked signal.
struct SatsRow {
    uint32_t order;               // the rows of an epoch sorted by it
    const TrackedSignal* signal;  // null for a satellite only in the sky view
    const SkyPosition* sky;       // null without a direction
};

// What a row says, every field as the CSV prints it.
struct SatsRowValues {
    GnssSystem system;
    bool sat_valid;    // false: none given (MEAS STATE's form of a GLONASS slot)
    uint8_t sat;
    uint8_t glo_slot;  // 0: none
    bool has_signal;   // the code and C/N0 hold a tracked signal
    uint8_t code;
    float cn0_dbhz;
    bool direction_valid;  // a direction no older than a minute
    uint16_t az_deg;
    int8_t el_deg;
};

constexpr size_t SATS_ROWS_MAX = TRACKED_SIGNALS_MAX + SKY_VIEW_MAX;

// The rows of one epoch, in order (GPS, GLONASS, Galileo, BeiDou, SBAS, each
// by satellite and signal code), into rows; returns their count.
size_t sats_rows(const EpochDetail& detail, std::span<SatsRow, SATS_ROWS_MAX> rows);
SatsRowValues sats_row_values(const SatsRow& row, const RecordTime& time);

class SatsCsvReport : public FileReport {
public:
    uint32_t streams() const override { return STREAM_TIME | STREAM_SIGNALS | STREAM_SKY; }
    void epoch_detail(const Epoch& epoch, const EpochDetail& detail) override;
    // The rows come from the detail only.
    void epoch(const Epoch&) override {}

private:
    void write_head() override;
};

}  // namespace navdigest
