// Variable text in gnuplot script lines: the input path, the title and the
// tracking CSV name must stay inside their single-quoted strings, whatever
// bytes they hold.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/plots_support.h"
#include "support/support.h"
#include "platform/output_file.h"
#include "writers/gnuplot/plot_text.h"

using namespace navdigest;
using namespace testsupport;

namespace {

// The script lines written by one call, through a real file.
template <typename Write>
std::string lines_of(const TempDir& dir, Write write)
{
    const std::string path = dir.file("lines.plt");
    OutputFile file;
    EXPECT_TRUE(file.create(path.c_str()));
    write(file);
    EXPECT_EQ(file.close(), 0);
    EXPECT_EQ(file.publish(), 0);
    return read_file(path);
}

// "plot '<name>.csv' u <x>:<y> with lines" as the tracking scripts write it.
void data_file_line(OutputFile& file, const std::string& name, uint32_t x, uint32_t y)
{
    TextBuilder line = plt_line(file);
    line.text("plot '");
    plt_quoted_file_name(line, name.c_str());
    line.text(".csv' u ").u32(x).chr(':').u32(y).text(" with lines");
    plt_end_line(file, line);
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
        const std::string lines = lines_of(dir, [&](OutputFile& file) {
            TextBuilder title = plt_line(file);
            title.text("set title '");
            plt_quoted(title, c.text.c_str());
            title.text("Altitude' font ',18'");
            plt_end_line(file, title);
            plt_file_label(file, c.text.c_str());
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
        const std::string lines = lines_of(dir, [&](OutputFile& file) { data_file_line(file, c.name, 2, 251); });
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
        OutputFile file;
        ASSERT_TRUE(plt_create(file, script.c_str()));
        plt_text_line(file, "set term wxt size 1400,800");
        plt_text_line(file, "set datafile separator ','");
        data_file_line(file, c.name, 1, 2);
        plt_finish_no_data(file);
        ASSERT_EQ(file.close(), 0);
        ASSERT_EQ(file.publish(), 0);

        const GnuplotResult run = run_gnuplot_dumb(script);
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_EQ(run.errors, "") << c.name;
    }
    for (const char* planted : {"x", "y"}) EXPECT_FALSE(file_exists(dir.file(planted))) << planted;
}

}  // namespace
