#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include "frontend/cli.h"
#include "frontend/convert.h"

namespace {

constexpr int TEXT_LEN = 1024;  // 1023 characters and the terminator
constexpr long TOW_LIMIT_S = 604800;
constexpr double HEADING_OFFSET_LIMIT_DEG = 180.0;

// The records handed to every conversion of the batch.
struct Options {
    GTM_Options gtm;
    CSV_Options csv;
    KML_Options kml;
    PLT_Options plt;
    STATS_Options stats;
};

[[noreturn]] void Fail(const char* message, bool usage)
{
    std::printf("%s\n", message);
    if (usage) Usage();
    std::exit(1);
}

void NotEnough(const char* option)
{
    char message[96];
    GT_FormatCut(message, sizeof message, "\nERROR: not enough parameters for %s option.\n", option);
    Fail(message, true);
}

void Incorrect(const char* option)
{
    char message[96];
    GT_FormatCut(message, sizeof message, "\nERROR: incorrect value for %s option.\n", option);
    Fail(message, true);
}

// Reads the value as a decimal integer like atoi, but keeps its full width so
// that a huge value cannot wrap into the accepted range.
long long Integer(const char* text)
{
    return std::strtoll(text, nullptr, 10);
}

// Handles argv[i] when it is an option word; returns the index of the last
// argument it used, or -1 when the argument is no option.
int Option(int argc, char** argv, int i, Options& o)
{
    const char* word = argv[i];
    const bool has_value = i + 1 < argc;
    if (std::strcmp(word, "-r") == 0) {
        if (!has_value) NotEnough(word);
        const double rate = std::atof(argv[i + 1]);
        if (!(rate > 0.0)) Incorrect(word);
        o.stats.rate_override = 1;
        o.stats.rate_hz = rate;
        return i + 1;
    }
    if (std::strcmp(word, "-kr") == 0) {
        if (!has_value) NotEnough(word);
        const long long rate = Integer(argv[i + 1]);
        if (rate != 1 && rate != 2 && rate != 5 && rate != 10) Incorrect(word);
        o.kml.output_rate_hz = static_cast<uint32_t>(rate);
        return i + 1;
    }
    if (std::strcmp(word, "-b") == 0) {
        o.kml.show_base = 1;
        return i;
    }
    if (std::strcmp(word, "-hm") == 0) {
        o.csv.heading_mode = 1;
        o.kml.heading_mode = 1;
        o.plt.heading_mode = 1;
        o.stats.heading_mode = 1;
        return i;
    }
    if (std::strcmp(word, "-ho") == 0) {
        if (!has_value) NotEnough(word);
        const double offset = std::atof(argv[i + 1]);
        if (!(offset >= -HEADING_OFFSET_LIMIT_DEG && offset <= HEADING_OFFSET_LIMIT_DEG)) Incorrect(word);
        o.csv.heading_offset_deg = offset;
        o.kml.heading_offset_deg = offset;
        o.plt.heading_offset_deg = offset;
        o.stats.heading_offset_deg = offset;
        return i + 1;
    }
    if (std::strcmp(word, "-tow") == 0) {
        if (i + 2 >= argc) NotEnough(word);
        const long long begin = Integer(argv[i + 1]);
        if (begin < 0 || begin >= TOW_LIMIT_S) Incorrect(word);
        o.gtm.tow_begin_s = static_cast<uint32_t>(begin);
        const long long end = Integer(argv[i + 2]);
        if (end < 0 || end >= TOW_LIMIT_S) Incorrect(word);
        o.gtm.tow_end_s = static_cast<uint32_t>(end);
        o.gtm.tow_range_enabled = 1;
        return i + 2;
    }
    if (std::strcmp(word, "-t") == 0) {
        if (!has_value) NotEnough(word);
        GT_FormatCut(o.plt.title, sizeof o.plt.title, "%s - ", argv[i + 1]);
        GT_FormatCut(o.stats.title, sizeof o.stats.title, "%s - ", argv[i + 1]);
        return i + 1;
    }
    if (std::strcmp(word, "-gicons") == 0) {
        o.kml.viewer_icons = 1;
        return i;
    }
    if (std::strcmp(word, "-ig") == 0) {
        o.gtm.ignore_ins_cleared = 1;
        return i;
    }
    if (std::strcmp(word, "-ii") == 0) {
        o.gtm.ignore_ins_set = 1;
        return i;
    }
    return -1;
}

// Regular files only: links and everything else are skipped. Some file
// systems never fill in the entry type; the file system is asked then.
bool IsRegularFile(const char* dir, const dirent* entry)
{
    if (entry->d_type == DT_REG) return true;
    if (entry->d_type != DT_UNKNOWN) return false;
    char path[TEXT_LEN];
    GT_FormatCut(path, sizeof path, "%s%s", dir, entry->d_name);
    struct stat st;
    return lstat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Converts every matching file of one directory; returns how many were
// handed to the conversion. A stop by the user ends the process.
uint32_t ConvertMatches(const char* dir, const char* pattern, const Options& o, uint32_t converted)
{
    DIR* listing = opendir(dir);
    if (listing == nullptr) Fail("\nERROR: Cannot open selected directory.\n", false);
    uint32_t count = 0;
    while (const dirent* entry = readdir(listing)) {
        if (fnmatch(pattern, entry->d_name, 0) != 0) continue;
        if (!IsRegularFile(dir, entry)) continue;
        if (converted + count == 0) std::printf(" Press ESC to stop.\n");
        char path[TEXT_LEN];
        GT_FormatCut(path, sizeof path, "%s%s", dir, entry->d_name);
        std::printf("%s      ", path);
        std::fflush(stdout);
        const uint32_t result = GT_ConvertQB2GTM(GT_PROGRAM_NAME, path, &o.gtm, &o.kml, &o.plt, &o.csv, &o.stats,
                                                 ProgressIndicator);
        if (result == GT_CONVERT_STOPPED) {
            std::fflush(stdout);
            std::exit(1);
        }
        ++count;
        std::printf("\n");
    }
    closedir(listing);
    return count;
}

}  // namespace

int main(int argc, char** argv)
{
    // One key per read, so that no key waits unseen in a stream buffer.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::printf("%s v%s.", GT_PROGRAM_NAME, GT_PROGRAM_VERSION);

    Options o{};
    o.stats.rate_hz = GT_DEFAULT_RATE_HZ;

    if (argc < 2) {
        std::printf("  Converts Quill Binary Protocol log file(s) to CSV, KML, PLT and statistic files.\n");
        Fail("ERROR: not enough parameters.\n", true);
    }

    char file_name[TEXT_LEN] = "";
    for (int i = 1; i < argc; ++i) {
        const int last = Option(argc, argv, i, o);
        if (last < 0) GT_FormatCut(file_name, sizeof file_name, "%s", argv[i]);
        else i = last;
    }
    if (file_name[0] == '\0') Fail("\nERROR: file name is empty.\n", false);

    char patterns[2][TEXT_LEN];
    int pattern_count = 1;
    if (std::strchr(file_name, '.') == nullptr) {
        GT_FormatCut(patterns[0], TEXT_LEN, "%s.qbp.json", file_name);
        GT_FormatCut(patterns[1], TEXT_LEN, "%s.qbp", file_name);
        pattern_count = 2;
    } else {
        GT_FormatCut(patterns[0], TEXT_LEN, "%s", file_name);
    }

    char dir[TEXT_LEN] = "./";
    char pattern[TEXT_LEN];
    uint32_t converted = 0;
    for (int p = 0; p < pattern_count; ++p) {
        const char* slash = std::strrchr(patterns[p], '/');
        if (slash != nullptr) {
            const int dir_len = static_cast<int>(slash - patterns[p]) + 1;
            GT_FormatCut(dir, sizeof dir, "%.*s", dir_len, patterns[p]);
            GT_FormatCut(pattern, sizeof pattern, "%s", slash + 1);
        } else {
            GT_FormatCut(pattern, sizeof pattern, "%s", patterns[p]);
        }
        converted += ConvertMatches(dir, pattern, o, converted);
    }
    if (converted == 0) Fail("\nERROR: no file(s) found.\n", false);
    return 0;
}
