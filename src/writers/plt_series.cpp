/*
 * Writes a plot script for one time series. open writes the terminal, title, axis, legend and
 * file-label settings and ends with a plot command that takes inline data. epoch then appends one
 * row of GPS time of week, value and mode colour for each usable epoch, and close finishes the
 * script. The series' labels, value, decimals and colouring all come from one row of specs chosen
 * by SeriesKind, so every kind shares this code path.
 */
#include "writers/plt_series.h"

#include <cmath>

#include "util/gnss_time.h"
#include "util/present.h"
#include "writers/plot_text.h"

namespace navdigest {

struct SeriesSpec {
    // Which mode colours a point. PosOrHeading is the only rule with a
    // heading-mode variant; the other kinds ignore the heading mode entirely.
    enum class ColorFrom { PosOrHeading, PosMode, BaselineMode };

    const char* title;            // after the title prefix
    const char* ylabel_line;
    const char* y_lines[2];       // after "set mxtics 5"; the second may be null
    PltLegend legend;
    const char* plot_head;        // the plot line up to its title
    const char* plot_tail;        // and after it
    const char* fixed_plot_title; // null: "Heading Mode" or "Position Mode"
    // When set, epochs without a valid position mode are skipped before any value is read.
    bool needs_pos_mode;
    ColorFrom color_from;
    bool (*value)(const Epoch& epoch, double* out);  // false when not valid
    int decimals;
};

namespace {

using ColorFrom = SeriesSpec::ColorFrom;

// Indexed by SeriesKind.
const SeriesSpec specs[] = {
    {"Altitude",
     "set ylabel 'Altitude (Ellipsoid) [m]' font ',13'",
     {"set mytics 5", nullptr},
     PltLegend::SixAltitude,
     "plot '-' u 1:2:3 title '",
     "' with lines lc rgb var",
     nullptr,
     true,
     ColorFrom::PosOrHeading,
     [](const Epoch& e, double* v) { *v = e.alt_ellips_m; return e.alt_ellips_m_valid; },
     3},
    {"GNSS Speed",
     "set ylabel 'Speed [m/s]' font ',13'",
     {"set mytics 2", nullptr},
     PltLegend::Six,
     "plot '-' u 1:2:3 title '",
     "' with lines lw 1.5 lc rgb var",
     nullptr,
     true,
     ColorFrom::PosOrHeading,
     [](const Epoch& e, double* v) { *v = e.sog_mps; return e.sog_mps_valid; },
     2},
    {"Satellites Used in Solution",
     "set ylabel 'Number of Used SVs' font ',13'",
     {"set ytics 1", "set yrange [0:24.5]"},
     PltLegend::Six,
     "plot '-' u 1:2:3 title '",
     "' with lines lw 1.5 lc rgb var",
     nullptr,
     true,
     ColorFrom::PosOrHeading,
     // A whole count printed with no decimals reads as "%u".
     [](const Epoch& e, double* v) { *v = e.svs_used; return e.svs_used_valid; },
     0},
    {"Corrections Age",
     "set ylabel 'Corrections Age [s]' font ',13'",
     {"set mytics 5", nullptr},
     PltLegend::Corrections,
     "plot '-' u 1:2:3 title '",
     "' with lines lc rgb var",
     "Position Mode",
     true,
     ColorFrom::PosMode,
     [](const Epoch& e, double* v) { *v = e.corr_age_s; return e.corr_age_s_valid; },
     1},
    {"RTK Baseline",
     "set ylabel 'Baseline [m]' font ',13'",
     {"set mytics 5", nullptr},
     PltLegend::Corrections,
     "plot '-' u 1:2:3 title '",
     "' with lines lc rgb var",
     "Baseline Mode",
     false,
     ColorFrom::BaselineMode,
     [](const Epoch& e, double* v) { *v = e.baseline_3d_m; return e.baseline_valid; },
     3},
};

}  // namespace

// spec_ is chosen once here from kind, and nothing later looks at the kind itself.
SeriesPlot::SeriesPlot(SeriesKind kind, const Options& options, const char* input_path)
    : spec_(specs[static_cast<int>(kind)]),
      heading_mode_(options.heading_mode),
      title_(options.title),
      input_path_(input_path)
{
}

bool SeriesPlot::open(const char* path)
{
    if (!plt_create(file_, path)) return false;
    const char* plot_title = spec_.fixed_plot_title;
    // Only series with no fixed title follow the heading-mode option in their plot title.
    if (!plot_title) plot_title = heading_mode_ ? "Heading Mode" : "Position Mode";

    plt_text_line(file_, "set term wxt size 1400,800");
    plt_text_line(file_, "set size 1,1");
    TextBuilder title = plt_line(file_);
    title.text("set title '");
    plt_quoted(title, title_.c_str());
    title.text(spec_.title).text("' font ',18'");
    plt_end_line(file_, title);
    plt_text_line(file_, "set xlabel 'GPS TOW [s]' font ',13'");
    plt_text_line(file_, spec_.ylabel_line);
    plt_text_line(file_, "set grid");
    plt_text_line(file_, "set mxtics 5");
    // Null entries are skipped, so a spec adds one or two y-axis lines.
    for (const char* line : spec_.y_lines)
        if (line) plt_text_line(file_, line);
    plt_legend(file_, spec_.legend);
    plt_file_label(file_, input_path_.c_str());
    // The plot command has to be the last line open writes, because the data rows that epoch
    // appends follow it directly.
    TextBuilder plot = plt_line(file_);
    plot.text(spec_.plot_head);
    plt_quoted(plot, plot_title);
    plot.text(spec_.plot_tail);
    plt_end_line(file_, plot);
    return true;
}

void SeriesPlot::epoch(const Epoch& e)
{
    double value = 0.0;
    // Epochs without a valid time, the required position mode or a finite value leave no row and
    // do not update the time tracking below.
    if (!e.gps_tow_ms_valid) return;
    if (spec_.needs_pos_mode && !e.pos_mode_valid) return;
    // A value that is no number draws nothing and stretches no axis.
    if (!spec_.value(e, &value) || !std::isfinite(value)) return;

    // Counted before the heading-mode test: a dropped epoch still moves the time axis on.
    if (prev_gps_tow_ms_valid_ && e.gps_tow_ms < prev_gps_tow_ms_) tow_increment_ms_ = true;
    prev_gps_tow_ms_ = e.gps_tow_ms;
    prev_gps_tow_ms_valid_ = true;

    uint32_t color = 0;
    switch (spec_.color_from) {
    case ColorFrom::PosOrHeading:
        if (heading_mode_) {
            // In heading mode, epochs without a valid heading fix are dropped here, after their
            // time was already tracked.
            if (!e.hdg_mode_valid || e.hdg_mode == PositionMode::NoFix) return;
            color = mode_color(e.hdg_mode);
        } else {
            color = mode_color(e.pos_mode);
        }
        break;
    case ColorFrom::PosMode: color = mode_color(e.pos_mode); break;
    case ColorFrom::BaselineMode: color = mode_color(e.baseline_mode); break;
    }

    // Once time of week steps back, say 604,799,000 followed by 1,000, the flag stays set and
    // 1,000 is written as 1,000 plus GPS_WEEK_MILLIS, so the line keeps moving right; values are
    // printed with spec_.decimals digits.
    const uint32_t tow_ms = e.gps_tow_ms + (tow_increment_ms_ ? GPS_WEEK_MILLIS : 0u);
    plt_data_at_millis(file_, tow_ms, value, spec_.decimals, color);
}

int SeriesPlot::close()
{
    // plt_finish runs only on an open file, so closing after a failed open just returns what
    // file_.close() reports.
    if (file_.is_open()) plt_finish(file_);
    return file_.close();
}

}  // namespace navdigest
