// Failures of a conversion are results: the outcome Failed, one line naming
// the file and the reason, the console message where the program has one,
// and on disk the reports of the previous conversion of the log, untouched,
// with nothing of the failed one beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>
#include <vector>

#include "frontend/cli.h"
#include "navdigest.h"
#include "support/golden_support.h"
#include "support/support.h"

using namespace navdigest;

namespace {

using testsupport::TempDir;

// Every file a conversion of run.qbp (the golden log) makes.
const std::vector<std::string> run_files = {
    "run-msg.csv",      "run.csv",          "run-trk.csv",     "run-ins.csv",        "run.kml",
    "run-stats.txt",    "run-trj.plt",      "run-alt.plt",     "run-bsln.plt",       "run-bsln-trj.plt",
    "run-spd.plt",      "run-svs.plt",      "run-corr-age.plt", "run-trk.plt",       "run-trk-GPS.plt",
    "run-trk-GLONASS.plt", "run-trk-Galileo.plt", "run-trk-BeiDou.plt", "run-trk-SBAS.plt", "run-errors.bin",
};

// What each file of the directory holds (a directory: "<directory>").
std::map<std::string, std::string> Snapshot(const std::string& dir)
{
    static const std::string directory_mark = "<directory>";
    std::map<std::string, std::string> files;
    for (const std::string& name : testsupport::list_dir(dir)) {
        struct stat st;
        std::string path = dir;
        path.append("/").append(name);
        if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) files[name] = directory_mark;
        else files[name] = testsupport::read_file(path);
    }
    return files;
}

class ConvertFailureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(getcwd(saved_cwd_, sizeof saved_cwd_), nullptr);
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        const std::vector<uint8_t> log = testsupport::golden_log();
        testsupport::write_bytes("run.qbp", log);
        // The reports of an earlier conversion of the log.
        for (const std::string& name : run_files) testsupport::write_file(name, "previous " + name);
    }
    void TearDown() override { ASSERT_EQ(chdir(saved_cwd_), 0); }

    // Converts the input as the program does; returns what it printed.
    std::string Convert(const std::string& input, Outcome expected)
    {
        testing::internal::CaptureStdout();
        Conversion conversion(input, options_, &console_);
        EXPECT_EQ(conversion.run(), expected) << input;
        summary_ = conversion.summary();
        return testing::internal::GetCapturedStdout();
    }

    TempDir dir_;
    char saved_cwd_[PATH_MAX] = {};
    Options options_;
    ConsoleObserver console_;
    Summary summary_;
};

struct FailureCase {
    const char* name;
    std::function<void(Options&)> prepare;  // in the run directory
    const char* input;
    const char* console;
    const char* failure;
};

void InTheWay(const char* name)
{
    std::remove(name);
    ASSERT_EQ(mkdir(name, 0755), 0);
}

const FailureCase failure_cases[] = {
    {"not a QBP log", [](Options&) { testsupport::write_file("run.json", testsupport::golden_log_json()); },
     "run.json", "", "run.json: not a QBP log (the name ends in neither .qbp nor .qbp.json)"},
    {"no extension", [](Options&) { testsupport::write_file("run", "x"); }, "run", "",
     "run: not a QBP log (the name ends in neither .qbp nor .qbp.json)"},
    {"input missing", [](Options&) { std::remove("run.qbp"); }, "run.qbp",
     "\nERROR: Cannot open input file run.qbp\n", "run.qbp: cannot open: No such file or directory"},
    {"input unreadable", [](Options&) { InTheWay("run.qbp"); }, "run.qbp", "",
     "run.qbp: read error: Is a directory"},
    {"report in the way", [](Options&) { InTheWay("run.kml"); }, "run.qbp",
     "\nERROR: Cannot create output file run.kml\n", "run.kml: cannot create: Is a directory"},
    {"errors file in the way", [](Options&) { InTheWay("run-errors.bin"); }, "run.qbp",
     "\nERROR: Cannot create output file run-errors.bin\n", "run-errors.bin: cannot create: Is a directory"},
    {"tracking script in the way", [](Options&) { InTheWay("run-trk-Galileo.plt"); }, "run.qbp", "",
     "run-trk-Galileo.plt: cannot create: Is a directory"},
    {"sub-directory in the way",
     [](Options& o) {
         o.tow_range = {true, 101, 103};
         testsupport::write_file("run-[000101-000103]", "");
     },
     "run.qbp", "\nERROR: Cannot create directory run-[000101-000103]/\n",
     "run-[000101-000103]/: cannot create directory: File exists"},
};

class ConvertFailureCases : public ConvertFailureTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ConvertFailureCases, FailureIsAResultAndChangesNoReport)
{
    const FailureCase& c = GetParam();
    c.prepare(options_);
    const std::map<std::string, std::string> before = Snapshot(dir_.path());
    EXPECT_EQ(Convert(c.input, Outcome::Failed), c.console);
    EXPECT_EQ(summary_.failure, c.failure);
    EXPECT_EQ(Snapshot(dir_.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Table, ConvertFailureCases, ::testing::ValuesIn(failure_cases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (ch == ' ' || ch == '-') ch = '_';
                             return n;
                         });

// A name longer than the file system takes cannot be created; nothing of
// the conversion is left.
TEST_F(ConvertFailureTest, NameOverTheFileSystemsLimit)
{
    const std::string base(NAME_MAX - 6, 'n');  // "<base>.qbp" fits, "<base>-msg.csv" does not
    ASSERT_EQ(rename("run.qbp", (base + ".qbp").c_str()), 0);
    const std::map<std::string, std::string> before = Snapshot(dir_.path());
    EXPECT_EQ(Convert(base + ".qbp", Outcome::Failed), "\nERROR: Cannot create output file " + base + "-msg.csv\n");
    EXPECT_EQ(summary_.failure, base + "-msg.csv: cannot create: File name too long");
    EXPECT_EQ(Snapshot(dir_.path()), before);
}

// A file that cannot grow (here: the process's file-size limit, as a full
// disk would) fails the conversion naming the report, and no report of the
// conversion is put in place.
TEST_F(ConvertFailureTest, WriteErrorNamesTheReportAndPublishesNothing)
{
    const std::map<std::string, std::string> before = Snapshot(dir_.path());
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipe_fds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        // The golden run's message log is 4299 bytes; every other report is smaller than 4096
        // but the KML.
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
        Conversion conversion("run.qbp", Options());
        const Outcome outcome = conversion.run();
        const std::string failure = conversion.summary().failure;
        if (write(pipe_fds[1], failure.data(), failure.size()) < 0) _exit(3);
        _exit(outcome == Outcome::Failed ? 0 : 1);
    }
    close(pipe_fds[1]);
    std::string failure;
    char buf[256];
    for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) > 0;) failure.append(buf, static_cast<size_t>(n));
    close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(failure, "run-msg.csv: cannot write: File too large");
    EXPECT_EQ(Snapshot(dir_.path()), before);
}

TEST_F(ConvertFailureTest, SuccessReplacesEveryPreviousReport)
{
    EXPECT_EQ(Convert("run.qbp", Outcome::Done), "");
    EXPECT_EQ(summary_.failure, "");
    for (const std::string& name : run_files)
        EXPECT_NE(testsupport::read_file(name), "previous " + name) << name;
    std::vector<std::string> expected = run_files;
    expected.push_back("run.qbp");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(testsupport::list_dir(dir_.path()), expected);
}

}  // namespace
