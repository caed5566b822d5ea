// Gnuplot time-series scripts with inline data, one quantity against GPS TOW,
// coloured by solution mode: altitude, speed, satellites used, corrections
// age and RTK baseline. One class for the five, told apart by their kind.
#pragma once

#include <cstdint>
#include <string>

#include "model/file_report.h"
#include "model/options.h"

namespace navdigest {

enum class SeriesKind { Altitude, Speed, Satellites, CorrectionsAge, Baseline };

class SeriesPlot : public FileReport {
public:
    SeriesPlot(SeriesKind kind, const Options& options, const char* input_path);

    void epoch(const Epoch& epoch) override;

private:
    void write_head() override;
    void write_tail() override;

    const struct SeriesSpec& spec_;
    const bool heading_mode_;
    const std::string title_;
    const std::string input_path_;
    bool prev_gps_tow_ms_valid_ = false;
    uint32_t prev_gps_tow_ms_ = 0;
    bool tow_increment_ms_ = false;  // a week rollover was seen: add one week from now on
};

}  // namespace navdigest
