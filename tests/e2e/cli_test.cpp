/*
 * Runs the binary with chosen arguments in fresh temporary directories and compares its exit
 * status and its whole console output, standard error lines included, with text built here. The
 * banner, usage and press_esc constants hold the exact expected text. ErrorLine derives the
 * standard error line from a console error message, WithoutProgress removes the percentage field's
 * redraws, and Converted builds the console of a batch that converted every file without a
 * message. The tests cover option values and their limits, how file names are searched (extensions
 * in any case, JSON before binary, links, directories, wildcards, duplicates and --), help and
 * version, and which report files a run writes and under what names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "model/qbp_records.h"
#include "support/support.h"

namespace {

using testsupport::file_exists;
using testsupport::list_dir;
using testsupport::run_navdigest;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::write_file;

// The version shown here also opens every expected output below.
const std::string banner = "navdigest v2.3.6.";

// The exact help text, ending with a blank line. Any change to the program's help must be made
// here too, since several tests compare whole outputs against it.
const std::string usage =
    "Usage:\n"
    "  navdigest [options] filename[.ext]\n"
    "    filename            QBP binary or QBP JSON input file. Wildcards are allowed. Default extensions are .qbp "
    "and .qbp.json.\n"
    "\n"
    "Options:\n"
    "  -r rate               Override solution data rate [Hz]. Default 10.0 Hz.\n"
    "  -kr rate              KML file output rate [Hz]. Can be 1, 2, 5 or 10.\n"
    "  -b                    Display base station position in KML file.\n"
    "  -hm                   Heading mode.\n"
    "  -ho offset            Heading offset [deg]. Default 0. Range: -180 to 180 deg.\n"
    "  -tow begin end        TOW range [begin,end) for output [s].\n"
    "  -t title              Title for the output files. Max 20 chars.\n"
    "  -gicons               Use Google original icons in KML.\n"
    "  -ig                   Ignore position and speed messages with INS flag cleared.\n"
    "  -ii                   Ignore position and speed messages with INS flag set.\n"
    "\n"
    "Output Files:           Files are saved in the current directory or in sub-directory if -tow option is used.\n"
    "  filename.csv          Navigation data in CSV format.\n"
    "  filename-trk.csv      Tracking data in CSV format.\n"
    "  filename-ins.csv      Inertial sensors data in CSV format.\n"
    "  filename-msg.csv      All messages in CSV format.\n"
    "  filename.kml          Trajectory in Google Earth format.\n"
    "  filename-alt.plt      Altitude graph in gnuplot format.\n"
    "  filename-bsln.plt     RTK baseline graph in gnuplot format.\n"
    "  filename-bsln-trj.plt RTK baseline trajectory graph in gnuplot format.\n"
    "  filename-corr-age.plt Corrections age graph in gnuplot format.\n"
    "  filename-spd.plt      Speed graph in gnuplot format.\n"
    "  filename-svs.plt      Used satellites graph in gnuplot format.\n"
    "  filename-trj.plt      Trajectory graph in gnuplot format.\n"
    "  filename-trk.plt      Tracked satellites graph in gnuplot format. filename-trk.csv required in the same "
    "directory.\n"
    "  filename-trk-xxx.plt  Tracked satellites signal level in gnuplot format. One file per constellation. "
    "filename-trk.csv required in the same directory.\n"
    "  filename-stats.txt    General statistic information.\n"
    "\n"
    "More options:\n"
    "  --                    Every later argument is a file name, even one that starts with -.\n"
    "  -h, --help            Print this text and exit.\n"
    "  --version             Print the version and exit.\n"
    "  -o dir                Save the output files in dir (created if missing); -tow sub-directories go inside it.\n"
    "  -j jobs               Convert up to jobs files at once. Default 1; 0 is one per processor core.\n"
    "  --threads n           Threads per file: 1, or 2 to write some files on a second core. Default 2 when every\n"
    "                        file converted at once can have two processor cores, else 1.\n"
    "  --stats-json          Also save the statistics as JSON: filename-stats.json.\n"
    "  --html                Also save the log's charts as one self-contained page: filename.html (no network\n"
    "                        needed); with several files also index.html, which links every page.\n"
    "  --summary file        After the batch, save one CSV line per file into file.\n"
    "  --from-stats          With --summary: the file names are filename-stats.json files or directories holding\n"
    "                        them; the summary is made from them without converting anything.\n"
    "  --reference file      Compare every file with the truth in file (.qbp, .qbp.json, .nmea, .gpx, .csv):\n"
    "                        filename-accuracy.csv (error per epoch) and filename-accuracy.json (figures).\n"
    "  --reference-point p   The same against one surveyed point p: lat,lon,height [deg, deg, m above the\n"
    "                        ellipsoid], e.g. -33.8568,151.2153,45.2.\n"
    "  --reference-max-gap s Longest span between two reference positions that is interpolated across [s].\n"
    "                        Default twice their median interval.\n"
    "\n"
    "Optional outputs:       Written only when asked for, named and placed like the files above.\n"
    "  --gpx                 filename.gpx: the track in GPX 1.1 (ele: height above the ellipsoid). -kr applies.\n"
    "  --geojson             filename.geojson: the track in GeoJSON, one line per position mode. -kr applies.\n"
    "  --kmz                 filename.kmz: the KML track with time stamps, zipped with its icons. -kr applies.\n"
    "  --sats-csv            filename-sats.csv: tracking data, one row per epoch, satellite and signal, every\n"
    "                        satellite, with azimuth and elevation.\n"
    "  --all-formats         Every optional output: the four above, --stats-json and --html.\n"
    "\n"
    "Exit status: 0 all files converted; 1 usage error, no file found or stopped by ESC; 2 a file failed or was\n"
    "skipped; 128+N stopped by signal N.\n"
    "\n";

const std::string press_esc = " Press ESC to stop.\n";
// Standard output keeps the message; standard error gets it as one line.
const std::string not_found = "\nERROR: no file(s) found.\n\nnavdigest: no file(s) found\n";

// The line on standard error that goes with an error message of the console.
std::string ErrorLine(std::string message)
{
    // Strips newlines from the front and newlines and dots from the back until neither end has
    // one. Then it drops a leading "ERROR: ". For example, "\nERROR: incorrect value for -r
    // option.\n" becomes "navdigest: incorrect value for -r option\n".
    while (!message.empty() && (message.front() == '\n' || message.back() == '\n' || message.back() == '.')) {
        if (message.front() == '\n') message.erase(0, 1);
        else message.pop_back();
    }
    // rfind with position 0 only matches at the start, so it tests for the prefix; the 7 skipped
    // characters are "ERROR: ".
    return "navdigest: " + message.substr(message.rfind("ERROR: ", 0) == 0 ? 7 : 0) + "\n";
}

// The console output without the percentages drawn over each other.
std::string WithoutProgress(std::string text)
{
    // The erase sequence is 15 characters: five backspaces, five spaces and five backspaces. Each
    // redraw is taken as five backspaces and a five-character field that starts with "(", 10
    // characters in all.
    const std::string erase = "\b\b\b\b\b     \b\b\b\b\b";
    for (size_t at; (at = text.find(erase)) != std::string::npos;) text.erase(at, erase.size());
    for (size_t at; (at = text.find("\b\b\b\b\b(")) != std::string::npos;) text.erase(at, 10);
    return text;
}

// The console output of a batch that converted the given paths in order.
std::string Converted(const std::vector<std::string>& paths)
{
    // Each file's line is its path followed by six spaces, where the field stood before it was
    // erased.
    std::string out = banner + press_esc;
    for (const std::string& p : paths) out += p + "      \n";
    return out;
}

TEST(CliUsage, NoArgumentsPrintsTheUsage)
{
    TempDir dir;
    // With no arguments, the output holds the description, the error, a blank line, the usage and
    // the standard error line, with status 1.
    const RunResult r = run_navdigest({}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, banner +
                            "  Converts Quill Binary Protocol log file(s) to CSV, KML, PLT and statistic files.\n"
                            "ERROR: not enough parameters.\n\n" +
                            usage + "navdigest: not enough parameters\n");
}

struct OptionError {
    std::vector<std::string> args;
    const char* message;
};

TEST(CliOptions, MissingAndBadValuesPrintTheUsage)
{
    // Each case must print the banner, its message, a blank line, the usage and the matching
    // standard error line, with status 1. {"run", "-r"} shows that options after a name are parsed
    // too. {"-r", "0", "run"} shows that a bad value is reported before any file is searched.
    const OptionError cases[] = {
        {{"-r"}, "\nERROR: not enough parameters for -r option.\n"},
        {{"-kr"}, "\nERROR: not enough parameters for -kr option.\n"},
        {{"-ho"}, "\nERROR: not enough parameters for -ho option.\n"},
        {{"-tow"}, "\nERROR: not enough parameters for -tow option.\n"},
        {{"-tow", "100"}, "\nERROR: not enough parameters for -tow option.\n"},
        {{"-t"}, "\nERROR: not enough parameters for -t option.\n"},
        {{"run", "-r"}, "\nERROR: not enough parameters for -r option.\n"},
        {{"-r", "0", "run"}, "\nERROR: incorrect value for -r option.\n"},
        {{"-r", "-1"}, "\nERROR: incorrect value for -r option.\n"},
        {{"-r", "abc"}, "\nERROR: incorrect value for -r option.\n"},
        {{"-r", "nan"}, "\nERROR: incorrect value for -r option.\n"},
        {{"-kr", "0"}, "\nERROR: incorrect value for -kr option.\n"},
        {{"-kr", "3"}, "\nERROR: incorrect value for -kr option.\n"},
        {{"-kr", "-1"}, "\nERROR: incorrect value for -kr option.\n"},
        {{"-kr", "abc"}, "\nERROR: incorrect value for -kr option.\n"},
        {{"-kr", "4294967297"}, "\nERROR: incorrect value for -kr option.\n"},  // would wrap to 1 as an int
        {{"-ho", "180.5"}, "\nERROR: incorrect value for -ho option.\n"},
        {{"-ho", "-180.5"}, "\nERROR: incorrect value for -ho option.\n"},
        {{"-ho", "nan"}, "\nERROR: incorrect value for -ho option.\n"},
        {{"-tow", "604800", "0"}, "\nERROR: incorrect value for -tow option.\n"},
        {{"-tow", "-1", "0"}, "\nERROR: incorrect value for -tow option.\n"},
        {{"-tow", "0", "604800"}, "\nERROR: incorrect value for -tow option.\n"},
        {{"-tow", "0", "-1"}, "\nERROR: incorrect value for -tow option.\n"},
        {{"-tow", "4294967296", "0"}, "\nERROR: incorrect value for -tow option.\n"},  // would wrap to 0
        // A value is taken whatever it looks like, an option word included.
        {{"-kr", "-b"}, "\nERROR: incorrect value for -kr option.\n"},
        {{"-b", "-t"}, "\nERROR: not enough parameters for -t option.\n"},
        {{"--reference"}, "\nERROR: not enough parameters for --reference option.\n"},
        {{"--reference", ""}, "\nERROR: incorrect value for --reference option.\n"},
        {{"--reference-point"}, "\nERROR: not enough parameters for --reference-point option.\n"},
        {{"--reference-point", "48.1,11.5"}, "\nERROR: incorrect value for --reference-point option.\n"},
        {{"--reference-point", "48.1,11.5,500,1"}, "\nERROR: incorrect value for --reference-point option.\n"},
        {{"--reference-point", "90.5,11.5,500"}, "\nERROR: incorrect value for --reference-point option.\n"},
        {{"--reference-point", "48.1,-180.5,500"}, "\nERROR: incorrect value for --reference-point option.\n"},
        {{"--reference-point", "48.1,11.5,nan"}, "\nERROR: incorrect value for --reference-point option.\n"},
        {{"--reference-point", "48.1;11.5;500"}, "\nERROR: incorrect value for --reference-point option.\n"},
        {{"--reference-max-gap", "0"}, "\nERROR: incorrect value for --reference-max-gap option.\n"},
        {{"--reference-max-gap", "-2"}, "\nERROR: incorrect value for --reference-max-gap option.\n"},
        {{"--reference-max-gap", "2s"}, "\nERROR: incorrect value for --reference-max-gap option.\n"},
        {{"--reference", "t.csv", "--reference-point", "1,2,3", "run"}, "\nERROR: give either --reference or --reference-point.\n"},
        {{"--reference-max-gap", "2", "run"}, "\nERROR: --reference-max-gap needs --reference file.\n"},
    };
    TempDir dir;
    for (const OptionError& c : cases) {
        // The trace shows at most the first two arguments, enough to tell the cases apart.
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const RunResult r = run_navdigest(c.args, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.output, banner + c.message + "\n" + usage + ErrorLine(c.message));
    }
    // No usage error writes any file.
    EXPECT_TRUE(list_dir(dir.path()).empty());
}

TEST(CliOptions, BoundaryValuesThatAreAccepted)
{
    // The cases show that -tow accepts 604799 but rejects 604800, and that -kr accepts only 1, 2,
    // 5 and 10.
    const std::vector<std::vector<std::string>> cases = {
        {"-kr", "1"},         {"-kr", "2"},        {"-kr", "5"},      {"-kr", "10"},
        {"-r", "0.5"},        {"-r", "20"},        {"-ho", "180"},    {"-ho", "-180"},
        {"-ho", "abc"},       {"-tow", "604799", "0"}, {"-tow", "0", "604799"}, {"-t", ""},
        {"-b", "-hm", "-gicons", "-ig", "-ii"},
    };
    TempDir dir;
    for (std::vector<std::string> args : cases) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        // The missing file lets the run get past option parsing and stop at "no file found". The
        // expected output proves each value was accepted.
        args.push_back("missing");
        const RunResult r = run_navdigest(args, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.output, banner + not_found);
    }
}

TEST(CliFiles, EmptyFileNameAndDirectoryThatCannotBeOpened)
{
    TempDir dir;
    // -b takes no value, so no file name is left; this gives the same empty-name error as an
    // explicit "" does.
    RunResult r = run_navdigest({"-b"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, banner + "\nERROR: file name is empty.\n\nnavdigest: file name is empty\n");
    r = run_navdigest({""}, dir.path());
    EXPECT_EQ(r.output, banner + "\nERROR: file name is empty.\n\nnavdigest: file name is empty\n");
    // The directory part of a name must open. The standard error line names it with its trailing
    // slash and the system's reason.
    r = run_navdigest({"nodir/run.qbp"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, banner + "\nERROR: Cannot open selected directory.\n\n"
                                 "navdigest: nodir/: cannot open selected directory: No such file or directory\n");
}

TEST(CliFiles, NameWithoutDotSearchesJsonThenBinary)
{
    TempDir dir;
    write_file(dir.file("run.qbp"), "");
    write_file(dir.file("run.qbp.json"), "");
    write_file(dir.file("run"), "");
    // Both logs would write run-msg.csv and the rest: the second is skipped.
    const RunResult r = run_navdigest({"run"}, dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(WithoutProgress(r.output),
              banner + press_esc + "navdigest: ./run.qbp: skipped: its reports would overwrite those of ./run.qbp.json\n" +
                  "./run.qbp.json      \n");

    // "./run" holds a dot: it is searched as it is, and "run" is no QBP log: it writes nothing.
    const std::vector<std::string> before = list_dir(dir.path());
    const RunResult plain = run_navdigest({"./run"}, dir.path());
    EXPECT_EQ(plain.status, 2);
    EXPECT_EQ(WithoutProgress(plain.output),
              Converted({"./run"}) + "navdigest: ./run: not a QBP log (the name ends in neither .qbp nor .qbp.json)\n");
    EXPECT_EQ(list_dir(dir.path()), before);
}

TEST(CliFiles, NoMatchAndSymbolicLinksAreSkipped)
{
    TempDir dir;
    write_file(dir.file("real.dat"), "");
    // link.qbp points to a file that is no log, and folder.qbp is a directory; neither may be
    // converted.
    ASSERT_EQ(symlink("real.dat", dir.file("link.qbp").c_str()), 0);
    ASSERT_EQ(mkdir(dir.file("folder.qbp").c_str(), 0755), 0);
    for (const char* name : {"folder", "none"}) {
        SCOPED_TRACE(name);
        // "folder" finds only the directory folder.qbp, which is not a file, so nothing is found,
        // and no skip line is printed either.
        const RunResult r = run_navdigest({name}, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.output, banner + not_found);
    }
    // A link that the search skips says so.
    for (const char* name : {"link", "*.qbp"}) {
        SCOPED_TRACE(name);
        const RunResult r = run_navdigest({name}, dir.path());
        EXPECT_EQ(r.status, 1);
        // Both the plain name and the wildcard reach link.qbp, print the skip line, and then end
        // with "no file found" because nothing else matched.
        EXPECT_EQ(r.output, banner + "\nnavdigest: ./link.qbp: symbolic link, skipped\n" + not_found);
    }
}

TEST(CliFiles, DirectoryPartIsListedForBothPatterns)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("data").c_str(), 0755), 0);
    write_file(dir.file("data/run1.qbp"), "junk bytes without a frame");
    write_file(dir.file("data/run2.qbp.json"), "");
    write_file(dir.file("data/other.qbp"), "");
    // data/run* is tried with both extensions: run2.qbp.json comes first, then run1.qbp, and
    // other.qbp does not match.
    const RunResult r = run_navdigest({"data/run*"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(WithoutProgress(r.output), Converted({"data/run2.qbp.json", "data/run1.qbp"}));
    // The outputs land in the working directory, not beside the input.
    EXPECT_EQ(testsupport::read_file(dir.file("run1-errors.bin")), "junk bytes without a frame");
    EXPECT_FALSE(file_exists(dir.file("data/run1-errors.bin")));
}

TEST(CliFiles, UnknownOptionIsAnErrorAndEveryNameIsSearched)
{
    TempDir dir;
    write_file(dir.file("-x.qbp"), "x");
    write_file(dir.file("a.qbp"), "a");
    write_file(dir.file("b.qbp"), "b");
    for (const char* word : {"-x", "-y", "--stats", "-J"}) {
        // An unknown option is a usage error even when the file -x.qbp exists and a valid name
        // comes before it.
        const RunResult r = run_navdigest({"a", word}, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.output, banner + "\nERROR: unknown option " + word + ".\n\n" + usage +
                                "navdigest: unknown option " + word + "\n");
    }
    // No run with an unknown option wrote anything.
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"-x.qbp", "a.qbp", "b.qbp"}));

    // After --, -x is a name and finds -x.qbp.
    RunResult r = run_navdigest({"--", "-x"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(WithoutProgress(r.output), Converted({"./-x.qbp"}));
    // Every name in order, options anywhere; a file named twice is converted once.
    r = run_navdigest({"b", "-b", "a", "./b.qbp", "*.qbp", "--", "-x"}, dir.path());
    EXPECT_EQ(r.status, 0);
    const std::string converted = WithoutProgress(r.output);
    const std::string head = banner + press_esc + "./b.qbp      \n./a.qbp      \n";
    ASSERT_EQ(converted.substr(0, head.size()), head);
    EXPECT_EQ(converted.size(), head.size() + std::string("./-x.qbp      \n").size());  // from *.qbp
}

// A file that is no QBP log by its name is reported and writes nothing; the
// batch goes on. The upper-case extension of a receiver's card is a log.
TEST(CliFiles, FileOfNoKnownKindWritesNothingAndUpperCaseExtensionsAreLogs)
{
    TempDir dir;
    write_file(dir.file("run.txt"), "");
    write_file(dir.file("run.json"), "");
    // A name that ends in neither log extension still gets its conversion line, then its reason,
    // and status 2.
    for (const char* name : {"run.txt", "run.json"}) {
        const RunResult r = run_navdigest({name}, dir.path());
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.output.find(std::string("./") + name + "      "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(std::string("navdigest: ./") + name +
                                ": not a QBP log (the name ends in neither .qbp nor .qbp.json)\n"),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(r.output.find("%)"), std::string::npos) << r.output;  // no progress drawn at all
    }
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"run.json", "run.txt"}));

    // The upper-case extension is a log, and the reports keep the base name's case:
    // DRIVE-stats.txt.
    write_file(dir.file("DRIVE.QBP"), "");
    const RunResult r = run_navdigest({"DRIVE.QBP"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(file_exists(dir.file("DRIVE-stats.txt")));
    EXPECT_TRUE(file_exists(dir.file("DRIVE-errors.bin")));

    // A name without extension finds them too, the JSON lines first.
    write_file(dir.file("DRIVE.Qbp.Json"), "");
    const RunResult found = run_navdigest({"DRIVE"}, dir.path());
    EXPECT_EQ(found.status, 2) << found.output;
    EXPECT_EQ(WithoutProgress(found.output),
              banner + press_esc + "navdigest: ./DRIVE.QBP: skipped: its reports would overwrite those of ./DRIVE.Qbp.Json\n" +
                  "./DRIVE.Qbp.Json      \n");
}

TEST(CliFiles, NameMatchingNothingAmongOthersMakesStatusTwo)
{
    TempDir dir;
    write_file(dir.file("a.qbp"), "a");
    const RunResult r = run_navdigest({"a.qbp", "missing.qbp"}, dir.path());
    EXPECT_EQ(r.status, 2);
    // The no-match line comes before the conversions, and it makes the status 2 although a.qbp
    // converted.
    EXPECT_EQ(WithoutProgress(r.output), banner + press_esc + "navdigest: no file matches missing.qbp\n./a.qbp      \n");
}

TEST(CliHelp, HelpAndVersionPrintAndSucceed)
{
    TempDir dir;
    for (const char* word : {"-h", "--help"}) {
        // Help prints the usage and succeeds even with an option before it and an unknown option
        // after it.
        const RunResult r = run_navdigest({"-b", word, "-x"}, dir.path());
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.output, banner + "\n" + usage);
    }
    const RunResult r = run_navdigest({"--version"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, banner + "\n");
}

TEST(CliFiles, FailedConversionIsReportedOnStandardErrorWithStatusTwo)
{
    TempDir dir;
    write_file(dir.file("run.txt"), "");
    const RunResult r = run_navdigest({"run.txt"}, dir.path());
    EXPECT_EQ(r.status, 2);
    // No progress drawn at all; the reason follows the file's line.
    const std::string head = Converted({"./run.txt"}) + "navdigest: ";
    EXPECT_EQ(r.output.substr(0, head.size()), head);
    // Three lines: the banner line, the file's line and the standard error line with the reason.
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 3);
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"run.txt"}));
}

TEST(CliProgress, EveryFileEndsByErasingItsPercentage)
{
    TempDir dir;
    write_file(dir.file("run.qbp"), "");
    // An empty log is enough: the percentage field still appears and is erased.
    const RunResult r = run_navdigest({"run.qbp"}, dir.path());
    EXPECT_EQ(r.status, 0);
    // The 100 % call at the end always comes, and erases the field.
    const std::string head = banner + press_esc + "./run.qbp      ";
    ASSERT_EQ(r.output.compare(0, head.size(), head), 0);
    // The erase sequence is followed directly by the newline that ends the file's line.
    EXPECT_NE(r.output.find("\b\b\b\b\b     \b\b\b\b\b\n"), std::string::npos);
}

// Output files: every report is created by its writer

class CliOutputs : public ::testing::Test {};

// Kept in sorted order, which With also leaves its result in, so that the lists can be compared
// with EXPECT_EQ.
const std::vector<std::string> plain_outputs = {
    "run-alt.plt", "run-bsln-trj.plt", "run-bsln.plt", "run-corr-age.plt", "run-errors.bin", "run-ins.csv",
    "run-msg.csv", "run-spd.plt",      "run-stats.txt", "run-svs.plt",     "run-trj.plt",    "run-trk.csv",
    "run.csv",     "run.kml"};

std::vector<std::string> Without(std::vector<std::string> names, const std::string& name)
{
    // std::erase removes every element equal to name, not only the first.
    std::erase(names, name);
    return names;
}

std::vector<std::string> With(std::vector<std::string> names, const std::string& name)
{
    names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(CliOutputs, PlainRun)
{
    TempDir dir;
    write_file(dir.file("run.qbp"), "");
    ASSERT_EQ(run_navdigest({"run.qbp"}, dir.path()).status, 0);
    // No tracking data: no tracking script beyond the signals one may exist,
    // so compare the fixed set only.
    std::vector<std::string> names = list_dir(dir.path());
    // Only the run-trk*.plt scripts are dropped; run-trk.csv ends in .csv and stays in the list.
    std::erase_if(names, [](const std::string& n) { return n.rfind("run-trk", 0) == 0 && n.ends_with(".plt"); });
    EXPECT_EQ(names, With(plain_outputs, "run.qbp"));
}

TEST_F(CliOutputs, TowHeadingModeAndKmlRate)
{
    TempDir dir;
    write_file(dir.file("run.qbp"), "");
    // -tow puts the reports in a sub-directory named after the range. -hm adds -hm to the
    // altitude, corrections age, speed, satellites and trajectory graphs. -kr 5 adds -r5 to the
    // KML name.
    ASSERT_EQ(run_navdigest({"-tow", "100", "200", "-hm", "-kr", "5", "run.qbp"}, dir.path()).status, 0);
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"run-[000100-000200]", "run.qbp"}));
    std::vector<std::string> names = list_dir(dir.file("run-[000100-000200]"));
    // Every tracking script is dropped, whatever its exact name in the range directory.
    std::erase_if(names, [](const std::string& n) { return n.find("-trk") != std::string::npos && n.ends_with(".plt"); });
    const std::string t = "run-[000100-000200]";
    EXPECT_EQ(names, (std::vector<std::string>{t + "-alt-hm.plt", t + "-bsln-trj.plt", t + "-bsln.plt",
                                               t + "-corr-age-hm.plt", t + "-ins.csv", t + "-msg.csv",
                                               t + "-r5.kml", t + "-spd-hm.plt", t + "-stats.txt",
                                               t + "-svs-hm.plt", t + "-trj-hm.plt", t + "-trk.csv", t + ".csv",
                                               "run-errors.bin"}));
}

TEST_F(CliOutputs, JsonLogAndTheBackslashBaseName)
{
    TempDir dir;
    write_file(dir.file("run.qbp.json"), "");
    // The backslash is an ordinary character in this file's name.
    write_file(dir.file("x\\run.qbp.json"), "");
    ASSERT_EQ(run_navdigest({"run.qbp.json"}, dir.path()).status, 0);
    // A JSON log has no errors file.
    std::vector<std::string> names = list_dir(dir.path());
    std::erase_if(names, [](const std::string& n) { return n.rfind("run-trk", 0) == 0 && n.ends_with(".plt"); });
    // The directory now holds both inputs and the reports of the first log, without an errors
    // file.
    EXPECT_EQ(names, With(With(Without(plain_outputs, "run-errors.bin"), "run.qbp.json"), "x\\run.qbp.json"));
    // A backslash in a pattern escapes the next character, so match it with a wildcard.
    ASSERT_EQ(run_navdigest({"x*run.qbp.json"}, dir.path()).status, 0);
    // The backslash log's reports take the name after the backslash, so no x\run-* report appears.
    EXPECT_FALSE(file_exists(dir.file("x\\run-msg.csv")));
    EXPECT_TRUE(file_exists(dir.file("run-msg.csv")));
}

TEST_F(CliOutputs, TitleIsCutToTwentyCharacters)
{
    TempDir dir;
    write_file(dir.file("run.qbp"), "");
    // 26 letters are cut to the first 20, and the report name follows them with no separator.
    ASSERT_EQ(run_navdigest({"-t", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "run.qbp"}, dir.path()).status, 0);
    EXPECT_EQ(testsupport::split_lines(testsupport::read_file(dir.file("run-stats.txt"))).at(0),
              "ABCDEFGHIJKLMNOPQRSTGNSS Statistic Report");
    // A shorter title is joined to the report name by " - ", and the same title appears in the
    // plot scripts.
    ASSERT_EQ(run_navdigest({"-t", "abc", "run.qbp"}, dir.path()).status, 0);
    EXPECT_EQ(testsupport::split_lines(testsupport::read_file(dir.file("run-stats.txt"))).at(0),
              "abc - GNSS Statistic Report");
    EXPECT_NE(testsupport::read_file(dir.file("run-alt.plt")).find("set title 'abc - Altitude' font ',18'"),
              std::string::npos);
}

}  // namespace
