#include "writers/plt_trk.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "writers/writer_text.h"

namespace {

constexpr int PATH_LEN = 1024;
constexpr uint32_t TOW_COLUMN = 2;
constexpr uint32_t SBAS_SV_COLUMN = 250;
constexpr uint32_t SBAS_CNO_COLUMN = 251;
constexpr size_t SBAS_ROW = 4;

struct Constellation {
    char name[12];
    uint32_t first_column;  // in the tracking CSV, 1-based
    uint32_t last_column;
};

// Row i belongs to bit i of the constellation mask.
const Constellation constellations[] = {
    {"GPS", 14, 77},
    {"GLONASS", 78, 105},
    {"Galileo", 106, 177},
    {"BeiDou", 178, 249},
    {"SBAS", 250, 251},
};

// The file name part of a path: after the last '/', else after the last '\'.
const char* base_name(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    if (slash) return slash + 1;
    const char* backslash = std::strrchr(path, '\\');
    return backslash ? backslash + 1 : path;
}

// A path that would not fit is not created at all: a cut name would be another file.
FILE* create_script(const char* trk_base, const char* suffix)
{
    char path[PATH_LEN];
    const int n = std::snprintf(path, sizeof path, "%s%s.plt", trk_base, suffix);
    if (n < 0 || n >= PATH_LEN) return nullptr;
    return GT_GTM_PLT_CreateScript(path);
}

void write_signals_script(FILE* file, const char* base, const char* input_path, const PLT_Options& options)
{
    GT_GTM_PLT_Line(file, "set term wxt size 1400,800");
    GT_GTM_PLT_Line(file, "set size 1,1");
    GT_GTM_PLT_Line(file, "set title '%sTracked Signals' font ',18'", options.title);
    GT_GTM_PLT_Line(file, "set xlabel 'GPS TOW [s]' font ',13'");
    GT_GTM_PLT_Line(file, "set ylabel 'Number of Signals' font ',13'");
    GT_GTM_PLT_Line(file, "set grid");
    GT_GTM_PLT_Line(file, "set mxtics 5");
    GT_GTM_PLT_Line(file, "set ytics 1");
    GT_GTM_PLT_Line(file, "set yrange [0:14.5]");
    GT_GTM_PLT_Line(file, "set datafile separator ','");
    GT_GTM_PLT_Line(file, "set key autotitle columnhead");
    GT_GTM_PLT_Line(file, "set key title 'Signals'");
    GT_GTM_PLT_FileLabel(file, input_path);
    GT_GTM_PLT_DataFileLine(file, "plot for [col=6:13] '%s.csv' u %u:col with lines", base, TOW_COLUMN);
    GT_GTM_PLT_FinishNoData(file);
}

void write_constellation_script(FILE* file, size_t row, const char* base, const char* input_path,
                                const PLT_Options& options)
{
    const Constellation& c = constellations[row];
    GT_GTM_PLT_Line(file, "set term wxt size 1400,800");
    GT_GTM_PLT_Line(file, "set size 1,1");
    GT_GTM_PLT_Line(file, "set title '%sTracked %s Satellites' font ',18'", options.title, c.name);
    GT_GTM_PLT_Line(file, "set xlabel 'GPS TOW [s]' font ',13'");
    GT_GTM_PLT_Line(file, "set ylabel 'CNo [dB-Hz]' font ',13'");
    GT_GTM_PLT_Line(file, "set grid");
    GT_GTM_PLT_Line(file, "set mxtics 5");
    GT_GTM_PLT_Line(file, "set ytics 5");
    GT_GTM_PLT_Line(file, "set mytics 5");
    GT_GTM_PLT_Line(file, "set yrange [0:62]");
    if (row == SBAS_ROW) {
        // The satellite number goes on a second y axis over the SBAS number range.
        GT_GTM_PLT_Line(file, "set ytics nomirror");
        GT_GTM_PLT_Line(file, "set y2range [110:174]");
        GT_GTM_PLT_Line(file, "set y2tics 5");
        GT_GTM_PLT_Line(file, "set y2label 'Satellite ID' font ',13'");
    } else {
        GT_GTM_PLT_Line(file, "set key title 'Satellite ID / Band'");
    }
    GT_GTM_PLT_Line(file, "set datafile separator ','");
    GT_GTM_PLT_Line(file, "set key autotitle columnhead");
    GT_GTM_PLT_Line(file, "set key outside");
    GT_GTM_PLT_FileLabel(file, input_path);
    if (row == SBAS_ROW) {
        GT_GTM_PLT_DataFileLine(file, "plot '%s.csv' u %u:%u with lines axes x1y1, \\", base, TOW_COLUMN,
                                SBAS_CNO_COLUMN);
        GT_GTM_PLT_DataFileLine(file, "     '%s.csv' u %u:%u with lines axes x1y2", base, TOW_COLUMN,
                                SBAS_SV_COLUMN);
    } else {
        GT_GTM_PLT_DataFileLine(file, "plot for [col=%u:%u] '%s.csv' u %u:col with lines", c.first_column,
                                c.last_column, base, TOW_COLUMN);
    }
    GT_GTM_PLT_FinishNoData(file);
}

}  // namespace

uint32_t GT_GTM_PLT_TRK_Create(const char* trk_base, const char* input_path, const PLT_Options* options,
                               uint32_t constellation_mask)
{
    // Creating a script sets the numeric locale to "C".
    const char* base = base_name(trk_base);

    FILE* file = create_script(trk_base, "");
    if (!file) return 1;
    write_signals_script(file, base, input_path, *options);

    for (size_t row = 0; row < std::size(constellations); ++row) {
        if (!(constellation_mask & (1u << row))) continue;
        char suffix[1 + sizeof constellations[row].name];
        suffix[0] = '-';
        std::memcpy(suffix + 1, constellations[row].name, sizeof constellations[row].name);
        file = create_script(trk_base, suffix);
        if (!file) continue;
        write_constellation_script(file, row, base, input_path, *options);
    }
    return 0;
}
