#include "frontend/cli.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/console_text.h"
#include "frontend/report_table.h"
#include "platform/stop.h"
#include "util/gnss_time.h"

namespace navdigest {

namespace {

// The help text after the -r line up to the report options among the
// batch's; each entry gets one line end.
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
};

// After the report options among the batch's, up to the optional outputs.
const char* const usage_batch_txt[] = {
    "  --summary file        After the batch, save one CSV line per file into file.",
    "  --from-stats          With --summary: the file names are filename-stats.json files or directories holding",
    "                        them; the summary is made from them without converting anything.",
    "  --reference file      Compare every file with the truth in file (.qbp, .qbp.json, .nmea, .gpx, .csv):",
    "                        filename-accuracy.csv (error per epoch) and filename-accuracy.json (figures).",
    "  --reference-point p   The same against one surveyed point p: lat,lon,height [deg, deg, m above the",
    "                        ellipsoid], e.g. -33.8568,151.2153,45.2.",
    "  --reference-max-gap s Longest span between two reference positions that is interpolated across [s].",
    "                        Default twice their median interval.",
    "",
    "Optional outputs:       Written only when asked for, named and placed like the files above.",
};

const char* const usage_end_txt[] = {
    "",
    "Exit status: 0 all files converted; 1 usage error, no file found or stopped by ESC; 2 a file failed or was",
    "skipped; 128+N stopped by signal N.",
    "",
};

constexpr const char* ALL_FORMATS = "--all-formats";
// The option words of the usage text fill this column, the help follows.
constexpr int OPTION_COLUMN = 22;

// "  <option>  <help>", each further line of the help in the help's column.
void print_option(const char* option, std::string_view help)
{
    std::printf("  %-*s", OPTION_COLUMN, option);
    for (size_t end = help.find('\n'); end != std::string_view::npos; end = help.find('\n')) {
        std::printf("%.*s\n  %*s", static_cast<int>(end), help.data(), OPTION_COLUMN, "");
        help.remove_prefix(end + 1);
    }
    std::printf("%.*s\n", static_cast<int>(help.size()), help.data());
}

void print_report_options(HelpGroup group)
{
    for (const ReportRow& row : report_table()) {
        if (row.opt_in.option != nullptr && row.opt_in.group == group) print_option(row.opt_in.option, row.opt_in.help);
    }
}

// "Every optional output: the four above, --stats-json and --html."
void print_all_formats()
{
    static constexpr const char* counts[] = {"no", "one", "two", "three", "four", "five",
                                             "six", "seven", "eight", "nine", "ten"};
    size_t listed = 0;
    std::vector<const char*> others;
    for (const ReportRow& row : report_table()) {
        if (row.opt_in.option == nullptr) continue;
        if (row.opt_in.group == HelpGroup::OptionalOutputs) ++listed;
        else others.push_back(row.opt_in.option);
    }
    std::string help = "Every optional output: the ";
    help += listed < std::size(counts) ? counts[listed] : std::to_string(listed);
    help += " above";
    for (size_t i = 0; i < others.size(); ++i) {
        help += i == 0 ? ", " : i + 1 == others.size() ? " and " : ", ";
        help += others[i];
    }
    help += '.';
    print_option(ALL_FORMATS, help);
}

constexpr double HEADING_OFFSET_LIMIT_DEG = 180.0;
constexpr size_t TITLE_LEN = 21;  // "<title> - " cut to 20 characters

// The message stays on standard output as it always was; scripts that read
// only standard error get it there too, as one line without "ERROR: ".
[[noreturn]] void Fail(const char* message, bool usage)
{
    std::printf("%s\n", message);
    if (usage) print_usage();
    std::string_view line(message);
    while (!line.empty() && (line.front() == '\n' || line.back() == '\n' || line.back() == '.')) {
        if (line.front() == '\n') line.remove_prefix(1);
        else line.remove_suffix(1);
    }
    if (line.starts_with("ERROR: ")) line.remove_prefix(7);
    error_line(line);
    std::exit(1);
}

void not_enough(const char* option)
{
    char message[96];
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
    return std::strtoll(text, nullptr, 10);
}

// Handles argv[i] when it is an option word; returns the index of the last
// argument it used, or -1 when the argument is no option.
int parse_option(int argc, char** argv, int i, Options& o)
{
    const char* word = argv[i];
    const bool has_value = i + 1 < argc;
    if (std::strcmp(word, "-r") == 0) {
        if (!has_value) not_enough(word);
        const double rate = std::atof(argv[i + 1]);
        if (!(rate > 0.0)) incorrect(word);
        o.solution_rate_override = true;
        o.solution_rate_hz = rate;
        return i + 1;
    }
    if (std::strcmp(word, "-kr") == 0) {
        if (!has_value) not_enough(word);
        const long long rate = parse_integer(argv[i + 1]);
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
        if (!(offset >= -HEADING_OFFSET_LIMIT_DEG && offset <= HEADING_OFFSET_LIMIT_DEG)) incorrect(word);
        o.heading_offset_deg = offset;
        return i + 1;
    }
    if (std::strcmp(word, "-tow") == 0) {
        if (i + 2 >= argc) not_enough(word);
        const long long begin = parse_integer(argv[i + 1]);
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
    // The options of the reports that are written only when asked for.
    const bool all = std::strcmp(word, ALL_FORMATS) == 0;
    bool found = all;
    for (const ReportRow& row : report_table()) {
        const OptIn& opt_in = row.opt_in;
        if (opt_in.option == nullptr || !(all || std::strcmp(word, opt_in.option) == 0)) continue;
        o.*opt_in.member = true;
        found = true;
    }
    return found ? i : -1;
}

constexpr long long JOBS_MAX = 256;

// The whole text as a decimal number.
bool parse_number(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

// "LAT,LON,HEIGHT": degrees on the globe and a finite height.
bool parse_reference_point(const char* text, Options& o)
{
    double values[3];
    const char* p = text;
    for (int k = 0; k < 3; ++k) {
        char* end = nullptr;
        values[k] = std::strtod(p, &end);
        if (end == p || !std::isfinite(values[k]) || *end != (k < 2 ? ',' : '\0')) return false;
        p = end + 1;
    }
    if (std::fabs(values[0]) > 90.0 || std::fabs(values[1]) > 180.0) return false;
    o.reference_point_given = true;
    o.reference_point_lat_deg = values[0];
    o.reference_point_lon_deg = values[1];
    o.reference_point_height_m = values[2];
    return true;
}

// The options of the batch around the conversions; -1 when the argument is none.
int parse_batch_option(int argc, char** argv, int i, CommandLine& c)
{
    const char* word = argv[i];
    const bool has_value = i + 1 < argc;
    if (std::strcmp(word, "-h") == 0 || std::strcmp(word, "--help") == 0) {
        std::printf("\n");
        print_usage();
        std::exit(0);
    }
    if (std::strcmp(word, "--version") == 0) {
        std::printf("\n");
        std::exit(0);
    }
    if (std::strcmp(word, "-o") == 0) {
        if (!has_value) not_enough(word);
        if (argv[i + 1][0] == '\0' || std::strlen(argv[i + 1]) >= PATH_TEXT_SIZE) incorrect(word);
        c.options.output_dir = argv[i + 1];
        return i + 1;
    }
    if (std::strcmp(word, "-j") == 0) {
        if (!has_value) not_enough(word);
        char* end = nullptr;
        const long long jobs = std::strtoll(argv[i + 1], &end, 10);
        if (end == argv[i + 1] || *end != '\0' || jobs < 0 || jobs > JOBS_MAX) incorrect(word);
        c.jobs = static_cast<uint32_t>(jobs);
        return i + 1;
    }
    if (std::strcmp(word, "--threads") == 0) {
        if (!has_value) not_enough(word);
        const std::string_view value = argv[i + 1];
        if (value != "1" && value != "2") incorrect(word);
        c.options.threads = value == "1" ? 1 : 2;
        return i + 1;
    }
    if (std::strcmp(word, "--summary") == 0) {
        if (!has_value) not_enough(word);
        if (argv[i + 1][0] == '\0') incorrect(word);
        c.summary_path = argv[i + 1];
        return i + 1;
    }
    if (std::strcmp(word, "--from-stats") == 0) {
        c.from_stats = true;
        return i;
    }
    if (std::strcmp(word, "--reference") == 0) {
        if (!has_value) not_enough(word);
        if (argv[i + 1][0] == '\0') incorrect(word);
        c.options.reference_path = argv[i + 1];
        return i + 1;
    }
    if (std::strcmp(word, "--reference-point") == 0) {
        if (!has_value) not_enough(word);
        if (!parse_reference_point(argv[i + 1], c.options)) incorrect(word);
        return i + 1;
    }
    if (std::strcmp(word, "--reference-max-gap") == 0) {
        if (!has_value) not_enough(word);
        double gap = 0.0;
        if (!parse_number(argv[i + 1], gap) || !(gap > 0.0) || !std::isfinite(gap)) incorrect(word);
        c.options.reference_max_gap_s = gap;
        return i + 1;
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
    print_report_options(HelpGroup::MoreOptions);
    for (const char* line : usage_batch_txt) std::printf("%s\n", line);
    print_report_options(HelpGroup::OptionalOutputs);
    print_all_formats();
    for (const char* line : usage_end_txt) std::printf("%s\n", line);
    return 0;
}

uint8_t progress_indicator(double percent)
{
    if (percent >= 100.0) {
        std::printf("\b\b\b\b\b     \b\b\b\b\b");
    } else {
        std::printf("\b\b\b\b\b(%2.0f%%)", std::floor(percent));
    }
    std::fflush(stdout);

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
    const int length = std::vsnprintf(buf, size, format, args);
    va_end(args);
    return length;
}

void parse_command_line(int argc, char** argv, CommandLine& command_line)
{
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
            int last = parse_option(argc, argv, i, command_line.options);
            if (last < 0) last = parse_batch_option(argc, argv, i, command_line);
            if (last >= 0) {
                i = last;
                continue;
            }
            // "-" alone is a name; any other word with a leading "-" is a mistyped option.
            if (word[0] == '-' && word[1] != '\0') {
                char message[PATH_TEXT_SIZE + 64];
                format_cut(message, sizeof message, "\nERROR: unknown option %s.\n", console_text(word).c_str());
                Fail(message, true);
            }
        }
        command_line.names.push_back(word);
    }
    if (command_line.names.empty()) Fail("\nERROR: file name is empty.\n", false);
    for (const std::string& name : command_line.names) {
        if (name.empty()) Fail("\nERROR: file name is empty.\n", false);
    }
    if (command_line.from_stats && command_line.summary_path.empty())
        Fail("\nERROR: --from-stats needs --summary file.\n", true);
    const Options& o = command_line.options;
    if (o.reference_point_given && !o.reference_path.empty())
        Fail("\nERROR: give either --reference or --reference-point.\n", true);
    if (o.reference_max_gap_s > 0.0 && o.reference_path.empty())
        Fail("\nERROR: --reference-max-gap needs --reference file.\n", true);
}

void ConsoleObserver::message(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace navdigest
