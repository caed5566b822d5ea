/*
 * Checks the GNSS time helpers: civil-day arithmetic, validation of UTC fields, UTC to Unix
 * milliseconds and back, GPS week and time of week to Unix time with a given or tabled GPS-UTC
 * offset, choice of a week near a reference, signal codes, and UTC to GPS week and seconds. Many
 * cases sit on the leap second inserted at the end of 2016, pinned by NEW_YEAR_2017, where the
 * offset goes from 17 to 18 and the Unix axis stands still. Expected values are absolute
 * millisecond counts, so that rounding and week boundaries are checked exactly.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "util/gnss_signals.h"
#include "util/gnss_time.h"

using namespace navdigest;

namespace {

// 2017-01-01 00:00:00 UTC on the Unix clock; GPS - UTC became 18 then, and
// the inserted second 2016-12-31 23:59:60 was GPS week 1930, 17 s.
constexpr int64_t NEW_YEAR_2017 = 1483228800000;

TEST(GnssTime, CivilDaysRoundTrip)
{
    EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
    // The GPS epoch, 1980-01-06, is 3657 days after 1970-01-01 (ten years with the leap days of
    // 1972 and 1976, plus 5 days).
    EXPECT_EQ(days_from_civil(1980, 1, 6) * 86400000, GPS_EPOCH_UNIX_MS);
    // 2000-01-01 is day 10957; January adds 31 and 28 more days reach February 29, which gives
    // 11016.
    EXPECT_EQ(days_from_civil(2000, 2, 29), 11016);
    EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
    // Each day from late 1967 to about 2079 must convert to a date and back unchanged; ASSERT
    // stops at the first mismatch, so one fault does not produce forty thousand failures.
    for (int64_t d = -800; d < 40000; ++d) {
        int32_t y;
        uint32_t m, day;
        civil_from_days(d, y, m, day);
        ASSERT_EQ(days_from_civil(y, m, day), d) << y << "-" << m << "-" << day;
    }
}

TEST(GnssTime, UtcFieldsValid)
{
    // 60.5 passes on a date that had no leap second, so validation checks field ranges only; 61 s,
    // negative seconds, hour 24, minute 60 and February 29 of a common year are rejected.
    EXPECT_TRUE(utc_fields_valid(2016, 2, 29, 23, 59, 60.5));  // a leap day and a leap second
    EXPECT_FALSE(utc_fields_valid(2015, 2, 29, 0, 0, 0.0));
    EXPECT_FALSE(utc_fields_valid(2016, 13, 1, 0, 0, 0.0));
    EXPECT_FALSE(utc_fields_valid(2016, 0, 1, 0, 0, 0.0));
    EXPECT_FALSE(utc_fields_valid(2016, 4, 31, 0, 0, 0.0));
    EXPECT_FALSE(utc_fields_valid(2016, 4, 30, 24, 0, 0.0));
    EXPECT_FALSE(utc_fields_valid(2016, 4, 30, 0, 60, 0.0));
    EXPECT_FALSE(utc_fields_valid(2016, 4, 30, 0, 0, 61.0));
    EXPECT_FALSE(utc_fields_valid(2016, 4, 30, 0, 0, -0.5));
}

TEST(GnssTime, UtcToUnixAndBack)
{
    EXPECT_EQ(utc_to_unix_ms(2017, 1, 1, 0, 0, 0.25), NEW_YEAR_2017 + 250);
    EXPECT_EQ(utc_to_unix_ms(2016, 12, 31, 23, 59, 59.0), NEW_YEAR_2017 - 1000);
    // Rounded to the millisecond: 32.3 s is 32299.999... ms as a double.
    EXPECT_EQ(utc_to_unix_ms(2016, 12, 31, 23, 59, 32.3), NEW_YEAR_2017 - 27700);
    // 59.9994 s gives 59999 ms and 59.9996 s gives 60000 ms, which carries into the next day, so
    // seconds are rounded to the nearest millisecond and not truncated.
    EXPECT_EQ(utc_to_unix_ms(2016, 12, 31, 23, 59, 59.9994), NEW_YEAR_2017 - 1);
    EXPECT_EQ(utc_to_unix_ms(2016, 12, 31, 23, 59, 59.9996), NEW_YEAR_2017);
    // The clock stands still during the leap second.
    EXPECT_EQ(utc_to_unix_ms(2016, 12, 31, 23, 59, 60.0), NEW_YEAR_2017);
    // The fractional part of the leap second is dropped as well; 60.5 still maps to midnight.
    EXPECT_EQ(utc_to_unix_ms(2016, 12, 31, 23, 59, 60.5), NEW_YEAR_2017);

    const UtcDateTime t = unix_ms_to_utc(1483228800500);
    EXPECT_EQ(t.year, 2017);
    EXPECT_EQ(t.month, 1u);
    EXPECT_EQ(t.day, 1u);
    EXPECT_EQ(t.hour, 0u);
    EXPECT_EQ(t.minute, 0u);
    EXPECT_EQ(t.second, 0u);
    EXPECT_EQ(t.millisecond, 500u);
    // -1 ms must land on the last millisecond of 1969, so the split into days and milliseconds of
    // the day has to round down for negative counts.
    const UtcDateTime before = unix_ms_to_utc(-1);
    EXPECT_EQ(before.year, 1969);
    EXPECT_EQ(before.month, 12u);
    EXPECT_EQ(before.day, 31u);
    EXPECT_EQ(before.hour, 23u);
    EXPECT_EQ(before.minute, 59u);
    EXPECT_EQ(before.second, 59u);
    EXPECT_EQ(before.millisecond, 999u);
}

TEST(GnssTime, WeekRolloverIsContinuous)
{
    // One second before the end of week 2345 and the start of week 2346 are exactly 1000 ms apart,
    // both as Unix time and as GPS milliseconds, so the week carries into a continuous count.
    const int64_t last = gps_to_unix_ms(2345, GPS_WEEK_MILLIS - 1000, 18);
    EXPECT_EQ(last, 1734825581000);
    EXPECT_EQ(gps_to_unix_ms(2346, 0, 18), last + 1000);
    EXPECT_EQ(gps_to_unix_ms(2346, 200, 18), last + 1200);
    EXPECT_EQ(gps_millis(2346, 0) - gps_millis(2345, GPS_WEEK_MILLIS - 1000), 1000);
}

TEST(GnssTime, WeekNearAReference)
{
    struct Case {
        uint32_t ref_week, ref_tow_ms, tow_ms, week;
    };
    // The week is chosen so that the sample lies within half a week, 302400000 ms, of the
    // reference: a tow far below the reference tow means the next week, one far above means the
    // previous week. Exactly half a week stays in the reference week and one millisecond more
    // moves on; at week 0 the previous week is not taken.
    const Case cases[] = {
        {2345, 604799000, 0, 2346},    // the time of week wrapped: next week
        {2346, 0, 604799500, 2345},    // a sample just before the wrap
        {2345, 100000, 200000, 2345},  // the same week, either way
        {2345, 200000, 100000, 2345},
        {2345, 302400001, 0, 2346},    // just over half a week below
        {2345, 302400000, 0, 2345},    // exactly half a week
        {0, 0, 604000000, 0},          // never before week 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gps_week_near(c.ref_week, c.ref_tow_ms, c.tow_ms), c.week)
            << c.ref_week << " " << c.ref_tow_ms << " " << c.tow_ms;
    }
}

TEST(GnssTime, LeapSecondTable)
{
    EXPECT_EQ(gps_utc_offset_at_unix_ms(GPS_EPOCH_UNIX_MS), 0);
    EXPECT_EQ(gps_utc_offset_at_unix_ms(utc_to_unix_ms(2007, 4, 8, 12, 0, 0.0)), 14);
    EXPECT_EQ(gps_utc_offset_at_unix_ms(NEW_YEAR_2017 - 1), 17);
    EXPECT_EQ(gps_utc_offset_at_unix_ms(NEW_YEAR_2017), 18);
    // A date years after 2017 still gets 18.
    EXPECT_EQ(gps_utc_offset_at_unix_ms(utc_to_unix_ms(2026, 12, 13, 3, 0, 0.0)), 18);

    // Across the leap second on the GPS side: 23:59:59 (offset 17), the
    // inserted 23:59:60, then 00:00:00 (offset 18).
    EXPECT_EQ(gps_utc_offset_at_gps_ms(gps_millis(1930, 16000)), 17);
    // On the GPS side the offset switches at tow 18000, which is 00:00:00 UTC plus 18 s, not at
    // 17000 where 23:59:60 begins; the whole inserted second still reports 17.
    EXPECT_EQ(gps_utc_offset_at_gps_ms(gps_millis(1930, 17999)), 17);
    EXPECT_EQ(gps_utc_offset_at_gps_ms(gps_millis(1930, 18000)), 18);
    // Tow 16000 of week 1930 with offset 17 is 23:59:59 on December 31, one second before
    // NEW_YEAR_2017.
    EXPECT_EQ(gps_to_unix_ms(1930, 16000, 17), NEW_YEAR_2017 - 1000);
    EXPECT_EQ(gps_to_unix_ms(1930, 18000, 18), NEW_YEAR_2017);
    EXPECT_EQ(gps_to_unix_ms(1930, 19000, 18), NEW_YEAR_2017 + 1000);
}

TEST(GnssTime, TheAxisStandsStillDuringALeapSecond)
{
    struct Case {
        uint32_t tow_ms;
        int64_t unix_ms;
    };
    const Case cases[] = {
        {16000, NEW_YEAR_2017 - 1000},  // 23:59:59.0
        {16900, NEW_YEAR_2017 - 100},
        {17000, NEW_YEAR_2017},         // 23:59:60.0
        {17500, NEW_YEAR_2017},         // 23:59:60.5
        {18000, NEW_YEAR_2017},         // 00:00:00.0
        {18250, NEW_YEAR_2017 + 250},
    };
    // Tow 17000 up to 18000 is the inserted second: all of it maps to midnight, and the count
    // resumes from there without a jump back.
    for (const Case& c : cases) EXPECT_EQ(gps_to_unix_ms_by_table(1930, c.tow_ms), c.unix_ms) << c.tow_ms;
    int64_t previous = 0;
    // Sweeping 15 s to 20 s in 100 ms steps checks that the tabled conversion never runs backwards
    // across the leap second.
    for (uint32_t tow_ms = 15000; tow_ms <= 20000; tow_ms += 100) {
        const int64_t unix_ms = gps_to_unix_ms_by_table(1930, tow_ms);
        EXPECT_GE(unix_ms, previous) << tow_ms;
        previous = unix_ms;
    }
    // Far from a leap second the table's offset applies.
    EXPECT_EQ(gps_to_unix_ms_by_table(2345, 604799000), gps_to_unix_ms(2345, 604799000, 18));
    // The expected result uses offset 14, so the table must give 14 for week 1430.
    EXPECT_EQ(gps_to_unix_ms_by_table(1430, 0), gps_to_unix_ms(1430, 0, 14));
}

TEST(GnssSignals, CodesNameConstellationSignalAndBand)
{
    struct Case {
        uint8_t code;
        GnssSystem system;
        char letter;
        const char* signal;
        const char* band;
    };
    // Codes 21 and 255 show that codes outside the known set give Unknown and '?' for the letter,
    // the signal and the band.
    const Case cases[] = {
        {0, GnssSystem::Gps, 'G', "L1C", "L1"},      {1, GnssSystem::Gps, 'G', "L2C", "L2"},
        {2, GnssSystem::Sbas, 'S', "L1C", "L1"},     {3, GnssSystem::Glonass, 'R', "G1C", "G1"},
        {4, GnssSystem::Glonass, 'R', "G2C", "G2"},  {5, GnssSystem::Gps, 'G', "L1P", "L1"},
        {6, GnssSystem::Gps, 'G', "L2P", "L2"},      {9, GnssSystem::Gps, 'G', "L5I", "L5"},
        {12, GnssSystem::BeiDou, 'B', "B1", "B1"},   {13, GnssSystem::BeiDou, 'B', "B2", "B2"},
        {14, GnssSystem::Galileo, 'E', "E1B", "E1"}, {17, GnssSystem::Galileo, 'E', "E6B", "E6"},
        {20, GnssSystem::Galileo, 'E', "E7I", "E2"}, {21, GnssSystem::Unknown, '?', "?", "?"},
        {255, GnssSystem::Unknown, '?', "?", "?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gnss_system(c.code), c.system) << int{c.code};
        EXPECT_EQ(gnss_constellation_letter(c.code), c.letter) << int{c.code};
        // The signal name is compared as a string_view, the band and system names as C strings.
        EXPECT_EQ(gnss_signal_name(c.code), std::string_view(c.signal)) << int{c.code};
        EXPECT_STREQ(gnss_band_name(c.code), c.band) << int{c.code};
    }
    EXPECT_STREQ(gnss_system_name(GnssSystem::BeiDou), "BeiDou");
    EXPECT_STREQ(gnss_system_name(GnssSystem::Unknown), "?");
}

TEST(IsLeapYear, GregorianRule)
{
    EXPECT_TRUE(is_leap_year(2000));
    EXPECT_TRUE(is_leap_year(2024));
    EXPECT_FALSE(is_leap_year(1900));
    EXPECT_FALSE(is_leap_year(2023));
}

// Calendar fields for utc_to_gps_time, with the expected week and time of week in seconds.
struct UtcCase {
    uint16_t year;
    uint8_t month, day, hour, minute;
    double seconds;
    uint16_t week;
    double tow;
};

class UtcToGpsTime : public ::testing::TestWithParam<UtcCase> {};

TEST_P(UtcToGpsTime, GivesWeekAndTow)
{
    const UtcCase& c = GetParam();
    // Neither start value is an expected result, so an output left unset fails the test.
    uint16_t week = 0;
    double tow = -1.0;
    // Each case is a valid date, so the call must return 0.
    EXPECT_EQ(utc_to_gps_time(c.year, c.month, c.day, c.hour, c.minute, &week, &tow, c.seconds), 0u);
    EXPECT_EQ(week, c.week);
    EXPECT_DOUBLE_EQ(tow, c.tow);
}

// Tow counts seconds from Sunday 00:00 GPS time, which is UTC plus the offset. 2017-01-01 is a
// Sunday, so midnight UTC is tow 18 of week 1930. On December 31 the offset before midnight, 17,
// applies: 23:59:42 gives tow 604799 and 23:59:43 gives 604800.0, which stays in week 1929 instead
// of wrapping, as does 43.5 s, while 44 s is tow 1 of week 1930.
INSTANTIATE_TEST_SUITE_P(LeapSecondsAndWeekBoundaries, UtcToGpsTime,
                         ::testing::Values(UtcCase{2017, 1, 1, 0, 0, 0.0, 1930, 18.0},
                                           UtcCase{2016, 12, 31, 23, 59, 59.5, 1930, 16.5},
                                           UtcCase{2016, 12, 31, 23, 59, 42.0, 1929, 604799.0},
                                           UtcCase{2016, 12, 31, 23, 59, 43.0, 1929, 604800.0},
                                           UtcCase{2016, 12, 31, 23, 59, 43.5, 1929, 604800.5},
                                           UtcCase{2016, 12, 31, 23, 59, 44.0, 1930, 1.0},
                                           UtcCase{2015, 6, 30, 12, 0, 0.0, 1851, 216016.0},
                                           UtcCase{2024, 3, 1, 0, 0, 0.0, 2303, 432018.0},
                                           // GPS - UTC was 15 from 2009 to mid-2012, 13 in 2000.
                                           UtcCase{2010, 6, 1, 0, 0, 0.0, 1586, 172815.0},
                                           UtcCase{2000, 1, 1, 0, 0, 0.0, 1042, 518413.0}));

}  // namespace
