// A log whose name, and a title whose text, hold line ends and shell
// commands: the gnuplot scripts written for it must draw the log and run
// none of what the names hold.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/plots_support.h"
#include "support/support.h"

using namespace testsupport;

namespace {

// Before a line end could reach a script, "!touch x" stood on a line of its
// own (gnuplot runs it in a shell) and "`touch y`" outside any string
// (gnuplot runs it and puts its output in the line).
const std::string base = "d\n`touch y`\n!touch x\n#";
const std::string title = "T\n!touch t\n#";
const char* const planted[] = {"x", "y", "t"};

const char* const script_suffixes[] = {
    "-alt.plt",     "-spd.plt",         "-svs.plt",          "-corr-age.plt",      "-bsln.plt",
    "-trj.plt",     "-bsln-trj.plt",    "-trk.plt",          "-trk-GPS.plt",       "-trk-GLONASS.plt",
    "-trk-Galileo.plt", "-trk-BeiDou.plt", "-trk-SBAS.plt",
};

std::vector<std::string> without_gnuplot_copies(std::vector<std::string> names)
{
    std::erase_if(names, [](const std::string& n) { return n == "dumb-copy.gp" || n == "dumb-copy.err"; });
    return names;
}

TEST(HostileNames, ScriptsDrawTheLogAndRunNothingOfTheNames)
{
    if (!gnuplot_available()) GTEST_SKIP() << "gnuplot is not installed; the scripts were not run";
    TempDir dir;
    const RunResult synth = run_command(tool_path("qbpsynth") + " -o drive.qbp --rate 1 --seconds 40", dir.path());
    ASSERT_EQ(synth.status, 0) << synth.output;
    ASSERT_EQ(std::rename(dir.file("drive.qbp").c_str(), dir.file(base + ".qbp").c_str()), 0);

    const RunResult run = run_navdigest({base + ".qbp", "-t", title}, dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> before = list_dir(dir.path());

    for (const char* suffix : script_suffixes) {
        const std::string script = dir.file(base + suffix);
        ASSERT_TRUE(file_exists(script)) << suffix;
        const std::string text = read_file(script);
        EXPECT_EQ(text.find("\n!"), std::string::npos) << suffix;
        EXPECT_EQ(text.find("\n`"), std::string::npos) << suffix;
        EXPECT_NE(text.find("\r\nset label 'File: ./d?`touch y`?!touch x?#.qbp' at graph 0, graph -0.06\r\n"),
                  std::string::npos)
            << suffix;

        const GnuplotResult drawn = run_gnuplot_dumb(script);
        EXPECT_EQ(drawn.status, 0) << suffix << ": " << drawn.errors;
        // Columns of satellites never tracked only draw a warning.
        EXPECT_EQ(drawn.errors.find("rror"), std::string::npos) << suffix << ": " << drawn.errors;
        EXPECT_EQ(drawn.errors.find("Cannot find"), std::string::npos) << suffix << ": " << drawn.errors;
        EXPECT_EQ(drawn.errors.find("No data"), std::string::npos) << suffix << ": " << drawn.errors;
    }
    for (const char* name : planted) EXPECT_FALSE(file_exists(dir.file(name))) << name;
    EXPECT_EQ(without_gnuplot_copies(list_dir(dir.path())), before);

    EXPECT_NE(read_file(dir.file(base + "-alt.plt")).find("\r\nset title 'T?!touch t?# - Altitude' font ',18'\r\n"),
              std::string::npos);
    // The tracking scripts still read the tracking CSV under its real name.
    EXPECT_NE(read_file(dir.file(base + "-trk.plt"))
                  .find("\r\nplot for [col=6:13] 'd'.\"\\012\".'`touch y`'.\"\\012\".'!touch x'.\"\\012\".'#-trk.csv'"
                        " u 2:col with lines\r\n"),
              std::string::npos);
}

}  // namespace
