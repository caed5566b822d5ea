/*
 * Tests SeriesPlot, which writes a gnuplot script of one value per epoch against GPS time of week,
 * for each of the five series kinds in the writers table. Each test builds Epoch values and passes
 * them through open, epoch, close and publish in that order. It then reads the file back and
 * either compares it with a golden file or picks out lines with line_starting and data_lines. Each
 * data line holds the time in seconds, the value and a colour for gnuplot's 'lc rgb var', so the
 * checks cover filtering, the single week rollover, colour choice by mode, number formats and
 * quoting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/plots_support.h"
#include "support/support.h"
#include "writers/plt_series.h"

using namespace navdigest;

using namespace testsupport;

namespace {

// The last line of every script; tests compare against it to show that nothing follows the data.
const std::string pause_line = "pause mouse keypress 'Press ENTER to quit gnuplot'";

// heading_mode is a number so that a loop over {0, 1} can pass it, and any non-zero value turns
// heading mode on; the title is a prefix, so "T - " with the speed series gives 'T - GNSS Speed'.
Options options_with(const char* title, uint8_t heading_mode = 0)
{
    Options options;
    options.heading_mode = heading_mode != 0;
    options.title = title;
    return options;
}

// An epoch with time and position mode, and every plotted quantity valid.
Epoch epoch(uint32_t tow_ms, PositionMode pos_mode)
{
    // Starts from a value-initialised Epoch; only the fields below are set, and the heading and
    // UTC fields are left for the tests to set.
    Epoch d{};
    d.gps_tow_ms_valid = true;
    d.gps_tow_ms = tow_ms;
    d.pos_mode_valid = true;
    d.pos_mode = pos_mode;
    d.alt_ellips_m_valid = true;
    d.alt_ellips_m = 100.0;
    d.sog_mps_valid = true;
    d.sog_mps = 1.5;
    d.svs_used_valid = true;
    d.svs_used = 12;
    d.corr_age_s_valid = true;
    d.corr_age_s = 2.25;
    d.baseline_valid = true;
    d.baseline_3d_m = 5.0;
    // baseline_mode is set apart from pos_mode, so the baseline series colour stays 0x00FF00
    // whatever position mode the caller passes.
    d.baseline_mode = PositionMode::RtkFixed;
    return d;
}

// Pairs a file-name stem, which also labels failure messages, with the series kind it selects.
struct Writer {
    const char* name;
    SeriesKind kind;
};

// Order matters: tests index writers[1] to writers[4] by position, and writers[0] is the altitude
// series, aliased below as alt.
const Writer writers[] = {
    {"alt", SeriesKind::Altitude},     {"spd", SeriesKind::Speed},   {"svs", SeriesKind::Satellites},
    {"corr-age", SeriesKind::CorrectionsAge}, {"bsln", SeriesKind::Baseline},
};
const Writer& alt = writers[0];

// Writes one script from the epochs and returns its lines (the first ends in LF only).
std::vector<std::string> write_script(const TempDir& dir, const Writer& w, const Options& options,
                                      const std::vector<Epoch>& epochs)
{
    // The path depends only on the writer name, so two calls with the same TempDir and writer
    // write the same file.
    const std::string path = dir.file(std::string(w.name) + ".plt");
    // The input path "log.qbp" is what the tests expect to see in the 'File: log.qbp' label.
    SeriesPlot plot(w.kind, options, "log.qbp");
    EXPECT_TRUE(plot.open(path.c_str()));
    for (const Epoch& d : epochs) plot.epoch(d);
    // These use EXPECT because ASSERT cannot be used in a helper that returns a value; a failure
    // is reported and the lines are still returned.
    EXPECT_EQ(plot.close(), 0);
    EXPECT_EQ(plot.publish(), 0);
    const std::string text = read_file(path);
    // A prefix test: the text must start with the shebang, a bare LF and then "set term".
    EXPECT_EQ(text.rfind("#!/usr/local/bin/gnuplot\nset term", 0), 0u) << w.name;
    // Drops the shebang line, so lines[0] of the result is the "set term" line.
    return split_lines(text.substr(text.find('\n') + 1));
}

// The first line that starts with the prefix, or "" when there is none.
std::string line_starting(const std::vector<std::string>& lines, const std::string& prefix)
{
    // rfind with position 0 can only match at the start, so this is a prefix test.
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0) return line;
    return "";
}

// The inline data lines: between the plot command and the closing "e".
std::vector<std::string> data_lines(const std::vector<std::string>& lines)
{
    std::vector<std::string> data;
    bool in_data = false;
    for (const std::string& line : lines) {
        if (line == "e") break;
        if (in_data) data.push_back(line);
        // The flag is set after the push, so the plot command itself is not included; a script
        // with no points has "e" right after it and gives an empty result.
        if (line.rfind("plot '-'", 0) == 0) in_data = true;
    }
    return data;
}

// The golden file holds the whole expected altitude script for the title prefix "Test - " and
// input "logs/drive.qbp"; the epochs cover rounding 123.4564, NoFix mode, a negative altitude, a
// missing TOW and a missing altitude.
TEST(PltSeries, AltitudeScriptIsWrittenExactly)
{
    TempDir dir;
    const std::string path = dir.file("run-alt.plt");
    const Options options = options_with("Test - ");
    SeriesPlot alt_plot(SeriesKind::Altitude, options, "logs/drive.qbp");
    ASSERT_TRUE(alt_plot.open(path.c_str()));

    Epoch d = epoch(345600000, PositionMode::RtkFixed);
    d.alt_ellips_m = 123.4564;
    alt_plot.epoch(d);
    d = epoch(345600100, PositionMode::NoFix);
    d.alt_ellips_m = 123.5;
    alt_plot.epoch(d);
    d = epoch(345600200, PositionMode::Sps);
    d.alt_ellips_m = -5.25;
    alt_plot.epoch(d);
    d = epoch(345600300, PositionMode::Sps);
    d.gps_tow_ms_valid = false;  // a UTC time alone does not place a point
    d.utc_time_valid = true;
    alt_plot.epoch(d);
    d = epoch(345600350, PositionMode::Sps);
    d.alt_ellips_m_valid = false;
    alt_plot.epoch(d);
    d = epoch(345600400, PositionMode::RtkFloat);
    d.alt_ellips_m = 10.0;
    alt_plot.epoch(d);
    ASSERT_EQ(alt_plot.close(), 0);
    ASSERT_EQ(alt_plot.publish(), 0);

    EXPECT_EQ(read_file(path), read_file(source_dir() + "/tests/data/plt_alt_expected.plt"));
}

// For each of the four non-altitude series, checks the head lines after "set size 1,1", the single
// data line for one RTK Fixed epoch at 1000 ms, and the final pause line.
TEST(PltSeries, MembersDifferInHeadPlotLineAndDataFormat)
{
    struct Case {
        const Writer& writer;
        std::vector<std::string> head;  // lines 4 to 12 (the script lines after "set size 1,1")
        std::string data;
    };
    // Legend entries that follow the SPS one, stepping down 0.03 in graph y from 0.16 to 0.04;
    // series with six modes put 'Red  - SPS' above them at 0.19.
    const std::vector<std::string> six_after_red = {
        "set label 'Purple - SBAS' at graph 0.03, graph 0.16",
        "set label 'Cyan - DGPS' at graph 0.03, graph 0.13",
        "set label 'Blue - RTK Float' at graph 0.03, graph 0.10",
        "set label 'Green - RTK Fixed' at graph 0.03, graph 0.07",
        "set label 'Black - DR' at graph 0.03, graph 0.04",
    };
    // The shorter legend of the corrections-age and baseline series starts at 0.10 and has no SPS,
    // SBAS or DR entry.
    const std::vector<std::string> three = {
        "set label 'Cyan - DGPS' at graph 0.03, graph 0.10",
        "set label 'Blue - RTK Float' at graph 0.03, graph 0.07",
        "set label 'Green - RTK Fixed' at graph 0.03, graph 0.04",
    };
    // Takes top by value so that each case gets its own copy, then appends the legend, the file
    // label and the plot command in the order the script writes them.
    auto head = [](std::vector<std::string> top, const std::vector<std::string>& legend, const std::string& plot) {
        top.insert(top.end(), legend.begin(), legend.end());
        top.push_back("set label 'File: log.qbp' at graph 0, graph -0.06");
        top.push_back(plot);
        return top;
    };
    const std::string red2 = "set label 'Red  - SPS' at graph 0.03, graph 0.19";
    std::vector<std::string> six2 = six_after_red;
    six2.insert(six2.begin(), red2);

    // Formats differ: time always has three decimals (1000 ms gives 1.000), speed two, satellites
    // none, corrections age one and baseline three; speed and satellites draw with lw 1.5, and the
    // baseline series titles its colour 'Baseline Mode'.
    const Case cases[] = {
        {writers[1],
         head({"set title 'T - GNSS Speed' font ',18'", "set xlabel 'GPS TOW [s]' font ',13'",
               "set ylabel 'Speed [m/s]' font ',13'", "set grid", "set mxtics 5", "set mytics 2"},
              six2, "plot '-' u 1:2:3 title 'Position Mode' with lines lw 1.5 lc rgb var"),
         "1.000 1.50 0x00FF00"},
        {writers[2],
         head({"set title 'T - Satellites Used in Solution' font ',18'", "set xlabel 'GPS TOW [s]' font ',13'",
               "set ylabel 'Number of Used SVs' font ',13'", "set grid", "set mxtics 5", "set ytics 1",
               "set yrange [0:24.5]"},
              six2, "plot '-' u 1:2:3 title 'Position Mode' with lines lw 1.5 lc rgb var"),
         "1.000 12 0x00FF00"},
        {writers[3],
         head({"set title 'T - Corrections Age' font ',18'", "set xlabel 'GPS TOW [s]' font ',13'",
               "set ylabel 'Corrections Age [s]' font ',13'", "set grid", "set mxtics 5", "set mytics 5"},
              three, "plot '-' u 1:2:3 title 'Position Mode' with lines lc rgb var"),
         "1.000 2.2 0x00FF00"},  // 2.25 is exact in binary and rounds to even
        {writers[4],
         head({"set title 'T - RTK Baseline' font ',18'", "set xlabel 'GPS TOW [s]' font ',13'",
               "set ylabel 'Baseline [m]' font ',13'", "set grid", "set mxtics 5", "set mytics 5"},
              three, "plot '-' u 1:2:3 title 'Baseline Mode' with lines lc rgb var"),
         "1.000 5.000 0x00FF00"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const auto lines = write_script(dir, c.writer, options_with("T - "), {epoch(1000, PositionMode::RtkFixed)});
        // Guards the slice below, which needs the two lines before the head plus the head itself.
        ASSERT_GE(lines.size(), c.head.size() + 2) << c.writer.name;
        EXPECT_EQ(lines[0], "set term wxt size 1400,800") << c.writer.name;
        EXPECT_EQ(lines[1], "set size 1,1") << c.writer.name;
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 2 + c.head.size()), c.head)
            << c.writer.name;
        EXPECT_EQ(data_lines(lines), std::vector<std::string>{c.data}) << c.writer.name;
        EXPECT_EQ(lines.back(), pause_line) << c.writer.name;
    }
}

// 604799900 ms is 604799.900 s, just under the 604800 s of a GPS week; the drop to 100 ms adds
// 604800 s to give 604800.100, and later times keep that same offset.
TEST(PltSeries, WeekRolloverAddsOneWeekOnce)
{
    TempDir dir;
    const auto lines = write_script(dir, alt, options_with(""),
                                    {epoch(604799900, PositionMode::Sps), epoch(100, PositionMode::Sps),
                                     epoch(200, PositionMode::Sps), epoch(50, PositionMode::Sps)});
    EXPECT_EQ(data_lines(lines), (std::vector<std::string>{
                                     "604799.900 100.000 0xFF0000",
                                     "604800.100 100.000 0xFF0000",
                                     "604800.200 100.000 0xFF0000",
                                     "604800.050 100.000 0xFF0000",  // a second decrease adds nothing
                                 }));
}

// The altitude plot sees the drop from 604799900 to 100 ms and prints 604800.100, while the speed
// plot, given only the early epoch, prints 0.100, so the offset is held by each SeriesPlot.
TEST(PltSeries, EachMemberKeepsItsOwnRolloverState)
{
    TempDir dir;
    const Options options = options_with("");
    const std::string alt_path = dir.file("alt.plt");
    const std::string spd_path = dir.file("spd.plt");
    SeriesPlot alt_plot(SeriesKind::Altitude, options, "log.qbp");
    ASSERT_TRUE(alt_plot.open(alt_path.c_str()));
    SeriesPlot spd_plot(SeriesKind::Speed, options, "log.qbp");
    ASSERT_TRUE(spd_plot.open(spd_path.c_str()));
    Epoch late = epoch(604799900, PositionMode::Sps);
    Epoch early = epoch(100, PositionMode::Sps);
    alt_plot.epoch(late);
    alt_plot.epoch(early);
    spd_plot.epoch(early);
    ASSERT_EQ(alt_plot.close(), 0);
    ASSERT_EQ(alt_plot.publish(), 0);
    ASSERT_EQ(spd_plot.close(), 0);
    ASSERT_EQ(spd_plot.publish(), 0);

    // The leading CRLF in the search string makes the match start at the beginning of a data line.
    EXPECT_NE(read_file(alt_path).find("\r\n604800.100 100.000 "), std::string::npos);
    EXPECT_NE(read_file(spd_path).find("\r\n0.100 1.50 "), std::string::npos);
}

// Each write_script call constructs a new SeriesPlot that writes the same alt.plt; the second
// run's 100 ms prints 0.100, with no week carried over from the first run.
TEST(PltSeries, OpenResetsTheRolloverState)
{
    TempDir dir;
    write_script(dir, alt, options_with(""), {epoch(604799900, PositionMode::Sps), epoch(100, PositionMode::Sps)});
    const auto lines = write_script(dir, alt, options_with(""), {epoch(100, PositionMode::Sps)});
    EXPECT_EQ(data_lines(lines), std::vector<std::string>{"0.100 100.000 0xFF0000"});
}

TEST(PltSeries, HeadingModeFiltersAndColoursByHeadingMode)
{
    TempDir dir;
    Epoch no_heading = epoch(604799900, PositionMode::Sps);  // dropped, but counts for the rollover
    // A heading mode that is valid but left at its initial value also draws nothing.
    Epoch heading_zero = epoch(0, PositionMode::Sps);
    heading_zero.hdg_mode_valid = true;
    Epoch fixed = epoch(100, PositionMode::Sps);
    fixed.hdg_mode_valid = true;
    fixed.hdg_mode = PositionMode::RtkFixed;
    // The position mode is RtkFixed but the heading mode is RtkFloat; the colour 0x0000FF shows
    // that in heading mode the heading decides the colour.
    Epoch flt = epoch(200, PositionMode::RtkFixed);
    flt.hdg_mode_valid = true;
    flt.hdg_mode = PositionMode::RtkFloat;

    const auto lines = write_script(dir, alt, options_with("", 1), {no_heading, heading_zero, fixed, flt});
    EXPECT_EQ(line_starting(lines, "plot"), "plot '-' u 1:2:3 title 'Heading Mode' with lines lc rgb var");
    EXPECT_EQ(data_lines(lines), (std::vector<std::string>{"604800.100 100.000 0x00FF00",
                                                           "604800.200 100.000 0x0000FF"}));
}

// Corrections age and baseline have no heading variant: with heading mode on, an epoch with no
// heading still draws in its own mode's colour (DGPS gives 0x00FFFF), and the plot title does not
// change.
TEST(PltSeries, MembersWithoutHeadingVariantIgnoreHeadingMode)
{
    for (const Writer* w : {&writers[3], &writers[4]}) {
        TempDir dir;
        Epoch d = epoch(1000, PositionMode::Dgps);  // no heading mode at all
        d.baseline_mode = PositionMode::Dgps;
        const auto lines = write_script(dir, *w, options_with("", 1), {d});
        ASSERT_EQ(data_lines(lines).size(), 1u) << w->name;
        EXPECT_NE(data_lines(lines)[0].find(" 0x00FFFF"), std::string::npos) << w->name;
        EXPECT_EQ(line_starting(lines, "plot").find("title 'Heading Mode'"), std::string::npos) << w->name;
    }
}

// NoFix is still drawn, in 0xCCCCCC, a colour that no legend entry names.
TEST(PltSeries, PositionModeZeroIsPlottedGrey)
{
    TempDir dir;
    const auto lines = write_script(dir, alt, options_with(""), {epoch(1000, PositionMode::NoFix)});
    EXPECT_EQ(data_lines(lines), std::vector<std::string>{"1.000 100.000 0xCCCCCC"});
}

// The baseline series colours by baseline_mode and needs only baseline_valid: an epoch without a
// position mode draws, a NoFix baseline mode draws in 0xCCCCCC, and an invalid baseline draws
// nothing.
TEST(PltSeries, BaselineNeedsNoPositionModeAndGreysModeZero)
{
    TempDir dir;
    Epoch without_mode = epoch(1000, PositionMode::Sps);
    without_mode.pos_mode_valid = false;
    Epoch mode_zero = epoch(2000, PositionMode::Sps);
    mode_zero.baseline_mode = PositionMode::NoFix;
    Epoch invalid = epoch(3000, PositionMode::Sps);
    invalid.baseline_valid = false;
    const auto lines = write_script(dir, writers[4], options_with(""), {without_mode, mode_zero, invalid});
    EXPECT_EQ(data_lines(lines), (std::vector<std::string>{"1.000 5.000 0x00FF00", "2.000 5.000 0xCCCCCC"}));
}

// For the other four series an epoch needs both a position mode and its own value; no_values
// clears all four value flags, so one epoch serves every writer.
TEST(PltSeries, OtherMembersNeedTheirValueAndPositionMode)
{
    Epoch no_mode = epoch(1000, PositionMode::Sps);
    no_mode.pos_mode_valid = false;
    Epoch no_values = epoch(2000, PositionMode::Sps);
    no_values.alt_ellips_m_valid = no_values.sog_mps_valid = no_values.svs_used_valid = false;
    no_values.corr_age_s_valid = false;
    for (const Writer* w : {&writers[0], &writers[1], &writers[2], &writers[3]}) {
        TempDir dir;
        EXPECT_TRUE(data_lines(write_script(dir, *w, options_with(""), {no_mode, no_values})).empty()) << w->name;
    }
}

// A value that is no number draws no point (and stretches no axis); the
// epoch counts as one without the value.
TEST(PltSeries, ValuesThatAreNoNumberDrawNoPoint)
{
    // Each series reads a different field, so this one epoch carries a NaN or an infinity in every
    // value that the loop plots.
    Epoch bad = epoch(1000, PositionMode::Sps);
    bad.alt_ellips_m = std::nan("");
    bad.sog_mps = HUGE_VAL;
    bad.corr_age_s = -HUGE_VAL;
    bad.baseline_3d_m = HUGE_VAL;
    const Epoch good = epoch(2000, PositionMode::Sps);
    for (const Writer& w : writers) {
        if (w.kind == SeriesKind::Satellites) continue;  // a count is always a number
        TempDir dir;
        const std::vector<std::string> points = data_lines(write_script(dir, w, options_with(""), {bad, good}));
        ASSERT_EQ(points.size(), 1u) << w.name;
        EXPECT_EQ(points[0].rfind("2.000 ", 0), 0u) << w.name;
    }
}

// With no epochs the data block still closes with "e" before the pause line, so gnuplot reads a
// complete but empty plot.
TEST(PltSeries, ScriptWithoutPointsStillEndsItsData)
{
    for (const Writer& w : writers) {
        TempDir dir;
        const auto lines = write_script(dir, w, options_with(""), {});
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], "e") << w.name;
        EXPECT_EQ(lines.back(), pause_line) << w.name;
    }
}

TEST(PltSeries, OpenFailsOnAnUncreatablePathAndCloseWritesNothing)
{
    TempDir dir;
    const Options options = options_with("");
    // The directory "missing" is never created, so this file cannot be opened.
    const std::string path = dir.file("missing/x.plt");
    for (const Writer& w : writers) {
        SeriesPlot plot(w.kind, options, "log.qbp");
        EXPECT_FALSE(plot.open(path.c_str())) << w.name;
        EXPECT_NE(plot.close(), 0) << w.name;  // the reason stays
    }
    // The empty directory shows that a failed open leaves no file behind and that close does not
    // create one.
    EXPECT_TRUE(list_dir(dir.path()).empty());
}

// gnuplot single-quoted strings write an apostrophe as two, so both the title prefix and the input
// path have theirs doubled.
TEST(PltSeries, ApostrophesInTitleAndPathAreDoubled)
{
    TempDir dir;
    const std::string path = dir.file("alt.plt");
    const Options options = options_with("O'Brien - ");
    SeriesPlot alt_plot(SeriesKind::Altitude, options, "/data/it's/log.qbp");
    ASSERT_TRUE(alt_plot.open(path.c_str()));
    ASSERT_EQ(alt_plot.close(), 0);
    ASSERT_EQ(alt_plot.publish(), 0);
    const auto lines = split_lines(read_file(path));
    EXPECT_EQ(line_starting(lines, "set title"), "set title 'O''Brien - Altitude' font ',18'");
    EXPECT_EQ(line_starting(lines, "set label 'File"), "set label 'File: /data/it''s/log.qbp' at graph 0, graph -0.06");
    // Nothing else changes: the plot title has no apostrophe to double.
    EXPECT_EQ(line_starting(lines, "plot"), "plot '-' u 1:2:3 title 'Position Mode' with lines lc rgb var");
}

// Skipped where gnuplot is absent; otherwise each of the ten scripts (five series, with heading
// mode off and on) must run with status 0 and no error output.
TEST(PltSeries, EveryScriptRunsInGnuplot)
{
    if (!gnuplot_available()) GTEST_SKIP() << "gnuplot is not installed; the scripts were not run";
    // The times 604799800, 604799900 and 100 ms cross a week boundary, so the rollover path is in
    // the scripts that gnuplot runs.
    Epoch a = epoch(604799800, PositionMode::Sps);
    Epoch b = epoch(604799900, PositionMode::RtkFloat);
    Epoch c = epoch(100, PositionMode::RtkFixed);
    double step = 0.0;
    for (Epoch* d : {&a, &b, &c}) {
        // A valid RtkFixed heading lets every epoch through when heading mode is on.
        d->hdg_mode_valid = true;
        d->hdg_mode = PositionMode::RtkFixed;
        // Values that differ, so that gnuplot finds a y range to draw.
        step += 1.0;
        d->alt_ellips_m += step;
        d->sog_mps += step;
        // Cast back to uint8_t because adding the double step yields a double; 12 becomes 13, 15
        // and 18 as step grows 1, 2, 3.
        d->svs_used = static_cast<uint8_t>(d->svs_used + step);
        d->corr_age_s += step;
        d->baseline_3d_m += step;
    }
    for (const Writer& w : writers) {
        for (const uint8_t heading_mode : {0, 1}) {
            TempDir dir;
            // Apostrophes in the script name, the title and the input path test the quoting end to
            // end.
            const std::string path = dir.file(std::string("it's-") + w.name + ".plt");
            const Options options = options_with("Rock'n'roll - ", heading_mode);
            const std::string input = dir.path() + "/it's.qbp";
            SeriesPlot plot(w.kind, options, input.c_str());
            ASSERT_TRUE(plot.open(path.c_str()));
            for (const Epoch* d : {&a, &b, &c}) plot.epoch(*d);
            ASSERT_EQ(plot.close(), 0);
            ASSERT_EQ(plot.publish(), 0);
            const GnuplotResult run = run_gnuplot_dumb(path);
            EXPECT_EQ(run.status, 0) << w.name;
            EXPECT_EQ(run.errors, "") << w.name;
        }
    }
}

}  // namespace
