// The figures of the statistics: gathered epoch by epoch (StatsAccumulator,
// stats.cpp) and completed once the input is over (stats_figures(),
// stats_figures.cpp). The text report and the JSON report both print this
// one record, and the batch's summary rows read it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "model/epoch_sink.h"
#include "model/options.h"
#include "model/records.h"
#include "model/report.h"

namespace navdigest {

namespace stats {

// Mode codes 0..9 are counted one by one; higher codes only in the totals.
constexpr uint32_t MODE_CODES = 10;

// Tracked-satellite categories, in the order of the epoch record.
enum class SvsCategory : uint32_t { All, GpsL1, GpsL2, GloG1, GloG2, Sbas, GalE1, GalE2, BdsB1, BdsB2 };
constexpr uint32_t SVS_CATEGORIES = 10;

struct SvsFigure {
    uint64_t sum;  // 64-bit so that averages of very long logs stay exact
    uint8_t min;
    uint8_t max;
};

// A UTC date and time of an epoch.
struct Utc {
    uint16_t year;
    uint8_t month;
    uint8_t day;
    uint8_t hour;
    uint8_t min;
    double sec;
};

struct Data {
    uint32_t pos_cnt;
    uint32_t spd_cnt;
    uint32_t hdg_cnt;
    uint32_t msgs_before_valid_tow;
    bool tow_valid;
    uint32_t first_tow_ms;
    uint32_t last_tow_ms;
    uint32_t pos_mode_cnt[MODE_CODES];
    uint32_t hdg_mode_cnt[MODE_CODES];
    uint32_t hdg_mode_total;
    uint32_t ins_used_cnt;
    uint32_t svs_trk_samples;
    SvsFigure svs_trk[SVS_CATEGORIES];
    uint32_t svs_used_samples;
    uint64_t svs_used_sum;
    uint8_t svs_used_min;
    uint8_t svs_used_max;
    bool sog_valid;
    double sog_min_mps;
    double sog_max_mps;
    bool prev_position_valid;
    double prev_lat_deg;
    double prev_lon_deg;
    double distance_traveled_m;
    // Beyond the text report: for the JSON statistics and the batch summary.
    uint64_t epochs;
    bool utc_valid;  // an epoch with a UTC date and time came
    Utc utc_first;
    Utc utc_last;
    bool corr_age_valid;
    double corr_age_max_s;
};

}  // namespace stats

// Gathers the figures of every epoch handed to the reports.
class StatsAccumulator : public EpochSink {
public:
    StatsAccumulator();
    void epoch(const Epoch& epoch) override;
    const stats::Data& data() const { return data_; }

private:
    void add_position(const Epoch& epoch);
    void add_tracked_satellites(const Epoch& epoch);

    stats::Data data_{};
};

// The solution frequency the epoch figures count by, and where it came from.
enum class FrequencySource { Manual, Receiver, Default };

// Everything the statistics say about one run.
struct StatsFigures {
    stats::Data data;
    // The run.
    const char* program;
    const char* input_path;
    uint64_t input_size;
    const char* input_sha256;  // empty when not computed
    std::string title;
    double heading_offset_deg;
    ReceiverInfo receiver;
    uint64_t valid_bytes;
    uint64_t error_bytes;
    uint32_t error_count;
    std::span<const MessageTableEntry> messages;
    // Derived once.
    uint64_t total_bytes;
    double span_s;  // of the time of week, without the epochs before the first TOW
    double frequency_hz;
    FrequencySource frequency_source;
    double duration_s;
    uint32_t expected_epochs;  // at the frequency over the duration, both ends counted
};

StatsFigures stats_figures(const stats::Data& data, const RunSummary& run, const Options& options);

// The label the report prints after the frequency: "(manual)", "" or "(default)".
const char* stats_frequency_label(FrequencySource source);
// count / expected epochs in per cent; 0 without expected epochs.
double stats_epoch_percent(uint32_t count, uint32_t expected_epochs);
// The fixes of a mode table: codes 1..9, and RTK float plus fixed.
uint32_t stats_all_fixes(const uint32_t (&mode_cnt)[stats::MODE_CODES]);
uint32_t stats_rtk_fixes(const uint32_t (&mode_cnt)[stats::MODE_CODES]);
// Expected epochs without a fix; 0 when the fixes exceed them.
uint32_t stats_no_fix(uint32_t all_fixes, uint32_t expected_epochs);

}  // namespace navdigest
