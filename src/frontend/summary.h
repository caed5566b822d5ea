// The campaign summary: one CSV line per log, made from the figures of its
// conversion or from its statistics JSON ("-stats.json") without converting
// again. Both ways read the same figures, so they give the same lines.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/accuracy.h"
#include "writers/stats/stats_figures.h"

namespace navdigest {

struct SummaryRow {
    std::string input;
    std::string receiver;  // name (hardware revision)
    std::string product_id;
    std::string serial_number;
    std::string start_utc;  // of the first and last epoch with a UTC time; empty without
    std::string end_utc;
    bool has_figures = false;  // false: only the input and the status are known
    double duration_s = 0.0;
    uint64_t epochs = 0;
    // Epochs per position mode code 0..8 in per cent of the expected epochs;
    // absent when the log spans no time.
    std::optional<double> mode_share_percent[9];
    double distance_m = 0.0;
    uint64_t valid_bytes = 0;
    uint64_t invalid_bytes = 0;
    std::optional<double> error_rate_percent;
    std::optional<double> corrections_age_max_s;
    // Against a reference (--reference): the horizontal error's 50 and 95
    // percentiles, the vertical error's 95 percentile (metres) and the share
    // of the epochs with a fix that matched the reference (per cent); absent
    // where not computable.
    std::optional<double> horizontal_p50_m;
    std::optional<double> horizontal_p95_m;
    std::optional<double> vertical_p95_m;
    std::optional<double> matched_percent;
    std::string status;
};

SummaryRow summary_row(const StatsFigures& figures);
// The accuracy columns of a row from the conversion's accuracy.
void summary_accuracy(const AccuracyHeadline& accuracy, SummaryRow& row);

// The header line and one line per row, each ending in CR LF; with the
// accuracy columns (before the status) when asked.
std::string summary_csv(const std::vector<SummaryRow>& rows, bool accuracy = false);
std::string summary_csv_header(bool accuracy = false);
std::string summary_csv_line(const SummaryRow& row, bool accuracy = false);

// As write_summary, with the lines (each ending in CR LF) made one at a time
// by line(i, text) for i < count: a line that cannot be made (false) fails
// the summary.
std::string write_summary_lines(const std::string& path, size_t count,
                                const std::function<bool(size_t, std::string&)>& line, bool accuracy = false);

// Writes the summary whole or not at all (a temporary file renamed over
// path); an empty string, or one line naming the file and the reason. When
// stop is set by the time the text is written, the file is removed and the
// previous one stays (an empty string too).
std::string write_summary(const std::string& path, const std::vector<SummaryRow>& rows, bool accuracy = false,
                          const std::atomic<bool>* stop = nullptr);

// One row per statistics JSON: each name is such a file, or a directory whose
// "*-stats.json" files (and those of its sub-directories, links to
// directories not followed) are read in name order. Only regular files of at
// most STATISTICS_FILE_SIZE_MAX bytes are read. Problems go to notes, one line each.
std::vector<SummaryRow> summary_rows_from_stats(const std::vector<std::string>& names,
                                                std::vector<std::string>& notes);

// Reads one statistics JSON document; false with the reason when it is none.
bool summary_row_from_json(const std::string& text, SummaryRow& row, std::string& reason);

}  // namespace navdigest
