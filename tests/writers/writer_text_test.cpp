// Variable text in gnuplot script lines: the input path, the title and the
// tracking CSV name must stay inside their single-quoted strings, whatever
// bytes they hold.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/plots_support.h"
#include "support/support.h"
#include "writers/writer_text.h"

using namespace testsupport;

namespace {

// The script lines written by one call, through a real file.
template <typename Write>
std::string lines_of(const TempDir& dir, Write write)
{
    const std::string path = dir.file("lines.plt");
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (!file) return {};
    write(file);
    std::fclose(file);
    return read_file(path);
}

TEST(PltLine, ControlBytesInATextBecomeQuestionMarks)
{
    const struct {
        std::string text;
        std::string quoted;
    } cases[] = {
        {"d\n!touch x\n#.qbp", "d?!touch x?#.qbp"},
        {"crlf\r\n", "crlf??"},
        {"tab\there", "tab?here"},
        {std::string("\x01\x02\x1e\x1f\x7f", 5), "?????"},
        {"\x1b[31mred", "?[31mred"},
        {"\f\v\b", "???"},
        // An apostrophe is still doubled next to a replaced byte.
        {"it's\n'; !touch x", "it''s?''; !touch x"},
        // Inside a single-quoted string none of these is special.
        {"`touch x` $HOME @GPVAL_PWD \\ # ; \"q\"", "`touch x` $HOME @GPVAL_PWD \\ # ; \"q\""},
        // Bytes above 0x7F (UTF-8 or not) are left as they are.
        {"caf\xc3\xa9 \x80\x9f\xff", "caf\xc3\xa9 \x80\x9f\xff"},
        {"", ""},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const std::string lines = lines_of(dir, [&](FILE* file) {
            GT_GTM_PLT_Line(file, "set title '%sAltitude' font ',18'", c.text.c_str());
            GT_GTM_PLT_FileLabel(file, c.text.c_str());
        });
        EXPECT_EQ(lines, "set title '" + c.quoted + "Altitude' font ',18'\r\n" + "set label 'File: " + c.quoted +
                             "' at graph 0, graph -0.06\r\n")
            << c.text;
    }
}

// Data file names: in a name with control bytes, these and its apostrophes
// are octal escapes joined with '.' to the runs in single quotes, so that
// the string is still the file's name; any other name is quoted as text.
const struct {
    std::string name;
    std::string reference;
} data_file_cases[] = {
    {"run1-trk", "'run1-trk.csv'"},
    {"it's-trk", "'it''s-trk.csv'"},
    {"`touch x` $x @x \\ #;-trk", "'`touch x` $x @x \\ #;-trk.csv'"},
    {"d\n!touch x\n#-trk", "'d'.\"\\012\".'!touch x'.\"\\012\".'#-trk.csv'"},
    {"\r\n-trk", "''.\"\\015\\012\".'-trk.csv'"},
    {"a\x7f\x1b-trk", "'a'.\"\\177\\033\".'-trk.csv'"},
    {"it'\n'-trk", "'it'.\"\\047\\012\\047\".'-trk.csv'"},
    {"'\n''s-trk", "''.\"\\047\\012\\047\\047\".'s-trk.csv'"},
    {"tab\t", "'tab'.\"\\011\".'.csv'"},
    // Gnuplot would run the first as a shell command and look for the second
    // among the script's data blocks.
    {"<touch x;-trk", "'./<touch x;-trk.csv'"},
    {"$x-trk", "'./$x-trk.csv'"},
    {"<\n-trk", "'./<'.\"\\012\".'-trk.csv'"},
};

TEST(PltDataFileLine, ControlBytesAreSpelledAsEscapes)
{
    TempDir dir;
    for (const auto& c : data_file_cases) {
        const std::string lines = lines_of(dir, [&](FILE* file) {
            GT_GTM_PLT_DataFileLine(file, "plot '%s.csv' u %u:%u with lines", c.name.c_str(), 2u, 251u);
        });
        EXPECT_EQ(lines, "plot " + c.reference + " u 2:251 with lines\r\n") << c.name;
    }
}

TEST(PltDataFileLine, GnuplotReadsTheFileByItsOwnName)
{
    if (!gnuplot_available()) GTEST_SKIP() << "gnuplot is not installed; the scripts were not run";
    TempDir dir;
    for (const auto& c : data_file_cases) {
        write_file(dir.file(c.name + ".csv"), "1,1\n2,3\n");
        const std::string script = dir.file("reads.plt");
        FILE* file = GT_GTM_PLT_CreateScript(script.c_str());
        ASSERT_NE(file, nullptr);
        GT_GTM_PLT_Line(file, "set term wxt size 1400,800");
        GT_GTM_PLT_Line(file, "set datafile separator ','");
        GT_GTM_PLT_DataFileLine(file, "plot '%s.csv' u %u:%u with lines", c.name.c_str(), 1u, 2u);
        GT_GTM_PLT_FinishNoData(file);

        const GnuplotResult run = run_gnuplot_dumb(script);
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_EQ(run.errors, "") << c.name;
    }
    for (const char* planted : {"x", "y"}) EXPECT_FALSE(file_exists(dir.file(planted))) << planted;
}

}  // namespace
