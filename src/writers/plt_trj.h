// Gnuplot trajectory scripts: the receiver's track relative to its first
// position, and the RTK baseline vector relative to the base.
#pragma once

#include <string>

#include "model/options.h"
#include "model/report.h"
#include "platform/output_file.h"

namespace navdigest {

// Lifecycle as a Report: open() once, epoch() per epoch, then close(), then publish() or
// discard(), each forwarding to the one OutputFile.
class TrajectoryPlot : public Report {
public:
    TrajectoryPlot(const Options& options, const char* input_path);

    bool open(const char* path) override;
    void epoch(const Epoch& epoch) override;
    int close() override;
    int publish() override { return file_.publish(); }
    void discard() override { file_.discard(); }

private:
    // Chooses hdg_mode over pos_mode for the colour, and drops epochs without a valid heading fix.
    const bool heading_mode_;
    const std::string title_;
    const std::string input_path_;
    OutputFile file_;
    // Set by the first usable epoch and never reset, so every row is measured from that one point.
    bool center_point_valid_ = false;
    double center_point_lat_rad_ = 0.0;
    double center_point_lon_rad_ = 0.0;
};

// Keeps no origin state, since each epoch's baseline is already relative to the base.
class BaselineTrajectoryPlot : public Report {
public:
    BaselineTrajectoryPlot(const Options& options, const char* input_path);

    bool open(const char* path) override;
    void epoch(const Epoch& epoch) override;
    int close() override;
    int publish() override { return file_.publish(); }
    void discard() override { file_.discard(); }

private:
    const std::string title_;
    const std::string input_path_;
    OutputFile file_;
};

}  // namespace navdigest
