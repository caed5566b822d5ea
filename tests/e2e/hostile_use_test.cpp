// The real binary used as an attacker or a careless user would: names that
// the search could take for others, statistics files that are no statistics
// files, signals and limits in the middle of a run, receiver texts meant for
// a spreadsheet, a log that changes while it is read. Each run is a row of a
// table where the runs share a shape.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model/qbp_records.h"
#include "support/golden_support.h"
#include "support/robustness_support.h"
#include "support/support.h"

using namespace testsupport;

namespace {

struct Ran {
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

std::string Command(const std::vector<std::string>& args)
{
    std::string command = shell_quote(NAVDIGEST_BIN);
    for (const std::string& a : args) command.append(" ").append(shell_quote(a));
    return command;
}

// Runs the binary in dir with standard input from /dev/null, after the shell
// text `before` (a limit, a variable); standard output and error apart.
Ran RunApart(const std::vector<std::string>& args, const std::string& dir, const std::string& before = "")
{
    TempDir side;
    const std::string script = before + Command(args) + " </dev/null >" + shell_quote(side.file("out")) + " 2>" +
                               shell_quote(side.file("err"));
    const RunResult r = run_command("sh -c " + shell_quote(script), dir);
    Ran run;
    run.status = r.status;
    run.out = read_file(side.file("out"));
    run.err = read_file(side.file("err"));
    return run;
}

void MakeDir(const std::string& path)
{
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
}

// Entries whose name holds the mark of an unfinished report, anywhere below dir.
std::vector<std::string> Unfinished(const std::string& dir)
{
    const RunResult r = run_command("find . -name '*navdigest-unfinished*'", dir);
    return split_lines(r.output, "\n");
}

// ---------------------------------------------------------------------------
// The search: every name from the current directory, whatever came before.

struct SearchCase {
    const char* name;
    std::vector<std::string> files;  // logs to create (directories made as needed)
    std::vector<std::string> args;
    int status;
    std::vector<std::string> converted;  // "-stats.json" under o/ -> the input path it names
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

const SearchCase search_cases[] = {
    {"second_name_beside_a_namesake_in_the_first_ones_directory", {"sub/a.qbp", "sub/b.qbp", "b.qbp"},
     {"sub/a.qbp", "b.qbp"}, 0, {"a-stats.json:sub/a.qbp", "b-stats.json:./b.qbp"}},
    {"second_name_only_in_the_current_directory", {"sub/a.qbp", "b.qbp"}, {"sub/a.qbp", "b.qbp"}, 0,
     {"a-stats.json:sub/a.qbp", "b-stats.json:./b.qbp"}},
    {"second_name_only_in_the_first_ones_directory", {"sub/a.qbp", "sub/b.qbp"}, {"sub/a.qbp", "b.qbp"}, 2,
     {"a-stats.json:sub/a.qbp"}},
    {"default_extensions", {"sub/a.qbp", "sub/b.qbp", "b.qbp.json"}, {"sub/a", "b"}, 0,
     {"a-stats.json:sub/a.qbp", "b-stats.json:./b.qbp.json"}},
    {"pattern", {"sub/a.qbp", "sub/b1.qbp", "b2.qbp"}, {"sub/a.qbp", "b*.qbp"}, 0,
     {"a-stats.json:sub/a.qbp", "b2-stats.json:./b2.qbp"}},
};

class Search : public ::testing::TestWithParam<SearchCase> {};

TEST_P(Search, EveryNameIsSearchedFromTheCurrentDirectory)
{
    const SearchCase& c = GetParam();
    TempDir dir;
    MakeDir(dir.file("sub"));
    for (const std::string& name : c.files) {
        if (name.ends_with(".json")) write_file(dir.file(name), golden_log_json());
        else write_bytes(dir.file(name), golden_log());
    }
    std::vector<std::string> args = {"--stats-json", "-o", "o"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Ran r = RunApart(args, dir.path());
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    std::vector<std::string> written;
    for (const std::string& name : list_dir(dir.file("o"))) {
        if (!name.ends_with("-stats.json")) continue;
        const std::string json = read_file(dir.file("o/" + name));
        const size_t at = json.find("\"path\": \"");
        ASSERT_NE(at, std::string::npos) << json;
        written.push_back(name + ":" + json.substr(at + 9, json.find('"', at + 9) - at - 9));
    }
    EXPECT_EQ(written, c.converted);
}

INSTANTIATE_TEST_SUITE_P(Table, Search, ::testing::ValuesIn(search_cases),
                         [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// --from-stats on files that are no statistics files: each refused in one
// line, the run ends (a time limit ends a hang) with status 2.

// The smallest statistics document the summary takes, with one member
// replaced or added: "key": value as JSON text.
std::string StatsJson(const std::string& key = "", const std::string& value = "")
{
    std::string members[][2] = {{"format", "\"navdigest-stats/1\""}, {"duration_s", "10.0"}, {"epochs", "11"},
                                {"valid_bytes", "1000"}, {"invalid_bytes", "0"}};
    std::string text = "{";
    bool replaced = false;
    for (auto& [k, v] : members) {
        if (k == key) {
            v = value;
            replaced = true;
        }
        text += (text.size() > 1 ? ", \"" : "\"") + k + "\": " + v;
    }
    if (!replaced && !key.empty()) text += ", \"" + key + "\": " + value;
    return text + "}\n";
}

struct StatsCase {
    const char* name;
    std::function<void(const std::string& dir)> prepare;
    std::string named;                // the name on the command line
    std::vector<std::string> errors;  // the lines on standard error, without "navdigest: "
    size_t rows;                      // lines of the summary after its header
};

void PrintTo(const StatsCase& c, std::ostream* os) { *os << c.name; }

std::vector<StatsCase> StatsCases()
{
    const auto in_dir = [](std::vector<std::string> links) {
        return [links](const std::string& dir) {
            MakeDir(dir + "/d");
            write_file(dir + "/d/a-stats.json", StatsJson());
            for (const std::string& link : links) ASSERT_EQ(symlink(".", (dir + "/d/" + link).c_str()), 0);
        };
    };
    const auto file = [](std::string content) {
        return [content](const std::string& dir) { write_file(dir + "/x-stats.json", content); };
    };
    return {
        {"brackets_400000_deep", file(std::string(400000, '[') + std::string(400000, ']')), "x-stats.json",
         {"x-stats.json: nested deeper than 32 levels: no statistics JSON"}, 0},
        {"objects_deep_in_a_member", file(StatsJson("x", std::string(100, '[') + std::string(100, ']'))),
         "x-stats.json", {"x-stats.json: nested deeper than 32 levels: no statistics JSON"}, 0},
        {"two_links_to_the_directory", in_dir({"l1", "l2"}), "d",
         {"d/l1: link to a directory, not followed", "d/l2: link to a directory, not followed"}, 1},
        {"link_to_itself", in_dir({"self"}), "d", {"d/self: link to a directory, not followed"}, 1},
        {"fifo", [](const std::string& dir) { ASSERT_EQ(mkfifo((dir + "/x-stats.json").c_str(), 0644), 0); },
         "x-stats.json", {"x-stats.json: not a regular file, not read"}, 0},
        {"endless_device", nullptr, "/dev/zero", {"/dev/zero: not a regular file, not read"}, 0},
        {"larger_than_any_statistics_file", file(StatsJson() + std::string(3u << 20, ' ')), "x-stats.json",
         {"x-stats.json: larger than 1 MiB: no statistics file"}, 0},
        {"epochs_1e300", file(StatsJson("epochs", "1e300")), "x-stats.json",
         {"x-stats.json: epochs is no count: 1e300"}, 0},
        {"epochs_negative", file(StatsJson("epochs", "-5")), "x-stats.json",
         {"x-stats.json: epochs is no count: -5"}, 0},
        {"valid_bytes_minus_one", file(StatsJson("valid_bytes", "-1")), "x-stats.json",
         {"x-stats.json: valid_bytes is no count: -1"}, 0},
        {"invalid_bytes_not_whole", file(StatsJson("invalid_bytes", "2.5")), "x-stats.json",
         {"x-stats.json: invalid_bytes is no count: 2.5"}, 0},
        {"duration_infinite", file(StatsJson("duration_s", "inf")), "x-stats.json",
         {"x-stats.json: its figures are incomplete"}, 0},
    };
}

class FromStats : public ::testing::TestWithParam<StatsCase> {};

TEST_P(FromStats, RefusedInOneLineWithStatusTwo)
{
    const StatsCase& c = GetParam();
    TempDir dir;
    if (c.prepare) c.prepare(dir.path());
    const Ran r = RunApart({"--summary", "S.csv", "--from-stats", c.named}, dir.path(), "timeout -s KILL 60 ");
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    std::vector<std::string> errors;
    for (const std::string& line : split_lines(r.err, "\n")) {
        if (line.empty()) continue;
        EXPECT_EQ(line.rfind("navdigest: ", 0), 0u) << line;
        errors.push_back(line.substr(std::min<size_t>(line.size(), 11)));
    }
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(split_lines(read_file(dir.file("S.csv"))).size(), 1 + c.rows) << read_file(dir.file("S.csv"));
}

INSTANTIATE_TEST_SUITE_P(Table, FromStats, ::testing::ValuesIn(StatsCases()),
                         [](const ::testing::TestParamInfo<StatsCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The summary CSV opened in a spreadsheet: no text cell is a formula, every
// cell is valid UTF-8, numbers stay numbers.

TEST(SummaryCells, TextsFromAStatisticsFileAreNeitherFormulasNorInvalidText)
{
    TempDir dir;
    std::string json = StatsJson("input", "{\"path\": \"@SUM(A1)\"}");
    json.pop_back();  // the line end
    json.pop_back();  // the brace
    json += ", \"receiver\": {\"name\": \"=HYPERLINK(\\\"http://x\\\",\\\"y\\\")\", "
            "\"product_id\": \"-2+3*cmd\", \"serial_number\": \"\\t=1+1\"}, "
            "\"start_utc\": \"a\\u0000b\xff\xc3(\", \"end_utc\": \"-12.5\", \"distance_m\": -3.0}\n";
    write_file(dir.file("x-stats.json"), json);
    const Ran r = RunApart({"--summary", "S.csv", "--from-stats", "x-stats.json"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<std::string> lines = split_lines(read_file(dir.file("S.csv")));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1],
              "'@SUM(A1),\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",'-2+3*cmd,'\t=1+1,"
              "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD(,-12.5,10.000,11,,,,,,,,,,-3.0,1000,0,,,done");
}

TEST(SummaryCells, ReceiverTextsOfAConvertedLogAreNoFormulas)
{
    using namespace navdigest;
    auto setting = [](const char* name, const std::string& value) {
        return frame(qbp::msg::SETTINGS_READ_RESP, 1, Payload().str("system_info").str(name).str(value).data());
    };
    std::vector<uint8_t> log;
    for (const std::vector<uint8_t>& part : {setting("hw_revision", "+cmd|' /C calc'!A0"),
                                             setting("product_id", "=1+1"), setting("serial_number", "\r=2")})
        log.insert(log.end(), part.begin(), part.end());
    TempDir dir;
    write_bytes(dir.file("run.qbp"), log);
    const Ran r = RunApart({"--summary", "S.csv", "run.qbp"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<std::string> lines = split_lines(read_file(dir.file("S.csv")));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].rfind("./run.qbp,'+cmd|' /C calc'!A0,'=1+1,\"'\r=2\",", 0), 0u) << lines[1];
}

// ---------------------------------------------------------------------------
// Signals and limits in the middle of a run. The shim preloaded into the
// binary sends the signals at a chosen write (NAVDIGEST_SIGNALS), so that a
// second signal comes while temporary files are in place, every time. After
// the run the directory holds what it held before, and no unfinished file.

struct StopCase {
    const char* name;
    std::vector<std::string> args;
    std::string signals;  // NAVDIGEST_SIGNALS; empty: no shim
    std::string before;   // shell text before the command (a limit)
    int status;
    std::string error;    // the one line on standard error; "" for none
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

const StopCase stop_cases[] = {
    {"second_sigterm_during_the_stop", {"--threads", "1", "a.qbp"}, "15:2:navdigest-unfinished", "", 143, ""},
    {"second_sigint_during_the_stop", {"--threads", "1", "a.qbp"}, "2:2:navdigest-unfinished", "", 130, ""},
    {"second_sighup_during_the_stop", {"--threads", "1", "a.qbp"}, "1:2:navdigest-unfinished", "", 129, ""},
    {"second_sigterm_two_files_at_once", {"-j", "2", "a.qbp", "b.qbp"}, "15:2:navdigest-unfinished", "", 143, ""},
    {"second_sigterm_every_format", {"--all-formats", "a.qbp"}, "15:2:navdigest-unfinished", "", 143, ""},
    // The KMZ archive is written only when it is built: the SIGKILL would end the run then.
    {"stop_builds_no_kmz_archive", {"--threads", "1", "--kmz", "a.qbp"}, "15:1:a-msg.csv.navdigest,9:1:.a.kmz.navdigest",
     "", 143, ""},
    {"stop_builds_nothing_of_every_format", {"--threads", "1", "--all-formats", "a.qbp"},
     "15:1:a-msg.csv.navdigest,9:1:.a.kmz.navdigest,9:1:.a.html.navdigest", "", 143, ""},
    {"file_size_limit_without_the_signal_ignored", {"--all-formats", "a.qbp"}, "", "ulimit -f 200; ", 2,
     "a-msg.csv: cannot write: File too large"},
    {"from_stats_sigterm_while_the_summary_is_written", {"--summary", "S.csv", "--from-stats", "old"},
     "15:1:.S.csv.navdigest", "", 143, ""},
    {"from_stats_second_sigterm_while_the_summary_is_written", {"--summary", "S.csv", "--from-stats", "old"},
     "15:2:.S.csv.navdigest", "", 143, ""},
    {"from_stats_sigint_while_the_summary_is_written", {"--summary", "S.csv", "--from-stats", "old"},
     "2:1:.S.csv.navdigest", "", 130, ""},
};

// Every file below dir with its content, and every directory.
std::map<std::string, std::string> Tree(const std::string& dir)
{
    std::map<std::string, std::string> tree;
    for (const std::string& path : split_lines(run_command("find . | sort", dir).output, "\n")) {
        struct stat st;
        if (path.empty() || lstat((dir + "/" + path).c_str(), &st) != 0) continue;
        tree[path] = S_ISREG(st.st_mode) ? read_file(dir + "/" + path) : "<not a file>";
    }
    return tree;
}

class StopsAndLimits : public ::testing::TestWithParam<StopCase> {
protected:
    static void SetUpTestSuite()
    {
        logs_ = new TempDir();
        const RunResult made =
            run_command(tool_path("qbpsynth") + " -o a.qbp --rate 10 --seconds 600 --seed 5", logs_->path());
        ASSERT_EQ(made.status, 0) << made.output;
    }
    static void TearDownTestSuite() { delete logs_; }
    static TempDir* logs_;
};

TempDir* StopsAndLimits::logs_ = nullptr;

TEST_P(StopsAndLimits, NothingChangesAndNothingUnfinishedIsLeft)
{
    const StopCase& c = GetParam();
    TempDir dir;
    const std::vector<uint8_t> log = read_bytes(logs_->file("a.qbp"));
    write_bytes(dir.file("a.qbp"), log);
    write_bytes(dir.file("b.qbp"), log);
    for (const char* name : {"a.csv", "a-stats.txt", "a.kmz", "S.csv"}) write_file(dir.file(name), "previous");
    MakeDir(dir.file("old"));
    write_file(dir.file("old/x-stats.json"), StatsJson());
    const std::map<std::string, std::string> before = Tree(dir.path());

    std::string environment;
    if (!c.signals.empty()) {
        const char* asan = std::getenv("ASAN_OPTIONS");
        environment = "LD_PRELOAD=" + shell_quote(NAVDIGEST_FAULT_SHIM) + " NAVDIGEST_SIGNALS=" +
                      shell_quote(c.signals) + " ASAN_OPTIONS=" +
                      shell_quote((asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0") + " ";
    }
    const Ran r = RunApart(c.args, dir.path(), c.before + environment);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(r.err, c.error.empty() ? "" : "navdigest: " + c.error + "\n");
    EXPECT_FALSE(has_sanitizer_report(r.out + r.err)) << r.out << r.err;
    EXPECT_EQ(Unfinished(dir.path()), std::vector<std::string>{});
    EXPECT_TRUE(Tree(dir.path()) == before);
}

INSTANTIATE_TEST_SUITE_P(Table, StopsAndLimits, ::testing::ValuesIn(stop_cases),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A log that changes while it is read (the shim sets its size at the first
// write of the message log, in the middle of the reading).

struct ChangeCase {
    const char* name;
    const char* log;     // binary or JSON, as qbpsynth writes it
    int64_t new_size;    // < 0: that many bytes less than the log, else that many more
    int status;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

const ChangeCase change_cases[] = {
    {"binary_log_cut", "a.qbp", -2000000, 2},
    {"json_log_cut", "a.qbp.json", -2000000, 2},
    {"binary_log_cut_to_nothing", "a.qbp", -1, 2},
    {"binary_log_grown", "a.qbp", 5000, 0},
    {"json_log_grown", "a.qbp.json", 5000, 0},
};

class ChangingLog : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangingLog, ShrunkIsAFailureGrownIsConvertedAsRead)
{
    const ChangeCase& c = GetParam();
    TempDir dir;
    const std::string json = std::string(c.log).ends_with(".json") ? " --json" : "";
    const RunResult made =
        run_command(tool_path("qbpsynth") + json + " -o " + c.log + " --rate 10 --seconds 900 --seed 3", dir.path());
    ASSERT_EQ(made.status, 0) << made.output;
    const int64_t size = static_cast<int64_t>(read_bytes(dir.file(c.log)).size());
    ASSERT_GT(size, 2100000);
    const int64_t new_size = c.new_size == -1 ? 0 : c.new_size < 0 ? size + c.new_size : size + c.new_size;
    for (const char* name : {"a.csv", "a-stats.json"}) write_file(dir.file(name), "previous");

    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string environment =
        "LD_PRELOAD=" + shell_quote(NAVDIGEST_FAULT_SHIM) + " NAVDIGEST_RESIZE=" +
        shell_quote(std::string(c.log) + ":" + std::to_string(new_size) + ":a-msg.csv.navdigest") + " ASAN_OPTIONS=" +
        shell_quote((asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0") + " ";
    const Ran r = RunApart({"--threads", "1", "--stats-json", c.log}, dir.path(), environment);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    ASSERT_EQ(static_cast<int64_t>(read_bytes(dir.file(c.log)).size()), new_size) << "the shim did not act";
    if (c.status != 0) {
        EXPECT_EQ(r.err, "navdigest: ./" + std::string(c.log) + ": shrank while it was read (" + std::to_string(size) +
                             " bytes at the start, " + std::to_string(new_size) + " at the end)\n");
        EXPECT_EQ(read_file(dir.file("a.csv")), "previous");
        EXPECT_EQ(read_file(dir.file("a-stats.json")), "previous");
        EXPECT_EQ(Unfinished(dir.path()), std::vector<std::string>{});
        return;
    }
    EXPECT_EQ(r.err, "");
    // The size read, which is the size of the file as it is now.
    const std::string stats = read_file(dir.file("a-stats.json"));
    EXPECT_NE(stats.find("\"size_bytes\": " + std::to_string(new_size) + ","), std::string::npos) << stats;
    const RunResult sum = run_command("sha256sum " + shell_quote(c.log), dir.path());
    EXPECT_NE(stats.find("\"sha256\": \"" + sum.output.substr(0, 64) + "\""), std::string::npos) << stats;
}

INSTANTIATE_TEST_SUITE_P(Table, ChangingLog, ::testing::ValuesIn(change_cases),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A base position that converts to no position on the globe is shown nowhere.

std::vector<uint8_t> EpochFrames(uint32_t tow_ms, double lat, double lon)
{
    using namespace navdigest;
    std::vector<uint8_t> bytes = frame(qbp::msg::GPS_TIME, 1, Payload().u16(2200).u32(tow_ms).i32(0).u8(1).data());
    const std::vector<uint8_t> pos = frame(qbp::msg::POS_LLA, 1,
        Payload().u32(tow_ms).f64(lat).f64(lon).f64(400.0).u16(100).u16(100).u8(9).u8(0x01).data());
    bytes.insert(bytes.end(), pos.begin(), pos.end());
    return bytes;
}

struct BaseCase {
    const char* name;
    double x, y, z;
    bool shown;
};

void PrintTo(const BaseCase& c, std::ostream* os) { *os << c.name; }

const BaseCase base_cases[] = {
    {"on_the_ground", 4331297.0, 567555.0, 4633133.0, true},
    {"x_1e300", 1e300, 0.0, 0.0, false},
    {"z_1e300", 1.0, 1.0, 1e300, false},
    {"all_1e308", 1e308, 1e308, 1e308, false},
};

class BasePositions : public ::testing::TestWithParam<BaseCase> {};

TEST_P(BasePositions, OnlyAPositionOnTheGlobeIsShown)
{
    using namespace navdigest;
    const BaseCase& c = GetParam();
    std::vector<uint8_t> log = EpochFrames(100000, 47.0, 8.0);
    const std::vector<uint8_t> base = frame(qbp::msg::BASE_POS_ECEF, 1, Payload().f64(c.x).f64(c.y).f64(c.z).data());
    log.insert(log.end(), base.begin(), base.end());
    const std::vector<uint8_t> next = EpochFrames(101000, 47.0001, 8.0);
    log.insert(log.end(), next.begin(), next.end());
    TempDir dir;
    write_bytes(dir.file("run.qbp"), log);
    const Ran r = RunApart({"-b", "--kmz", "run.qbp"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string kml = read_file(dir.file("run.kml"));
    EXPECT_EQ(kml.find("Base Station") != std::string::npos, c.shown) << kml;
    EXPECT_EQ(kml.find("nan"), std::string::npos);
    EXPECT_EQ(kml.find("inf"), std::string::npos);
    const RunResult doc = run_command("unzip -p run.kmz doc.kml", dir.path());
    EXPECT_EQ(doc.output.find("Base Station") != std::string::npos, c.shown) << doc.output;
    EXPECT_EQ(doc.output.find("nan"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, BasePositions, ::testing::ValuesIn(base_cases),
                         [](const ::testing::TestParamInfo<BaseCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A -tow sub-directory that is a symbolic link is not followed.

TEST(TowDirectory, ASymbolicLinkInItsPlaceIsRefused)
{
    TempDir dir, elsewhere;
    write_bytes(dir.file("run.qbp"), golden_log());
    ASSERT_EQ(symlink(elsewhere.path().c_str(), dir.file("run-[000101-000103]").c_str()), 0);
    const Ran r = RunApart({"-tow", "101", "103", "run.qbp"}, dir.path());
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.out.find("\nERROR: Cannot create directory run-[000101-000103]/\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "navdigest: run-[000101-000103]/: a symbolic link, not followed\n");
    EXPECT_EQ(list_dir(elsewhere.path()), std::vector<std::string>{});
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"run-[000101-000103]", "run.qbp"}));
}

// ---------------------------------------------------------------------------
// Every failure is one line on standard error, whatever the names hold;
// the console's errors are there too.

struct LineCase {
    const char* name;
    std::function<void(const std::string& dir)> prepare;
    std::vector<std::string> args;
    int status;
    std::string out_part;  // a part of standard output
    std::string err;       // the whole of standard error
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

std::vector<LineCase> LineCases()
{
    const auto in_the_way = [](const std::string& dir) {
        write_bytes(dir + "/a\nb.qbp", golden_log());
        MakeDir(dir + "/a\nb.kml");
    };
    return {
        {"line_end_in_a_failing_name", in_the_way, {"a\nb.qbp"}, 2,
         "./a\\x0ab.qbp      \nERROR: Cannot create output file a\\x0ab.kml\n",
         "navdigest: a\\x0ab.kml: cannot create: Is a directory\n"},
        {"escape_sequence_in_a_name_that_matches_nothing",
         [](const std::string& dir) { write_bytes(dir + "/x.qbp", golden_log()); }, {"x.qbp", "\x1b[2Jy.qbp"}, 2, "",
         "navdigest: no file matches \\x1b[2Jy.qbp\n"},
        {"unknown_option", nullptr, {"-x\ny"}, 1, "\nERROR: unknown option -x\\x0ay.\n",
         "navdigest: unknown option -x\\x0ay\n"},
        {"missing_value", nullptr, {"-r"}, 1, "\nERROR: not enough parameters for -r option.\n",
         "navdigest: not enough parameters for -r option\n"},
        {"bad_value", nullptr, {"-kr", "3", "x"}, 1, "\nERROR: incorrect value for -kr option.\n",
         "navdigest: incorrect value for -kr option\n"},
        {"no_file_found", nullptr, {"nothing.qbp"}, 1, "\nERROR: no file(s) found.\n",
         "navdigest: no file(s) found\n"},
        {"directory_that_cannot_be_listed", nullptr, {"no\ndir/x.qbp"}, 1,
         "\nERROR: Cannot open selected directory.\n",
         "navdigest: no\\x0adir/: cannot open selected directory: No such file or directory\n"},
    };
}

class FailureLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(FailureLines, OneLineOnStandardError)
{
    const LineCase& c = GetParam();
    TempDir dir;
    if (c.prepare) c.prepare(dir.path());
    const Ran r = RunApart(c.args, dir.path());
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE(r.out.find(c.out_part), std::string::npos) << r.out;
    EXPECT_EQ(r.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(Table, FailureLines, ::testing::ValuesIn(LineCases()),
                         [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The per-log lines of a batch wait in a scratch file of the temporary
// directory until the summary and the index are written; where none can be
// had they wait in memory. Both give the same files.

TEST(BatchRows, SummaryAndIndexTheSameWithAndWithoutTheScratchFile)
{
    TempDir logs;
    for (const char* name : {"a.qbp", "b.qbp", "c.qbp"}) write_bytes(logs.file(name), golden_log());
    write_file(logs.file("d.qbp"), "");
    std::string files[2][2];
    const char* const tmpdirs[2] = {"", "TMPDIR=/nonexistent/dir "};
    for (int run = 0; run < 2; ++run) {
        TempDir dir;
        for (const char* name : {"a.qbp", "b.qbp", "c.qbp", "d.qbp"})
            write_bytes(dir.file(name), read_bytes(logs.file(name)));
        MakeDir(dir.file("c.kml"));  // c fails: a line with its input and status only
        const Ran r = RunApart({"-j", "2", "--html", "--summary", "S.csv", "a.qbp", "b.qbp", "c.qbp", "d.qbp"},
                               dir.path(), tmpdirs[run]);
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        files[run][0] = read_file(dir.file("S.csv"));
        files[run][1] = read_file(dir.file("index.html"));
    }
    const std::vector<std::string> lines = split_lines(files[0][0]);
    ASSERT_EQ(lines.size(), 5u) << files[0][0];
    EXPECT_EQ(lines[1].rfind("./a.qbp,", 0), 0u);
    EXPECT_TRUE(lines[1].ends_with(",done"));
    EXPECT_EQ(lines[3], "./c.qbp,,,,,,,,,,,,,,,,,,,,,,failed");
    EXPECT_TRUE(lines[4].ends_with(",done"));
    for (const char* page : {"\"page\":\"a.html\"", "\"page\":\"b.html\"", "\"page\":\"d.html\""})
        EXPECT_NE(files[0][1].find(page), std::string::npos) << page;
    EXPECT_EQ(files[1][0], files[0][0]);
    EXPECT_EQ(files[1][1], files[0][1]);
}

}  // namespace
