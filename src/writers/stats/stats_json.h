// Statistics as JSON ("-stats.json"): every figure of the statistics report,
// numbers as numbers with their units in the keys, with the input's path,
// size and SHA-256, for programs that gather the results of a campaign.
#pragma once

#include "model/file_report.h"
#include "model/options.h"
#include "writers/stats/stats_figures.h"

namespace navdigest {

// Names what the "format" member holds: readers check it before anything else.
namespace stats {
constexpr const char* JSON_FORMAT = "navdigest-stats/1";
}

class StatisticsJsonReport : public FileReport {
public:
    StatisticsJsonReport(const Options& options, const StatsAccumulator& stats) : options_(options), stats_(stats) {}

    void epoch(const Epoch&) override {}  // the conversion gathers the figures
    void finish(const RunSummary& summary) override;

private:
    const Options options_;
    const StatsAccumulator& stats_;
};

// The key of a position mode in the documents ("rtk_fixed"); null above 9.
const char* stats_mode_key(uint32_t code);

// A UTC time of the statistics as both documents write it: "2024-05-01T12:00:03.250Z".
std::string stats_utc_text(const stats::Utc& utc);

// The text of the document (what finish() writes).
std::string stats_json_text(const StatsFigures& figures);

}  // namespace navdigest
