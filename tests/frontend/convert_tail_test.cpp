/*
 * Runs the program on small hand-built binary logs to check how bytes that do not form a whole
 * frame are reported near the end of the file. Each test writes GPS TIME frames around odd bytes,
 * converts the file with run_navdigest, then reads the message CSV and the errors file the
 * conversion leaves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/support.h"

using namespace testsupport;

namespace {

// The frames differ only in the time of week in milliseconds, which the CSV shows in seconds: 1000
// becomes 1.000.
std::vector<uint8_t> gps_time_frame(uint32_t tow_ms)
{
    return frame(258, 4660, Payload().u16(2000).u32(tow_ms).i32(0).u8(1));
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<std::string> log_lines(const TempDir& dir)
{
    return split_lines(read_file(dir.file("run-msg.csv")));
}

TEST(ConvertTail, StrayPreambleNearTheEndDoesNotSwallowTheFramesBehindIt)
{
    TempDir dir;
    // A preamble whose length byte claims 255 bytes, with fewer left behind it.
    const std::vector<uint8_t> stray = {0x55, 0x02, 0x01, 0x34, 0x12, 0xFF};
    write_bytes(dir.file("run.qbp"),
                concat({gps_time_frame(1000), stray, gps_time_frame(2000), gps_time_frame(3000)}));
    ASSERT_EQ(run_navdigest({"run.qbp"}, dir.path()).status, 0);

    const auto lines = log_lines(dir);
    // lines[0] is not checked; each of the three frames keeps its own row, and the stray bytes get
    // one row between the first two.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "4660,258,0x0102,GPS TIME,19,1.000,Wk: 2000 (GNSS)");
    EXPECT_EQ(lines[2], ",,,Bad Data,6,,PACKET ERROR | Data (hex): 55 02 01 34 12 FF");
    EXPECT_EQ(lines[3], "4660,258,0x0102,GPS TIME,19,2.000,Wk: 2000 (GNSS)");
    EXPECT_EQ(lines[4], "4660,258,0x0102,GPS TIME,19,3.000,Wk: 2000 (GNSS)");
    EXPECT_EQ(read_bytes(dir.file("run-errors.bin")), stray);
}

TEST(ConvertTail, TruncatedLastFrameStaysTheLeftoverTail)
{
    TempDir dir;
    const std::vector<uint8_t> last = gps_time_frame(2000);
    // The first ten bytes of a whole frame, with nothing behind them.
    const std::vector<uint8_t> cut(last.begin(), last.begin() + 10);
    write_bytes(dir.file("run.qbp"), concat({gps_time_frame(1000), cut}));
    ASSERT_EQ(run_navdigest({"run.qbp"}, dir.path()).status, 0);

    const auto lines = log_lines(dir);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], ",,,Bad Data,10,,PACKET ERROR | Data (hex): 55 02 01 34 12 0B D0 07 D0 07");
    // The stray bytes above are copied to run-errors.bin, but the cut tail is only listed in the
    // CSV and the errors file stays empty.
    EXPECT_TRUE(read_bytes(dir.file("run-errors.bin")).empty());
}

}  // namespace
