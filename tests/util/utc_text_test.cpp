/*
 * Checks ISO-8601 UTC text from Unix milliseconds. Negative times fall back to the previous
 * second.
 */
#include <gtest/gtest.h>

#include <string>

#include "util/gnss_time.h"
#include "util/utc_text.h"

using namespace navdigest;

namespace {

std::string Iso(int64_t unix_ms)
{
    char text[fmt::ISO_UTC_LEN + 1];
    char* end = fmt::iso_utc(text, text + fmt::ISO_UTC_LEN, unix_ms);
    return std::string(text, end);
}

TEST(IsoUtc, MillisecondsAndCutText)
{
    EXPECT_EQ(Iso(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(Iso(1734523182007), "2024-12-18T11:59:42.007Z");
    EXPECT_EQ(Iso(-1), "1969-12-31T23:59:59.999Z");
    EXPECT_EQ(Iso(gps_to_unix_ms_by_table(1930, 18000)), "2017-01-01T00:00:00.000Z");
    char text[10];
    // With only ten bytes of room the call stops there and returns the end, keeping just the date.
    EXPECT_EQ(fmt::iso_utc(text, text + 10, 0), text + 10);
    EXPECT_EQ(std::string(text, 10), "1970-01-01");
}

}  // namespace
