/*
 * Writes gnuplot scripts with no inline data that plot columns of the tracking CSV: one script for
 * the signal counts, then one for each constellation whose bit is in the mask. create_script()
 * owns every file in scripts_, and each script is written and closed as soon as it is made.
 * close(), publish(), discard() and failure() then walk scripts_ in creation order. A path that
 * would be too long is never created; the first such path is kept and reported as ENAMETOOLONG.
 */
#include "writers/plt_trk.h"

#include <cerrno>
#include <cstring>
#include <iterator>

#include "platform/error_text.h"
#include "util/gnss_signals.h"
#include "util/text.h"
#include "writers/plot_text.h"

namespace navdigest {

namespace {

// A script is a few lines; its buffer holds the longest line.
constexpr size_t SCRIPT_BUFFER_SIZE = 16 * 1024;
// Every script plots against the CSV's GPS TOW column as x.
constexpr uint32_t TOW_COLUMN = 2;
constexpr uint32_t SBAS_SV_COLUMN = 250;
constexpr uint32_t SBAS_CNO_COLUMN = 251;
// The index of the SBAS row in constellations; it must move with the table order, since SBAS is
// plotted from two single columns rather than a column range.
constexpr size_t SBAS_ROW = 4;

struct Constellation {
    GnssSystem system;
    char name[12];
    uint32_t first_column;  // in the tracking CSV, 1-based
    uint32_t last_column;
};

// The column ranges run on without gaps from 14 to 251. name has a fixed size so that write() can
// size its suffix buffer from it.
const Constellation constellations[] = {
    {GnssSystem::Gps, "GPS", 14, 77},
    {GnssSystem::Glonass, "GLONASS", 78, 105},
    {GnssSystem::Galileo, "Galileo", 106, 177},
    {GnssSystem::BeiDou, "BeiDou", 178, 249},
    {GnssSystem::Sbas, "SBAS", 250, 251},
};

// The file name part of a path: after the last '/', else after the last '\'.
const char* base_name(const char* path)
{
    // A '/' wins even when a '\' follows it: "a\b/c" gives "c", while "a/b\c" gives "b\c".
    const char* slash = std::strrchr(path, '/');
    if (slash) return slash + 1;
    const char* backslash = std::strrchr(path, '\\');
    return backslash ? backslash + 1 : path;
}

}  // namespace

TrackingPlots::TrackingPlots(const Options& options, const char* input_path)
    : title_(options.title), input_path_(input_path)
{
}

// A path that would not fit is not created at all: a cut name would be
// another file.
OutputFile* TrackingPlots::create_script(const char* trk_base, const char* suffix)
{
    // For example, "run-trk" with "-GPS" gives "run-trk-GPS.plt"; the signals script has an empty
    // suffix.
    std::string path = std::string(trk_base) + suffix + ".plt";
    // PATH_TEXT_SIZE counts the terminator, so a path of exactly that length is also refused.
    if (path.size() >= PATH_TEXT_SIZE) {
        // Only the first path that is too long is kept for the report.
        if (too_long_.empty()) too_long_ = std::move(path);
        return nullptr;
    }
    auto file = std::make_unique<OutputFile>(SCRIPT_BUFFER_SIZE);
    const bool created = plt_create(*file, path.c_str());
    // A file whose creation failed is kept as well, so close() and failure() can report its error.
    scripts_.push_back(std::move(file));
    return created ? scripts_.back().get() : nullptr;
}

void TrackingPlots::write_signals_script(OutputFile& file, const char* base)
{
    plt_text_line(file, "set term wxt size 1400,800");
    plt_text_line(file, "set size 1,1");
    TextBuilder title = plt_line(file);
    title.text("set title '");
    plt_quoted(title, title_.c_str());
    title.text("Tracked Signals' font ',18'");
    plt_end_line(file, title);
    plt_text_line(file, "set xlabel 'GPS TOW [s]' font ',13'");
    plt_text_line(file, "set ylabel 'Number of Signals' font ',13'");
    plt_text_line(file, "set grid");
    plt_text_line(file, "set mxtics 5");
    plt_text_line(file, "set ytics 1");
    // The y range is fixed, so counts above 14 fall off the plot.
    plt_text_line(file, "set yrange [0:14.5]");
    plt_text_line(file, "set datafile separator ','");
    plt_text_line(file, "set key autotitle columnhead");
    plt_text_line(file, "set key title 'Signals'");
    plt_file_label(file, input_path_.c_str());
    TextBuilder plot = plt_line(file);
    // Columns 6 to 13 of the CSV are plotted as the signal counts, and their header cells title
    // the curves.
    plot.text("plot for [col=6:13] '");
    // The script names the CSV by file name only, so gnuplot must run from the CSV's directory to
    // find it.
    plt_quoted_file_name(plot, base);
    plot.text(".csv' u ").u32(TOW_COLUMN).text(":col with lines");
    plt_end_line(file, plot);
    // The data come from the CSV, so no inline block is ended.
    plt_finish_no_data(file);
    file.close();
}

void TrackingPlots::write_constellation_script(OutputFile& file, size_t row, const char* base)
{
    // row comes from write()'s loop, so it always indexes constellations.
    const Constellation& c = constellations[row];
    plt_text_line(file, "set term wxt size 1400,800");
    plt_text_line(file, "set size 1,1");
    TextBuilder title = plt_line(file);
    title.text("set title '");
    plt_quoted(title, title_.c_str());
    title.text("Tracked ");
    plt_quoted(title, c.name);
    title.text(" Satellites' font ',18'");
    plt_end_line(file, title);
    plt_text_line(file, "set xlabel 'GPS TOW [s]' font ',13'");
    plt_text_line(file, "set ylabel 'CNo [dB-Hz]' font ',13'");
    plt_text_line(file, "set grid");
    plt_text_line(file, "set mxtics 5");
    plt_text_line(file, "set ytics 5");
    plt_text_line(file, "set mytics 5");
    plt_text_line(file, "set yrange [0:62]");
    // SBAS plots C/N0 on the left axis and the satellite number on a second, right axis.
    if (row == SBAS_ROW) {
        // The satellite number goes on a second y axis over the SBAS number range.
        plt_text_line(file, "set ytics nomirror");
        plt_text_line(file, "set y2range [110:174]");
        plt_text_line(file, "set y2tics 5");
        plt_text_line(file, "set y2label 'Satellite ID' font ',13'");
    } else {
        plt_text_line(file, "set key title 'Satellite ID / Band'");
    }
    plt_text_line(file, "set datafile separator ','");
    plt_text_line(file, "set key autotitle columnhead");
    plt_text_line(file, "set key outside");
    plt_file_label(file, input_path_.c_str());
    if (row == SBAS_ROW) {
        TextBuilder cno = plt_line(file);
        cno.text("plot '");
        plt_quoted_file_name(cno, base);
        // The trailing backslash continues the plot command onto the next line, which plots the
        // satellite number against x1y2.
        cno.text(".csv' u ").u32(TOW_COLUMN).chr(':').u32(SBAS_CNO_COLUMN).text(" with lines axes x1y1, \\");
        plt_end_line(file, cno);
        TextBuilder sv = plt_line(file);
        sv.text("     '");
        plt_quoted_file_name(sv, base);
        sv.text(".csv' u ").u32(TOW_COLUMN).chr(':').u32(SBAS_SV_COLUMN).text(" with lines axes x1y2");
        plt_end_line(file, sv);
    } else {
        TextBuilder plot = plt_line(file);
        // For example, GPS gives "plot for [col=14:77]", one curve per column.
        plot.text("plot for [col=").u32(c.first_column).chr(':').u32(c.last_column).text("] '");
        plt_quoted_file_name(plot, base);
        plot.text(".csv' u ").u32(TOW_COLUMN).text(":col with lines");
        plt_end_line(file, plot);
    }
    plt_finish_no_data(file);
    file.close();
}

bool TrackingPlots::write(const char* trk_base, uint32_t constellation_mask)
{
    const char* base = base_name(trk_base);
    OutputFile* signals = create_script(trk_base, "");
    // Without the signals script no constellation script is attempted.
    if (signals == nullptr) return false;
    write_signals_script(*signals, base);

    for (size_t row = 0; row < std::size(constellations); ++row) {
        // Rows whose system bit is absent from the mask get no script.
        if (!(constellation_mask & system_bit(constellations[row].system))) continue;
        // The 13-byte buffer holds '-' plus the whole 12-byte name. Shorter names are zero-padded
        // in the table, so copying all 12 bytes leaves the suffix terminated: "SBAS" gives
        // "-SBAS".
        char suffix[1 + sizeof constellations[row].name];
        suffix[0] = '-';
        std::memcpy(suffix + 1, constellations[row].name, sizeof constellations[row].name);
        OutputFile* script = create_script(trk_base, suffix);
        // Stops at the first script that cannot be created; scripts already written stay in
        // scripts_ and are closed.
        if (script == nullptr) return false;
        write_constellation_script(*script, row, base);
    }
    return true;
}

int TrackingPlots::close()
{
    // Returns the error of the first script whose close reports non-zero; only when all succeed
    // can the too-long path become ENAMETOOLONG.
    for (const std::unique_ptr<OutputFile>& script : scripts_) {
        if (script->close() != 0) return script->error();
    }
    return too_long_.empty() ? 0 : ENAMETOOLONG;
}

int TrackingPlots::publish()
{
    // Stops at the first script that fails to publish, and returns its error.
    for (const std::unique_ptr<OutputFile>& script : scripts_) {
        if (script->publish() != 0) return script->error();
    }
    return 0;
}

void TrackingPlots::discard()
{
    for (const std::unique_ptr<OutputFile>& script : scripts_) script->discard();
}

std::string TrackingPlots::failure() const
{
    // A file error is reported before the too-long path; with neither, the text is empty.
    for (const std::unique_ptr<OutputFile>& script : scripts_) {
        if (script->error() != 0) return script->failure();
    }
    if (!too_long_.empty()) return too_long_ + ": cannot create: " + error_text(ENAMETOOLONG);
    return std::string();
}

}  // namespace navdigest
