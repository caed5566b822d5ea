/*
 * Writes two gnuplot scripts with inline data. TrajectoryPlot plots each usable epoch as
 * east/north metres from the first usable position, coloured by the position mode or the heading
 * mode. BaselineTrajectoryPlot plots each epoch's baseline east/north vector against a fixed base
 * point at the origin. In both, open() writes the shared plane head and the plot command, epoch()
 * appends one data row, and close() ends the data before closing the file, so publish() and
 * discard() come after close().
 */
#include "writers/plt_trj.h"

#include <cmath>

#include "util/present.h"
#include "writers/plot_text.h"

namespace navdigest {

namespace {

constexpr double pi = 3.141592653589793;
// The mean Earth radius, used to turn small angle differences into metres on a sphere.
constexpr double earth_radius_m = 6371008.8;

// Lines 2 to 11 of both heads, with the title given.
void write_plane_head(OutputFile& file, const std::string& title_prefix, const char* title)
{
    plt_text_line(file, "set term wxt size 1000, 800");
    // A ratio of -1 gives a metre the same length on both axes, so the track's shape is not
    // stretched.
    plt_text_line(file, "set size ratio -1");
    TextBuilder line = plt_line(file);
    line.text("set title '");
    // Only the user's prefix goes through plt_quoted; the callers pass fixed literals as the
    // second part, which is appended as it stands.
    plt_quoted(line, title_prefix.c_str());
    line.text(title).text("' font ',18'");
    plt_end_line(file, line);
    plt_text_line(file, "set xlabel 'West - East [m]' font ',13'");
    plt_text_line(file, "set ylabel 'South - North [m]' font ',13'");
    plt_text_line(file, "set grid");
    plt_text_line(file, "set mxtics 5");
    plt_text_line(file, "set mytics 5");
    // These ranges are written commented out, so gnuplot autoscales unless the user edits the
    // script.
    plt_text_line(file, "#set xrange [-5:5]");
    plt_text_line(file, "#set yrange [-5:5]");
}

}  // namespace

TrajectoryPlot::TrajectoryPlot(const Options& options, const char* input_path)
    : heading_mode_(options.heading_mode), title_(options.title), input_path_(input_path)
{
}

bool TrajectoryPlot::open(const char* path)
{
    // When the file cannot be created, nothing is written and the report fails to open.
    if (!plt_create(file_, path)) return false;
    write_plane_head(file_, title_, "GNSS Trajectory");
    // The label sits at 0,0 because the first usable position is the origin of every later row.
    plt_text_line(file_, "set label 'Start' front center at 0,0 offset 0,0.8");
    plt_legend(file_, PltLegend::Six);
    plt_file_label(file_, input_path_.c_str());
    TextBuilder plot = plt_line(file_);
    plot.text("plot '-' title '");
    plt_quoted(plot, heading_mode_ ? "Heading Mode" : "Position Mode");
    // With "lc rgb var", gnuplot reads each segment's colour from the last column of the data row,
    // which is the colour that epoch() writes.
    plot.text("' with lines lc rgb var");
    plt_end_line(file_, plot);
    return true;
}

void TrajectoryPlot::epoch(const Epoch& e)
{
    // Epochs without a valid mode, without latitude/longitude, or with no fix draw nothing and
    // cannot set the origin.
    if (!e.pos_mode_valid || !e.lat_lon_deg_valid || e.pos_mode == PositionMode::NoFix) return;
    // Nor the origin nor a point from a position off the globe.
    if (!usable_position(e)) return;

    const double lat_rad = e.lat_deg * pi / 180;
    const double lon_rad = e.lon_deg * pi / 180;
    double east_m = 0.0;
    double north_m = 0.0;
    // The first usable epoch fixes the origin even when heading mode drops it below.
    if (!center_point_valid_) {
        center_point_lat_rad_ = lat_rad;
        center_point_lon_rad_ = lon_rad;
        center_point_valid_ = true;
    } else {
        // An equirectangular approximation: 0.001° of latitude is 1.745e-5 rad × 6371008.8 ≈ 111.2
        // m north. East is also scaled by the cosine of the current latitude, so 0.001° of
        // longitude at 60° gives about 55.6 m.
        north_m = (lat_rad - center_point_lat_rad_) * earth_radius_m;
        east_m = std::cos(lat_rad) * (lon_rad - center_point_lon_rad_) * earth_radius_m;
    }

    uint32_t color = 0;
    if (heading_mode_) {
        // In heading mode the epoch may already have set the origin above, yet it is dropped here
        // when its heading mode is invalid or has no fix.
        if (!e.hdg_mode_valid || e.hdg_mode == PositionMode::NoFix) return;
        color = mode_color(e.hdg_mode);
    } else {
        color = mode_color(e.pos_mode);
    }
    plt_data(file_, east_m, 4, north_m, 4, color);
}

int TrajectoryPlot::close()
{
    // After a failed open there is nothing to finish, so only the close status is returned.
    if (file_.is_open()) plt_finish(file_);
    return file_.close();
}

BaselineTrajectoryPlot::BaselineTrajectoryPlot(const Options& options, const char* input_path)
    : title_(options.title), input_path_(input_path)
{
}

bool BaselineTrajectoryPlot::open(const char* path)
{
    if (!plt_create(file_, path)) return false;
    write_plane_head(file_, title_, "GNSS Baseline Trajectory");
    plt_text_line(file_, "set label 'Base' front center at 0,0 offset 0,0.8");
    plt_legend(file_, PltLegend::Six);
    plt_file_label(file_, input_path_.c_str());
    // The base station is a first dataset of its own; the baseline points form the second.
    plt_text_line(file_, "plot '-' title 'Base' with points pt 1 ps 2 lc 'red', \\");
    plt_text_line(file_, "     '-' title 'Baseline Mode' with lines lc rgb var");
    // The base dataset is a single point at 0,0; the "e" line ends that inline dataset so the
    // baseline rows that follow feed the second one.
    plt_text_line(file_, "0 0");
    plt_text_line(file_, "e");
    return true;
}

void BaselineTrajectoryPlot::epoch(const Epoch& e)
{
    if (!e.baseline_valid || e.baseline_mode == PositionMode::NoFix) return;
    // The baseline components are already metres from the base. A non-finite component would write
    // a row gnuplot cannot plot, so the epoch is skipped.
    if (!std::isfinite(e.baseline_e_m) || !std::isfinite(e.baseline_n_m)) return;
    plt_data(file_, e.baseline_e_m, 4, e.baseline_n_m, 4, mode_color(e.baseline_mode));
}

int BaselineTrajectoryPlot::close()
{
    if (file_.is_open()) plt_finish(file_);
    return file_.close();
}

}  // namespace navdigest
