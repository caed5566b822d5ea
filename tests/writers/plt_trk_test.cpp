/*
 * Checks the gnuplot scripts that TrackingPlots makes from a tracking CSV's base name: a signals
 * script at base.plt for any mask, plus one base-<constellation>.plt for each constellation bit
 * that is set. Most tests drive it through WriteScripts, which calls write, close and publish the
 * way a successful conversion does. The failure tests call close, failure and discard themselves,
 * so they can see the reported error and what stays on disk. Expected texts are compared whole or
 * line by line. The tests cover the CSV name inside each script, apostrophe doubling, creation
 * errors, an over-long path, and a real gnuplot run when gnuplot is installed.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "support/plots_support.h"
#include "support/support.h"
#include "util/gnss_signals.h"
#include "writers/csv_trk.h"
#include "writers/plt_trk.h"

using namespace navdigest;

using namespace testsupport;

namespace {

// Only the title is set, and it goes in front of each plot title as given. "Test - " yields "Test
// - Tracked Signals", and an empty title leaves the bare plot title.
Options options_with(const char* title)
{
    Options options{};
    options.title = title;
    return options;
}

// This is the whole signals script for base "run1-trk", input "logs/run1.qbp" and title "Test - ".
// The shebang line ends in a bare LF and every later line ends in CRLF. The label repeats the
// input path with its directory, but the plot names only the CSV file. Its loop draws the eight
// columns 6 to 13 against column 2, the axis labelled GPS TOW.
const std::string signals_script =
    "#!/usr/local/bin/gnuplot\n"
    "set term wxt size 1400,800\r\n"
    "set size 1,1\r\n"
    "set title 'Test - Tracked Signals' font ',18'\r\n"
    "set xlabel 'GPS TOW [s]' font ',13'\r\n"
    "set ylabel 'Number of Signals' font ',13'\r\n"
    "set grid\r\n"
    "set mxtics 5\r\n"
    "set ytics 1\r\n"
    "set yrange [0:14.5]\r\n"
    "set datafile separator ','\r\n"
    "set key autotitle columnhead\r\n"
    "set key title 'Signals'\r\n"
    "set label 'File: logs/run1.qbp' at graph 0, graph -0.06\r\n"
    "plot for [col=6:13] 'run1-trk.csv' u 2:col with lines\r\n"
    "pause mouse keypress 'Press ENTER to quit gnuplot'\r\n";

// The GPS script differs from the signals one in three ways: its C/N0 axis runs from 0 to 62 with
// minor tics, its key sits outside, and its loop covers the 64 columns 14 to 77, as many as two
// bands of 32 values.
const std::string gps_script =
    "#!/usr/local/bin/gnuplot\n"
    "set term wxt size 1400,800\r\n"
    "set size 1,1\r\n"
    "set title 'Test - Tracked GPS Satellites' font ',18'\r\n"
    "set xlabel 'GPS TOW [s]' font ',13'\r\n"
    "set ylabel 'CNo [dB-Hz]' font ',13'\r\n"
    "set grid\r\n"
    "set mxtics 5\r\n"
    "set ytics 5\r\n"
    "set mytics 5\r\n"
    "set yrange [0:62]\r\n"
    "set key title 'Satellite ID / Band'\r\n"
    "set datafile separator ','\r\n"
    "set key autotitle columnhead\r\n"
    "set key outside\r\n"
    "set label 'File: logs/run1.qbp' at graph 0, graph -0.06\r\n"
    "plot for [col=14:77] 'run1-trk.csv' u 2:col with lines\r\n"
    "pause mouse keypress 'Press ENTER to quit gnuplot'\r\n";

// The SBAS script draws two separate curves instead of a loop. Column 251 goes on the left C/N0
// axis and column 250 on a right axis from 110 to 174 labelled Satellite ID. The first plot line
// ends in a backslash before its CRLF, which is gnuplot's line continuation.
const std::string sbas_script =
    "#!/usr/local/bin/gnuplot\n"
    "set term wxt size 1400,800\r\n"
    "set size 1,1\r\n"
    "set title 'Test - Tracked SBAS Satellites' font ',18'\r\n"
    "set xlabel 'GPS TOW [s]' font ',13'\r\n"
    "set ylabel 'CNo [dB-Hz]' font ',13'\r\n"
    "set grid\r\n"
    "set mxtics 5\r\n"
    "set ytics 5\r\n"
    "set mytics 5\r\n"
    "set yrange [0:62]\r\n"
    "set ytics nomirror\r\n"
    "set y2range [110:174]\r\n"
    "set y2tics 5\r\n"
    "set y2label 'Satellite ID' font ',13'\r\n"
    "set datafile separator ','\r\n"
    "set key autotitle columnhead\r\n"
    "set key outside\r\n"
    "set label 'File: logs/run1.qbp' at graph 0, graph -0.06\r\n"
    "plot 'run1-trk.csv' u 2:251 with lines axes x1y1, \\\r\n"
    "     'run1-trk.csv' u 2:250 with lines axes x1y2\r\n"
    "pause mouse keypress 'Press ENTER to quit gnuplot'\r\n";

// Writes the scripts and puts them in place, as a conversion that ends well does.
bool WriteScripts(const Options& options, const char* input_path, const std::string& trk_base, uint32_t mask)
{
    TrackingPlots plots(options, input_path);
    const bool written = plots.write(trk_base.c_str(), mask);
    // The result of write is tested last, so close runs even after a failed write. publish is only
    // reached when close returns 0, and true comes back only if all three succeeded.
    return plots.close() == 0 && plots.publish() == 0 && written;
}

TEST(PltTrk, MaskZeroGivesOnlyTheSignalsScript)
{
    TempDir dir;
    const std::string base = dir.file("run1-trk");
    const Options options = options_with("Test - ");
    ASSERT_TRUE(WriteScripts(options, "logs/run1.qbp", base.c_str(), 0));
    // With mask 0 the directory holds nothing but the signals script, and its text matches byte
    // for byte.
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"run1-trk.plt"});
    EXPECT_EQ(read_file(base + ".plt"), signals_script);
}

TEST(PltTrk, GpsAndSbasBitsGiveTheirScripts)
{
    TempDir dir;
    const std::string base = dir.file("run1-trk");
    const Options options = options_with("Test - ");
    ASSERT_TRUE(WriteScripts(options, "logs/run1.qbp", base.c_str(),
                             system_bit(GnssSystem::Gps) | system_bit(GnssSystem::Sbas)));
    // The expected names are in byte order, where '-' sorts before '.', so the constellation
    // scripts come ahead of base.plt.
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"run1-trk-GPS.plt", "run1-trk-SBAS.plt", "run1-trk.plt"}));
    EXPECT_EQ(read_file(base + ".plt"), signals_script);
    EXPECT_EQ(read_file(base + "-GPS.plt"), gps_script);
    EXPECT_EQ(read_file(base + "-SBAS.plt"), sbas_script);
}

TEST(PltTrk, EachConstellationPlotsItsOwnColumns)
{
    // Each row gives the title line and plot line that one constellation script must contain. The
    // column ranges follow on from each other: 28 columns for GLONASS and 72 each for Galileo and
    // BeiDou.
    const struct {
        const char* name;
        const char* title;
        const char* plot;
    } rows[] = {
        {"GPS", "set title 'Tracked GPS Satellites' font ',18'",
         "plot for [col=14:77] 'x-trk.csv' u 2:col with lines"},
        {"GLONASS", "set title 'Tracked GLONASS Satellites' font ',18'",
         "plot for [col=78:105] 'x-trk.csv' u 2:col with lines"},
        {"Galileo", "set title 'Tracked Galileo Satellites' font ',18'",
         "plot for [col=106:177] 'x-trk.csv' u 2:col with lines"},
        {"BeiDou", "set title 'Tracked BeiDou Satellites' font ',18'",
         "plot for [col=178:249] 'x-trk.csv' u 2:col with lines"},
    };
    TempDir dir;
    const std::string base = dir.file("x-trk");
    const Options options = options_with("");
    // 0x1F sets all five constellation bits, so six scripts appear: the signals script plus one
    // each for GPS, GLONASS, Galileo, BeiDou and SBAS.
    ASSERT_TRUE(WriteScripts(options, "x.qbp", base.c_str(), 0x1F));
    EXPECT_EQ(list_dir(dir.path()).size(), 6u);
    for (const auto& row : rows) {
        const std::string text = read_file(base + "-" + row.name + ".plt");
        // Searching with CRLF on both sides matches a whole line, so a longer line that merely
        // starts with the expected text does not pass.
        EXPECT_NE(text.find(std::string("\r\n") + row.title + "\r\n"), std::string::npos) << row.name;
        EXPECT_NE(text.find(std::string("\r\n") + row.plot + "\r\n"), std::string::npos) << row.name;
    }
}

TEST(PltTrk, ScriptsNameTheCsvWithoutItsDirectory)
{
    TempDir dir;
    const Options options = options_with("");
    // run_command runs the command inside the directory given as its second argument.
    ASSERT_EQ(run_command("mkdir out", dir.path()).status, 0);
    ASSERT_TRUE(WriteScripts(options, "run1.qbp", dir.file("out/run1-trk").c_str(), system_bit(GnssSystem::Gps)));
    // Both scripts in out/ refer to the CSV as run1-trk.csv, with no directory part.
    EXPECT_NE(read_file(dir.file("out/run1-trk.plt")).find(" 'run1-trk.csv' u 2:col"), std::string::npos);
    EXPECT_NE(read_file(dir.file("out/run1-trk-GPS.plt")).find(" 'run1-trk.csv' u 2:col"), std::string::npos);

    // A slash wins over a backslash; the backslash is then part of the name.
    ASSERT_TRUE(WriteScripts(options, "run1.qbp", dir.file("a\\b-trk").c_str(), 0));
    // The file sits directly in the temporary directory, and the CSV name inside its script keeps
    // the backslash.
    EXPECT_NE(read_file(dir.file("a\\b-trk.plt")).find(" 'a\\b-trk.csv' u 2:col"), std::string::npos);
}

TEST(PltTrk, PathWithOnlyBackslashesIsCutAfterTheLastOne)
{
    TempDir dir;
    // The path is relative, so a child process creates it inside the temporary directory.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const Options options = options_with("");
        // Exit code 2 marks a failed chdir and 1 marks a failed WriteScripts, so WEXITSTATUS tells
        // which step broke. _exit skips the child's exit handlers and static destructors.
        if (chdir(dir.path().c_str()) != 0) _exit(2);
        _exit(WriteScripts(options, "run1.qbp", "logs\\day1\\run1-trk", 0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // The script itself is created under the full backslashed name in the working directory, while
    // the CSV name inside it is cut after the last backslash.
    EXPECT_NE(read_file(dir.file("logs\\day1\\run1-trk.plt")).find(" 'run1-trk.csv' u 2:col"), std::string::npos);
}

TEST(PltTrk, ApostrophesAreDoubledInTitleFileLabelAndCsvName)
{
    TempDir dir;
    const std::string base = dir.file("it's-trk");
    // Gnuplot ends a single-quoted string at a lone apostrophe and reads two in a row as one. So
    // the title, the input path in the label and the CSV name each come out with every apostrophe
    // doubled.
    const Options options = options_with("Pat's - ");
    ASSERT_TRUE(WriteScripts(options, "a'b.qbp", base.c_str(), system_bit(GnssSystem::Sbas)));
    const std::string sbas = read_file(base + "-SBAS.plt");
    EXPECT_NE(sbas.find("\r\nset title 'Pat''s - Tracked SBAS Satellites' font ',18'\r\n"), std::string::npos);
    EXPECT_NE(sbas.find("\r\nset label 'File: a''b.qbp' at graph 0, graph -0.06\r\n"), std::string::npos);
    EXPECT_NE(sbas.find("\r\nplot 'it''s-trk.csv' u 2:251 with lines axes x1y1, \\\r\n"
                        "     'it''s-trk.csv' u 2:250 with lines axes x1y2\r\n"),
              std::string::npos);
    EXPECT_NE(read_file(base + ".plt").find("\r\nplot for [col=6:13] 'it''s-trk.csv' u 2:col with lines\r\n"),
              std::string::npos);
}

TEST(PltTrk, NothingIsWrittenWhenTheSignalsScriptCannotBeCreated)
{
    TempDir dir;
    const Options options = options_with("");
    // The base points into a directory that does not exist, so even the signals script cannot be
    // created. With all five bits set, the call returns false and no constellation script is left
    // either.
    EXPECT_FALSE(WriteScripts(options, "run1.qbp", dir.file("missing/run1-trk").c_str(), 0x1F));
    EXPECT_TRUE(list_dir(dir.path()).empty());
}

// Any script that cannot be created fails the whole set, naming that
// script; discarding leaves none of them.
TEST(PltTrk, ScriptThatCannotBeCreatedFailsTheSetAndNamesIt)
{
    TempDir dir;
    const Options options = options_with("");
    // A directory that already holds the Galileo script's name makes that one creation fail with
    // EISDIR.
    ASSERT_EQ(run_command("mkdir run1-trk-Galileo.plt", dir.path()).status, 0);
    TrackingPlots plots(options, "run1.qbp");
    EXPECT_FALSE(plots.write(dir.file("run1-trk").c_str(), 0x1F));
    // close returns the errno of the failure. failure() gives "<path>: cannot create: <strerror
    // text>" for the script that failed.
    EXPECT_EQ(plots.close(), EISDIR);
    EXPECT_EQ(plots.failure(), dir.file("run1-trk-Galileo.plt") + ": cannot create: Is a directory");
    plots.discard();
    // After discard only the blocking directory remains, so no script of the set is left.
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"run1-trk-Galileo.plt"});
}

TEST(PltTrk, TooLongPathCreatesNoScript)
{
    TempDir dir;
    const Options options = options_with("");
    // A directory path of 1012 characters: "<dir>/run1-trk.plt" needs 1025 with its terminator,
    // one more than a path buffer holds; cut to fit it would read "<dir>/run1-trk.p".
    std::string deep = dir.path();
    // The path grows one component at a time, each a slash followed by up to 200 'd's, until it is
    // exactly 1012 characters long.
    while (deep.size() < 1012) {
        size_t part = std::min<size_t>(200, 1012 - deep.size() - 1);
        // Worked example: with 202 characters left, part starts at 200, which would leave 1
        // character, room only for a slash with an empty name. So part drops to 199, leaving 2,
        // and the last round adds "/d".
        if (1012 - deep.size() - 1 - part == 1) --part;  // never leave room for a "/" alone
        deep += '/';
        deep.append(part, 'd');
        // Each mkdir runs inside the parent directory and gets only the new component's name, so
        // the command never contains the long path.
        ASSERT_EQ(run_command("mkdir " + deep.substr(deep.rfind('/') + 1), deep.substr(0, deep.rfind('/'))).status, 0);
    }
    ASSERT_EQ(deep.size(), 1012u);
    TrackingPlots plots(options, "run1.qbp");
    EXPECT_FALSE(plots.write((deep + "/run1-trk").c_str(), 0x1F));
    // close reports ENAMETOOLONG and the directory stays empty: no script is written under a
    // shortened name.
    EXPECT_EQ(plots.close(), ENAMETOOLONG);
    EXPECT_EQ(plots.failure(), deep + "/run1-trk.plt: cannot create: File name too long");
    EXPECT_TRUE(list_dir(deep).empty());
}

TEST(PltTrk, EveryScriptRunsInGnuplotOnATrackingCsv)
{
    // When gnuplot is missing, the test is skipped rather than failed.
    if (!gnuplot_available()) GTEST_SKIP() << "gnuplot is not installed; the scripts were not run";
    TempDir dir;
    const std::string base = dir.file("it's-trk");
    const Options options = options_with("Pat's - ");
    const std::string input = dir.path() + "/it's.qbp";
    // The scripts are made for the constellations these epochs show: all five.
    TrackingPlots plots(options, input.c_str());
    // The CSV report writes the real tracking file that the scripts read. The same epochs also go
    // to the plots, which gather from them the constellations to plot.
    TrackingCsvReport trk;
    ASSERT_TRUE(trk.open((base + ".csv").c_str()));
    for (uint32_t epoch = 0; epoch < 3; ++epoch) {
        // Every column gets values, so that no curve of a script is empty.
        Epoch d{};
        d.svs_tracked_valid = true;
        d.gps_tow_ms_valid = true;
        // The three epochs are one second apart in TOW, counted in milliseconds.
        d.gps_tow_ms = 345600000 + epoch * 1000;
        d.pos_mode_valid = true;
        d.pos_mode = PositionMode::RtkFixed;
        // The eight signal counts take the values 4, 5 and 6 across the three epochs.
        for (uint8_t* count : {&d.svs_gps_l1, &d.svs_gps_l2, &d.svs_glo_g1, &d.svs_glo_g2, &d.svs_gal_e1,
                               &d.svs_gal_e2, &d.svs_bds_b1, &d.svs_bds_b2})
            *count = static_cast<uint8_t>(4 + epoch);
        // C/N0 runs from 35 to 37 dB-Hz, inside the scripts' 0 to 62 range.
        const float cno = 35.0f + static_cast<float>(epoch);
        for (float* band : {d.cno_gps_l1, d.cno_gps_l2})
            for (int i = 0; i < 32; ++i) band[i] = cno;
        for (float* band : {d.cno_glo_g1, d.cno_glo_g2})
            for (int i = 0; i < 14; ++i) band[i] = cno;
        for (float* band : {d.cno_gal_e1, d.cno_gal_e2, d.cno_bds_b1, d.cno_bds_b2})
            for (int i = 0; i < 36; ++i) band[i] = cno;
        d.svs_sbas = 1;
        // SBAS satellites 131 to 133 lie within the right axis range of 110 to 174.
        d.sbas_sv = static_cast<uint8_t>(131 + epoch);
        d.sbas_cno = cno;
        trk.epoch(d);
        plots.epoch(d);
    }
    ASSERT_EQ(trk.close(), 0);
    ASSERT_EQ(trk.publish(), 0);
    // Seeing all five constellations gives mask 0x1F, the same set the explicit-mask tests pass
    // in.
    EXPECT_EQ(plots.constellation_mask(), 0x1Fu);
    // Here open takes the place of write, and it has no mask argument.
    ASSERT_TRUE(plots.open(base.c_str()));
    EXPECT_EQ(plots.close(), 0);
    EXPECT_EQ(plots.publish(), 0);
    for (const char* suffix : {"", "-GPS", "-GLONASS", "-Galileo", "-BeiDou", "-SBAS"}) {
        // run_gnuplot_dumb runs one script; each of the six must exit with status 0 and produce no
        // error text.
        const GnuplotResult run = run_gnuplot_dumb(base + suffix + ".plt");
        EXPECT_EQ(run.status, 0) << suffix;
        EXPECT_EQ(run.errors, "") << suffix;
    }
}

}  // namespace
