/*
 * Turns argv into a CommandLine. Each word is tried first as a conversion option that fills
 * Options, then as a batch option, and otherwise it is taken as a file name; every word after "--"
 * is a name. A missing or bad value prints an error, usually followed by the usage text, and ends
 * the process with status 1, while help exits with 0. Also holds the helpers used during a
 * conversion: the five-character percentage redrawn in place together with the ESC check, a
 * formatter that cuts its text to fit the buffer, and the observer that writes messages straight
 * to standard output.
 */
#include "frontend/cli.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/stop.h"
#include "util/gnss_time.h"

namespace navdigest {

namespace {

// The help text after the -r line; each entry gets one line end.
const char* const usage_txt[] = {
    "  -kr rate              KML file output rate [Hz]. Can be 1, 2, 5 or 10.",
    "  -b                    Display base station position in KML file.",
    "  -hm                   Heading mode.",
    "  -ho offset            Heading offset [deg]. Default 0. Range: -180 to 180 deg.",
    "  -tow begin end        TOW range [begin,end) for output [s].",
    "  -t title              Title for the output files. Max 20 chars.",
    "  -gicons               Use Google original icons in KML.",
    "  -ig                   Ignore position and speed messages with INS flag cleared.",
    "  -ii                   Ignore position and speed messages with INS flag set.",
    "",
    "Output Files:           Files are saved in the current directory or in sub-directory if -tow option is used.",
    "  filename.csv          Navigation data in CSV format.",
    "  filename-trk.csv      Tracking data in CSV format.",
    "  filename-ins.csv      Inertial sensors data in CSV format.",
    "  filename-msg.csv      All messages in CSV format.",
    "  filename.kml          Trajectory in Google Earth format.",
    "  filename-alt.plt      Altitude graph in gnuplot format.",
    "  filename-bsln.plt     RTK baseline graph in gnuplot format.",
    "  filename-bsln-trj.plt RTK baseline trajectory graph in gnuplot format.",
    "  filename-corr-age.plt Corrections age graph in gnuplot format.",
    "  filename-spd.plt      Speed graph in gnuplot format.",
    "  filename-svs.plt      Used satellites graph in gnuplot format.",
    "  filename-trj.plt      Trajectory graph in gnuplot format.",
    "  filename-trk.plt      Tracked satellites graph in gnuplot format. filename-trk.csv required in the same "
    "directory.",
    "  filename-trk-xxx.plt  Tracked satellites signal level in gnuplot format. One file per constellation. "
    "filename-trk.csv required in the same directory.",
    "  filename-stats.txt    General statistic information.",
    "",
    "More options:",
    "  --                    Every later argument is a file name, even one that starts with -.",
    "  -h, --help            Print this text and exit.",
    "  --version             Print the version and exit.",
    "  -o dir                Save the output files in dir (created if missing); -tow sub-directories go inside it.",
    "  -j jobs               Convert up to jobs files at once. Default 1; 0 is one per processor core.",
    "  --threads n           Threads per file: 1, or 2 to write some files on a second core. Default 2 when every",
    "                        file converted at once can have two processor cores, else 1.",
    "  --stats-json          Also save the statistics as JSON: filename-stats.json.",
    "  --html                Also save the log's charts as one self-contained page: filename.html (no network",
    "                        needed); with several files also index.html, which links every page.",
    "  --summary file        After the batch, save one CSV line per file into file.",
    "  --from-stats          With --summary: the file names are filename-stats.json files or directories holding",
    "                        them; the summary is made from them without converting anything.",
    "",
    "Optional outputs:       Written only when asked for, named and placed like the files above.",
    "  --gpx                 filename.gpx: the track in GPX 1.1 (ele: height above the ellipsoid). -kr applies.",
    "  --geojson             filename.geojson: the track in GeoJSON, one line per position mode. -kr applies.",
    "  --kmz                 filename.kmz: the KML track with time stamps, zipped with its icons. -kr applies.",
    "  --sats-csv            filename-sats.csv: tracking data, one row per epoch, satellite and signal, every",
    "                        satellite, with azimuth and elevation.",
    "  --all-formats         Every optional output: the four above, --stats-json and --html.",
    "",
    "Exit status: 0 all files converted; 1 usage error, no file found or stopped by ESC; 2 a file failed or was",
    "skipped; 128+N stopped by signal N.",
    "",
};

// -ho accepts offsets in the closed range from -180 to 180 degrees.
constexpr double HEADING_OFFSET_LIMIT_DEG = 180.0;
// The buffer keeps at most 20 characters plus the terminator. "Morning run" becomes "Morning run -
// " (14 characters), while a 25-character title keeps only its first 20 characters and loses the "
// - ".
constexpr size_t TITLE_LEN = 21;  // "<title> - " cut to 20 characters

// The message goes to standard output, with the usage text after it when asked for. Status 1 is
// the usage-error status that the help text lists.
[[noreturn]] void Fail(const char* message, bool usage)
{
    std::printf("%s\n", message);
    if (usage) print_usage();
    std::exit(1);
}

void not_enough(const char* option)
{
    char message[96];
    // An option word too long for the 96-byte buffer is cut by format_cut and does not overflow
    // it.
    format_cut(message, sizeof message, "\nERROR: not enough parameters for %s option.\n", option);
    Fail(message, true);
}

void incorrect(const char* option)
{
    char message[96];
    format_cut(message, sizeof message, "\nERROR: incorrect value for %s option.\n", option);
    Fail(message, true);
}

// Reads the value as a decimal integer like atoi, but keeps its full width so
// that a huge value cannot wrap into the accepted range.
long long parse_integer(const char* text)
{
    // Only the leading digits count, and text with none gives 0, so each caller's range check
    // decides what passes.
    return std::strtoll(text, nullptr, 10);
}

// Handles argv[i] when it is an option word; returns the index of the last
// argument it used, or -1 when the argument is no option.
int parse_option(int argc, char** argv, int i, Options& o)
{
    const char* word = argv[i];
    // has_value covers a single value; -tow needs two and checks i + 2 itself.
    const bool has_value = i + 1 < argc;
    if (std::strcmp(word, "-r") == 0) {
        if (!has_value) not_enough(word);
        const double rate = std::atof(argv[i + 1]);
        // Written as a negation so that NaN fails too, as does the 0 that atof gives for text that
        // is not a number.
        if (!(rate > 0.0)) incorrect(word);
        o.solution_rate_override = true;
        o.solution_rate_hz = rate;
        return i + 1;
    }
    if (std::strcmp(word, "-kr") == 0) {
        if (!has_value) not_enough(word);
        const long long rate = parse_integer(argv[i + 1]);
        // Any other rate, including 0 and negatives, is refused before the cast to uint32_t.
        if (rate != 1 && rate != 2 && rate != 5 && rate != 10) incorrect(word);
        o.kml_rate_hz = static_cast<uint32_t>(rate);
        return i + 1;
    }
    if (std::strcmp(word, "-b") == 0) {
        o.kml_show_base = true;
        return i;
    }
    if (std::strcmp(word, "-hm") == 0) {
        o.heading_mode = true;
        return i;
    }
    if (std::strcmp(word, "-ho") == 0) {
        if (!has_value) not_enough(word);
        const double offset = std::atof(argv[i + 1]);
        // The negated range test also rejects NaN; both limits are accepted.
        if (!(offset >= -HEADING_OFFSET_LIMIT_DEG && offset <= HEADING_OFFSET_LIMIT_DEG)) incorrect(word);
        o.heading_offset_deg = offset;
        return i + 1;
    }
    if (std::strcmp(word, "-tow") == 0) {
        // Example: for "prog -tow 100 200 log.qbp", i is 1 and i + 2 = 3 < 5. Returning 3 lets the
        // caller's loop go on at log.qbp.
        if (i + 2 >= argc) not_enough(word);
        const long long begin = parse_integer(argv[i + 1]);
        // Each bound is checked alone against the week length; how begin compares to end is not
        // checked here.
        if (begin < 0 || begin >= GPS_WEEK_SECONDS) incorrect(word);
        o.tow_range.begin_s = static_cast<uint32_t>(begin);
        const long long end = parse_integer(argv[i + 2]);
        if (end < 0 || end >= GPS_WEEK_SECONDS) incorrect(word);
        o.tow_range.end_s = static_cast<uint32_t>(end);
        o.tow_range.enabled = true;
        return i + 2;
    }
    if (std::strcmp(word, "-t") == 0) {
        if (!has_value) not_enough(word);
        char title[TITLE_LEN];
        // The " - " is appended here, so the title is stored ready to go before other text.
        format_cut(title, sizeof title, "%s - ", argv[i + 1]);
        o.title = title;
        return i + 1;
    }
    if (std::strcmp(word, "-gicons") == 0) {
        o.kml_viewer_icons = true;
        return i;
    }
    if (std::strcmp(word, "-ig") == 0) {
        o.ignore_ins_cleared = true;
        return i;
    }
    if (std::strcmp(word, "-ii") == 0) {
        o.ignore_ins_set = true;
        return i;
    }
    if (std::strcmp(word, "--html") == 0) {
        o.html = true;
        return i;
    }
    if (std::strcmp(word, "--gpx") == 0) {
        o.gpx = true;
        return i;
    }
    if (std::strcmp(word, "--geojson") == 0) {
        o.geojson = true;
        return i;
    }
    if (std::strcmp(word, "--kmz") == 0) {
        o.kmz = true;
        return i;
    }
    if (std::strcmp(word, "--sats-csv") == 0) {
        o.sats_csv = true;
        return i;
    }
    // Sets the same flags as the separate options, plus stats_json, which --stats-json also sets.
    // Because the options only set flags, they may come in any order.
    if (std::strcmp(word, "--all-formats") == 0) {
        o.gpx = true;
        o.geojson = true;
        o.kmz = true;
        o.sats_csv = true;
        o.stats_json = true;
        o.html = true;
        return i;
    }
    // -1 makes parse_command_line try parse_batch_option with the same word.
    return -1;
}

// -j accepts 0 to 256; job_count later reads 0 as one job per processor core.
constexpr long long JOBS_MAX = 256;

// The options of the batch around the conversions; -1 when the argument is none.
int parse_batch_option(int argc, char** argv, int i, CommandLine& c)
{
    const char* word = argv[i];
    const bool has_value = i + 1 < argc;
    if (std::strcmp(word, "-h") == 0 || std::strcmp(word, "--help") == 0) {
        std::printf("\n");
        print_usage();
        // Help prints a blank line and the usage, then exits with 0, so any arguments after it are
        // never read.
        std::exit(0);
    }
    if (std::strcmp(word, "--version") == 0) {
        std::printf("\n");
        std::exit(0);
    }
    if (std::strcmp(word, "-o") == 0) {
        if (!has_value) not_enough(word);
        // Refuses an empty directory and any directory of PATH_TEXT_SIZE characters or more.
        if (argv[i + 1][0] == '\0' || std::strlen(argv[i + 1]) >= PATH_TEXT_SIZE) incorrect(word);
        c.options.output_dir = argv[i + 1];
        return i + 1;
    }
    if (std::strcmp(word, "-j") == 0) {
        if (!has_value) not_enough(word);
        char* end = nullptr;
        const long long jobs = std::strtoll(argv[i + 1], &end, 10);
        // Unlike parse_integer, the whole text must be digits: "4x" and "" are both incorrect, and
        // values outside 0 to 256 are too.
        if (end == argv[i + 1] || *end != '\0' || jobs < 0 || jobs > JOBS_MAX) incorrect(word);
        c.jobs = static_cast<uint32_t>(jobs);
        return i + 1;
    }
    if (std::strcmp(word, "--threads") == 0) {
        if (!has_value) not_enough(word);
        const std::string_view value = argv[i + 1];
        if (value != "1" && value != "2") incorrect(word);
        // Only the exact texts "1" and "2" pass; "02" is refused.
        c.options.threads = value == "1" ? 1 : 2;
        return i + 1;
    }
    if (std::strcmp(word, "--stats-json") == 0) {
        c.options.stats_json = true;
        return i;
    }
    if (std::strcmp(word, "--summary") == 0) {
        if (!has_value) not_enough(word);
        // An empty file name for the summary is refused here, since run_batch takes an empty
        // summary_path as no summary.
        if (argv[i + 1][0] == '\0') incorrect(word);
        c.summary_path = argv[i + 1];
        return i + 1;
    }
    if (std::strcmp(word, "--from-stats") == 0) {
        c.from_stats = true;
        return i;
    }
    return -1;
}

}  // namespace

int print_usage()
{
    std::printf("Usage:\n");
    std::printf("  %s [options] filename[.ext]\n", PROGRAM_NAME);
    std::printf("    filename            QBP binary or QBP JSON input file. Wildcards are allowed. Default extensions "
                "are .qbp and .qbp.json.\n\n");
    std::printf("Options:\n");
    std::printf("  -r rate               Override solution data rate [Hz]. Default %.1f Hz.\n", DEFAULT_RATE_HZ);
    for (const char* line : usage_txt) std::printf("%s\n", line);
    return 0;
}

uint8_t progress_indicator(double percent)
{
    // At 100% or more, the five-character field is overwritten with spaces and the cursor is put
    // back where the field began.
    if (percent >= 100.0) {
        std::printf("\b\b\b\b\b     \b\b\b\b\b");
    } else {
        // The five backspaces move back over the previous "(nn%)", or on the first call over the
        // spaces that run_sequential printed after the path. floor keeps 99.7 at "(99%)", so the
        // field never grows to the six characters of "(100%)".
        std::printf("\b\b\b\b\b(%2.0f%%)", std::floor(percent));
    }
    std::fflush(stdout);

    // ESC is checked on every progress call. The line is ended with " - aborted", and the 1 makes
    // run_sequential's progress callback report true so the conversion stops.
    if (keyboard_escape()) {
        std::printf(" - aborted\n");
        std::fflush(stdout);
        return 1;
    }
    return 0;
}

int format_cut(char* buf, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Returns the length of the whole formatted text, even when buf held only size - 1 characters
    // of it, or a negative value on error.
    const int length = std::vsnprintf(buf, size, format, args);
    va_end(args);
    return length;
}

void parse_command_line(int argc, char** argv, CommandLine& command_line)
{
    // With no arguments at all, a one-line description comes before the error and the usage.
    if (argc < 2) {
        std::printf("  Converts Quill Binary Protocol log file(s) to CSV, KML, PLT and statistic files.\n");
        Fail("ERROR: not enough parameters.\n", true);
    }
    bool names_only = false;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (!names_only) {
            if (std::strcmp(word, "--") == 0) {
                names_only = true;
                continue;
            }
            // Conversion options are tried before batch options; a word either function does not
            // know comes back as -1.
            int last = parse_option(argc, argv, i, command_line.options);
            if (last < 0) last = parse_batch_option(argc, argv, i, command_line);
            if (last >= 0) {
                // Jumping to the last index used skips the option's values, and the loop's ++i
                // then moves past them.
                i = last;
                continue;
            }
            // "-" alone is a name; any other word with a leading "-" is a mistyped option.
            if (word[0] == '-' && word[1] != '\0') {
                char message[PATH_TEXT_SIZE + 64];
                format_cut(message, sizeof message, "\nERROR: unknown option %s.\n", word);
                Fail(message, true);
            }
        }
        // Options and names may come in any order until "--".
        command_line.names.push_back(word);
    }
    // An empty argument does not start with '-', so it reaches names and is refused here with exit
    // status 1.
    if (command_line.names.empty()) Fail("\nERROR: file name is empty.\n", false);
    for (const std::string& name : command_line.names) {
        if (name.empty()) Fail("\nERROR: file name is empty.\n", false);
    }
    // --from-stats only builds a summary, so without --summary it is a usage error.
    if (command_line.from_stats && command_line.summary_path.empty())
        Fail("\nERROR: --from-stats needs --summary file.\n", true);
}

void ConsoleObserver::message(std::string_view text)
{
    // Writes the text as it is, with no line end added and no flush. When files run at once,
    // BufferedObserver keeps the same text for printing later.
    std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace navdigest
