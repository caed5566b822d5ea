// The real binary on messages whose payload is shorter than their fields: a
// field cut short keeps the bytes it has, the missing ones read as zero, in
// the message log and in the navigation CSV alike, from a binary log and
// from a JSON log.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "model/qbp_records.h"
#include "support/support.h"

using namespace navdigest;

using namespace testsupport;

namespace {

constexpr uint16_t sender = 1;
constexpr size_t nav_tow_column = 1;
constexpr size_t nav_corr_age_column = 25;

struct ShortCase {
    const char* name;
    std::vector<uint8_t> payload;  // of a CORR AGE message: TOW u32, age u16 in tenths of a second
    std::string msg_line;
    std::string nav_tow;
    std::string nav_corr_age;
};

void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.name; }

const ShortCase short_cases[] = {
    {"TowOneByte", {0x05}, "1,528,0x0210,CORR AGE,9,0.005,0.0 s", "0.005", "0.0"},
    {"TowTwoBytes", {0x39, 0x30}, "1,528,0x0210,CORR AGE,10,12.345,0.0 s", "12.345", "0.0"},
    {"TowThreeBytes", {0x40, 0xE2, 0x01}, "1,528,0x0210,CORR AGE,11,123.456,0.0 s", "123.456", "0.0"},
    {"AgeOneByte", Payload().u32(123456).u8(44), "1,528,0x0210,CORR AGE,13,123.456,4.4 s", "123.456", "4.4"},
    // The unknown age 0xFFFF cut to one byte is the known age 0x00FF.
    {"UnknownAgeOneByte", Payload().u32(123456).u8(0xFF), "1,528,0x0210,CORR AGE,13,123.456,25.5 s", "123.456",
     "25.5"},
    {"Whole", Payload().u32(123456).u16(35), "1,528,0x0210,CORR AGE,14,123.456,3.5 s", "123.456", "3.5"},
};

std::vector<std::string> csv_fields(const std::string& line)
{
    std::vector<std::string> fields(1);
    for (const char c : line) {
        if (c == ',')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

class ShortPayload : public ::testing::TestWithParam<ShortCase> {
protected:
    // Converts the input file and checks the one message line and the one
    // epoch of the navigation CSV.
    static void convert_and_check(const TempDir& dir, const std::string& input)
    {
        const ShortCase& c = GetParam();
        const RunResult r = run_navdigest({input}, dir.path());
        ASSERT_EQ(r.status, 0) << r.output;

        const std::vector<std::string> msg = split_lines(read_file(dir.file("run-msg.csv")));
        ASSERT_EQ(msg.size(), 2u);
        EXPECT_EQ(msg[1], c.msg_line);

        const std::vector<std::string> nav = split_lines(read_file(dir.file("run.csv")));
        ASSERT_EQ(nav.size(), 2u);
        const std::vector<std::string> header = csv_fields(nav[0]);
        const std::vector<std::string> epoch = csv_fields(nav[1]);
        ASSERT_EQ(epoch.size(), header.size());
        ASSERT_EQ(header[nav_tow_column], "GPS TOW [s]");
        ASSERT_EQ(header[nav_corr_age_column], "Corr. Age [s]");
        EXPECT_EQ(epoch[nav_tow_column], c.nav_tow);
        EXPECT_EQ(epoch[nav_corr_age_column], c.nav_corr_age);
    }
};

TEST_P(ShortPayload, BinaryLog)
{
    TempDir dir;
    write_bytes(dir.file("run.qbp"), frame(qbp::msg::CORR_AGE, sender, GetParam().payload));
    convert_and_check(dir, "run.qbp");
}

TEST_P(ShortPayload, JsonLog)
{
    TempDir dir;
    write_file(dir.file("run.qbp.json"), "{\"sender\":1,\"msg_type\":528,\"payload\":\"" + base64(GetParam().payload) +
                                             "\"}\n");
    convert_and_check(dir, "run.qbp.json");
}

INSTANTIATE_TEST_SUITE_P(CorrAge, ShortPayload, ::testing::ValuesIn(short_cases),
                         [](const ::testing::TestParamInfo<ShortCase>& info) { return std::string(info.param.name); });

}  // namespace
