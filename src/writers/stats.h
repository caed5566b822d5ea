// Statistics report ("-stats.txt"): figures accumulated over every epoch and
// written once the input is over, with the byte counts, the receiver
// identity and the message table of the whole run.
#pragma once

#include <string>

#include "model/options.h"
#include "model/report.h"
#include "platform/output_file.h"
#include "writers/stats_figures.h"

namespace navdigest {

class StatisticsReport : public Report {
public:
    explicit StatisticsReport(const Options& options);

    bool open(const char* path) override;
    void epoch(const Epoch& epoch) override;
    void finish(const RunSummary& summary) override;
    int close() override { return file_.close(); }
    void discard() override { file_.discard(); }

    const STATS_Data& figures() const { return data_; }
    // What the report derives from the figures at the end of the run.
    STATS_Derived derived(const RunSummary& run) const;

private:
    void add_position(const Epoch& epoch);
    void add_tracked_satellites(const Epoch& epoch);

    const std::string title_;
    const bool rate_override_;  // the rate below instead of the receiver's
    const double rate_hz_;
    const double heading_offset_deg_;
    OutputFile file_;
    STATS_Data data_{};
};

}  // namespace navdigest
