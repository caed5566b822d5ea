// The real binary used as an attacker or a careless user would: names that
// the search could take for others, statistics files that are no statistics
// files, signals and limits in the middle of a run, receiver texts meant for
// a spreadsheet, a log that changes while it is read. Each run is a row of a
// table where the runs share a shape.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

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

}  // namespace
