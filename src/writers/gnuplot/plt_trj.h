// Gnuplot trajectory scripts: the receiver's track relative to its first
// position, and the RTK baseline vector relative to the base.
#pragma once

#include <string>

#include "model/file_report.h"
#include "model/options.h"

namespace navdigest {

class TrajectoryPlot : public FileReport {
public:
    TrajectoryPlot(const Options& options, const char* input_path);

    void epoch(const Epoch& epoch) override;

private:
    void write_head() override;
    void write_tail() override;

    const bool heading_mode_;
    const std::string title_;
    const std::string input_path_;
    bool center_point_valid_ = false;
    double center_point_lat_rad_ = 0.0;
    double center_point_lon_rad_ = 0.0;
};

class BaselineTrajectoryPlot : public FileReport {
public:
    BaselineTrajectoryPlot(const Options& options, const char* input_path);

    void epoch(const Epoch& epoch) override;

private:
    void write_head() override;
    void write_tail() override;

    const std::string title_;
    const std::string input_path_;
};

}  // namespace navdigest
