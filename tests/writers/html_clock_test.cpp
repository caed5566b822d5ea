#include "writers/html_clock.h"

#include <gtest/gtest.h>

using namespace navdigest;

namespace {

// 2024-12-18 11:59:42 UTC is GPS week 2345, TOW 302400 s (18 leap seconds).
constexpr int64_t UTC_MS = 1734523182000;

Epoch epoch_at(bool week, bool utc, uint32_t tow_ms, uint32_t gps_week = 2345)
{
    Epoch e{};
    e.gps_tow_ms_valid = true;
    e.gps_tow_ms = tow_ms;
    e.gps_week_valid = week;
    e.gps_week = gps_week;
    if (utc) {
        e.utc_date_valid = e.utc_time_valid = true;
        e.utc_year = 2024;
        e.utc_month = 12;
        e.utc_day = 18;
        e.utc_hour = 11;
        e.utc_min = 59;
        e.utc_sec = 42.0 + (tow_ms - 302400000) / 1000.0;
    }
    return e;
}

TEST(HtmlClock, DaysOfTheCalendar)
{
    EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
    EXPECT_EQ(days_from_civil(1980, 1, 6), 3657);
    EXPECT_EQ(days_from_civil(2000, 3, 1), 11017);
    EXPECT_EQ(days_from_civil(2024, 12, 18), 20075);
}

TEST(HtmlClock, PlacesEpochsByUtcElseByGpsTimeMinusTheLastOffset)
{
    RecordClock clock;
    RecordClock::Placed p{};
    // Only a time of week, nothing else seen yet: no place.
    EXPECT_FALSE(clock.epoch(epoch_at(false, false, 302399000), p));
    ASSERT_TRUE(clock.epoch(epoch_at(true, true, 302400000), p));
    EXPECT_EQ(p.utc_ms, UTC_MS);
    EXPECT_TRUE(p.week_known);
    EXPECT_EQ(p.week, 2345u);
    // Without UTC, and without a week: the last week, minus 18 s.
    ASSERT_TRUE(clock.epoch(epoch_at(false, false, 302401500), p));
    EXPECT_EQ(p.utc_ms, UTC_MS + 1500);
    int64_t sample = 0;
    ASSERT_TRUE(clock.sample(302401250, sample));
    EXPECT_EQ(sample, UTC_MS + 1250);
}

TEST(HtmlClock, LearnsTheOffsetFromEpochsWithBothTimes)
{
    RecordClock clock;
    RecordClock::Placed p{};
    Epoch e = epoch_at(true, true, 302400000);
    e.utc_sec -= 1.0;  // a receiver that counts 19 leap seconds
    ASSERT_TRUE(clock.epoch(e, p));
    EXPECT_EQ(p.utc_ms, UTC_MS - 1000);
    ASSERT_TRUE(clock.epoch(epoch_at(true, false, 302402000), p));
    EXPECT_EQ(p.utc_ms, UTC_MS + 1000);
}

// The time of week wraps at the end of the week: the time runs on.
TEST(HtmlClock, RunsOnOverAWeekRolloverWithoutAWeekNumber)
{
    RecordClock clock;
    RecordClock::Placed p{};
    ASSERT_TRUE(clock.epoch(epoch_at(true, false, 604799000), p));
    const int64_t before = p.utc_ms;
    ASSERT_TRUE(clock.epoch(epoch_at(false, false, 500), p));
    EXPECT_EQ(p.utc_ms - before, 1500);
    EXPECT_EQ(p.week, 2346u);
    // A sample just before the rollover still belongs to the week before.
    int64_t sample = 0;
    ASSERT_TRUE(clock.sample(604799750, sample));
    EXPECT_EQ(sample - before, 750);
}

TEST(HtmlClock, TakesTheWeekFromTheUtcDateWhenNoWeekCame)
{
    RecordClock clock;
    RecordClock::Placed p{};
    ASSERT_TRUE(clock.epoch(epoch_at(false, true, 302400000), p));
    EXPECT_EQ(p.utc_ms, UTC_MS);
    EXPECT_TRUE(p.week_known);
    EXPECT_EQ(p.week, 2345u);
}

}  // namespace
