// The batch with the real binary: several files at once (-j), the output
// directory (-o), name clashes, the JSON statistics and the summary, the
// GNU parallel recipe of docs/campaigns.md, stops by ESC and by signals, and
// how the program treats its terminal and its standard input.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "model/qbp_records.h"
#include "support/matrix_support.h"
#include "support/sha256.h"
#include "support/support.h"

using namespace testsupport;

namespace {

namespace fs = std::filesystem;


// A batch of mixed logs under names that write different reports: binary
// and JSON, faults, empty, lines that are no JSON (console messages), and
// one whose KML report has a directory in its way (a failure).
const std::vector<std::string> mixed_names = {"a.qbp", "b.qbp.json", "c.qbp", "d.qbp.json", "e.qbp",
                                              "f.qbp.json", "g.qbp", "h.qbp"};

// Puts the eight logs of mixed_names into dir, each filled from a fixture through
// matrix_input_bytes. f.qbp.json starts with a line that is no JSON and a stray object, and ends
// with an unmatched closing brace after a whole JSON log. g.qbp is empty. The directory h.kml must
// exist before the run, because the conversion of h.qbp then cannot create its KML report.
void write_mixed_batch(const std::string& dir)
{
    write_file(dir + "/a.qbp", matrix_input_bytes("run.qbp"));
    write_file(dir + "/b.qbp.json", matrix_input_bytes("run.qbp.json"));
    write_file(dir + "/c.qbp", matrix_input_bytes("drive.qbp"));
    write_file(dir + "/d.qbp.json", matrix_input_bytes("drive.qbp.json"));
    write_file(dir + "/e.qbp", matrix_input_bytes("long.qbp"));
    write_file(dir + "/f.qbp.json", "not json\n{\"sender\": 1}\n" + matrix_input_bytes("run.qbp.json") + "}\n");
    write_file(dir + "/g.qbp", "");
    write_file(dir + "/h.qbp", matrix_input_bytes("run.qbp"));
    fs::create_directory(dir + "/h.kml");
}

// Takes the options by value and appends the eight names after them. The program therefore sees
// every option first and then the names in the order that the console and summary checks expect.
std::vector<std::string> with_names(std::vector<std::string> args)
{
    args.insert(args.end(), mixed_names.begin(), mixed_names.end());
    return args;
}

// Counts every occurrence of part in text. It searches again from one character past each match,
// so overlapping matches count: count("aaa", "aa") is 2. An empty part matches at every position,
// so it counts text.size() + 1.
int count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Converts the same batch in two separate directories, once with -j 1 and once with -j 2. Running
// two at a time must change neither the reports nor the console text.
TEST(BatchJobs, TwoAtOnceWriteWhatOneAtATimeWrites)
{
    TempDir one;
    TempDir two;
    write_mixed_batch(one.path());
    write_mixed_batch(two.path());
    const RunResult r1 = run_navdigest(with_names({"-j", "1"}), one.path());
    const RunResult r2 = run_navdigest(with_names({"-j", "2"}), two.path());
    // Every log but h.qbp converts, so the run as a whole ends with 2 and not 0.
    EXPECT_EQ(r1.status, 2) << r1.output;  // h.qbp failed
    EXPECT_EQ(r2.status, 2) << r2.output;

    // Every report byte for byte; the statistics' time stamps aside.
    const std::vector<ManifestEntry> m1 = directory_manifest(one.path());
    const std::vector<ManifestEntry> m2 = directory_manifest(two.path());
    // Guards the comparison below: two empty or nearly empty manifests would match and pass for
    // nothing.
    ASSERT_GT(m1.size(), 100u);
    Manifest a{0, "", m1};
    Manifest b{0, "", m2};
    // Each difference becomes its own failure, so a broken run lists every report that differs
    // instead of stopping at the first.
    for (const std::string& d : manifest_differences(a, b, false)) ADD_FAILURE() << d;

    // The console: each file's lines whole and in input order, as one at a time prints them.
    EXPECT_EQ(normalise_console(r2.output), normalise_console(r1.output));
    const std::string console = normalise_console(r2.output);
    // Each search starts at the previous match, so a name that is found only before the name ahead
    // of it in the list fails the order check.
    size_t at = 0;
    for (const std::string& name : mixed_names) {
        const size_t found = console.find("./" + name + "      ", at);
        ASSERT_NE(found, std::string::npos) << name << "\n" << console;
        at = found;
    }
    // b.qbp.json's two parse errors must come straight after its own line and before c.qbp's line.
    // Under -j 2 this shows that a file's messages are not mixed in with another file's.
    EXPECT_NE(console.find("./b.qbp.json      ERROR: failed to parse JSON in line 45\n"
                           "ERROR: failed to parse JSON in line 51\n\n./c.qbp      \n"),
              std::string::npos)
        << console;
    // The KML failure follows h.qbp's line, and a navdigest: line comes after the blank line.
    EXPECT_NE(console.find("./h.qbp      \nERROR: Cannot create output file h.kml\n\nnavdigest: "), std::string::npos)
        << console;
}

// Every bad value must give the -j message. a.qbp does not exist yet, so a status of 1 alone could
// also come from "no file found".
TEST(BatchJobs, JobsValueIsChecked)
{
    TempDir dir;
    for (const char* value : {"-1", "x", "257", "2x"}) {
        const RunResult r = run_navdigest({"-j", value, "a.qbp"}, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find("ERROR: incorrect value for -j option."), std::string::npos) << r.output;
    }
    write_file(dir.file("a.qbp"), matrix_input_bytes("run.qbp"));
    // Only after the input exists is -j 0 checked, and it must convert the log.
    EXPECT_EQ(run_navdigest({"-j", "0", "a.qbp"}, dir.path()).status, 0);  // one per core
    EXPECT_TRUE(file_exists(dir.file("a-stats.txt")));
}

// The -o value holds a nested path with a space. Both levels must be created, and nothing may be
// written beside the input.
TEST(BatchOutputDir, ReportsGoUnderTheDirectoryAndTowInsideIt)
{
    TempDir dir;
    write_file(dir.file("a.qbp"), matrix_input_bytes("run.qbp"));
    RunResult r = run_navdigest({"-o", "out/day 1", "a.qbp"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"a.qbp", "out"}));
    const std::vector<std::string> reports = list_dir(dir.file("out/day 1"));
    // At least 15 reports land in the output directory.
    EXPECT_GE(reports.size(), 15u);
    EXPECT_TRUE(file_exists(dir.file("out/day 1/a-stats.txt")));
    EXPECT_TRUE(file_exists(dir.file("out/day 1/a-trk-GPS.plt")));

    // The same reports as in the working directory.
    TempDir plain;
    write_file(plain.file("a.qbp"), matrix_input_bytes("run.qbp"));
    ASSERT_EQ(run_navdigest({"a.qbp"}, plain.path()).status, 0);
    // The input is removed so that both manifests hold reports only and can be compared entry by
    // entry.
    fs::remove(plain.file("a.qbp"));
    Manifest here{0, "", directory_manifest(plain.path())};
    Manifest there{0, "", directory_manifest(dir.file("out/day 1"))};
    for (const std::string& d : manifest_differences(here, there, false)) ADD_FAILURE() << d;

    // With -tow, the range sub-directory is created inside -o's directory. Its name pads each
    // bound to six digits, so 101 becomes 000101. The errors file inside it keeps the plain base
    // name.
    r = run_navdigest({"-o", "out", "-tow", "101", "103", "a.qbp"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(file_exists(dir.file("out/a-[000101-000103]/a-[000101-000103]-stats.txt")));
    EXPECT_TRUE(file_exists(dir.file("out/a-[000101-000103]/a-errors.bin")));

    // A file where the directory would be fails that file: status 2.
    write_file(dir.file("blocker"), "");
    // blocker is a regular file, so blocker/x cannot be created as a directory. This fails that
    // one file with status 2, not with a usage error.
    r = run_navdigest({"-o", "blocker/x", "a.qbp"}, dir.path());
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("ERROR: Cannot create directory blocker/x/"), std::string::npos) << r.output;
}

// x/drive.qbp, y/drive.qbp and y/drive.qbp.json would all write drive-* reports in the working
// directory, while y/other.qbp clashes with none of them.
TEST(BatchNames, ClashesAreReportedBeforeAnythingIsWritten)
{
    TempDir dir;
    fs::create_directories(dir.file("x"));
    fs::create_directories(dir.file("y"));
    write_file(dir.file("x/drive.qbp"), matrix_input_bytes("run.qbp"));
    write_file(dir.file("y/drive.qbp"), matrix_input_bytes("drive.qbp"));
    write_file(dir.file("y/drive.qbp.json"), matrix_input_bytes("run.qbp.json"));
    write_file(dir.file("y/other.qbp"), matrix_input_bytes("run.qbp"));
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        const RunResult r = run_navdigest({"-j", jobs, "x/drive.qbp", "y/*"}, dir.path());
        EXPECT_EQ(r.status, 2);
        const std::string console = normalise_console(r.output);
        // The clashes come first, right under the banner (in directory order), then the conversions.
        const std::string head = console.substr(0, console.find("x/drive.qbp      "));
        // The length is pinned so that head can hold nothing but the banner line and the two skip
        // lines, and no conversion output can come before them.
        EXPECT_EQ(head.size(), std::string("navdigest v2.3.6. Press ESC to stop.\n").size() + 2 * 82 + 5) << head;
        EXPECT_NE(head.find("\nnavdigest: y/drive.qbp: skipped: its reports would overwrite those of x/drive.qbp\n"),
                  std::string::npos);
        EXPECT_NE(head.find("\nnavdigest: y/drive.qbp.json: skipped: its reports would overwrite those of x/drive.qbp\n"),
                  std::string::npos);
        // Only x/drive.qbp and y/other.qbp get a conversion line; the two skipped files print
        // none.
        EXPECT_EQ(count(console, "      \n"), 2) << console;
        // The first one's reports are whole: the golden log's.
        EXPECT_NE(read_file(dir.file("drive-stats.txt")).find("  QBP Data Length:  1374 B"), std::string::npos);
        EXPECT_TRUE(file_exists(dir.file("other-stats.txt")));
    }
}

// Runs a check script from the source tree with every argument shell-quoted. It returns the exit
// status and the output joined by a newline, so one EXPECT_EQ checks both: "0\nok\n" means status
// 0 and the text ok.
std::string python_check(const std::string& script, const std::vector<std::string>& args, const std::string& cwd)
{
    std::string command = "python3 " + shell_quote(source_dir() + "/tests/e2e/" + script);
    for (const std::string& a : args) command.append(" ").append(shell_quote(a));
    const RunResult r = run_command(command, cwd);
    return std::to_string(r.status) + "\n" + r.output;
}

// -r 4 is given so the rate override also reaches the JSON figures. The empty g.qbp must still
// give a JSON report that matches its text report.
TEST(BatchStatsJson, EveryFigureOfTheTextReportWithTheInputsDigest)
{
    TempDir dir;
    write_file(dir.file("a.qbp"), matrix_input_bytes("run.qbp"));
    write_file(dir.file("c.qbp"), matrix_input_bytes("drive.qbp"));
    write_file(dir.file("d.qbp.json"), matrix_input_bytes("drive.qbp.json"));
    write_file(dir.file("g.qbp"), "");
    const RunResult r = run_navdigest({"--stats-json", "-r", "4", "a.qbp", "c.qbp", "d.qbp.json", "g.qbp"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.output;
    for (const std::string base : {"a", "c", "d", "g"}) {
        SCOPED_TRACE(base);
        // d is the only JSON input; the other three bases come from .qbp files.
        const std::string input = base == "d" ? "d.qbp.json" : base + ".qbp";
        // Parsed by Python's json module and compared figure by figure with the text report.
        EXPECT_EQ(python_check("stats_json_check.py", {base + "-stats.json", base + "-stats.txt"}, dir.path()), "0\nok\n");
        const std::string json = read_file(dir.file(base + "-stats.json"));
        // The digest is computed here from the input's bytes, independently of the program.
        EXPECT_NE(json.find("\"sha256\": \"" + sha256_hex(read_file(dir.file(input))) + "\""), std::string::npos);
        // The path is recorded as the search found it, with the leading "./".
        EXPECT_NE(json.find("\"path\": \"./" + input + "\""), std::string::npos);
    }
    // The default reports are unchanged by it.
    TempDir plain;
    write_file(plain.file("c.qbp"), matrix_input_bytes("drive.qbp"));
    // The same log converted without --stats-json. Every file it writes, c-stats.txt aside, must
    // equal the file of the same name written in the first directory.
    ASSERT_EQ(run_navdigest({"-r", "4", "c.qbp"}, plain.path()).status, 0);
    for (const std::string& name : list_dir(plain.path())) {
        if (name == "c-stats.txt") continue;
        EXPECT_EQ(read_file(plain.file(name)), read_file(dir.file(name))) << name;
    }
}

TEST(BatchSummary, OneRowPerLogInInputOrderWithItsStatus)
{
    TempDir dir;
    write_mixed_batch(dir.path());
    // Two jobs at once, so the summary rows must still follow the order of the command line and
    // not the order in which conversions finish.
    const RunResult r = run_navdigest(with_names({"-j", "2", "--summary", "summary.csv"}), dir.path());
    ASSERT_EQ(r.status, 2) << r.output;
    EXPECT_EQ(python_check("summary_check.py", {"summary.csv", "c-stats.txt"}, dir.path()), "0\nok\n");
    const std::vector<std::string> lines = split_lines(read_file(dir.file("summary.csv")));
    // There is a header plus one row for every input, the failed one included.
    ASSERT_EQ(lines.size(), mixed_names.size() + 1);
    EXPECT_EQ(lines[0],
              "input,receiver,product_id,serial_number,start_utc,end_utc,duration_s,epochs,no_fix_percent,"
              "sps_percent,dgps_percent,rtk_float_percent,rtk_fixed_percent,dead_reckoning_percent,sbas_percent,"
              "manual_percent,simulator_percent,distance_m,valid_bytes,invalid_bytes,error_rate_percent,"
              "corrections_age_max_s,status");
    for (size_t i = 0; i < mixed_names.size(); ++i) {
        // The prefix length is the name plus three characters: "./" and the comma that ends the
        // input column.
        EXPECT_EQ(lines[i + 1].substr(0, mixed_names[i].size() + 3), "./" + mixed_names[i] + ",");
        // Index 7 is h.qbp. The junk-laden f.qbp.json and the empty g.qbp both still count as
        // done.
        EXPECT_EQ(lines[i + 1].substr(lines[i + 1].rfind(',') + 1), i == 7 ? "failed" : "done") << lines[i + 1];
    }
    // The header has 23 columns. A failed log fills only the first and the last, so 22 commas
    // leave 21 empty fields between them.
    EXPECT_EQ(lines[8], "./h.qbp,,,,,,,,,,,,,,,,,,,,,,failed");
    // The golden log: 1350 valid bytes, 24 invalid ones.
    EXPECT_NE(lines[1].find(",1350,24,1.747,"), std::string::npos) << lines[1];
}

bool have_parallel()
{
    // Runs "command -v" through the shell, which exits 0 only when parallel is found on PATH.
    return run_command("command -v parallel", "/").status == 0;
}

TEST(BatchSummary, GnuParallelRecipeMergesToTheSameSummary)
{
    if (!have_parallel()) GTEST_SKIP() << "GNU parallel is not installed (bash tools/install-deps.sh --tests)";
    TempDir dir;
    fs::create_directory(dir.file("logs"));
    write_file(dir.file("logs/a.qbp"), matrix_input_bytes("run.qbp"));
    write_file(dir.file("logs/b.qbp.json"), matrix_input_bytes("run.qbp.json"));
    write_file(dir.file("logs/c.qbp"), matrix_input_bytes("drive.qbp"));
    write_file(dir.file("logs/d.qbp.json"), matrix_input_bytes("drive.qbp.json"));
    write_file(dir.file("logs/e.qbp"), matrix_input_bytes("long.qbp"));

    // The recipe of docs/campaigns.md, with -j2 and no SSH login file.
    const std::string bin = shell_quote(NAVDIGEST_BIN);
    // GNU parallel's {/.} is the file name without its directory and last extension, so
    // logs/b.qbp.json writes into out/b.qbp. Parallel's own output is discarded. Because of the
    // &&, the merge from out runs only when every conversion succeeded.
    const RunResult p = run_command("parallel --will-cite -j2 " + bin +
                                        " --stats-json -o out/{/.} {} ::: logs/*.qbp logs/*.qbp.json >/dev/null && " +
                                        bin + " --summary campaign.csv --from-stats out",
                                    dir.path());
    ASSERT_EQ(p.status, 0) << p.output;
    // The same five logs as one batch of the program itself, with its summary written directly.
    const RunResult j = run_navdigest({"-j", "2", "-o", "batch", "--summary", "batch.csv", "logs/a.qbp",
                                       "logs/b.qbp.json", "logs/c.qbp", "logs/d.qbp.json", "logs/e.qbp"},
                                      dir.path());
    ASSERT_EQ(j.status, 0) << j.output;
    const std::string merged = read_file(dir.file("campaign.csv"));
    // There is a header plus the five logs.
    EXPECT_EQ(split_lines(merged).size(), 6u);
    // Merging the statistics JSON files must give the batch summary byte for byte.
    EXPECT_EQ(merged, read_file(dir.file("batch.csv")));
}

TEST(BatchSummary, OneThatCannotBeWrittenFailsTheRunAndLeavesNothingHalfWritten)
{
    TempDir dir;
    write_file(dir.file("c.qbp"), matrix_input_bytes("drive.qbp"));
    // A directory in the way of the summary's name.
    ASSERT_EQ(::mkdir(dir.file("s.csv").c_str(), 0755), 0);
    // The log converts, but the run still ends with 2 because its summary cannot be written.
    RunResult r = run_navdigest({"--summary", "s.csv", "c.qbp"}, dir.path());
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("navdigest: s.csv: "), std::string::npos) << r.output;
    // An earlier summary is replaced in one step, and no temporary stays.
    write_file(dir.file("old.csv"), "previous\r\n");
    r = run_navdigest({"--summary", "old.csv", "c.qbp"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.output;
    // The old content uses CRLF line ends, so any rewrite of the file differs from it.
    EXPECT_NE(read_file(dir.file("old.csv")), "previous\r\n");
    for (const std::string& name : list_dir(dir.path())) {
        // No file with this prefix may remain after the run. The signal test waits for files of
        // this prefix to appear.
        EXPECT_EQ(name.find(".navdigest-unfinished-"), std::string::npos) << name;
    }
}

TEST(BatchSummary, FromStatsNeedsSummaryAndReportsWhatItCannotRead)
{
    TempDir dir;
    // --from-stats without --summary is a usage error.
    RunResult r = run_navdigest({"--from-stats", "out"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("ERROR: --from-stats needs --summary file."), std::string::npos);
    write_file(dir.file("x-stats.json"), "{\"format\": \"something else\"}");
    // One argument is a JSON file of another format and one does not exist. Each gets its own
    // line, and both make status 2.
    r = run_navdigest({"--summary", "s.csv", "--from-stats", "x-stats.json", "missing"}, dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("navdigest: x-stats.json: no statistics JSON of format navdigest-stats/1\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("navdigest: missing: No such file or directory\n"), std::string::npos) << r.output;
    // Neither input gives a row, but the summary is still written, with the header only.
    EXPECT_EQ(split_lines(read_file(dir.file("s.csv"))).size(), 1u);  // the header
}

// A run on a pseudo-terminal whose termios the test reads from the slave side.
struct TerminalRun {
    // For the parent, this is the child that forkpty started; master is the parent's side of the
    // new terminal.
    pid_t pid = -1;
    int master = -1;
    std::string output;
    // Reads until the text appears, the program ends or the time is up.
    bool read_until(const std::string& text, int timeout_ms = 60000)
    {
        char buf[4096];
        while (output.find(text) == std::string::npos) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, timeout_ms) <= 0) return false;
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) return false;
            output.append(buf, static_cast<size_t>(n));
        }
        return true;
    }
    // The text it waits for is never printed, so read_until drains the terminal until the child
    // side closes or 60 s pass without output. Draining keeps the program from blocking on a full
    // terminal buffer before waitpid. It returns the exit code, or -1 when the child ended by a
    // signal.
    int wait_status()
    {
        read_until("\x01never\x01", 60000);
        int status = 0;
        waitpid(pid, &status, 0);
        close(master);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// Starts the binary on a new pseudo-terminal; with background set, in a
// process group of its own that is not the terminal's foreground group.
TerminalRun start_on_terminal(const std::vector<std::string>& args, const std::string& cwd, bool background,
                              termios* initial)
{
    TerminalRun run;
    // forkpty gives the child a new session with the new terminal as its controlling terminal and
    // as its standard input, output and error.
    run.pid = forkpty(&run.master, nullptr, nullptr, nullptr);
    if (run.pid == 0) {
        // A failed chdir ends the child with 127, the same code as a failed exec.
        if (chdir(cwd.c_str()) != 0) _exit(127);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>("navdigest"));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // In the foreground case the program replaces the child itself, so run.pid is the program
        // and signals sent to it reach the program directly.
        if (!background) {
            execv(NAVDIGEST_BIN, argv.data());
            _exit(127);
        }
        // In the background case a grandchild runs the program. setpgid(0, 0) puts it in a process
        // group of its own, which is not the terminal's foreground group. Changing the terminal
        // mode or reading the terminal from there stops it with SIGTTOU or SIGTTIN.
        const pid_t job = fork();
        if (job == 0) {
            setpgid(0, 0);
            execv(NAVDIGEST_BIN, argv.data());
            _exit(127);
        }
        int status = 0;
        // WUNTRACED makes waitpid report stops as well as exits. The middle process passes on the
        // program's exit code and maps the other outcomes to 120, 121 and 122.
        while (waitpid(job, &status, WUNTRACED) == job) {
            if (WIFSTOPPED(status)) {  // stopped by SIGTTOU or SIGTTIN: the fault under test
                kill(job, SIGKILL);
                _exit(120);
            }
            if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
            if (WIFSIGNALED(status)) _exit(121);
        }
        _exit(122);
    }
    if (initial != nullptr) {
        // The terminal is opened by name with O_NOCTTY so that the test process does not make it
        // its own controlling terminal.
        const int slave = open(ptsname(run.master), O_RDWR | O_NOCTTY);
        tcgetattr(slave, initial);
        close(slave);
    }
    return run;
}

termios slave_mode(int master)
{
    // The terminal mode is read through a fresh descriptor on the terminal's other side, opened
    // with O_NOCTTY.
    termios mode{};
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    tcgetattr(slave, &mode);
    close(slave);
    return mode;
}

TEST(BatchTerminal, InterruptRestoresTheTerminalAndExitsWith130)
{
    TempDir dir;
    // Each log is 64u << 20 = 67108864 bytes, large enough that the conversions are still running
    // when the signal comes.
    write_long_log(dir.file("a.qbp"), 64u << 20);
    write_long_log(dir.file("b.qbp"), 64u << 20);
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        TerminalRun run = start_on_terminal({"-j", jobs, "a.qbp", "b.qbp"}, dir.path(), false, nullptr);
        ASSERT_TRUE(run.read_until("Press ESC to stop.")) << run.output;
        // Echo is off while the conversion runs (the mode is set once per run).
        usleep(200000);
        EXPECT_EQ(slave_mode(run.master).c_lflag & ECHO, 0u);
        kill(run.pid, SIGINT);
        const int status = run.wait_status();
        // 130 is 128 + 2, the number of SIGINT, as the usage text's exit status rule gives.
        EXPECT_EQ(status, 130) << run.output;
        // Each stopped conversion cleaned up: only errors files are left.
        for (const std::string& name : list_dir(dir.path()))
            EXPECT_TRUE(name.ends_with(".qbp") || name.ends_with("-errors.bin")) << name;
    }
}

TEST(BatchTerminal, TerminalModeIsTheSameAfterInterrupt)
{
    TempDir dir;
    write_long_log(dir.file("a.qbp"), 64u << 20);
    termios before{};
    TerminalRun run = start_on_terminal({"a.qbp"}, dir.path(), false, &before);
    ASSERT_TRUE(run.read_until("Press ESC to stop.")) << run.output;
    usleep(200000);
    kill(run.pid, SIGINT);
    // Read the mode after the process has ended, before the terminal goes.
    int status = 0;
    ASSERT_EQ(waitpid(run.pid, &status, 0), run.pid);
    const termios after = slave_mode(run.master);
    close(run.master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130);
    // The flags and control characters must match the mode that was read right after forkpty
    // returned.
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0);
}

TEST(BatchTerminal, BackgroundJobConvertsWithoutTouchingTheTerminal)
{
    TempDir dir;
    write_file(dir.file("a.qbp"), matrix_input_bytes("drive.qbp"));
    TerminalRun run = start_on_terminal({"a.qbp"}, dir.path(), true, nullptr);
    // The program runs on the terminal but outside its foreground group.
    EXPECT_EQ(run.wait_status(), 0) << run.output;  // 120: stopped by SIGTTOU
    EXPECT_TRUE(file_exists(dir.file("a-stats.txt")));
}

TEST(BatchStop, EscStopsEveryRunningConversion)
{
    TempDir dir;
    // Four logs of 32 MiB each with two jobs: two conversions are running when ESC arrives, and
    // two are still waiting.
    for (const char* name : {"a.qbp", "b.qbp", "c.qbp", "d.qbp"}) write_long_log(dir.file(name), 32u << 20);
    const RunResult r = run_navdigest_on_terminal({"-j", "2", "a.qbp", "b.qbp", "c.qbp", "d.qbp"}, dir.path(), "\x1b");
    // 1 is the status for a stop by ESC.
    EXPECT_EQ(r.status, 1) << r.output;
    const std::string console = normalise_console(r.output);
    EXPECT_EQ(count(console, " - aborted\n"), 2) << console;
    // The two that ran left their errors files only; the other two never started.
    for (const std::string& name : list_dir(dir.path())) {
        EXPECT_TRUE(name.ends_with(".qbp") || name.ends_with("-errors.bin")) << name;
    }
    // c.qbp never started, so its name is never printed.
    EXPECT_EQ(console.find("./c.qbp"), std::string::npos) << console;
}

TEST(BatchStop, TerminationSignalStopsEveryConversionWithStatus143)
{
    TempDir dir;
    for (const char* name : {"a.qbp", "b.qbp", "c.qbp"}) write_long_log(dir.file(name), 32u << 20);
    // The shell starts the program in the background with its console in console.txt. It then
    // checks up to 1000 times, 10 ms apart, about 10 s in all, for a file whose name holds
    // navdigest-unfinished, and then sends SIGTERM. wait gives 128 + 15 = 143.
    const std::string command = shell_quote(NAVDIGEST_BIN) +
                                " -j 2 a.qbp b.qbp c.qbp > console.txt 2>&1 & pid=$!; "
                                // The signal comes once the first reports are being written.
                                "i=0; until ls -a " + shell_quote(dir.path()) +
                                " | grep -q navdigest-unfinished || [ $i -ge 1000 ]; do sleep 0.01; i=$((i+1)); done; "
                                "kill -TERM $pid; "
                                "wait $pid; echo status=$?";
    const RunResult r = run_command(command, dir.path());
    EXPECT_NE(r.output.find("status=143"), std::string::npos) << r.output << read_file(dir.file("console.txt"));
    std::vector<std::string> left = list_dir(dir.path());
    // After the inputs and errors files are taken away, only console.txt may be left: no reports
    // and no unfinished temporaries.
    std::erase_if(left, [](const std::string& n) { return n.ends_with(".qbp") || n.ends_with("-errors.bin"); });
    EXPECT_EQ(left, std::vector<std::string>{"console.txt"});
}

TEST(BatchStdin, WhileReadLoopConvertsEveryLogOfTheList)
{
    TempDir dir;
    // Six logs of the same content are converted one by one in a shell loop.
    for (int i = 1; i <= 6; ++i) write_file(dir.file("log" + std::to_string(i) + ".qbp"), matrix_input_bytes("long.qbp"));
    // The loop reads its names from the list on standard input, which the program also inherits.
    // If the program read from standard input, it would consume names meant for the loop, and some
    // stats files would be missing.
    const std::string command = "(ls log*.qbp > list && while read f; do " + shell_quote(NAVDIGEST_BIN) +
                                " \"$f\" >/dev/null || echo failed; done < list)";
    const RunResult r = run_command(command, dir.path());
    // Empty output means no run printed "failed".
    EXPECT_EQ(r.output, "");
    for (int i = 1; i <= 6; ++i) EXPECT_TRUE(file_exists(dir.file("log" + std::to_string(i) + "-stats.txt"))) << i;
}

}  // namespace
