#include <gtest/gtest.h>

#include <string>

#include "util/utc_text.h"

using namespace navdigest;

namespace {

std::string Iso(int64_t unix_ms)
{
    char text[GT_ISO_UTC_LEN + 1];
    char* end = GT_UTIL_FmtIsoUtc(text, text + GT_ISO_UTC_LEN, unix_ms);
    return std::string(text, end);
}

TEST(CivilDays, RoundTripsAndKnownDates)
{
    EXPECT_EQ(GT_UTIL_DaysFromCivil(1970, 1, 1), 0);
    EXPECT_EQ(GT_UTIL_DaysFromCivil(1980, 1, 6), 3657);
    EXPECT_EQ(GT_UTIL_DaysFromCivil(2000, 3, 1) - GT_UTIL_DaysFromCivil(2000, 2, 28), 2);  // leap day
    EXPECT_EQ(GT_UTIL_DaysFromCivil(2100, 3, 1) - GT_UTIL_DaysFromCivil(2100, 2, 28), 1);
    for (int64_t days : {-1000LL, 0LL, 11016LL, 20000LL, 2932896LL}) {
        int32_t y = 0;
        uint32_t m = 0;
        uint32_t d = 0;
        GT_UTIL_CivilFromDays(days, &y, &m, &d);
        EXPECT_EQ(GT_UTIL_DaysFromCivil(y, m, d), days);
    }
}

struct LeapCase {
    int32_t year;
    uint32_t month, day, hour, minute, second;
    uint32_t leap;
};

// GPS - UTC just before and at each of a few steps, given as the UTC time:
// the step belongs to the first second of the new day.
TEST(GpsLeapSeconds, StepsAtTheUtcDates)
{
    const LeapCase cases[] = {
        {1980, 1, 6, 0, 0, 0, 0},     {1981, 6, 30, 23, 59, 59, 0}, {1981, 7, 1, 0, 0, 0, 1},
        {2005, 12, 31, 23, 59, 59, 13}, {2006, 1, 1, 0, 0, 0, 14},  {2015, 6, 30, 23, 59, 59, 16},
        {2015, 7, 1, 0, 0, 0, 17},    {2016, 12, 31, 23, 59, 59, 17}, {2017, 1, 1, 0, 0, 0, 18},
        {2030, 1, 1, 0, 0, 0, 18},
    };
    for (const LeapCase& c : cases) {
        SCOPED_TRACE(c.year);
        const int64_t utc_s = GT_UTIL_DaysFromCivil(c.year, c.month, c.day) * 86400 + c.hour * 3600 + c.minute * 60 +
                              c.second;
        const int64_t gps_s = utc_s - 315964800 + c.leap;
        EXPECT_EQ(GT_UTIL_GpsLeapSeconds(gps_s), c.leap);
    }
}

TEST(GpsToUtc, WeekAndTowGiveTheUtcTime)
{
    // 2017-01-01 00:00:00 UTC is week 1930, TOW 18 s.
    EXPECT_EQ(Iso(GT_UTIL_GpsToUnixMs(1930, 18000)), "2017-01-01T00:00:00.000Z");
    // One second earlier in GPS time is the leap second's predecessor, 17 s behind.
    EXPECT_EQ(Iso(GT_UTIL_GpsToUnixMs(1930, 16500)), "2016-12-31T23:59:59.500Z");
    EXPECT_EQ(Iso(GT_UTIL_GpsToUnixMs(1929, 604799000)), "2016-12-31T23:59:42.000Z");
    // A week rollover is just the next second.
    EXPECT_EQ(GT_UTIL_GpsToUnixMs(2345, 0) - GT_UTIL_GpsToUnixMs(2344, 604799999), 1);
    EXPECT_EQ(Iso(GT_UTIL_GpsToUnixMs(0, 0)), "1980-01-06T00:00:00.000Z");
}

TEST(IsoUtc, MillisecondsAndCutText)
{
    EXPECT_EQ(Iso(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(Iso(1734523182007), "2024-12-18T11:59:42.007Z");
    EXPECT_EQ(Iso(-1), "1969-12-31T23:59:59.999Z");
    char text[10];
    EXPECT_EQ(GT_UTIL_FmtIsoUtc(text, text + 10, 0), text + 10);
    EXPECT_EQ(std::string(text, 10), "1970-01-01");
}

}  // namespace
