// A conversion on two threads with the real binary: --threads and its
// values, the same files with one thread and with two, and a stop by ESC or
// by a signal, or a write error on the second thread, that ends a conversion
// on two threads exactly as it ends one on a single thread: the same exit
// status, the same files left.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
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
    testsupport::write_long_log(path, 32u << 20);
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

// SIGINT straight to the program (no shell in between, which would start it
// with SIGINT ignored) in the middle of a synthesised drive: the epochs keep
// the worker busy with the message log and the KML track when the signal
// comes. Status 130, no report and no unfinished file left, and the program
// ends within a moment instead of converting the rest of the log.
TEST(ThreadsStop, InterruptEndsADriveAtOnceAndLeavesNothing)
{
    TempDir dir;
    const RunResult made =
        run_command(tool_path("qbpsynth") + " --rate 10 --size-mb 160 -o drive.qbp", dir.path());
    ASSERT_EQ(made.status, 0) << made.output;
    for (const std::string& threads : thread_counts) {
        SCOPED_TRACE(threads + " thread(s)");
        const std::string console = dir.file("console.txt");
        const pid_t pid = fork();
        ASSERT_NE(pid, -1);
        if (pid == 0) {
            signal(SIGINT, SIG_DFL);
            const int in = open("/dev/null", O_RDONLY);
            const int out = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || out < 0 || chdir(dir.path().c_str()) != 0) _exit(126);
            dup2(in, 0);
            dup2(out, 1);
            dup2(out, 2);
            execl(NAVDIGEST_BIN, NAVDIGEST_BIN, "--threads", threads.c_str(), "drive.qbp", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Mid-run: the reports are open under their unfinished names and a
        // few hundred milliseconds of the drive have been converted.
        const auto unfinished = [&] {
            for (const std::string& name : list_dir(dir.path())) {
                if (name.find(".navdigest-unfinished-") != std::string::npos) return true;
            }
            return false;
        };
        int status = 0;
        for (int i = 0; i < 3000 && !unfinished() && waitpid(pid, &status, WNOHANG) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(unfinished()) << read_file(console);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the conversion ended before the signal";
        const auto signalled = std::chrono::steady_clock::now();
        kill(pid, SIGINT);
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const auto took = std::chrono::steady_clock::now() - signalled;
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 130) << read_file(console);
        // Generous for a sanitizer build on a busy machine: the rest of the
        // log would take many times longer.
        EXPECT_LT(took, std::chrono::seconds(3));
        EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"console.txt", "drive.qbp"}));
    }
}

// A disk that fills up while the second thread writes the message log (its
// buffer is written out many times during a drive of 24 MB): the conversion
// fails with the report's one line, exactly as on one thread, and the
// previous reports stay as they were.
TEST(ThreadsFaults, WriteErrorOnTheSecondThreadFailsTheConversion)
{
    TempDir dir;
    const RunResult made = run_command(tool_path("qbpsynth") + " --rate 10 --size-mb 24 -o drive.qbp", dir.path());
    ASSERT_EQ(made.status, 0) << made.output;
    write_file(dir.file("drive-msg.csv"), "previous");
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The sanitizers' runtime is then not the first library loaded.
    const std::string asan_options =
        std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
    for (const std::string& threads : thread_counts) {
        SCOPED_TRACE(threads + " thread(s)");
        const std::string command = "env " + shell_quote(asan_options) + " LD_PRELOAD=" +
                                    shell_quote(NAVDIGEST_FAULT_SHIM) +
                                    " NAVDIGEST_FAULT=write:28:drive-msg.csv:1000000 " + shell_quote(NAVDIGEST_BIN) +
                                    " --threads " + threads + " drive.qbp </dev/null >/dev/null 2>err.txt; echo status=$?";
        const RunResult r = run_command(command, dir.path());
        EXPECT_NE(r.output.find("status=2"), std::string::npos) << r.output;
        EXPECT_EQ(read_file(dir.file("err.txt")), "navdigest: drive-msg.csv: cannot write: No space left on device\n");
        EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"drive-msg.csv", "drive.qbp", "err.txt"}));
        EXPECT_EQ(read_file(dir.file("drive-msg.csv")), "previous");
    }
}

}  // namespace
