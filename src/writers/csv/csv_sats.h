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

#include "model/file_report.h"

namespace navdigest {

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
