// Statistics as JSON ("-stats.json"): every figure of the statistics report,
// numbers as numbers with their units in the keys, with the input's path,
// size and SHA-256, for programs that gather the results of a campaign.
#pragma once

#include "model/options.h"
#include "model/report.h"
#include "platform/output_file.h"
#include "writers/stats_figures.h"

namespace navdigest {

// Names what the "format" member holds: readers check it before anything else.
namespace stats {
constexpr const char* JSON_FORMAT = "navdigest-stats/1";
}

class StatisticsJsonReport : public Report {
public:
    StatisticsJsonReport(const Options& options, const StatsAccumulator& stats) : options_(options), stats_(stats) {}

    bool open(const char* path) override { return file_.create(path); }
    void epoch(const Epoch&) override {}  // the conversion gathers the figures
    void finish(const RunSummary& summary) override;
    int close() override { return file_.close(); }
    int publish() override { return file_.publish(); }
    void discard() override { file_.discard(); }

private:
    const Options options_;
    const StatsAccumulator& stats_;
    OutputFile file_;
};

// A UTC time of the statistics as both documents write it: "2024-05-01T12:00:03.250Z".
std::string stats_utc_text(const stats::Utc& utc);

// The text of the document (what finish() writes).
std::string stats_json_text(const StatsFigures& figures);

}  // namespace navdigest
