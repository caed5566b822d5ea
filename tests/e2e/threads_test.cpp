// A conversion on two threads with the real binary: --threads and its
// values, the same files with one thread and with two, and a stop by ESC or
// by a signal that ends a conversion on two threads exactly as it ends one
// on a single thread: the same exit status, the same files left.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "model/qbp_records.h"
#include "support/matrix_support.h"
#include "support/support.h"

using namespace testsupport;

namespace {

const std::vector<std::string> thread_counts = {"1", "2"};

// A log of heartbeat frames: many blocks, so that a stop that comes after
// the first progress display comes long before its end.
void write_long_log(const std::string& path)
{
    const std::vector<uint8_t> f = frame(navdigest::QBP_MSG_HEARTBEAT, 1, Payload().u32(0x80000000u).data());
    std::vector<uint8_t> log;
    log.reserve((32u << 20) + f.size());
    while (log.size() < (32u << 20)) log.insert(log.end(), f.begin(), f.end());
    write_bytes(path, log);
}

TEST(Threads, ValueIsOneOrTwo)
{
    TempDir dir;
    write_file(dir.file("a.qbp"), matrix_input_bytes("run.qbp"));
    for (const std::string value : {"0", "3", "x", "", "2x"}) {
        const RunResult r = run_navdigest({"--threads", value, "a.qbp"}, dir.path());
        EXPECT_EQ(r.status, 1) << value;
        EXPECT_NE(r.output.find("ERROR: incorrect value for --threads option."), std::string::npos) << r.output;
    }
    const RunResult r = run_navdigest({"a.qbp", "--threads"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("ERROR: not enough parameters for --threads option."), std::string::npos) << r.output;
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"a.qbp"});
}

TEST(Threads, OneAndTwoWriteTheSameFiles)
{
    for (const std::string input : {"drive.qbp", "drive.qbp.json", "run.qbp"}) {
        SCOPED_TRACE(input);
        std::vector<Manifest> manifests;
        for (const std::string& threads : thread_counts) {
            TempDir dir;
            write_file(dir.file(input), matrix_input_bytes(input));
            const RunResult r = run_navdigest({"--threads", threads, "-b", input}, dir.path());
            EXPECT_EQ(r.status, 0) << r.output;
            manifests.push_back({r.status, "", directory_manifest(dir.path())});
        }
        for (const std::string& d : manifest_differences(manifests[0], manifests[1], false)) ADD_FAILURE() << d;
        EXPECT_GT(manifests[0].entries.size(), 10u);
    }
}

TEST(ThreadsStop, EscEndsTwoThreadsAsItEndsOne)
{
    std::vector<std::vector<std::string>> left;
    for (const std::string& threads : thread_counts) {
        SCOPED_TRACE(threads);
        TempDir dir;
        write_long_log(dir.file("a.qbp"));
        const RunResult r = run_navdigest_on_terminal({"--threads", threads, "a.qbp"}, dir.path(), "\x1b");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(" - aborted"), std::string::npos) << r.output;
        left.push_back(list_dir(dir.path()));
    }
    EXPECT_EQ(left[0], left[1]);
    for (const std::string& name : left[1]) EXPECT_TRUE(name == "a.qbp" || name == "a-errors.bin") << name;
}

TEST(ThreadsStop, SignalsEndTwoThreadsAsTheyEndOne)
{
    // Not SIGINT: the shell starts its background jobs with it ignored, and
    // the program leaves an ignored signal ignored.
    for (const int signal : {SIGTERM, SIGHUP}) {
        std::vector<std::vector<std::string>> left;
        for (const std::string& threads : thread_counts) {
            SCOPED_TRACE(std::to_string(signal) + " with " + threads + " thread(s)");
            TempDir dir;
            write_long_log(dir.file("a.qbp"));
            // The signal comes once the conversion has drawn its first percentage.
            const std::string console = shell_quote(dir.file("console.txt"));
            const std::string command = shell_quote(NAVDIGEST_BIN) + " --threads " + threads + " a.qbp > " + console +
                                        " 2>&1 & pid=$!; until grep -q '%)' " + console +
                                        " || ! kill -0 $pid; do sleep 0.01; done; kill -" + std::to_string(signal) +
                                        " $pid; wait $pid; echo status=$?";
            const RunResult r = run_command(command, dir.path());
            EXPECT_NE(r.output.find("status=" + std::to_string(128 + signal)), std::string::npos)
                << r.output << read_file(dir.file("console.txt"));
            left.push_back(list_dir(dir.path()));
        }
        EXPECT_EQ(left[0], left[1]);
        for (const std::string& name : left[1]) {
            EXPECT_TRUE(name == "a.qbp" || name == "a-errors.bin" || name == "console.txt") << name;
        }
    }
}

}  // namespace
