/*
 * Tests TrajectoryPlot, which turns each accepted latitude and longitude into metres east and
 * north of the first accepted position, and BaselineTrajectoryPlot, which plots the north and east
 * baseline components. Tests build epochs with position, with_heading and baseline, then write a
 * script through open, epoch, close and publish. They either compare the whole file with an
 * expected text or golden file, or pull the first dataset's lines with trajectory_points. Each
 * point prints east, north and a colour, with four decimals per coordinate; the cases cover
 * filtering by mode and heading, values that are no number or off the globe, quoting and failed
 * opens.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/plots_support.h"
#include "support/support.h"
#include "writers/plt_trj.h"

using namespace navdigest;

using namespace testsupport;

namespace {

// As in the series tests, any non-zero heading_mode turns heading mode on, and the title is the
// prefix placed before 'GNSS Trajectory'.
Options options_with(const char* title, uint8_t heading_mode = 0)
{
    Options options;
    options.heading_mode = heading_mode != 0;
    options.title = title;
    return options;
}

Epoch position(double lat_deg, double lon_deg, PositionMode pos_mode = PositionMode::RtkFixed)
{
    // Only the position mode and latitude/longitude are marked valid; every other field is left as
    // value-initialised.
    Epoch d{};
    d.pos_mode_valid = true;
    d.pos_mode = pos_mode;
    d.lat_lon_deg_valid = true;
    d.lat_deg = lat_deg;
    d.lon_deg = lon_deg;
    return d;
}

// Takes the epoch by value and returns a changed copy, so the caller's epoch is unchanged.
Epoch with_heading(Epoch d, PositionMode hdg_mode)
{
    d.hdg_mode_valid = true;
    d.hdg_mode = hdg_mode;
    return d;
}

Epoch baseline(double north_m, double east_m, PositionMode mode)
{
    // The down component is set, but the tested points print only east then north.
    Epoch d{};
    d.baseline_valid = true;
    d.baseline_n_m = north_m;
    d.baseline_e_m = east_m;
    d.baseline_d_m = -7.0;
    d.baseline_mode = mode;
    return d;
}

// The inline data lines after the last plot command's datasets begin, up to the final "e".
std::vector<std::string> trajectory_points(const TempDir& dir, const Options& options,
                                           const std::vector<Epoch>& epochs)
{
    // The path is fixed, so repeated calls with one TempDir overwrite the same file.
    const std::string path = dir.file("run-trj.plt");
    TrajectoryPlot trj_plot(options, "log.qbp");
    EXPECT_TRUE(trj_plot.open(path.c_str()));
    for (const Epoch& d : epochs) trj_plot.epoch(d);
    EXPECT_EQ(trj_plot.close(), 0);
    EXPECT_EQ(trj_plot.publish(), 0);
    const std::vector<std::string> lines = split_lines(read_file(path));
    std::vector<std::string> data;
    bool in_data = false;
    // Stops at the first "e", so only the first dataset is returned; this suits TrajectoryPlot,
    // whose script has a single dataset.
    for (const std::string& line : lines) {
        if (line == "e") break;
        if (in_data) data.push_back(line);
        if (line.rfind("plot '-'", 0) == 0) in_data = true;
    }
    return data;
}

// With heading mode on and no epochs, the script is the fixed head, a plot command titled 'Heading
// Mode', an empty dataset closed by "e" and the pause line; only the shebang ends in a bare LF.
TEST(PltTrj, TrajectoryHead)
{
    TempDir dir;
    const std::string path = dir.file("run-trj.plt");
    const Options options = options_with("Test - ", 1);
    TrajectoryPlot trj_plot(options, "logs/drive.qbp");
    ASSERT_TRUE(trj_plot.open(path.c_str()));
    ASSERT_EQ(trj_plot.close(), 0);
    ASSERT_EQ(trj_plot.publish(), 0);

    // 'set size ratio -1' gives both axes the same unit length, so metres east and north are drawn
    // to one scale.
    const std::string expected =
        "#!/usr/local/bin/gnuplot\n"
        "set term wxt size 1000, 800\r\n"
        "set size ratio -1\r\n"
        "set title 'Test - GNSS Trajectory' font ',18'\r\n"
        "set xlabel 'West - East [m]' font ',13'\r\n"
        "set ylabel 'South - North [m]' font ',13'\r\n"
        "set grid\r\n"
        "set mxtics 5\r\n"
        "set mytics 5\r\n"
        "#set xrange [-5:5]\r\n"
        "#set yrange [-5:5]\r\n"
        "set label 'Start' front center at 0,0 offset 0,0.8\r\n"
        "set label 'Red  - SPS' at graph 0.03, graph 0.19\r\n"
        "set label 'Purple - SBAS' at graph 0.03, graph 0.16\r\n"
        "set label 'Cyan - DGPS' at graph 0.03, graph 0.13\r\n"
        "set label 'Blue - RTK Float' at graph 0.03, graph 0.10\r\n"
        "set label 'Green - RTK Fixed' at graph 0.03, graph 0.07\r\n"
        "set label 'Black - DR' at graph 0.03, graph 0.04\r\n"
        "set label 'File: logs/drive.qbp' at graph 0, graph -0.06\r\n"
        "plot '-' title 'Heading Mode' with lines lc rgb var\r\n"
        "e\r\n"
        "pause mouse keypress 'Press ENTER to quit gnuplot'\r\n";
    EXPECT_EQ(read_file(path), expected);
}

// The first position fixes the origin and prints 0,0; the NoFix point at (0, 0.001) is dropped,
// leaving three points coloured by mode: RTK Fixed 0x00FF00, SPS 0xFF0000, SBAS 0xFF00FF.
TEST(PltTrj, ProjectsRelativeToTheFirstPosition)
{
    TempDir dir;
    const auto points = trajectory_points(dir, options_with(""),
                                          {position(0.0, 0.0), position(0.001, 0.0, PositionMode::Sps),
                                           position(0.0, 0.001, PositionMode::NoFix), position(-0.001, 0.0, PositionMode::Sbas)});
    EXPECT_EQ(points, (std::vector<std::string>{
                          "0.0000 0.0000 0x00FF00",
                          "0.0000 111.1951 0xFF0000",  // 0.001 deg x pi / 180 x 6371008.8 m
                          "0.0000 -111.1951 0xFF00FF",
                      }));
}

// At latitude 60 the cosine is 0.5, so 0.001 degree of longitude gives 55.5975 m east; north stays
// 0 because the latitude does not change.
TEST(PltTrj, EastScalesWithTheCosineOfTheLatitude)
{
    TempDir dir;
    const auto points = trajectory_points(dir, options_with(""), {position(60.0, 10.0), position(60.0, 10.001)});
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1], "55.5975 0.0000 0x00FF00");  // half of the equatorial 111.195 m
}

// The three rejected epochs sit at (10, 10); had any fixed the origin, the later points would be
// over a thousand kilometres away rather than at 0 and 111.1951.
TEST(PltTrj, InvalidEpochsNeitherPlotNorFixTheOrigin)
{
    TempDir dir;
    Epoch no_position = position(10.0, 10.0);
    no_position.lat_lon_deg_valid = false;
    Epoch no_mode = position(10.0, 10.0);
    no_mode.pos_mode_valid = false;
    const auto points = trajectory_points(dir, options_with(""),
                                          {no_position, no_mode, position(10.0, 10.0, PositionMode::NoFix),
                                           position(0.0, 0.0), position(0.001, 0.0)});
    EXPECT_EQ(points, (std::vector<std::string>{"0.0000 0.0000 0x00FF00", "0.0000 111.1951 0x00FF00"}));
}

// A position that is no number or lies off the globe neither fixes the
// origin nor becomes a point: one NaN used to make every later point NaN.
TEST(PltTrj, PositionsOffTheGlobeNeitherPlotNorFixTheOrigin)
{
    // A latitude of 91 degrees and a longitude of -181 degrees are rejected along with NaN and
    // infinity, and none of them fixes the origin.
    TempDir dir;
    const double nan = std::nan("");
    const auto points = trajectory_points(dir, options_with(""),
                                          {position(nan, 0.0), position(0.0, HUGE_VAL), position(91.0, 0.0),
                                           position(0.0, 0.0), position(nan, nan), position(0.0, -181.0),
                                           position(0.001, 0.0)});
    EXPECT_EQ(points, (std::vector<std::string>{"0.0000 0.0000 0x00FF00", "0.0000 111.1951 0x00FF00"}));
}

// Baseline components that are no number draw no point.
TEST(PltTrj, BaselineThatIsNoNumberIsNoPoint)
{
    // The first dataset holds the single line "0 0"; of the three baseline epochs only (north 3,
    // east 4) passes, and it prints as "4.0000 3.0000", east first.
    TempDir dir;
    const std::string path = dir.file("run-bsln-trj.plt");
    BaselineTrajectoryPlot plot(options_with(""), "log.qbp");
    ASSERT_TRUE(plot.open(path.c_str()));
    plot.epoch(baseline(HUGE_VAL, 1.0, PositionMode::RtkFixed));
    plot.epoch(baseline(1.0, std::nan(""), PositionMode::RtkFixed));
    plot.epoch(baseline(3.0, 4.0, PositionMode::RtkFixed));
    ASSERT_EQ(plot.close(), 0);
    ASSERT_EQ(plot.publish(), 0);
    const std::string text = read_file(path);
    EXPECT_NE(text.find("\r\n0 0\r\ne\r\n4.0000 3.0000 0x00FF00\r\ne\r\n"), std::string::npos) << text;
}

// The first epoch has no heading and is not drawn, yet it fixes the origin at (0, 0); the NoFix
// heading epoch is dropped, and the last epoch draws in the RTK Float colour 0x0000FF although its
// position mode is SPS.
TEST(PltTrj, HeadingModeDropsEpochsButTheFirstStillFixesTheOrigin)
{
    TempDir dir;
    const auto points = trajectory_points(
        dir, options_with("", 1),
        {position(0.0, 0.0, PositionMode::Sps), with_heading(position(0.0005, 0.0), PositionMode::NoFix),
         with_heading(position(0.001, 0.0, PositionMode::Sps), PositionMode::RtkFloat)});
    EXPECT_EQ(points, std::vector<std::string>{"0.0000 111.1951 0x0000FF"});
}

// Each trajectory_points call builds a new TrajectoryPlot on the same file; the second run's first
// position prints at 0,0, not relative to the first run's origin.
TEST(PltTrj, EachOpenStartsAFreshOrigin)
{
    TempDir dir;
    trajectory_points(dir, options_with(""), {position(0.0, 0.0)});
    const auto points = trajectory_points(dir, options_with(""), {position(45.0, 7.0)});
    EXPECT_EQ(points, std::vector<std::string>{"0.0000 0.0000 0x00FF00"});
}

// The golden file holds the expected script; the epochs include a NoFix baseline, an invalid one,
// and an east component of -1.23456 that is printed with four decimals.
TEST(PltTrj, BaselineTrajectoryScriptIsWrittenExactly)
{
    TempDir dir;
    const std::string path = dir.file("run-bsln-trj.plt");
    const Options options = options_with("Test - ", 1);  // no heading-mode variant
    BaselineTrajectoryPlot bsln_trj_plot(options, "logs/drive.qbp");
    ASSERT_TRUE(bsln_trj_plot.open(path.c_str()));
    const Epoch epochs[] = {baseline(3.0, 4.0, PositionMode::RtkFixed), baseline(9.0, 9.0, PositionMode::NoFix),
                                  baseline(-1.0, -1.23456, PositionMode::RtkFloat)};
    Epoch invalid = baseline(1.0, 1.0, PositionMode::RtkFixed);
    invalid.baseline_valid = false;
    bsln_trj_plot.epoch(epochs[0]);
    bsln_trj_plot.epoch(epochs[1]);
    bsln_trj_plot.epoch(invalid);
    Epoch last = epochs[2];
    last.baseline_n_m = 0.5;
    bsln_trj_plot.epoch(last);
    ASSERT_EQ(bsln_trj_plot.close(), 0);
    ASSERT_EQ(bsln_trj_plot.publish(), 0);

    EXPECT_EQ(read_file(path), read_file(source_dir() + "/tests/data/plt_bsln_trj_expected.plt"));
}

// With no epochs the script ends with the first dataset's "0 0" and its "e", then a second "e" for
// the empty baseline dataset, then the pause line; the tail starts inside the plot command at its
// second entry.
TEST(PltTrj, BaselineTrajectoryWithoutBaselineHasAnEmptySecondDataset)
{
    TempDir dir;
    const std::string path = dir.file("run-bsln-trj.plt");
    const Options options = options_with("");
    BaselineTrajectoryPlot bsln_trj_plot(options, "log.qbp");
    ASSERT_TRUE(bsln_trj_plot.open(path.c_str()));
    ASSERT_EQ(bsln_trj_plot.close(), 0);
    ASSERT_EQ(bsln_trj_plot.publish(), 0);
    const std::string text = read_file(path);
    const std::string tail = "     '-' title 'Baseline Mode' with lines lc rgb var\r\n0 0\r\ne\r\ne\r\n"
                             "pause mouse keypress 'Press ENTER to quit gnuplot'\r\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// The missing directory makes both opens fail; close then returns non-zero for both, and the
// directory stays empty.
TEST(PltTrj, UncreatableScriptsLeaveNothing)
{
    TempDir dir;
    const Options options = options_with("");
    const std::string path = dir.file("missing/x.plt");
    TrajectoryPlot trj_plot(options, "log.qbp");
    EXPECT_FALSE(trj_plot.open(path.c_str()));
    BaselineTrajectoryPlot bsln_trj_plot(options, "log.qbp");
    EXPECT_FALSE(bsln_trj_plot.open(path.c_str()));
    // Epochs that reach a script that was never created go nowhere.
    bsln_trj_plot.epoch(baseline(3.0, 4.0, PositionMode::RtkFixed));
    EXPECT_NE(trj_plot.close(), 0);
    EXPECT_NE(bsln_trj_plot.close(), 0);
    EXPECT_TRUE(list_dir(dir.path()).empty());
}

// Both scripts double the apostrophe, both in the title prefix and in the input path shown in the
// file label.
TEST(PltTrj, ApostrophesInTitleAndPathAreDoubled)
{
    TempDir dir;
    const Options options = options_with("It's - ");
    const std::string trj = dir.file("trj.plt");
    const std::string bsln = dir.file("bsln.plt");
    TrajectoryPlot trj_plot(options, "it's.qbp");
    ASSERT_TRUE(trj_plot.open(trj.c_str()));
    BaselineTrajectoryPlot bsln_trj_plot(options, "it's.qbp");
    ASSERT_TRUE(bsln_trj_plot.open(bsln.c_str()));
    ASSERT_EQ(trj_plot.close(), 0);
    ASSERT_EQ(trj_plot.publish(), 0);
    ASSERT_EQ(bsln_trj_plot.close(), 0);
    ASSERT_EQ(bsln_trj_plot.publish(), 0);
    for (const std::string& text : {read_file(trj), read_file(bsln)}) {
        EXPECT_NE(text.find("set title 'It''s - GNSS "), std::string::npos);
        EXPECT_NE(text.find("set label 'File: it''s.qbp' at graph 0, graph -0.06\r\n"), std::string::npos);
    }
}

// Skipped without gnuplot; otherwise both scripts, with apostrophes in the title, input and script
// names, must run with status 0 and no error output.
TEST(PltTrj, BothScriptsRunInGnuplot)
{
    if (!gnuplot_available()) GTEST_SKIP() << "gnuplot is not installed; the scripts were not run";
    TempDir dir;
    const Options options = options_with("O'Neill - ");
    const std::string input = dir.path() + "/it's.qbp";
    const std::string trj = dir.file("it's-trj.plt");
    const std::string bsln = dir.file("it's-bsln-trj.plt");
    TrajectoryPlot trj_plot(options, input.c_str());
    ASSERT_TRUE(trj_plot.open(trj.c_str()));
    BaselineTrajectoryPlot bsln_trj_plot(options, input.c_str());
    ASSERT_TRUE(bsln_trj_plot.open(bsln.c_str()));
    // Four epochs step 0.0001 degree north and 0.0002 degree east, with position modes 1 to 4 and
    // baseline modes 2, 3, 4, 2, so each dataset has several points in more than one colour.
    for (int i = 0; i < 4; ++i) {
        Epoch d = position(47.0 + i * 0.0001, 8.0 + i * 0.0002, static_cast<PositionMode>(1 + i));
        d.baseline_valid = true;
        d.baseline_n_m = 10.0 + i;
        d.baseline_e_m = -3.0 + 2 * i;
        d.baseline_mode = static_cast<PositionMode>(2 + i % 3);
        trj_plot.epoch(d);
        // The same epoch is passed to both plots.
        bsln_trj_plot.epoch(d);
    }
    ASSERT_EQ(trj_plot.close(), 0);
    ASSERT_EQ(trj_plot.publish(), 0);
    ASSERT_EQ(bsln_trj_plot.close(), 0);
    ASSERT_EQ(bsln_trj_plot.publish(), 0);

    for (const std::string& path : {trj, bsln}) {
        const GnuplotResult run = run_gnuplot_dumb(path);
        EXPECT_EQ(run.status, 0) << path;
        EXPECT_EQ(run.errors, "") << path;
    }
}

}  // namespace
