// Helpers for the statistics report tests: epochs, the counters and receiver
// settings of a run, and a whole open/epochs/finish/close round that returns
// the report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/options.h"
#include "model/records.h"
#include "support.h"

namespace testsupport {

// The options as the command line leaves them when none is given.
navdigest::Options stats_options();

// An epoch with a time of week (or none when tow_ms is negative).
navdigest::Epoch stats_epoch(int64_t tow_ms);
// Adds a position with the mode to the epoch.
navdigest::Epoch& with_position(navdigest::Epoch& epoch, navdigest::PositionMode mode, double lat_deg = 0.0, double lon_deg = 0.0);
// Tracked-satellite counts in record order: all, GPS L1, GPS L2, GLONASS G1,
// GLONASS G2, SBAS, Galileo E1, Galileo E2, BeiDou B1, BeiDou B2.
navdigest::Epoch& with_tracked(navdigest::Epoch& epoch, const std::vector<uint8_t>& counts);

// Starts the next run's counters and receiver information afresh.
void stats_reset_inputs();
// Counts a message of the run (sender qbp::ERROR_SENDER: a bad-data record).
void stats_count(uint32_t sender, uint32_t id, uint32_t length);
// Feeds one receiver setting of the run through an epoch assembler.
void stats_rx_setting(const std::string& section, const std::string& name, const std::string& value);

struct StatsReport {
    std::string body;                // everything before the footer line
    std::string footer;              // the footer line, CR LF included
    std::vector<std::string> lines;  // the body split at CR LF
    uint32_t constellation_mask;     // of the epochs, for the tracking plot scripts
};

// Opens the report on a file in dir, hands it the epochs, finishes it with
// the run's counters and receiver (program name "navdigest") and closes it.
StatsReport stats_report(const TempDir& dir, const navdigest::Options& options,
                         const std::vector<navdigest::Epoch>& epochs, const std::string& input_path = "field.qbp");

// The lines from the one equal to title up to (not including) the next empty line;
// empty when no line equals title.
std::vector<std::string> report_section(const std::vector<std::string>& lines, const std::string& title);
// The first line that starts with prefix, or "<none>".
std::string report_line(const std::vector<std::string>& lines, const std::string& prefix);
bool report_has_line(const std::vector<std::string>& lines, const std::string& prefix);

}  // namespace testsupport
