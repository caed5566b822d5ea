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

// Converts a synthesised drive saved as "<base>.qbp" with the extra options,
// then runs every script of it in gnuplot: each must draw, and none may
// leave a file behind.
void convert_and_draw(const TempDir& dir, const std::string& base, const std::vector<std::string>& options)
{
    const RunResult synth = run_command(tool_path("qbpsynth") + " -o drive.qbp --rate 1 --seconds 40", dir.path());
    ASSERT_EQ(synth.status, 0) << synth.output;
    ASSERT_EQ(std::rename(dir.file("drive.qbp").c_str(), dir.file(base + ".qbp").c_str()), 0);
    std::vector<std::string> args{base + ".qbp"};
    args.insert(args.end(), options.begin(), options.end());
    const RunResult run = run_navdigest(args, dir.path());
    ASSERT_EQ(run.status, 0) << run.output;

    const std::vector<std::string> before = list_dir(dir.path());
    for (const char* suffix : script_suffixes) {
        const std::string script = dir.file(base + suffix);
        ASSERT_TRUE(file_exists(script)) << suffix;
        const GnuplotResult drawn = run_gnuplot_dumb(script);
        EXPECT_EQ(drawn.status, 0) << suffix << ": " << drawn.errors;
        // Columns of satellites never tracked only draw a warning.
        EXPECT_EQ(drawn.errors.find("rror"), std::string::npos) << suffix << ": " << drawn.errors;
        EXPECT_EQ(drawn.errors.find("Cannot find"), std::string::npos) << suffix << ": " << drawn.errors;
        EXPECT_EQ(drawn.errors.find("No data"), std::string::npos) << suffix << ": " << drawn.errors;
    }
    EXPECT_EQ(without_gnuplot_copies(list_dir(dir.path())), before);
}

TEST(HostileNames, LineEndsInTheNameAndTitleRunNothing)
{
    if (!gnuplot_available()) GTEST_SKIP() << "gnuplot is not installed; the scripts were not run";
    // Before a line end could reach a script, "!touch x" stood on a line of
    // its own (gnuplot runs it in a shell) and "`touch y`" outside any string
    // (gnuplot runs it and puts its output in the line).
    const std::string base = "d\n`touch y`\n!touch x\n#";
    TempDir dir;
    convert_and_draw(dir, base, {"-t", "T\n!touch t\n#"});
    for (const char* planted : {"x", "y", "t"}) EXPECT_FALSE(file_exists(dir.file(planted))) << planted;

    for (const char* suffix : script_suffixes) {
        const std::string text = read_file(dir.file(base + suffix));
        EXPECT_EQ(text.find("\n!"), std::string::npos) << suffix;
        EXPECT_EQ(text.find("\n`"), std::string::npos) << suffix;
        EXPECT_NE(text.find("\r\nset label 'File: ./d?`touch y`?!touch x?#.qbp' at graph 0, graph -0.06\r\n"),
                  std::string::npos)
            << suffix;
    }
    EXPECT_NE(read_file(dir.file(base + "-alt.plt")).find("\r\nset title 'T?!touch t?# - Altitude' font ',18'\r\n"),
              std::string::npos);
    // The tracking scripts still read the tracking CSV under its real name.
    EXPECT_NE(read_file(dir.file(base + "-trk.plt"))
                  .find("\r\nplot for [col=6:13] 'd'.\"\\012\".'`touch y`'.\"\\012\".'!touch x'.\"\\012\".'#-trk.csv'"
                        " u 2:col with lines\r\n"),
              std::string::npos);
}

TEST(HostileNames, TrackingScriptsReadAFileWhateverTheNameStartsWith)
{
    if (!gnuplot_available()) GTEST_SKIP() << "gnuplot is not installed; the scripts were not run";
    // Gnuplot reads a data file name starting with '<' as a shell command,
    // one starting with '$' as a data block.
    const struct {
        std::string base;
        std::string reference;
    } cases[] = {
        {"<touch x;", "'./<touch x;-trk.csv'"},
        {"$run", "'./$run-trk.csv'"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        convert_and_draw(dir, c.base, {});
        EXPECT_FALSE(file_exists(dir.file("x"))) << c.base;
        EXPECT_NE(read_file(dir.file(c.base + "-trk.plt"))
                      .find("\r\nplot for [col=6:13] " + c.reference + " u 2:col with lines\r\n"),
                  std::string::npos)
            << c.base;
    }
}

TEST(HostileNames, ApostropheAtTheStartOfTheTitleAndTheName)
{
    if (!gnuplot_available()) GTEST_SKIP() << "gnuplot is not installed; the scripts were not run";
    // Gnuplot reads '' right after a string's opening apostrophe as the
    // empty string: the title "'x" once made every script unreadable.
    for (const char* title : {"'x", "''y'"}) {
        SCOPED_TRACE(title);
        TempDir dir;
        convert_and_draw(dir, "'q", {"-t", title});
        EXPECT_NE(read_file(dir.file("'q-alt.plt")).find("\r\nset title ''.\"'\".'"), std::string::npos);
    }
}

}  // namespace
