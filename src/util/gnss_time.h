// GPS time, UTC and the milliseconds of the Unix clock (UTC since
// 1970-01-01, leap seconds not counted), which serve as one continuous time
// axis: it runs on across a GPS week rollover, and stands still for the one
// second that a leap second inserts, so that it never runs back.
#pragma once

#include <cstdint>

namespace navdigest {

// 1980-01-06 00:00:00 UTC, the start of GPS week 0, on the Unix clock.
constexpr int64_t GPS_EPOCH_UNIX_MS = 315964800000;
constexpr uint32_t GPS_WEEK_SECONDS = 604800;
constexpr uint32_t GPS_WEEK_MILLIS = GPS_WEEK_SECONDS * 1000;
constexpr int64_t MS_PER_DAY = 86400000;

// The Gregorian rule.
bool is_leap_year(int32_t year);

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
int64_t days_from_civil(int32_t year, uint32_t month, uint32_t day);
void civil_from_days(int64_t days, int32_t& year, uint32_t& month, uint32_t& day);

// Whether the fields can be a UTC date and time: month 1-12, a day the month
// has, hour 0-23, minute 0-59, second in [0, 61) (60 during a leap second).
bool utc_fields_valid(int32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute, double second);
// The Unix milliseconds of a UTC date and time, the seconds rounded to the
// nearest millisecond. Every moment of a leap second 23:59:60.x gives the
// 00:00:00.000 after it.
int64_t utc_to_unix_ms(int32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute, double second);

// A UTC date and time to the millisecond, from Unix milliseconds.
struct UtcDateTime {
    int32_t year;
    uint32_t month;
    uint32_t day;
    uint32_t hour;
    uint32_t minute;
    uint32_t second;
    uint32_t millisecond;
};
UtcDateTime unix_ms_to_utc(int64_t unix_ms);

// GPS milliseconds since the start of week 0.
int64_t gps_millis(uint32_t week, uint32_t tow_ms);
// The Unix milliseconds of a GPS time, given GPS - UTC in whole seconds.
int64_t gps_to_unix_ms(uint32_t week, uint32_t tow_ms, int32_t gps_utc_offset_s);
// The same with GPS - UTC from the table below; during an inserted leap
// second the value stays at the 00:00:00.000 UTC after it.
int64_t gps_to_unix_ms_by_table(uint32_t week, uint32_t tow_ms);

// GPS - UTC in seconds from the table of leap seconds (0 in 1980, 18 since
// 2017-01-01; later leap seconds are not in it), the program's one model of
// them: at a UTC time given on the Unix clock, or at a GPS time
// (milliseconds since the start of week 0).
int32_t gps_utc_offset_at_unix_ms(int64_t unix_ms);
int32_t gps_utc_offset_at_gps_ms(int64_t gps_ms);

// GPS week and time of week in seconds of a UTC date and time (month 1 to
// 12), GPS - UTC from the table; seconds may carry a fraction. Whole seconds
// that are an exact multiple of a week give the earlier week with a time of
// week of 604800, not the next week with 0. Returns 0.
uint32_t utc_to_gps_time(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute, uint16_t* week,
                         double* tow_s, double seconds);

// The week of a time of week, from a reference time (week and time of week)
// less than half a week away: a time of week more than half a week below the
// reference's lies in the next week, one more than half a week above it in
// the week before (never before week 0).
uint32_t gps_week_near(uint32_t ref_week, uint32_t ref_tow_ms, uint32_t tow_ms);

}  // namespace navdigest
