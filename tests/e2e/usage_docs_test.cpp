// The manual page and the bash completion that the build makes from the help
// text of the program: the page renders with man and lists every option that
// the help lists; the completion offers those options, the values the program
// accepts where they are a fixed set, logs in any case of their extensions and
// directories.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/support.h"

using namespace testsupport;

namespace {

// Both generated files are looked up under dist/ through tool_path, so the tests need the build to
// have made them first.
std::string built_file(const std::string& name)
{
    return tool_path("dist/" + name);
}

// Every option word of `navdigest --help`: the words of an entry's term that
// begin with a dash ("-h, --help" gives two).
std::vector<std::string> help_options()
{
    // Only the printed text is used; the exit status of the help run is not checked.
    const RunResult help = run_navdigest({"--help"}, "/");
    std::vector<std::string> options;
    for (const std::string& line : split_lines(help.output, "\n")) {
        // Only lines that start with two spaces and a dash are option entries; usage lines and
        // wrapped descriptions are skipped.
        if (line.rfind("  -", 0) != 0) continue;
        // Only the first 24 characters are read as the term, so dashed words in the description
        // column are not taken; a placeholder such as "N" in "-kr N" is dropped by the dash test
        // below.
        std::istringstream words(line.substr(0, 24));
        for (std::string word; words >> word;) {
            // "-h," loses its comma, so "  -h, --help" yields "-h" and "--help".
            if (word.back() == ',') word.pop_back();
            if (word[0] == '-') options.push_back(word);
        }
    }
    return options;
}

bool has_line(const std::vector<std::string>& lines, const std::regex& pattern)
{
    // regex_match must cover the whole line, not just a part of it.
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return std::regex_match(line, pattern); });
}

TEST(ManPage, RendersWithoutWarningsAndListsEveryOptionOfTheHelp)
{
    ASSERT_EQ(run_command("command -v man", "/").status, 0)
        << "man is missing: Debian's man-db is not installed (bash tools/install-deps.sh --tests installs it)";
    TempDir dir;
    // LC_ALL=C keeps the rendered dashes plain ASCII for the option patterns, MANWIDTH fixes the
    // line width, and --warnings sends groff's complaints to warnings.txt, which must stay empty.
    const RunResult r = run_command("LC_ALL=C MANWIDTH=120 man --warnings -l " +
                                        shell_quote(built_file("navdigest.1.gz")) + " >page.txt 2>warnings.txt",
                                    dir.path());
    ASSERT_EQ(r.status, 0) << r.output << read_file(dir.file("warnings.txt"));
    EXPECT_EQ(read_file(dir.file("warnings.txt")), "");
    const std::string page = read_file(dir.file("page.txt"));
    for (const std::string heading :
         {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "OUTPUT FILES", "EXIT STATUS", "EXAMPLES", "FILES"}) {
        // A heading must stand alone on its line, so the same word inside running text does not
        // count.
        EXPECT_NE(page.find("\n" + heading + "\n"), std::string::npos) << heading;
    }
    const std::vector<std::string> lines = split_lines(page, "\n");
    const std::vector<std::string> options = help_options();
    // A floor on the count keeps the option loop from passing on an empty or badly parsed help.
    ASSERT_GE(options.size(), 25u);
    for (const std::string& option : options) {
        // An entry of the page: the option begins an indented line, or follows another one ("-h, --help").
        EXPECT_TRUE(has_line(lines, std::regex("^ +(\\S+, )*" + option + "([, ].*)?$"))) << option << "\n" << page;
    }
    // The plus is escaped because each status is a regex; a status must be followed by spaces and
    // then text.
    for (const std::string status : {"0", "1", "2", "128\\+N"}) {
        EXPECT_TRUE(has_line(lines, std::regex("^ +" + status + " +\\S.*"))) << "exit status " << status;
    }
    EXPECT_TRUE(has_line(lines, std::regex("^ +navdigest \\[options\\] filename.*")));
}

// What the completion function offers for the command line typed so far (the
// last word is the one being completed), sorted.
std::vector<std::string> complete(const std::vector<std::string>& words, const std::string& cwd)
{
    std::string array;
    for (const std::string& word : words) array += ' ' + shell_quote(word);
    // COMP_CWORD points at the last word: {"navdigest", "-kr", ""} gives COMP_CWORD=2, the empty
    // word being completed.
    const std::string script = "source " + shell_quote(built_file("navdigest.bash")) + "; COMP_WORDS=(" + array +
                               "); COMP_CWORD=" + std::to_string(words.size() - 1) +
                               "; _navdigest; printf '%s\\n' \"${COMPREPLY[@]}\"";
    const RunResult r = run_command("bash -c " + shell_quote(script), cwd);
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::string> offered;
    for (const std::string& line : split_lines(r.output, "\n")) {
        // With an empty COMPREPLY, printf still prints one empty line; dropping empty lines turns
        // that into an empty vector.
        if (!line.empty()) offered.push_back(line);
    }
    // Sorting makes the comparison ignore the order in which the completion produces its words.
    std::sort(offered.begin(), offered.end());
    return offered;
}

struct CompletionCase {
    std::vector<std::string> words;
    std::vector<std::string> offered;  // sorted
};

TEST(Completion, OffersOptionsValuesLogsAndDirectories)
{
    TempDir dir;
    // The names mix extension cases with near misses (.bak, .txt, a bare .json), plus a log whose
    // name begins with a dash.
    for (const char* name : {"a.qbp", "B.QBP", "c.Qbp.Json", "-d.qbp", "e.json", "f.txt", "g.qbp.json.bak",
                             "run-stats.json", "Out-Stats.JSON"}) {
        write_file(dir.file(name), "");
    }
    ASSERT_EQ(run_command("mkdir logs out", dir.path()).status, 0);
    const CompletionCase cases[] = {
        {{"navdigest", "-k"}, {"-kr"}},
        {{"navdigest", "--s"}, {"--sats-csv", "--stats-json", "--summary"}},
        {{"navdigest", "-kr", ""}, {"1", "10", "2", "5"}},
        {{"navdigest", "-kr", "1"}, {"1", "10"}},
        {{"navdigest", "--threads", ""}, {"1", "2"}},
        {{"navdigest", "-o", ""}, {"logs", "out"}},
        {{"navdigest", "-o", "l"}, {"logs"}},
        {{"navdigest", ""}, {"B.QBP", "a.qbp", "c.Qbp.Json", "logs", "out"}},
        {{"navdigest", "-b", "-kr", "5", "-o", "out", "B"}, {"B.QBP"}},
        {{"navdigest", "-tow", "0", ""}, {}},
        {{"navdigest", "-tow", "0", "10", "c"}, {"c.Qbp.Json"}},
        {{"navdigest", "-t", ""}, {}},
        {{"navdigest", "--", "-"}, {"-d.qbp"}},
        {{"navdigest", "--summary", "s.csv", "--from-stats", ""}, {"Out-Stats.JSON", "logs", "out", "run-stats.json"}},
    };
    for (const CompletionCase& c : cases) {
        std::string typed;
        // Words are joined with '|' so that an empty word being completed is visible in a failure
        // message.
        for (const std::string& word : c.words) typed += word + "|";
        EXPECT_EQ(complete(c.words, dir.path()), c.offered) << typed;
    }
}

TEST(Completion, OffersEveryOptionOfTheHelp)
{
    TempDir dir;
    std::vector<std::string> options = help_options();
    std::sort(options.begin(), options.end());
    EXPECT_EQ(complete({"navdigest", "-"}, dir.path()), options);
}

TEST(Completion, OffersTheValuesTheProgramAccepts)
{
    TempDir dir;
    for (const std::string option : {"-kr", "--threads"}) {
        const std::vector<std::string> values = complete({"navdigest", option, ""}, dir.path());
        ASSERT_FALSE(values.empty()) << option;
        for (const std::string& value : values) {
            // none.qbp does not exist; the run may fail for that, but it must not reject the value
            // itself.
            const RunResult r = run_navdigest({option, value, "none.qbp"}, dir.path());
            EXPECT_EQ(r.output.find("incorrect value"), std::string::npos) << option << " " << value << r.output;
        }
        // 3 is in neither offered set (1, 2, 5, 10 for -kr; 1, 2 for --threads), so it must be
        // refused.
        const RunResult other = run_navdigest({option, "3", "none.qbp"}, dir.path());
        EXPECT_NE(other.output.find("ERROR: incorrect value for " + option + " option."), std::string::npos)
            << other.output;
    }
}

}  // namespace
