// The real binary against a failing machine: a read-only directory or file
// system, an unreadable input, a read error in the middle of a log, a full
// disk, a close that fails, a scratch file that cannot be had, names that
// cannot be created, a stop in the middle. Each run is one row of a table:
// what goes wrong and how it is brought about (a shim preloaded into the
// binary that makes one kind of call fail on one file, capabilities taken
// away, a small tmpfs in a mount namespace of its own, a file-size limit).
//
// After every failed run the directory must hold exactly what it held
// before: the reports of an earlier conversion of the log, untouched, and
// nothing of the failed one, neither under a report's name nor under a
// temporary one. The console keeps its messages; the failure line on
// standard error names the file and the reason, and the status is 2.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model/qbp_records.h"
#include "support/golden_support.h"
#include "support/matrix_support.h"
#include "support/support.h"

using namespace testsupport;

namespace {

// Every file a conversion of run.qbp (the golden log) makes.
const std::vector<std::string> run_files = {
    "run-msg.csv",      "run.csv",          "run-trk.csv",     "run-ins.csv",        "run.kml",
    "run-stats.txt",    "run-trj.plt",      "run-alt.plt",     "run-bsln.plt",       "run-bsln-trj.plt",
    "run-spd.plt",      "run-svs.plt",      "run-corr-age.plt", "run-trk.plt",       "run-trk-GPS.plt",
    "run-trk-GLONASS.plt", "run-trk-Galileo.plt", "run-trk-BeiDou.plt", "run-trk-SBAS.plt", "run-errors.bin",
};

// What each entry of the directory is: a file's content, "<directory>", or
// "-> target" for a link.
std::map<std::string, std::string> Snapshot(const std::string& dir)
{
    static const std::string directory_mark = "<directory>";
    std::map<std::string, std::string> entries;
    for (const std::string& name : list_dir(dir)) {
        std::string path = dir;
        path.append("/").append(name);
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            entries[name] = directory_mark;
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = readlink(path.c_str(), target, sizeof target);
            entries[name] = "-> " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
        } else {
            entries[name] = read_file(path);
        }
    }
    return entries;
}

struct Outcome {
    int status = -1;
    std::string out;  // standard output: the console
    std::string err;  // standard error
};

std::string Environment(const std::vector<std::string>& extra = {})
{
    std::string env = "env -i";
    for (const std::string& e : matrix_environment()) env.append(" ").append(shell_quote(e));
    for (const std::string& e : extra) env.append(" ").append(shell_quote(e));
    return env;
}

std::string Command(const std::vector<std::string>& args)
{
    std::string command = shell_quote(NAVDIGEST_BIN);
    for (const std::string& a : args) command.append(" ").append(shell_quote(a));
    return command;
}

// Runs the script through /bin/sh in dir; it writes the binary's standard
// output and error to the files out and err of side.
Outcome RunScript(const std::string& script, const std::string& dir, const TempDir& side)
{
    const RunResult r = run_command("sh -c " + shell_quote(script), dir);
    Outcome o;
    o.status = r.status;
    o.out = read_file(side.file("out"));
    o.err = read_file(side.file("err"));
    EXPECT_EQ(r.output, "") << "the script itself said something";
    return o;
}

std::string Redirections(const TempDir& side)
{
    return " >" + shell_quote(side.file("out")) + " 2>" + shell_quote(side.file("err"));
}

bool Works(const std::string& command)
{
    return run_command(command + " >/dev/null 2>&1", "/").status == 0;
}

// How a case brings its fault about.
enum class Via {
    Plain,          // nothing but what the case prepares
    Shim,           // the fault shim, with fault as NAVDIGEST_FAULT
    NoDacOverride,  // as root without the capabilities that ignore permission bits
    FileSizeLimit,  // fault: the file-size limit in 512-byte blocks (SIGXFSZ ignored)
    FullTmpfs,      // the run directory on a tmpfs of fault bytes that the previous reports nearly fill
    ReadOnlyTmpfs,  // the run directory on a tmpfs mounted read-only
};

struct FaultCase {
    const char* name;
    std::string input;  // a golden log under its name in the run directory
    std::vector<std::string> options;
    Via via;
    std::string fault;
    std::function<void(const std::string& dir)> prepare;  // after the previous reports are in place
    std::string console;  // the error message the console shows, "" for none
    std::string failure;  // the failure line; a trailing '*' matches any file name at its start
};

const std::string not_qbp = ": not a QBP log (the name ends in neither .qbp nor .qbp.json)";

// The opt-in reports of a conversion of run.qbp with --all-formats, from an
// earlier conversion: they must stay as they were too.
const std::vector<std::string> opt_in_files = {"run-stats.json", "run.gpx", "run.geojson", "run.kmz",
                                               "run-sats.csv",   "run.html"};

void WriteOptInFiles(const std::string& dir)
{
    for (const std::string& name : opt_in_files) write_file(dir + "/" + name, "previous " + name);
}

void Mkdir(const std::string& path)
{
    std::remove(path.c_str());
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
}

std::vector<FaultCase> FaultCases()
{
    const std::string long_base(250, 'n');
    return {
        {"read_only_directory", "run.qbp", {}, Via::NoDacOverride, "",
         [](const std::string& dir) { ASSERT_EQ(chmod(dir.c_str(), 0555), 0); },
         "ERROR: Cannot create output file run-msg.csv", "run-msg.csv: cannot create: Permission denied"},
        {"read_only_file_system", "run.qbp", {}, Via::ReadOnlyTmpfs, "", nullptr,
         "ERROR: Cannot create output file run-msg.csv", "run-msg.csv: cannot create: Read-only file system"},
        {"unreadable_input", "run.qbp", {}, Via::NoDacOverride, "",
         [](const std::string& dir) { ASSERT_EQ(chmod((dir + "/run.qbp").c_str(), 0), 0); },
         "ERROR: Cannot open input file ./run.qbp", "./run.qbp: cannot open: Permission denied"},
        {"read_error_in_the_middle_binary", "run.qbp", {}, Via::Shim, "read:5:run.qbp:700", nullptr, "",
         "./run.qbp: read error: Input/output error"},
        {"read_error_in_the_middle_json", "run.qbp.json", {}, Via::Shim, "read:5:run.qbp.json:2000", nullptr, "",
         "./run.qbp.json: read error: Input/output error"},
        {"full_disk_statistics", "run.qbp", {}, Via::Shim, "write:28:run-stats.txt:100", nullptr, "",
         "run-stats.txt: cannot write: No space left on device"},
        {"full_disk_errors_file", "run.qbp", {}, Via::Shim, "write:28:run-errors.bin:0", nullptr, "",
         "run-errors.bin: cannot write: No space left on device"},
        {"full_disk_html_page", "run.qbp", {"--html"}, Via::Shim, "write:28:.run.html.navdigest:4096",
         [](const std::string& dir) { write_file(dir + "/run.html", "previous run.html"); }, "",
         "run.html: cannot write: No space left on device"},
        {"full_disk_tracking_script", "run.qbp", {}, Via::Shim, "write:28:run-trk-GPS.plt:0", nullptr, "",
         "run-trk-GPS.plt: cannot write: No space left on device"},
        {"close_fails", "run.qbp", {}, Via::Shim, "close:5:.run.kml.navdigest:0", nullptr, "",
         "run.kml: cannot write: Input/output error"},
        {"track_copy_fails", "run.qbp", {}, Via::Shim, "copy:5:.run.kml.navdigest:0", nullptr, "",
         "run.kml: cannot write: Input/output error"},
        {"kml_scratch_file", "run.qbp", {}, Via::Shim, "tmpfile:24:.:0", nullptr,
         "ERROR: Cannot create output file run.kml", "run.kml: cannot create a scratch file: Too many open files"},
        {"small_tmpfs_fills_up", "run.qbp", {}, Via::FullTmpfs, "", nullptr, "",
         "*: cannot write: No space left on device"},
        {"file_size_limit", "run.qbp", {}, Via::FileSizeLimit, "4", nullptr, "",
         "run-msg.csv: cannot write: File too large"},
        {"directory_in_the_way", "run.qbp", {}, Via::Plain, "",
         [](const std::string& dir) { Mkdir(dir + "/run.kml"); }, "ERROR: Cannot create output file run.kml",
         "run.kml: cannot create: Is a directory"},
        {"name_over_the_limit", long_base + ".qbp", {}, Via::Plain, "", nullptr,
         "ERROR: Cannot create output file " + long_base + "-msg.csv",
         long_base + "-msg.csv: cannot create: File name too long"},
        {"tow_directory_in_the_way", "run.qbp", {"-tow", "101", "103"}, Via::Plain, "",
         [](const std::string& dir) { write_file(dir + "/run-[000101-000103]", ""); },
         "ERROR: Cannot create directory run-[000101-000103]/",
         "run-[000101-000103]/: cannot create directory: File exists"},
        {"not_a_qbp_log", "run.json", {}, Via::Plain, "", nullptr, "", "./run.json" + not_qbp},
        {"all_formats_read_only_directory", "run.qbp", {"--all-formats"}, Via::NoDacOverride, "",
         [](const std::string& dir) {
             WriteOptInFiles(dir);
             ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
         },
         "ERROR: Cannot create output file run-msg.csv", "run-msg.csv: cannot create: Permission denied"},
        {"all_formats_read_only_file_system", "run.qbp", {"--all-formats"}, Via::ReadOnlyTmpfs, "",
         WriteOptInFiles, "ERROR: Cannot create output file run-msg.csv",
         "run-msg.csv: cannot create: Read-only file system"},
        {"all_formats_small_tmpfs_fills_up", "run.qbp", {"--all-formats"}, Via::FullTmpfs, "", WriteOptInFiles, "",
         "*: cannot write: No space left on device"},
        {"all_formats_full_disk_gpx", "run.qbp", {"--all-formats"}, Via::Shim, "write:28:.run.gpx.navdigest:0",
         WriteOptInFiles, "", "run.gpx: cannot write: No space left on device"},
        {"all_formats_full_disk_geojson", "run.qbp", {"--all-formats"}, Via::Shim,
         "write:28:.run.geojson.navdigest:100", WriteOptInFiles, "",
         "run.geojson: cannot write: No space left on device"},
        {"all_formats_full_disk_satellite_csv", "run.qbp", {"--all-formats"}, Via::Shim,
         "write:28:.run-sats.csv.navdigest:0", WriteOptInFiles, "",
         "run-sats.csv: cannot write: No space left on device"},
        {"all_formats_full_disk_statistics_json", "run.qbp", {"--all-formats"}, Via::Shim,
         "write:28:.run-stats.json.navdigest:0", WriteOptInFiles, "",
         "run-stats.json: cannot write: No space left on device"},
        {"all_formats_full_disk_kmz_archive", "run.qbp", {"--all-formats"}, Via::Shim,
         "write:28:.run.kmz.navdigest:0", WriteOptInFiles, "", "run.kmz: cannot write: No space left on device"},
        {"all_formats_full_disk_in_the_kmz_archive", "run.qbp", {"--all-formats"}, Via::Shim,
         "write:28:.run.kmz.navdigest:3000", WriteOptInFiles, "",
         "run.kmz: cannot write: No space left on device"},
        {"all_formats_kmz_close_fails", "run.qbp", {"--all-formats"}, Via::Shim, "close:5:.run.kmz.navdigest:0",
         WriteOptInFiles, "", "run.kmz: cannot write: Input/output error"},
        {"all_formats_file_size_limit", "run.qbp", {"--all-formats"}, Via::FileSizeLimit, "4", WriteOptInFiles, "",
         "run-msg.csv: cannot write: File too large"},
    };
}

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class Faults : public ::testing::TestWithParam<FaultCase> {
protected:
    // The log under its name, the reports of an earlier conversion beside it.
    void Prepare(const std::string& dir, const FaultCase& c)
    {
        if (c.input.ends_with(".qbp")) write_bytes(dir + "/" + c.input, golden_log());
        else write_file(dir + "/" + c.input, golden_log_json());
        for (const std::string& name : run_files) write_file(dir + "/" + name, "previous " + name);
        if (c.prepare) c.prepare(dir);
    }

    Outcome Run(const FaultCase& c, const std::string& dir, const TempDir& side)
    {
        std::vector<std::string> args = c.options;
        args.push_back(c.input);
        const std::string navdigest = Command(args) + Redirections(side);
        switch (c.via) {
        case Via::Plain: return RunScript(Environment() + " " + navdigest, dir, side);
        case Via::Shim: {
            const char* asan = std::getenv("ASAN_OPTIONS");
            // The sanitizers' runtime is then not the first library loaded.
            const std::string asan_options =
                std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
            return RunScript(Environment({"LD_PRELOAD=" NAVDIGEST_FAULT_SHIM, "NAVDIGEST_FAULT=" + c.fault,
                                          asan_options}) + " " + navdigest,
                             dir, side);
        }
        case Via::NoDacOverride:
            return RunScript("setpriv --bounding-set=-dac_override,-dac_read_search -- " + Environment() + " " +
                                 navdigest,
                             dir, side);
        case Via::FileSizeLimit:
            return RunScript("trap '' XFSZ; ulimit -f " + c.fault + " && " + Environment() + " " + navdigest, dir,
                             side);
        case Via::FullTmpfs:
        case Via::ReadOnlyTmpfs: return RunOnTmpfs(c, dir, side);
        }
        return {};
    }

    // The run directory's content goes onto a tmpfs mounted over it in a
    // mount namespace of the run's own, and comes back when the run is over;
    // the mount goes with the namespace whatever happens.
    Outcome RunOnTmpfs(const FaultCase& c, const std::string& dir, const TempDir& side)
    {
        const std::string stage = side.file("stage");
        const std::string after = side.file("after");
        EXPECT_EQ(run_command("cp -a " + shell_quote(dir) + " " + shell_quote(stage) + " && mkdir " +
                                  shell_quote(after),
                              "/")
                      .status,
                  0);
        // The previous reports take one page each; two pages are left.
        const size_t pages = list_dir(stage).size() + 2;
        const bool read_only = c.via == Via::ReadOnlyTmpfs;
        std::vector<std::string> args = c.options;
        args.push_back(c.input);
        const std::string script =
            "mount -t tmpfs -o size=" + std::to_string(read_only ? 1024 : pages * 4) + "k tmpfs " + shell_quote(dir) +
            " && cp -a " + shell_quote(stage) + "/. " + shell_quote(dir) + " && " +
            (read_only ? "mount -o remount,ro " + shell_quote(dir) + " && " : std::string()) + "cd " +
            shell_quote(dir) + " && { " + Environment() + " " + Command(args) + Redirections(side) +
            "; status=$?; } && cp -a . " + shell_quote(after) + " && umount -l " + shell_quote(dir) +
            " && exit $status";
        Outcome o = RunScript("unshare -m sh -c " + shell_quote(script), "/", side);
        EXPECT_EQ(run_command("rm -rf ./* && cp -a " + shell_quote(after) + "/. .", dir).status, 0);
        return o;
    }
};

// Whether the way of bringing the fault about works on this machine; the
// reason when it does not.
std::string Unavailable(Via via)
{
    switch (via) {
    case Via::NoDacOverride:
        if (geteuid() != 0) return "";
        return Works("setpriv --bounding-set=-dac_override true") ? "" : "setpriv cannot drop capabilities here";
    case Via::FullTmpfs:
    case Via::ReadOnlyTmpfs:
        return Works("unshare -m sh -c 'mount -t tmpfs -o size=4k tmpfs /mnt'")
                   ? ""
                   : "no tmpfs can be mounted in a mount namespace here (needs root and unshare)";
    default: return "";
    }
}

bool FailureMatches(const std::string& line, const std::string& expected)
{
    if (expected.empty() || expected[0] != '*') return line == expected;
    const std::string tail = expected.substr(1);
    return line.size() > tail.size() && line.ends_with(tail) && line.find(": ") == line.size() - tail.size();
}

TEST_P(Faults, FailureIsReportedAndNothingChangesOnDisk)
{
    const FaultCase& c = GetParam();
    const std::string unavailable = Unavailable(c.via);
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;

    TempDir root, side;
    const std::string dir = root.file("run");
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    Prepare(dir, c);
    const std::map<std::string, std::string> before = Snapshot(dir);
    const Outcome o = Run(c, dir, side);
    chmod(dir.c_str(), 0755);

    // The console: the name being converted, and the program's message if it has one.
    EXPECT_NE(o.out.find(c.input), std::string::npos) << o.out;
    if (c.console.empty()) {
        EXPECT_EQ(o.out.find("ERROR"), std::string::npos) << o.out;
    } else {
        EXPECT_NE(o.out.find("\n" + c.console + "\n"), std::string::npos) << o.out;
    }
    // Standard error: one line naming the file and the reason; the batch ends with status 2.
    EXPECT_EQ(o.status, 2);
    ASSERT_EQ(o.err.rfind("navdigest: ", 0), 0u) << o.err;
    ASSERT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    ASSERT_EQ(o.err.back(), '\n');
    EXPECT_TRUE(FailureMatches(o.err.substr(11, o.err.size() - 12), c.failure)) << o.err;
    EXPECT_EQ(Snapshot(dir), before);
}

INSTANTIATE_TEST_SUITE_P(Table, Faults, ::testing::ValuesIn(FaultCases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// A link at a report's name (here to /dev/full, where every write fails) is
// replaced by the report: nothing is written through it.
TEST(Publication, LinkAtAReportsNameIsReplacedNotWrittenThrough)
{
    TempDir clean, linked;
    for (const TempDir* dir : {&clean, &linked}) write_bytes(dir->file("run.qbp"), golden_log());
    ASSERT_EQ(symlink("/dev/full", linked.file("run.csv").c_str()), 0);
    ASSERT_EQ(run_navdigest({"run.qbp"}, clean.path()).status, 0);
    const RunResult r = run_navdigest({"run.qbp"}, linked.path());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
    struct stat st;
    ASSERT_EQ(lstat(linked.file("run.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(read_file(linked.file("run.csv")), read_file(clean.file("run.csv")));
    EXPECT_EQ(list_dir(linked.path()), list_dir(clean.path()));
}

// Where the kernel cannot copy between the two files itself, the KML's track
// goes into the document through the buffer: the same bytes.
TEST(Publication, TrackCopiedWithoutTheKernelsCopyIsTheSame)
{
    TempDir plain, fallback, side;
    for (const TempDir* dir : {&plain, &fallback}) write_bytes(dir->file("run.qbp"), golden_log());
    ASSERT_EQ(run_navdigest({"run.qbp"}, plain.path()).status, 0);
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asan_options =
        std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
    const Outcome o = RunScript(Environment({"LD_PRELOAD=" NAVDIGEST_FAULT_SHIM, "NAVDIGEST_FAULT=copy:18:/:0",
                                             asan_options}) +
                                    " " + Command({"run.qbp"}) + Redirections(side),
                                fallback.path(), side);
    EXPECT_EQ(o.status, 0) << o.err;
    const std::string kml = read_file(fallback.file("run.kml"));
    EXPECT_NE(kml.find("<name>GNSS Track</name>"), std::string::npos);
    EXPECT_NE(kml.find("<LineString>"), std::string::npos);
    EXPECT_EQ(kml, read_file(plain.file("run.kml")));
}

// The index of a batch's pages on a full disk: no part of it is left, the
// pages are in place, and the batch says so in one line and ends with status 2.
TEST(Publication, AnIndexThatFillsTheDiskIsNotLeft)
{
    TempDir dir, side;
    for (const char* name : {"a.qbp", "b.qbp"}) write_bytes(dir.file(name), golden_log());
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asan_options =
        std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
    const Outcome o = RunScript(Environment({"LD_PRELOAD=" NAVDIGEST_FAULT_SHIM,
                                             "NAVDIGEST_FAULT=write:28:index.html:100", asan_options}) +
                                    " " + Command({"--html", "a.qbp", "b.qbp"}) + Redirections(side),
                                dir.path(), side);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "navdigest: index.html: cannot write: No space left on device\n");
    for (const std::string& name : list_dir(dir.path())) {
        EXPECT_NE(name, "index.html");
        EXPECT_EQ(name.find("navdigest-unfinished"), std::string::npos) << name;
    }
    EXPECT_TRUE(file_exists(dir.file("a.html")));
    EXPECT_TRUE(file_exists(dir.file("b.html")));
}

// A stop in the middle (ESC on the terminal) leaves the reports of the
// earlier conversion as they were and nothing of this one, with or without
// every opt-in output.
TEST(Publication, StopLeavesThePreviousReports)
{
    const std::vector<uint8_t> beat = frame(navdigest::qbp::msg::HEARTBEAT, 1, Payload().u32(0x80000000u).data());
    // Long enough that a fast build is still converting when the key is
    // looked for again, a tenth of a second after the first look (the key
    // may not be readable yet at the first).
    std::vector<uint8_t> log;
    while (log.size() < (32u << 20)) log.insert(log.end(), beat.begin(), beat.end());
    for (const bool all_formats : {false, true}) {
        SCOPED_TRACE(all_formats ? "--all-formats" : "default reports");
        TempDir dir;
        write_bytes(dir.file("run.qbp"), log);
        for (const std::string& name : run_files) write_file(dir.file(name), "previous " + name);
        if (all_formats) WriteOptInFiles(dir.path());
        const std::map<std::string, std::string> before = Snapshot(dir.path());
        std::vector<std::string> args;
        if (all_formats) args.push_back("--all-formats");
        args.push_back("run.qbp");
        const RunResult r = run_navdigest_on_terminal(args, dir.path(), "\x1b", matrix_environment());
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find(" - aborted"), std::string::npos) << r.output;
        EXPECT_EQ(Snapshot(dir.path()), before);
    }
}

// Two conversions of logs with the same base name into one directory at
// once never mix the rows of their reports: each report is whole, from one
// log or the other, and the set is the one of the conversion that finished
// last.
TEST(Publication, TwoConversionsOfOneBaseNameNeverMix)
{
    TempDir root;
    const std::string logs[2] = {"a", "b"};
    for (size_t i = 0; i < 2; ++i) {
        const std::string dir = root.file(logs[i]);
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        const RunResult made = run_command(tool_path("qbpsynth") + " --seed " + std::to_string(11 + i) +
                                               " --rate 10 --seconds 120 -o run.qbp",
                                           dir);
        ASSERT_EQ(made.status, 0) << made.output;
        // The reports of each log alone, made from the same relative path.
        const std::string alone = root.file("alone-" + logs[i]);
        ASSERT_EQ(mkdir(alone.c_str(), 0755), 0);
        ASSERT_EQ(run_navdigest({"../" + logs[i] + "/run.qbp"}, alone).status, 0);
    }
    std::map<std::string, std::string> alone[2];
    for (size_t i = 0; i < 2; ++i) {
        for (auto& [name, content] : Snapshot(root.file("alone-" + logs[i])))
            alone[i][name] = normalise_output(name, content);
    }
    ASSERT_EQ(alone[0].size(), alone[1].size());

    const std::string both = root.file("both");
    ASSERT_EQ(mkdir(both.c_str(), 0755), 0);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const RunResult r = run_command(Command({"../a/run.qbp"}) + " >/dev/null & " + Command({"../b/run.qbp"}) +
                                            " >/dev/null; wait",
                                        both);
        ASSERT_EQ(r.status, 0) << r.output;
        const std::map<std::string, std::string> got = Snapshot(both);
        ASSERT_EQ(got.size(), alone[0].size());
        int from[2] = {0, 0};
        for (const auto& [name, content] : got) {
            const std::string normalised = normalise_output(name, content);
            const bool a = alone[0].count(name) && alone[0].at(name) == normalised;
            const bool b = alone[1].count(name) && alone[1].at(name) == normalised;
            EXPECT_TRUE(a || b) << name << " is neither log's whole report";
            from[0] += a;
            from[1] += b;
        }
        EXPECT_TRUE(from[0] == static_cast<int>(got.size()) || from[1] == static_cast<int>(got.size()))
            << "a set of both: " << from[0] << " files of a, " << from[1] << " of b";
    }
}

// What a log can hold that must not pass into the reports as such: markup
// in the receiver's texts (the KML balloons are HTML), line ends in them
// (the statistics report is lines), a position that is no number.
TEST(HostileLog, ReceiverTextsAndPositionsThatAreNoNumber)
{
    using namespace navdigest;
    auto setting = [](const char* name, const std::string& value) {
        return frame(qbp::msg::SETTINGS_READ_RESP, 1, Payload().str("system_info").str(name).str(value).data());
    };
    auto epoch = [](uint32_t tow_ms, double lat, double lon) {
        std::vector<uint8_t> bytes = frame(qbp::msg::GPS_TIME, 1, Payload().u16(2200).u32(tow_ms).i32(0).u8(1).data());
        const std::vector<uint8_t> pos = frame(qbp::msg::POS_LLA, 1,
            Payload().u32(tow_ms).f64(lat).f64(lon).f64(400.0).u16(100).u16(100).u8(9).u8(0x01).data());
        bytes.insert(bytes.end(), pos.begin(), pos.end());
        return bytes;
    };
    std::vector<uint8_t> log;
    for (const std::vector<uint8_t>& part :
         {setting("product_id", "<script>alert(1)</script>"), setting("firmware_version", "<img src=x onerror=alert(1)>"),
          setting("serial_number", "R&D \"1\""), setting("firmware_build_date", "2024\r\nDistance Traveled:  0.0 m"),
          epoch(100000, 47.0, 8.0), epoch(101000, std::nan(""), 8.0), epoch(102000, 47.0001, 8.0),
          epoch(103000, 47.0002, HUGE_VAL), epoch(104000, 95.0, 8.0), epoch(105000, 47.0002, 8.0)})
        log.insert(log.end(), part.begin(), part.end());
    TempDir dir;
    write_bytes(dir.file("run.qbp"), log);
    const RunResult r = run_navdigest({"run.qbp"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.output;

    const std::string kml = read_file(dir.file("run.kml"));
    EXPECT_NE(kml.find("Product: <b>&lt;script&gt;alert(1)&lt;/script&gt;</b>"), std::string::npos);
    EXPECT_NE(kml.find("Firmware: <b>&lt;img src=x onerror=alert(1)&gt;</b>"), std::string::npos);
    EXPECT_NE(kml.find("Serial Number: <b>R&amp;D &quot;1&quot;</b>"), std::string::npos);
    EXPECT_EQ(kml.find("<script"), std::string::npos);
    EXPECT_EQ(kml.find("<img"), std::string::npos);
    EXPECT_EQ(kml.find("nan"), std::string::npos);
    EXPECT_EQ(kml.find("inf"), std::string::npos);
    size_t placemarks = 0;
    for (size_t at = kml.find("<Point>"); at != std::string::npos; at = kml.find("<Point>", at + 1)) ++placemarks;
    EXPECT_EQ(placemarks, 3u);

    const std::vector<std::string> stats = split_lines(read_file(dir.file("run-stats.txt")));
    std::vector<std::string> distance;
    for (const std::string& line : stats)
        if (line.find("Distance Traveled:") != std::string::npos) distance.push_back(line);
    // 0.0002 degrees of latitude: 22.2 m.
    EXPECT_EQ(distance, (std::vector<std::string>{"Firmware Date:      2024Distance Traveled:  0.0 m",
                                                  "Distance Traveled:  22.2 m (0.0 km, 0.0 mi)"}));

    // The navigation CSV shows what the receiver sent; no plot draws it.
    const std::string csv = read_file(dir.file("run.csv"));
    EXPECT_NE(csv.find(",nan,8.0000000000,"), std::string::npos);
    EXPECT_NE(csv.find(",47.0002000000,inf,"), std::string::npos);
    for (const char* plot : {"run-trj.plt", "run-alt.plt"}) {
        const std::string text = read_file(dir.file(plot));
        EXPECT_EQ(text.find("nan"), std::string::npos) << plot;
        EXPECT_EQ(text.find("inf"), std::string::npos) << plot;
    }
}

}  // namespace
