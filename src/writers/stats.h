// Statistics report ("-stats.txt"): the figures of every epoch and of the
// whole run (byte counts, receiver identity, message table), written once
// the input is over.
#pragma once

#include <memory>
#include <string>

#include "model/options.h"
#include "model/report.h"
#include "platform/output_file.h"
#include "writers/stats_figures.h"

namespace navdigest {

class StatisticsReport : public Report {
public:
    // Gathers the epochs itself.
    explicit StatisticsReport(const Options& options);
    // Reads the figures that the conversion gathers for all its reports;
    // the epochs handed to this report are then not counted again.
    StatisticsReport(const Options& options, const StatsAccumulator& shared);

    bool open(const char* path) override;
    void epoch(const Epoch& epoch) override;
    void finish(const RunSummary& summary) override;
    int close() override { return file_.close(); }
    int publish() override { return file_.publish(); }
    void discard() override { file_.discard(); }

    const stats::Data& figures() const { return stats_->data(); }

private:
    const Options options_;
    std::unique_ptr<StatsAccumulator> own_;
    const StatsAccumulator* stats_;
    OutputFile file_;
};

}  // namespace navdigest
