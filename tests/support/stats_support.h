// Helpers for the statistics report tests: epochs, receiver settings and a
// whole Open/Add/Output/Close round that returns the report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/gtm.h"
#include "support.h"
#include "writers/stats.h"

namespace testsupport {

// The options as the command line leaves them when none is given.
STATS_Options stats_options();

// An epoch with a time of week (or none when tow_ms is negative).
GTM_DataSet stats_epoch(int64_t tow_ms);
// Adds a position with the mode to the epoch.
GTM_DataSet& with_position(GTM_DataSet& epoch, uint8_t mode, double lat_deg = 0.0, double lon_deg = 0.0);
// Tracked-satellite counts in record order: all, GPS L1, GPS L2, GLONASS G1,
// GLONASS G2, SBAS, Galileo E1, Galileo E2, BeiDou B1, BeiDou B2.
GTM_DataSet& with_tracked(GTM_DataSet& epoch, const std::vector<uint8_t>& counts);

// Clears the byte and message counters and the receiver information.
void stats_reset_inputs();
// Feeds one receiver setting through the epoch assembler.
void stats_rx_setting(const std::string& section, const std::string& name, const std::string& value);

struct StatsReport {
    std::string body;                // everything before the footer line
    std::string footer;              // the footer line, CR LF included
    std::vector<std::string> lines;  // the body split at CR LF
    uint32_t constellation_mask;
};

// Opens the writer on a file in dir, adds the epochs, writes the report with
// the program name "navdigest" and closes it.
StatsReport stats_report(const TempDir& dir, const STATS_Options& options, const std::vector<GTM_DataSet>& epochs,
                         const std::string& input_path = "field.qbp");

// The lines from the one equal to title up to (not including) the next empty line;
// empty when no line equals title.
std::vector<std::string> report_section(const std::vector<std::string>& lines, const std::string& title);
// The first line that starts with prefix, or "<none>".
std::string report_line(const std::vector<std::string>& lines, const std::string& prefix);
bool report_has_line(const std::vector<std::string>& lines, const std::string& prefix);

}  // namespace testsupport
