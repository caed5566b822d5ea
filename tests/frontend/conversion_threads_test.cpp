// The checksum matrix in one process: every case of the matrix converted
// through the public API by several threads at once, each conversion an
// object of its own, must leave exactly the files that the program leaves
// when it converts the cases one after another (the stored manifests):
// each conversion on one thread, and each on two (some of its reports
// written on a second thread). The test command also runs this test in a
// ThreadSanitizer build.
//
// A conversion writes into the working directory, which belongs to the
// whole process; each worker thread therefore takes a working directory of
// its own (unshare(CLONE_FS)) and enters the case's directory.

#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "frontend/cli.h"
#include "navdigest.h"
#include "support/matrix_support.h"
#include "support/support.h"

using namespace navdigest;
using namespace testsupport;

namespace {

// Keeps a conversion's console lines.
class Lines : public Observer {
public:
    void message(std::string_view text) override { text_ += text; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// The options of the case's command line, read as the program reads them.
Options options_of(const MatrixCase& c)
{
    std::vector<std::string> args = {"navdigest"};
    const std::vector<std::string> rest = c.arguments();
    args.insert(args.end(), rest.begin(), rest.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    CommandLine command_line;
    parse_command_line(static_cast<int>(argv.size()), argv.data(), command_line);
    return command_line.options;
}

struct CaseResult {
    std::vector<std::string> differences;
    bool ran = false;
};

// Converts one prepared case in dir, which the calling thread enters, with
// the conversion on that many threads.
CaseResult convert_case(const MatrixCase& c, const std::string& dir, uint32_t conversion_threads)
{
    CaseResult result;
    if (chdir(dir.c_str()) != 0) {
        result.differences.push_back("cannot enter " + dir);
        return result;
    }
    Lines lines;
    // A stop asked for before the conversion starts comes at its first
    // progress check, as the ESC typed at the start does for the program.
    const std::atomic<bool> stop{c.stop};
    // The batch hands each matching file to a conversion as "./" and its name.
    Options options = options_of(c);
    options.threads = conversion_threads;
    Conversion conversion("./" + c.input, options, &lines);
    const Outcome outcome = conversion.run({}, &stop);
    result.ran = true;

    const Manifest expected = parse_manifest(read_file(matrix_dir() + "/" + c.name + ".txt"));
    Manifest actual;
    actual.entries = directory_manifest(dir);
    result.differences = manifest_differences(expected, actual, false);
    // Only a stop ends the program with status 1.
    if ((expected.status == 1) != (outcome == Outcome::Stopped))
        result.differences.push_back("outcome does not match status " + std::to_string(expected.status));
    // The program prints its banner, the file's name and a line end around
    // what the conversion tells, then the reason of a failure.
    std::string console = "navdigest v2.3.6. Press ESC to stop.\n./" + c.input + "      " + lines.text() + "\n";
    if (outcome == Outcome::Failed) console += "navdigest: " + conversion.summary().failure + "\n";
    if (!c.stop && normalise_console(console) != expected.console)
        result.differences.push_back("console: " + lines.text());
    return result;
}

class ConversionThreads : public ::testing::TestWithParam<uint32_t> {};

TEST_P(ConversionThreads, MatrixCasesOnFourThreadsGiveTheStoredManifests)
{
    const uint32_t conversion_threads = GetParam();
    const std::vector<MatrixCase>& cases = matrix_cases();
    // The inputs are made once, before the threads start.
    for (const MatrixCase& c : cases) matrix_input_bytes(c.input);

    TempDir root;
    std::vector<std::string> dirs;
    for (const MatrixCase& c : cases) {
        dirs.push_back(root.file(c.name));
        std::filesystem::create_directory(dirs.back());
        prepare_matrix_case(c, dirs.back());
    }

    std::vector<CaseResult> results(cases.size());
    std::atomic<size_t> next{0};
    std::atomic<bool> own_directory{true};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            if (unshare(CLONE_FS) != 0) {
                own_directory = false;
                return;
            }
            for (size_t i = next++; i < cases.size(); i = next++)
                results[i] = convert_case(cases[i], dirs[i], conversion_threads);
        });
    }
    for (std::thread& t : threads) t.join();
    ASSERT_TRUE(own_directory) << "unshare(CLONE_FS) failed";

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(results[i].ran);
        for (const std::string& d : results[i].differences) ADD_FAILURE() << d;
    }
}

INSTANTIATE_TEST_SUITE_P(ThreadsPerConversion, ConversionThreads, ::testing::Values(1u, 2u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return info.param == 1 ? std::string("OneThread") : std::string("TwoThreads");
                         });

}  // namespace
