/*
 * Tests the conversion of a UTC calendar time into GPS microseconds through the leap-second table.
 * The cases cover the 1981 and 2016 steps, a GPS week rollover and the inserted second 23:59:60.
 * The result is then converted back to Unix milliseconds.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "util/gnss_time.h"

using namespace navdigest;

namespace {

constexpr int64_t US_PER_S = 1000000;
constexpr int64_t US_PER_WEEK = int64_t{GPS_WEEK_SECONDS} * US_PER_S;

int64_t gps_us(int64_t week, double tow_s)
{
    // Rounds to the nearest microsecond by adding 0.5 before truncating. For example, tow 16.5 s
    // gives 16500000 us.
    return week * US_PER_WEEK + static_cast<int64_t>(tow_s * US_PER_S + 0.5);
}

TEST(UtcToGps, TheTableOfLeapSecondsAtItsSteps)
{
    struct Case {
        int32_t y;
        uint32_t mo, d, h, mi;
        double s;
        int64_t expected_us;
    } cases[] = {
        {1980, 1, 6, 0, 0, 0.0, 0},
        // 542 days after the GPS epoch: GPS - UTC 0, and 1 from 1981-07-01.
        {1981, 6, 30, 23, 59, 59.0, (542 * 86400 - 1) * US_PER_S},
        {1981, 7, 1, 0, 0, 0.0, (542 * 86400 + 1) * US_PER_S},
        {2016, 12, 31, 23, 59, 59.5, gps_us(1930, 16.5)},
        {2016, 12, 31, 23, 59, 60.5, gps_us(1930, 17.5)},  // the inserted second
        {2017, 1, 1, 0, 0, 0.0, gps_us(1930, 18.0)},
        {2016, 12, 31, 23, 59, 42.0, gps_us(1929, 604799.0)},
        {2016, 12, 31, 23, 59, 43.0, gps_us(1930, 0.0)},  // a week rollover, continuous
        {2024, 12, 18, 11, 59, 42.0, gps_us(2345, 302400.0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utc_to_gps_us(c.y, c.mo, c.d, c.h, c.mi, c.s), c.expected_us)
            << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
    }
}

// GPS time must grow evenly through the second labelled 60. So 23:59:59 to 00:00:00 spans two GPS
// seconds, and 23:59:60 to 00:00:00 spans one.
TEST(UtcToGps, TimeRunsOnThroughTheLeapSecond)
{
    const int64_t start = utc_to_gps_us(2016, 12, 31, 23, 59, 58.0);
    for (const double s : {58.5, 59.0, 59.5, 60.0, 60.5, 60.999})
        EXPECT_EQ(utc_to_gps_us(2016, 12, 31, 23, 59, s) - start, static_cast<int64_t>((s - 58.0) * 1e6 + 0.5)) << s;
    EXPECT_EQ(utc_to_gps_us(2017, 1, 1, 0, 0, 0.0) - utc_to_gps_us(2016, 12, 31, 23, 59, 60.0), US_PER_S);
    EXPECT_EQ(utc_to_gps_us(2017, 1, 1, 0, 0, 0.0) - utc_to_gps_us(2016, 12, 31, 23, 59, 59.0), 2 * US_PER_S);
}

TEST(UtcToGps, BackToTheUnixClock)
{
    EXPECT_EQ(gps_us_to_unix_ms(gps_us(2345, 302400.0)), utc_to_unix_ms(2024, 12, 18, 11, 59, 42.0));
    EXPECT_EQ(gps_us_to_unix_ms(gps_us(1930, 18.0)), utc_to_unix_ms(2017, 1, 1, 0, 0, 0.0));
}

}  // namespace
