// The real binary on JSON lines whose "sender" or "msg_type" does not fit
// the 16 bits of a frame: each such line is skipped with an error line on
// the console that names it, and nothing of it is logged or counted.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/support.h"

using namespace testsupport;

namespace {

struct JsonLine {
    const char* text;
    bool reported;  // with an error line on the console
    const char* logged;  // its message log line, empty when none
};

// Between two good lines; the payload is a one-byte CORR AGE (TOW 5 ms).
const JsonLine lines[] = {
    {R"({"sender":65536,"msg_type":528,"payload":"BQ=="})", true, ""},
    {R"({"sender":-1,"msg_type":528,"payload":"BQ=="})", true, ""},
    {R"({"sender":"2147483648","msg_type":528,"payload":"BQ=="})", true, ""},
    {R"({"sender":1,"msg_type":66064,"payload":"BQ=="})", true, ""},  // 528 + 65536
    {R"({"sender":1,"msg_type":-528,"payload":"BQ=="})", true, ""},
    {R"({"sender":1,"msg_type":99999999999999999999,"payload":"BQ=="})", true, ""},
    {R"({"sender":65535,"msg_type":528,"payload":"BQ=="})", false, "65535,528,0x0210,CORR AGE,9,0.005,0.0 s"},
    // Lines without a type or a payload stay silent whatever their sender.
    {R"({"sender":65536,"msg_type":0,"payload":"BQ=="})", false, ""},
    {R"({"sender":65536,"msg_type":528,"payload":""})", false, ""},
};

const std::string good_line = R"({"sender":1,"msg_type":528,"payload":"BQ=="})";
const std::string good_msg = "1,528,0x0210,CORR AGE,9,0.005,0.0 s";

// The console's error lines, each from "ERROR: " to its line end.
std::vector<std::string> error_lines(const std::string& output)
{
    std::vector<std::string> found;
    for (size_t pos = output.find("ERROR: "); pos != std::string::npos; pos = output.find("ERROR: ", pos + 1))
        found.push_back(output.substr(pos, output.find('\n', pos) - pos));
    return found;
}

TEST(JsonRange, OutOfRangeLinesAreReportedByNumberAndLeaveNoTrace)
{
    std::string log = good_line + "\n";
    std::vector<std::string> expected_errors;
    std::vector<std::string> expected_msg = {good_msg};
    unsigned line_number = 1;
    for (const JsonLine& l : lines) {
        ++line_number;
        log += std::string(l.text) + "\n";
        if (l.reported)
            expected_errors.push_back("ERROR: sender or msg_type out of range in line " + std::to_string(line_number));
        if (*l.logged != '\0') expected_msg.push_back(l.logged);
    }
    log += good_line + "\n";
    expected_msg.push_back(good_msg);

    TempDir dir;
    write_file(dir.file("run.qbp.json"), log);
    const RunResult r = run_navdigest({"run.qbp.json"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(error_lines(r.output), expected_errors) << r.output;

    std::vector<std::string> msg = split_lines(read_file(dir.file("run-msg.csv")));
    ASSERT_FALSE(msg.empty());
    msg.erase(msg.begin());
    EXPECT_EQ(msg, expected_msg);

    // Only the logged messages are counted: three of 9 bytes.
    const std::string stats = read_file(dir.file("run-stats.txt"));
    EXPECT_NE(stats.find("  QBP Data Length:  27 B\r\n"), std::string::npos) << stats;
    EXPECT_NE(stats.find("  Total:       3"), std::string::npos) << stats;
}

}  // namespace
