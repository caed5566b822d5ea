#include "writers/plt_trj.h"

#include <cmath>
#include <cstdio>

#include "util/present.h"
#include "writers/writer_text.h"

namespace {

constexpr double pi = 3.141592653589793;
constexpr double earth_radius_m = 6371008.8;

struct TrajectoryState {
    FILE* plt_file;
    PLT_Options plt_options;
    bool center_point_valid;
    double center_point_lat_rad;
    double center_point_lon_rad;
};

struct BaselineTrajectoryState {
    FILE* plt_file;
    PLT_Options plt_options;
};

TrajectoryState trj;
BaselineTrajectoryState bsln_trj;
GT_GTM_FileBuffer trj_buffer;
GT_GTM_FileBuffer bsln_trj_buffer;

// Lines 2 to 8 of both heads, with the title line given.
void write_plane_head(FILE* file, const char* title_line, const PLT_Options& options)
{
    GT_GTM_PLT_Line(file, "set term wxt size 1000, 800");
    GT_GTM_PLT_Line(file, "set size ratio -1");
    GT_GTM_PLT_Line(file, title_line, options.title);
    GT_GTM_PLT_Line(file, "set xlabel 'West - East [m]' font ',13'");
    GT_GTM_PLT_Line(file, "set ylabel 'South - North [m]' font ',13'");
    GT_GTM_PLT_Line(file, "set grid");
    GT_GTM_PLT_Line(file, "set mxtics 5");
    GT_GTM_PLT_Line(file, "set mytics 5");
    GT_GTM_PLT_Line(file, "#set xrange [-5:5]");
    GT_GTM_PLT_Line(file, "#set yrange [-5:5]");
}

}  // namespace

uint32_t GT_GTM_PLT_TRJ_Open(const char* path, const char* input_path, const PLT_Options* options)
{
    // A script still open would share the buffer with the new one: it is
    // closed as it stands.
    if (trj.plt_file) std::fclose(trj.plt_file);
    trj = TrajectoryState{};
    FILE* file = GT_GTM_PLT_CreateScript(path, &trj_buffer);
    if (!file) return 1;
    trj.plt_file = file;
    trj.plt_options = *options;

    write_plane_head(file, "set title '%sGNSS Trajectory' font ',18'", trj.plt_options);
    GT_GTM_PLT_Line(file, "set label 'Start' front center at 0,0 offset 0,0.8");
    GT_GTM_PLT_Legend(file, PltLegend::Six);
    GT_GTM_PLT_FileLabel(file, input_path);
    GT_GTM_PLT_Line(file, "plot '-' title '%s' with lines lc rgb var",
                    trj.plt_options.heading_mode ? "Heading Mode" : "Position Mode");
    return 0;
}

uint32_t GT_GTM_PLT_TRJ_Point(const GTM_DataSet* data)
{
    if (!trj.plt_file) return 0;
    if (!data->pos_mode_valid || !data->lat_lon_deg_valid || data->pos_mode == 0) return 0;

    const double lat_rad = data->lat_deg * pi / 180;
    const double lon_rad = data->lon_deg * pi / 180;
    double east_m = 0.0;
    double north_m = 0.0;
    // The first usable epoch fixes the origin even when heading mode drops it below.
    if (!trj.center_point_valid) {
        trj.center_point_lat_rad = lat_rad;
        trj.center_point_lon_rad = lon_rad;
        trj.center_point_valid = true;
    } else {
        north_m = (lat_rad - trj.center_point_lat_rad) * earth_radius_m;
        east_m = std::cos(lat_rad) * (lon_rad - trj.center_point_lon_rad) * earth_radius_m;
    }

    uint32_t color = 0;
    if (trj.plt_options.heading_mode) {
        if (!data->hdg_mode_valid || data->hdg_mode == 0) return 0;
        color = GT_UTIL_GnssModeToColor(data->hdg_mode);
    } else {
        color = GT_UTIL_GnssModeToColor(data->pos_mode);
    }
    GT_GTM_PLT_Data(trj.plt_file, east_m, 4, north_m, 4, color);
    return 0;
}

uint32_t GT_GTM_PLT_TRJ_Close()
{
    if (!trj.plt_file) return 1;
    GT_GTM_PLT_Finish(trj.plt_file);
    trj.plt_file = nullptr;
    return 0;
}

uint32_t GT_GTM_PLT_BSLN_TRJ_Open(const char* path, const char* input_path, const PLT_Options* options)
{
    if (bsln_trj.plt_file) std::fclose(bsln_trj.plt_file);
    bsln_trj = BaselineTrajectoryState{};
    FILE* file = GT_GTM_PLT_CreateScript(path, &bsln_trj_buffer);
    if (!file) return 1;
    bsln_trj.plt_file = file;
    bsln_trj.plt_options = *options;

    write_plane_head(file, "set title '%sGNSS Baseline Trajectory' font ',18'", bsln_trj.plt_options);
    GT_GTM_PLT_Line(file, "set label 'Base' front center at 0,0 offset 0,0.8");
    GT_GTM_PLT_Legend(file, PltLegend::Six);
    GT_GTM_PLT_FileLabel(file, input_path);
    // The base station is a first dataset of its own; the baseline points form the second.
    GT_GTM_PLT_Line(file, "plot '-' title 'Base' with points pt 1 ps 2 lc 'red', \\");
    GT_GTM_PLT_Line(file, "     '-' title 'Baseline Mode' with lines lc rgb var");
    GT_GTM_PLT_Line(file, "0 0");
    GT_GTM_PLT_Line(file, "e");
    return 0;
}

uint32_t GT_GTM_PLT_BSLN_TRJ_Point(const GTM_DataSet* data)
{
    if (!bsln_trj.plt_file) return 1;
    if (!data->baseline_valid || data->baseline_mode == 0) return 0;
    GT_GTM_PLT_Data(bsln_trj.plt_file, data->baseline_e_m, 4, data->baseline_n_m, 4,
                    GT_UTIL_GnssModeToColor(data->baseline_mode));
    return 0;
}

uint32_t GT_GTM_PLT_BSLN_TRJ_Close()
{
    if (!bsln_trj.plt_file) return 1;
    GT_GTM_PLT_Finish(bsln_trj.plt_file);
    bsln_trj.plt_file = nullptr;
    return 0;
}
