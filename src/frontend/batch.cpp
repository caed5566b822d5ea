// The file batch: one or two directory-plus-pattern searches, and a
// conversion per matching regular file, in directory order.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <vector>

#include "frontend/cli.h"
#include "writers/html_index.h"

namespace navdigest {

namespace {

constexpr int TEXT_LEN = 1024;  // 1023 characters and the terminator
constexpr const char* INDEX_NAME = "index.html";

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
// handed to a conversion. A stop by the user ends the process.
uint32_t ConvertMatches(const char* dir, const char* pattern, const Options& options, uint32_t converted,
                        std::vector<IndexEntry>& pages)
{
    DIR* listing = opendir(dir);
    if (listing == nullptr) {
        std::printf("%s\n", "\nERROR: Cannot open selected directory.\n");
        std::exit(1);
    }
    ConsoleObserver console;
    const Progress progress = [](double percent) { return ProgressIndicator(percent) != 0; };
    uint32_t count = 0;
    while (const dirent* entry = readdir(listing)) {
        if (fnmatch(pattern, entry->d_name, 0) != 0) continue;
        if (!IsRegularFile(dir, entry)) continue;
        if (converted + count == 0) std::printf(" Press ESC to stop.\n");
        char path[TEXT_LEN];
        GT_FormatCut(path, sizeof path, "%s%s", dir, entry->d_name);
        std::printf("%s      ", path);
        std::fflush(stdout);
        Conversion conversion(path, options, &console);
        if (conversion.run(progress) == Outcome::Stopped) {
            std::fflush(stdout);
            std::exit(1);
        }
        const Summary& summary = conversion.summary();
        if (summary.outcome == Outcome::Done && !summary.html_page.path.empty())
            pages.push_back({summary.html_page.path, summary.html_page.json});
        ++count;
        std::printf("\n");
    }
    closedir(listing);
    return count;
}

// With several pages, an index beside them links them all. A page of the
// same name (a log named "index") keeps its name and the batch has no index.
void WriteIndex(const std::vector<IndexEntry>& pages)
{
    if (pages.size() < 2) return;
    for (const IndexEntry& page : pages) {
        if (page.page == INDEX_NAME) {
            std::fprintf(stderr, "%s: %s: not written: a log's page has that name\n", GT_PROGRAM_NAME, INDEX_NAME);
            return;
        }
    }
    const int error = write_html_index(INDEX_NAME, pages);
    if (error != 0) std::fprintf(stderr, "%s: %s: cannot write: %s\n", GT_PROGRAM_NAME, INDEX_NAME, std::strerror(error));
}

}  // namespace

uint32_t convert_batch(const char* file_name, const Options& options)
{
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
    std::vector<IndexEntry> pages;
    for (int p = 0; p < pattern_count; ++p) {
        const char* slash = std::strrchr(patterns[p], '/');
        if (slash != nullptr) {
            const int dir_len = static_cast<int>(slash - patterns[p]) + 1;
            GT_FormatCut(dir, sizeof dir, "%.*s", dir_len, patterns[p]);
            GT_FormatCut(pattern, sizeof pattern, "%s", slash + 1);
        } else {
            GT_FormatCut(pattern, sizeof pattern, "%s", patterns[p]);
        }
        converted += ConvertMatches(dir, pattern, options, converted, pages);
    }
    if (options.html) WriteIndex(pages);
    return converted;
}

}  // namespace navdigest
