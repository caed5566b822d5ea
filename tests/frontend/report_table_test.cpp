/*
 * Checks the names a conversion gives its reports and its errors file, and which rows of the
 * report table the options enable. AllNames forms every name through name_parts, report_path and
 * errors_path, and the naming tests compare it with whole expected lists, so the table's order is
 * checked with the names. Other tests cover base names and extensions, names cut to the 1023
 * characters kept, and the rows enabled by default, by one option and by --all-formats.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/cli.h"
#include "frontend/report_table.h"

using namespace navdigest;

namespace {

// Output names

// Every name a conversion forms: the reports the options enable in the
// table's order, then the errors file.
std::vector<std::string> AllNames(const NameParts& n, const Options& o = Options{})
{
    std::vector<std::string> names;
    char path[PATH_TEXT_SIZE];
    for (const ReportRow& row : report_table()) {
        if (!row.enabled(o)) continue;
        // The name is kept whether or not report_path says it fits, so cut names appear in the
        // list too.
        report_path(row, n, path);
        names.push_back(path);
    }
    errors_path(n, path);
    names.push_back(path);
    return names;
}

TEST(ConvertNames, PlainRunWritesEverythingBesideTheWorkingDirectory)
{
    Options o;
    NameParts n;
    // The input's directories are dropped: the names are relative, beside the working directory.
    ASSERT_EQ(name_parts("logs/day1/run.qbp", o, n), InputKind::Binary);
    EXPECT_STREQ(n.base, "run");
    EXPECT_STREQ(n.sub_dir, "");
    // The table's order is the order of opening.
    const std::vector<std::string> expected = {
        "run-msg.csv", "run.csv",     "run-trk.csv",      "run-ins.csv", "run.kml",
        "run-stats.txt", "run-trj.plt", "run-alt.plt",    "run-bsln.plt", "run-bsln-trj.plt",
        "run-spd.plt", "run-svs.plt", "run-corr-age.plt", "run-trk",     "run-errors.bin"};
    EXPECT_EQ(AllNames(n), expected);
}

TEST(ConvertNames, TowRangeHeadingModeAndKmlRate)
{
    Options o;
    o.tow_range.enabled = true;
    o.tow_range.begin_s = 100;
    o.tow_range.end_s = 200;
    o.heading_mode = true;
    o.kml_rate_hz = 5;
    o.html = true;
    NameParts n;
    ASSERT_EQ(name_parts("run.qbp", o, n), InputKind::Binary);
    // A TOW range puts everything into a directory named by the range, each bound in six digits;
    // heading mode adds -hm to the plot scripts except the baseline ones, and rate 5 adds -r5 to
    // the KML.
    EXPECT_STREQ(n.sub_dir, "run-[000100-000200]/");
    const std::string d = "run-[000100-000200]/run-[000100-000200]";
    const std::vector<std::string> expected = {
        d + "-msg.csv",    d + ".csv",          d + "-trk.csv",      d + "-ins.csv",
        d + "-r5.kml",     d + "-stats.txt",    d + "-trj-hm.plt",   d + "-alt-hm.plt",
        d + "-bsln.plt",   d + "-bsln-trj.plt", d + "-spd-hm.plt",   d + "-svs-hm.plt",
        d + "-corr-age-hm.plt", d + ".html",    d + "-trk",          "run-[000100-000200]/run-errors.bin"};
    // The errors file sits in the range directory but keeps the plain base name.
    EXPECT_EQ(AllNames(n, o), expected);
}

// The decimated tracks are named like the KML: -kr gives them the rate.
TEST(ConvertNames, OptionalTracksTakeTheKmlRate)
{
    Options o;
    o.tow_range.enabled = true;
    o.tow_range.begin_s = 100;
    o.tow_range.end_s = 200;
    o.kml_rate_hz = 5;
    o.heading_mode = true;
    o.gpx = o.geojson = o.kmz = true;
    NameParts n;
    ASSERT_EQ(name_parts("run.qbp", o, n), InputKind::Binary);
    const std::string d = "run-[000100-000200]/run-[000100-000200]";
    std::vector<std::string> names = AllNames(n, o);
    // The 15 default names plus three tracks make 18; the tracks take places 13 to 15, just before
    // -trk.
    ASSERT_EQ(names.size(), 18u);
    // Opened after the default reports; the tracking scripts stay last.
    EXPECT_EQ(std::vector<std::string>(names.begin() + 13, names.begin() + 17),
              (std::vector<std::string>{d + "-r5.gpx", d + "-r5.geojson", d + "-r5.kmz", d + "-trk"}));
    // Without a rate or range the tracks lose -r5 and the directory; n is formed again, from a
    // JSON input whose base is also run.
    o.kml_rate_hz = 0;
    o.tow_range.enabled = false;
    ASSERT_EQ(name_parts("logs/run.qbp.json", o, n), InputKind::Json);
    names = AllNames(n, o);
    EXPECT_EQ(std::vector<std::string>(names.begin() + 13, names.begin() + 16),
              (std::vector<std::string>{"run.gpx", "run.geojson", "run.kmz"}));
}

TEST(ConvertNames, OutputDirectoryComesFirstAndHoldsTheTowDirectory)
{
    Options o;
    o.output_dir = "out/day1";  // a separator is added
    o.stats_json = true;
    NameParts n;
    ASSERT_EQ(name_parts("logs/run.qbp", o, n), InputKind::Binary);
    // The separator is added only where the directory lacks one: /tmp/out/ below keeps a single
    // slash.
    EXPECT_STREQ(n.out_dir, "out/day1/");
    const std::vector<std::string> names = AllNames(n, o);
    EXPECT_EQ(names[0], "out/day1/run-msg.csv");
    EXPECT_EQ(names[6], "out/day1/run-stats.json");  // right after the text statistics
    EXPECT_EQ(names.back(), "out/day1/run-errors.bin");

    o.output_dir = "/tmp/out/";
    o.tow_range.enabled = true;
    o.tow_range.begin_s = 1;
    o.tow_range.end_s = 2;
    ASSERT_EQ(name_parts("run.qbp", o, n), InputKind::Binary);
    // With both, the output directory comes first and the range directory inside it.
    EXPECT_EQ(AllNames(n, o)[1], "/tmp/out/run-[000001-000002]/run-[000001-000002].csv");
    EXPECT_EQ(AllNames(n, o).back(), "/tmp/out/run-[000001-000002]/run-errors.bin");
}

TEST(ConvertNames, SixDigitTowSuffixWrappingTheWeek)
{
    Options o;
    o.tow_range.enabled = true;
    o.tow_range.begin_s = 604799;
    // The end is below the begin and nothing is reordered; only n carries the range, so AllNames
    // can use default options.
    o.tow_range.end_s = 0;
    NameParts n;
    ASSERT_EQ(name_parts("a.qbp.json", o, n), InputKind::Json);
    EXPECT_EQ(AllNames(n)[1], "a-[604799-000000]/a-[604799-000000].csv");
}

struct BaseCase {
    const char* path;
    InputKind kind;
    const char* base;
};

TEST(ConvertNames, BaseNameAndExtension)
{
    // Only .qbp and .qbp.json are logs; a plain .json is stripped but gives None, and other
    // extensions are Unsupported, whose base is not checked.
    const BaseCase cases[] = {
        {"run.qbp", InputKind::Binary, "run"},
        {"./data/run.qbp.json", InputKind::Json, "run"},
        {"run.json", InputKind::None, "run"},
        {"run.v2.json", InputKind::None, "run.v2"},
        {"run", InputKind::None, "run"},
        {"a.b.qbp", InputKind::Binary, "a.b"},
        {"dir\\sub\\run.qbp", InputKind::Binary, "run"},
        // The last backslash wins even when a slash comes after it.
        {"c:\\x/y/run.qbp", InputKind::Binary, "x/y/run"},
        // The extension's words in any case; the base name keeps its own.
        {"DRIVE.QBP", InputKind::Binary, "DRIVE"},
        {"RUN.QBP.JSON", InputKind::Json, "RUN"},
        {"Run.Qbp.Json", InputKind::Json, "Run"},
        {"run.qbp.JSON", InputKind::Json, "run"},
        {"run.JSON", InputKind::None, "run"},
        {"run.txt", InputKind::Unsupported, ""},
        {"run.qbp.bak", InputKind::Unsupported, ""},
        {"run.qbpx", InputKind::Unsupported, ""},
    };
    for (const BaseCase& c : cases) {
        SCOPED_TRACE(c.path);
        Options o;
        NameParts n;
        ASSERT_EQ(name_parts(c.path, o, n), c.kind);
        if (c.kind != InputKind::Unsupported) {
            EXPECT_STREQ(n.base, c.base);
        }
    }
}

TEST(ConvertNames, LongNamesAreCutNeverOverrun)
{
    // 3 + 1500 + 4 characters, far beyond what is kept.
    const std::string path = "/x/" + std::string(1500, 'n') + ".qbp";
    Options o;
    o.tow_range.enabled = true;
    NameParts n;
    // The extension is beyond the 1023 characters kept, so none is seen.
    ASSERT_EQ(name_parts(path.c_str(), o, n), InputKind::None);
    EXPECT_EQ(std::strlen(n.base), 1023u);
    // Every name, the errors file's too, is cut to exactly 1023 characters.
    for (const std::string& name : AllNames(n)) EXPECT_EQ(name.size(), 1023u);
}

// A name that does not fit is cut, and said to be: a cut name would be
// another file's (run-corr-age.p), so such a report is never created.
TEST(ConvertNames, NamesThatDoNotFitAreSaidToBeCut)
{
    Options o;
    o.heading_mode = true;
    // The base is 1007 characters, so -corr-age, .plt and the 3 of -hm fill 1023 exactly; any
    // longer ending does not fit.
    const std::string base(1023 - std::strlen("-corr-age-hm.plt"), 'n');
    NameParts n;
    ASSERT_EQ(name_parts((base + ".qbp").c_str(), o, n), InputKind::Binary);
    char path[PATH_TEXT_SIZE];
    for (const ReportRow& row : report_table()) {
        // A row fits when base, suffix, extension and, for rows taking the heading part, 3 more
        // characters stay within 1023; report_path must return just that.
        const bool fits = std::strlen(n.base) + std::strlen(row.suffix) + std::strlen(row.extension) +
                              ((row.name_parts & NAME_HEADING) ? 3 : 0) <=
                          1023;
        EXPECT_EQ(report_path(row, n, path), fits) << row.what;
        EXPECT_LE(std::strlen(path), 1023u);
    }
    for (const ReportRow& row : report_table()) {
        if (std::strcmp(row.suffix, "-corr-age") != 0) continue;
        EXPECT_TRUE(report_path(row, n, path));  // exactly 1023 characters
        EXPECT_EQ(std::strlen(path), 1023u);
    }
    // -errors.bin brings the base to 1018, which fits; with a range the base grows, so the errors
    // name is cut to 1023 and refused.
    EXPECT_TRUE(errors_path(n, path));
    o.tow_range = {true, 1, 2};
    ASSERT_EQ(name_parts((base + ".qbp").c_str(), o, n), InputKind::Binary);
    EXPECT_FALSE(errors_path(n, path));
    EXPECT_EQ(std::strlen(path), 1023u);
}

// The reports a conversion writes without options, and those an option asks for.
const char* const opt_in_reports[] = {"statistics JSON", "HTML page", "GPX track", "GeoJSON track", "zipped KML track",
                                      "satellite CSV"};

// Matches by the row's what text, so a row whose text is not listed counts as a default one.
bool IsOptIn(const ReportRow& row)
{
    for (const char* what : opt_in_reports) {
        if (std::strcmp(row.what, what) == 0) return true;
    }
    return false;
}

TEST(ReportTable, EveryDefaultReportIsEnabledAndOnlyTheScriptsComeAtTheEnd)
{
    const Options defaults;
    for (const ReportRow& row : report_table()) {
        SCOPED_TRACE(row.what);
        // With defaults a row is enabled exactly when it is not opt-in, and only the tracking plot
        // scripts, the table's last row, are made at the end.
        EXPECT_EQ(row.enabled(defaults), !IsOptIn(row));
        EXPECT_EQ(row.made_at_end, std::strcmp(row.what, "tracking plot scripts") == 0);
    }
    EXPECT_TRUE(report_table().back().made_at_end);
}

TEST(ReportTable, AnOptionTurnsOnItsReportBesideTheDefaultOnes)
{
    Options html;
    html.html = true;
    for (const ReportRow& row : report_table()) {
        SCOPED_TRACE(row.what);
        // The option adds its own row and turns off none of the default ones.
        EXPECT_EQ(row.enabled(html), !IsOptIn(row) || std::strcmp(row.what, "HTML page") == 0);
    }
}

TEST(ReportTable, AllFormatsTurnsOnEveryReport)
{
    const char* args[] = {"navdigest", "--all-formats", "run.qbp"};
    CommandLine command_line;
    // parse_command_line takes char**, hence the cast.
    parse_command_line(3, const_cast<char**>(args), command_line);
    for (const ReportRow& row : report_table()) EXPECT_TRUE(row.enabled(command_line.options)) << row.what;
}

}  // namespace
