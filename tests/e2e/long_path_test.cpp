// File names and paths at and beyond the 1023-character limit of the text
// buffers: longer texts are cut, never overrun, and the run ends normally.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/robustness_support.h"
#include "support/support.h"

using namespace testsupport;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t text_limit = 1023;
constexpr size_t component_len = 200;

// Creates nested directories below the root whose relative path (without a
// trailing "/") is exactly length characters long, with no "." in it.
std::string make_deep_dir(const TempDir& root, size_t length)
{
    std::string path;
    while (path.size() < length) {
        if (!path.empty()) path += '/';
        size_t n = std::min(component_len, length - path.size());
        if (length - path.size() - n == 1) --n;  // never leave room for a lone "/"
        path += std::string(n, 'd');
    }
    std::filesystem::create_directories(root.file(path));
    return path;
}

Bytes small_log()
{
    Bytes log = {'j', 'u', 'n', 'k'};
    for (uint32_t tow_ms = 302400000; tow_ms < 302400300; tow_ms += 100) {
        const Bytes f = frame(258, 0x42A1, Payload().u16(2345).u32(tow_ms).i32(0).u8(1));
        log.insert(log.end(), f.begin(), f.end());
    }
    return log;
}

void expect_clean_exit(const RunResult& r, int status)
{
    EXPECT_EQ(r.status, status) << r.output;
    EXPECT_FALSE(has_sanitizer_report(r.output)) << r.output;
}

void expect_all_bytes_counted(const std::string& stats_path, size_t size)
{
    const StatsBytes bytes = read_stats_bytes(stats_path);
    ASSERT_TRUE(bytes.found) << stats_path;
    EXPECT_EQ(bytes.valid + bytes.invalid, size);
    EXPECT_EQ(bytes.invalid, 4u);
}

TEST(LongPathTest, FileNameOverLimitFindsNothing)
{
    TempDir dir;
    const RunResult r = run_navdigest({std::string(2000, 'a')}, dir.path());
    expect_clean_exit(r, 1);
    EXPECT_NE(r.output.find("ERROR: no file(s) found."), std::string::npos) << r.output;
}

TEST(LongPathTest, DirectoryPartCutAwayFindsNothing)
{
    TempDir dir;
    const RunResult r = run_navdigest({std::string(1500, 'd') + "/run.qbp"}, dir.path());
    expect_clean_exit(r, 1);
    EXPECT_NE(r.output.find("ERROR: no file(s) found."), std::string::npos) << r.output;
}

TEST(LongPathTest, PathOfExactlyTheLimitIsConverted)
{
    TempDir dir;
    const std::string deep = make_deep_dir(dir, text_limit - std::string("/run.qbp").size());
    const Bytes log = small_log();
    write_bytes(dir.file(deep + "/run.qbp"), log);

    const std::string arg = deep + "/run.qbp";
    ASSERT_EQ(arg.size(), text_limit);
    expect_clean_exit(run_navdigest({arg}, dir.path()), 0);
    expect_all_bytes_counted(dir.file("run-stats.txt"), log.size());
}

TEST(LongPathTest, PathOverTheLimitIsCut)
{
    TempDir dir;
    const std::string deep = make_deep_dir(dir, text_limit - std::string("/run.qbp").size());
    write_bytes(dir.file(deep + "/run.qbp"), small_log());

    // Two characters too long: the cut name ends in "run.q", which matches nothing.
    const RunResult r = run_navdigest({"./" + deep + "/run.qbp"}, dir.path());
    expect_clean_exit(r, 1);
    EXPECT_NE(r.output.find("ERROR: no file(s) found."), std::string::npos) << r.output;
    EXPECT_FALSE(file_exists(dir.file("run-stats.txt")));
}

TEST(LongPathTest, AppendedExtensionsAreCutToTheLimit)
{
    TempDir dir;
    const std::string deep = make_deep_dir(dir, text_limit - std::string("/run.qbp").size());
    const Bytes log = small_log();
    write_bytes(dir.file(deep + "/run.qbp"), log);

    // Without a "." the extensions are appended: both patterns are cut to
    // ".../run.qbp", so the log is found through each of them.
    const std::string arg = deep + "/run";
    expect_clean_exit(run_navdigest({arg}, dir.path()), 0);
    expect_all_bytes_counted(dir.file("run-stats.txt"), log.size());
}

TEST(LongPathTest, EntryNamePushingThePathOverTheLimit)
{
    TempDir dir;
    const std::string deep = make_deep_dir(dir, 900);
    write_bytes(dir.file(deep + "/" + std::string(200, 'r') + ".qbp"), small_log());

    // The path of the listed entry is longer than 1023 characters: it is
    // reported and skipped, never cut to another file's path.
    const RunResult r = run_navdigest({deep + "/*.qbp"}, dir.path());
    expect_clean_exit(r, 2);
    EXPECT_NE(r.output.find(".qbp: path longer than 1023 characters, skipped\n"), std::string::npos) << r.output;
    EXPECT_EQ(list_dir(dir.path()).size(), 1u);
}

TEST(LongPathTest, LongBaseNamesWithTowDirectory)
{
    TempDir dir;
    const std::string fits(200, 'b');
    const std::string too_long(240, 'c');  // its sub-directory name exceeds what the file system allows
    write_bytes(dir.file(fits + ".qbp"), small_log());
    write_bytes(dir.file(too_long + ".qbp"), small_log());

    // The one that fails makes the status 2; the other is converted.
    expect_clean_exit(run_navdigest({"-tow", "0", "604799", "*.qbp"}, dir.path()), 2);
    const std::string sub = fits + "-[000000-604799]";
    EXPECT_TRUE(file_exists(dir.file(sub + "/" + sub + "-stats.txt")));
}

}  // namespace
