// The HTML page of a log ("name.html"): one self-contained file with the
// page's script, style and the charting library inline (writers/html/), and
// the log's data as one JSON object between them (writers/html/DATA.md
// describes it). The data are gathered while the log is read, decimated so
// that the page and the memory stay bounded whatever the log's length, and
// written when the input is over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/epoch_detail.h"
#include "model/file_report.h"
#include "model/options.h"
#include "writers/html/html_decimator.h"
#include "writers/html/html_json.h"
#include "writers/html/html_sky.h"
#include "writers/stats/stats_figures.h"

namespace navdigest {

class HtmlReport : public FileReport {
public:
    // Rows (or buckets) kept per group; the C/N0 group keeps fewer per signal.
    static constexpr uint32_t GROUP_CAP = 8192;
    static constexpr uint32_t CN0_CAP_MAX = 4096;
    static constexpr uint32_t CN0_VALUES_MAX = 300000;

    // The header shows the statistics' figures that the conversion gathers
    // for all its reports. The headline, when given, receives the page's path
    // and its headline figures once the page is written.
    HtmlReport(const Options& options, const StatsAccumulator& stats, PageHeadline* headline);

    // Every record with its UTC time, every tracked signal, the sky.
    uint32_t streams() const override { return STREAM_EPOCHS | STREAM_INERTIAL | STREAM_DETAIL; }
    // The epochs and inertial lines come with their detail.
    void epoch(const Epoch&) override {}
    void epoch_detail(const Epoch& e, const EpochDetail& detail) override;
    void inertial_detail(const InertialSample& s, const RecordTime& time) override;
    void finish(const RunSummary& run) override;
    std::string failure() const override { return file_.failure(); }

    // The C/N0 rows kept with this many signals: the largest power of two
    // that keeps their values under CN0_VALUES_MAX, at most CN0_CAP_MAX.
    static uint32_t cn0_cap(size_t signals);

private:
    struct Signal {
        const char* sys;
        const char* band;
        uint32_t sv;
        uint32_t order;  // constellation and band, for sorting
    };
    // Where an epoch's time of week was, for the header's GPS times.
    struct GpsMark {
        bool week_known = false;
        uint32_t week = 0;
    };

    void add_nav(const Epoch& e, int64_t t_ms);
    void add_track(const Epoch& e, int64_t t_ms);
    void add_cn0(const TrackedSignals& signals, int64_t t_ms);
    void add_sky(const SkyView& sky);
    uint32_t new_signal_column(const TrackedSignal& signal, size_t code_key);

    int64_t gap_ms(int64_t usual_step_ms) const;
    void write_headline(HtmlJsonWriter& w, const StatsFigures& figures, bool decimated) const;
    template <typename V>
    void write_axis(HtmlJsonWriter& w, const Decimator<V>& group);
    template <typename V>
    void write_column(HtmlJsonWriter& w, const Decimator<V>& group, uint32_t column, int decimals);
    void write_nav(HtmlJsonWriter& w);
    void write_track(HtmlJsonWriter& w);
    void write_cn0(HtmlJsonWriter& w);
    void write_sky(HtmlJsonWriter& w);
    void write_ins(HtmlJsonWriter& w);
    void write_messages(HtmlJsonWriter& w, const RunSummary& run) const;

    const Options options_;
    const std::string title_;
    const StatsAccumulator& stats_;
    PageHeadline* const headline_;

    bool utc_seen_ = false;
    int64_t utc_first_ms_ = 0;
    int64_t utc_last_ms_ = 0;
    bool tow_seen_ = false;
    GpsMark gps_first_;
    GpsMark gps_last_;
    double solution_interval_ms_ = 100.0;

    Decimator<double> nav_;
    Decimator<double> track_;
    bool origin_valid_ = false;
    double origin_lat_deg_ = 0.0;
    double origin_lon_deg_ = 0.0;
    bool origin_alt_valid_ = false;
    double origin_alt_m_ = 0.0;
    bool track_broken_ = true;  // the last track row is a break (or there is none)

    Decimator<float> cn0_;
    std::vector<Signal> signals_;
    // 1 + the C/N0 column by constellation and band (signal_order) and satellite
    // number, and the same by signal code and satellite number; 0 for none.
    std::vector<uint32_t> signal_columns_;
    std::vector<uint32_t> code_columns_;
    // The C/N0 rows so far, and per column the last row that set it.
    uint32_t cn0_rows_ = 0;
    std::vector<uint32_t> column_row_;

    SkyTracks sky_;
    Decimator<double> ins_;
    std::vector<DecimatedRow> rows_;
};

}  // namespace navdigest
