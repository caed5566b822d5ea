#include "writers/plt_series.h"

#include <cstdio>

#include "util/present.h"
#include "writers/writer_text.h"

namespace {

enum Member { ALT, SPD, SVS, CORR_AGE, BSLN, MEMBER_COUNT };

// Which mode colours a point. PosOrHeading is the only rule with a
// heading-mode variant; the other members ignore heading_mode entirely.
enum class ColorFrom { PosOrHeading, PosMode, BaselineMode };

struct SeriesSpec {
    const char* title_line;       // %s: the title prefix
    const char* ylabel_line;
    const char* y_lines[2];       // after "set mxtics 5"; the second may be null
    PltLegend legend;
    const char* plot_line;        // %s: the plot title
    const char* fixed_plot_title; // null: "Heading Mode" or "Position Mode"
    bool needs_pos_mode;
    ColorFrom color_from;
    bool (*value)(const GTM_DataSet& data, double* out);  // false when not valid
    int decimals;
};

const SeriesSpec specs[MEMBER_COUNT] = {
    {"set title '%sAltitude' font ',18'",
     "set ylabel 'Altitude (Ellipsoid) [m]' font ',13'",
     {"set mytics 5", nullptr},
     PltLegend::SixAltitude,
     "plot '-' u 1:2:3 title '%s' with lines lc rgb var",
     nullptr,
     true,
     ColorFrom::PosOrHeading,
     [](const GTM_DataSet& d, double* v) { *v = d.alt_ellips_m; return d.alt_ellips_m_valid; },
     3},
    {"set title '%sGNSS Speed' font ',18'",
     "set ylabel 'Speed [m/s]' font ',13'",
     {"set mytics 2", nullptr},
     PltLegend::Six,
     "plot '-' u 1:2:3 title '%s' with lines lw 1.5 lc rgb var",
     nullptr,
     true,
     ColorFrom::PosOrHeading,
     [](const GTM_DataSet& d, double* v) { *v = d.sog_mps; return d.sog_mps_valid; },
     2},
    {"set title '%sSatellites Used in Solution' font ',18'",
     "set ylabel 'Number of Used SVs' font ',13'",
     {"set ytics 1", "set yrange [0:24.5]"},
     PltLegend::Six,
     "plot '-' u 1:2:3 title '%s' with lines lw 1.5 lc rgb var",
     nullptr,
     true,
     ColorFrom::PosOrHeading,
     // A whole count printed with no decimals reads as "%u".
     [](const GTM_DataSet& d, double* v) { *v = d.svs_used; return d.svs_used_valid; },
     0},
    {"set title '%sCorrections Age' font ',18'",
     "set ylabel 'Corrections Age [s]' font ',13'",
     {"set mytics 5", nullptr},
     PltLegend::Corrections,
     "plot '-' u 1:2:3 title '%s' with lines lc rgb var",
     "Position Mode",
     true,
     ColorFrom::PosMode,
     [](const GTM_DataSet& d, double* v) { *v = d.corr_age_s; return d.corr_age_s_valid; },
     1},
    {"set title '%sRTK Baseline' font ',18'",
     "set ylabel 'Baseline [m]' font ',13'",
     {"set mytics 5", nullptr},
     PltLegend::Corrections,
     "plot '-' u 1:2:3 title '%s' with lines lc rgb var",
     "Baseline Mode",
     false,
     ColorFrom::BaselineMode,
     [](const GTM_DataSet& d, double* v) { *v = d.baseline_3d_m; return d.baseline_valid; },
     3},
};

struct SeriesState {
    FILE* plt_file;
    PLT_Options plt_options;
    bool prev_gps_tow_ms_valid;
    uint32_t prev_gps_tow_ms;
    bool tow_increment_ms;  // a week rollover was seen: add one week from now on
};

SeriesState states[MEMBER_COUNT];
GT_GTM_FileBuffer buffers[MEMBER_COUNT];

uint32_t series_open(Member member, const char* path, const char* input_path, const PLT_Options* options)
{
    const SeriesSpec& spec = specs[member];
    SeriesState& st = states[member];
    // A script still open would share the buffer with the new one: it is
    // closed as it stands.
    if (st.plt_file) std::fclose(st.plt_file);
    st = SeriesState{};
    FILE* file = GT_GTM_PLT_CreateScript(path, &buffers[member]);
    if (!file) return 1;
    st.plt_file = file;
    st.plt_options = *options;

    const char* plot_title = spec.fixed_plot_title;
    if (!plot_title) plot_title = st.plt_options.heading_mode ? "Heading Mode" : "Position Mode";

    GT_GTM_PLT_Line(file, "set term wxt size 1400,800");
    GT_GTM_PLT_Line(file, "set size 1,1");
    GT_GTM_PLT_Line(file, spec.title_line, st.plt_options.title);
    GT_GTM_PLT_Line(file, "set xlabel 'GPS TOW [s]' font ',13'");
    GT_GTM_PLT_Line(file, spec.ylabel_line);
    GT_GTM_PLT_Line(file, "set grid");
    GT_GTM_PLT_Line(file, "set mxtics 5");
    for (const char* line : spec.y_lines)
        if (line) GT_GTM_PLT_Line(file, line);
    GT_GTM_PLT_Legend(file, spec.legend);
    GT_GTM_PLT_FileLabel(file, input_path);
    GT_GTM_PLT_Line(file, spec.plot_line, plot_title);
    return 0;
}

uint32_t series_point(Member member, const GTM_DataSet* data)
{
    const SeriesSpec& spec = specs[member];
    SeriesState& st = states[member];
    if (!st.plt_file) return 0;

    double value = 0.0;
    if (!data->gps_tow_ms_valid) return 0;
    if (spec.needs_pos_mode && !data->pos_mode_valid) return 0;
    if (!spec.value(*data, &value)) return 0;

    // Counted before the heading-mode test: a dropped epoch still moves the time axis on.
    if (st.prev_gps_tow_ms_valid && data->gps_tow_ms < st.prev_gps_tow_ms) st.tow_increment_ms = true;
    st.prev_gps_tow_ms = data->gps_tow_ms;
    st.prev_gps_tow_ms_valid = true;

    uint32_t color = 0;
    switch (spec.color_from) {
    case ColorFrom::PosOrHeading:
        if (st.plt_options.heading_mode) {
            if (!data->hdg_mode_valid || data->hdg_mode == 0) return 0;
            color = GT_UTIL_GnssModeToColor(data->hdg_mode);
        } else {
            color = GT_UTIL_GnssModeToColor(data->pos_mode);
        }
        break;
    case ColorFrom::PosMode:
        color = GT_UTIL_GnssModeToColor(data->pos_mode);
        break;
    case ColorFrom::BaselineMode:
        color = GT_UTIL_GnssModeToColor(data->baseline_mode);
        break;
    }

    const uint32_t tow_ms = data->gps_tow_ms + (st.tow_increment_ms ? GTM_WEEK_MS : 0u);
    GT_GTM_PLT_DataAtMillis(st.plt_file, tow_ms, value, spec.decimals, color);
    return 0;
}

uint32_t series_close(Member member)
{
    SeriesState& st = states[member];
    if (!st.plt_file) return 1;
    GT_GTM_PLT_Finish(st.plt_file);
    st.plt_file = nullptr;
    return 0;
}

}  // namespace

uint32_t GT_GTM_PLT_ALT_Open(const char* path, const char* input_path, const PLT_Options* options)
{
    return series_open(ALT, path, input_path, options);
}
uint32_t GT_GTM_PLT_ALT_Point(const GTM_DataSet* data) { return series_point(ALT, data); }
uint32_t GT_GTM_PLT_ALT_Close() { return series_close(ALT); }

uint32_t GT_GTM_PLT_SPD_Open(const char* path, const char* input_path, const PLT_Options* options)
{
    return series_open(SPD, path, input_path, options);
}
uint32_t GT_GTM_PLT_SPD_Point(const GTM_DataSet* data) { return series_point(SPD, data); }
uint32_t GT_GTM_PLT_SPD_Close() { return series_close(SPD); }

uint32_t GT_GTM_PLT_SVS_Open(const char* path, const char* input_path, const PLT_Options* options)
{
    return series_open(SVS, path, input_path, options);
}
uint32_t GT_GTM_PLT_SVS_Point(const GTM_DataSet* data) { return series_point(SVS, data); }
uint32_t GT_GTM_PLT_SVS_Close() { return series_close(SVS); }

uint32_t GT_GTM_PLT_CORR_AGE_Open(const char* path, const char* input_path, const PLT_Options* options)
{
    return series_open(CORR_AGE, path, input_path, options);
}
uint32_t GT_GTM_PLT_CORR_AGE_Point(const GTM_DataSet* data) { return series_point(CORR_AGE, data); }
uint32_t GT_GTM_PLT_CORR_AGE_Close() { return series_close(CORR_AGE); }

uint32_t GT_GTM_PLT_BSLN_Open(const char* path, const char* input_path, const PLT_Options* options)
{
    return series_open(BSLN, path, input_path, options);
}
uint32_t GT_GTM_PLT_BSLN_Point(const GTM_DataSet* data) { return series_point(BSLN, data); }
uint32_t GT_GTM_PLT_BSLN_Close() { return series_close(BSLN); }
