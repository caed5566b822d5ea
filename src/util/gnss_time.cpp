/*
 * Converts between civil dates, Unix milliseconds and GPS week and time of week. Dates become a
 * day count by the era-based civil algorithms. GPS times become Unix time through GPS - UTC, which
 * the leap-second table gives either at a UTC moment or at a GPS moment. leap_gps_ms turns each
 * table day into the GPS millisecond at which its new offset begins, so the GPS-side lookups agree
 * with the UTC side on where a leap second falls.
 */
#include "util/gnss_time.h"

#include <cmath>

namespace navdigest {

namespace {

// UTC dates (days since 1970) from which GPS - UTC took the next value: 1 from
// 1981-07-01, 2 from 1982-07-01, ..., 18 from 2017-01-01.
const int64_t leap_second_days[] = {
    4199,   // 1981-07-01
    4564,   // 1982-07-01
    4929,   // 1983-07-01
    5660,   // 1985-07-01
    6574,   // 1988-01-01
    7305,   // 1990-01-01
    7670,   // 1991-01-01
    8217,   // 1992-07-01
    8582,   // 1993-07-01
    8947,   // 1994-07-01
    9496,   // 1996-01-01
    10043,  // 1997-07-01
    10592,  // 1999-01-01
    13149,  // 2006-01-01
    14245,  // 2009-01-01
    15522,  // 2012-07-01
    16617,  // 2015-07-01
    17167,  // 2017-01-01
};

// month must be 1 to 12, since it indexes the table directly.
uint32_t days_in_month(int32_t year, uint32_t month)
{
    static constexpr uint8_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && is_leap_year(year)) return 29;
    return days[month - 1];
}

// The GPS millisecond from which the n-th value of the table holds (GPS -
// UTC = n + 1): 00:00:00 UTC of its day. The inserted leap second is the
// second before it.
int64_t leap_gps_ms(int64_t start_day, int32_t previous_offset_s)
{
    // At 00:00 UTC of the start day, GPS already runs previous_offset_s + 1 seconds ahead. For the
    // first entry, day 4199 with offset 0, this gives 362793600000 - 315964800000 + 1000 =
    // 46828801000.
    return start_day * MS_PER_DAY - GPS_EPOCH_UNIX_MS + (previous_offset_s + 1) * int64_t{1000};
}

}  // namespace

bool is_leap_year(int32_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The days-from-civil algorithm over 400-year eras of 146097 days.
int64_t days_from_civil(int32_t year, uint32_t month, uint32_t day)
{
    // Years are counted from March, so the leap day falls at the end of a year. Trace of
    // 1970-01-01: y 1969, era 4, yoe 369, mp 10, doy 306, doe 135080, and 4 * 146097 + 135080 -
    // 719468 = 0.
    const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t mp = month > 2 ? month - 3 : month + 9;
    const int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t days, int32_t& year, uint32_t& month, uint32_t& day)
{
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<uint32_t>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<uint32_t>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int32_t>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

bool utc_fields_valid(int32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute, double second)
{
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return false;
    return hour <= 23 && minute <= 59 && second >= 0.0 && second < 61.0;
}

int64_t utc_to_unix_ms(int32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute, double second)
{
    const int64_t minute_ms = days_from_civil(year, month, day) * MS_PER_DAY + hour * int64_t{3600000} +
                              minute * int64_t{60000};
    // llround can also reach 60000, as 59.9996 s does, and that lands on the next minute just as a
    // leap second does.
    const int64_t second_ms = second >= 60.0 ? 60000 : std::llround(second * 1000);
    return minute_ms + second_ms;
}

UtcDateTime unix_ms_to_utc(int64_t unix_ms)
{
    // Division truncates towards zero, so a negative remainder is moved up a day: -1 ms gives
    // 1969-12-31 23:59:59.999.
    int64_t days = unix_ms / MS_PER_DAY;
    int64_t ms = unix_ms % MS_PER_DAY;
    if (ms < 0) {
        ms += MS_PER_DAY;
        --days;
    }
    UtcDateTime t{};
    civil_from_days(days, t.year, t.month, t.day);
    t.hour = static_cast<uint32_t>(ms / 3600000);
    t.minute = static_cast<uint32_t>(ms / 60000 % 60);
    t.second = static_cast<uint32_t>(ms / 1000 % 60);
    t.millisecond = static_cast<uint32_t>(ms % 1000);
    return t;
}

int64_t gps_millis(uint32_t week, uint32_t tow_ms)
{
    return static_cast<int64_t>(week) * GPS_WEEK_MILLIS + tow_ms;
}

int64_t gps_to_unix_ms(uint32_t week, uint32_t tow_ms, int32_t gps_utc_offset_s)
{
    return GPS_EPOCH_UNIX_MS + gps_millis(week, tow_ms) - gps_utc_offset_s * int64_t{1000};
}

int64_t gps_to_unix_ms_by_table(uint32_t week, uint32_t tow_ms)
{
    const int64_t gps_ms = gps_millis(week, tow_ms);
    int32_t offset = 0;
    for (const int64_t start : leap_second_days) {
        const int64_t from = leap_gps_ms(start, offset);
        // Before this entry's inserted second, the offset counted so far holds. Inside that
        // second, GPS ms in [from - 1000, from), the clock is held at the following midnight. For
        // the first entry that covers GPS ms 46828800000 to 46828800999.
        if (gps_ms < from - 1000) break;
        if (gps_ms < from) return start * MS_PER_DAY;
        ++offset;
    }
    return gps_to_unix_ms(week, tow_ms, offset);
}

int32_t gps_utc_offset_at_unix_ms(int64_t unix_ms)
{
    int32_t offset = 0;
    for (const int64_t start : leap_second_days) {
        if (unix_ms < start * MS_PER_DAY) break;
        ++offset;
    }
    return offset;
}

int32_t gps_utc_offset_at_gps_ms(int64_t gps_ms)
{
    int32_t offset = 0;
    for (const int64_t start : leap_second_days) {
        // During an inserted leap second this still gives the earlier offset, because gps_ms lies
        // below the entry's start.
        if (gps_ms < leap_gps_ms(start, offset)) break;
        ++offset;
    }
    return offset;
}

uint32_t utc_to_gps_time(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute, uint16_t* week,
                         double* tow_s, double seconds)
{
    const int64_t utc_day = days_from_civil(year, month, day);
    // GPS_EPOCH_UNIX_MS / MS_PER_DAY is day 3657, so days counts from the GPS epoch. The offset is
    // taken at the date's midnight.
    const auto days = static_cast<uint32_t>(utc_day - GPS_EPOCH_UNIX_MS / MS_PER_DAY);
    const auto leap_seconds = static_cast<uint32_t>(gps_utc_offset_at_unix_ms(utc_day * MS_PER_DAY));

    const double whole = std::trunc(seconds);
    const double fraction = seconds - whole;
    const uint32_t n = days * 86400u + hour * 3600u + minute * 60u + static_cast<uint32_t>(whole) + leap_seconds;

    uint32_t w = 0;
    uint32_t tow = n;
    if (n > GPS_WEEK_SECONDS) {
        // Example: n = 1209600 gives w = 604799 / 604800 + 1 = 1 with tow 604800; n = 1209601
        // gives w 2 with tow 1.
        w = (n - GPS_WEEK_SECONDS - 1) / GPS_WEEK_SECONDS + 1;
        tow = n - w * GPS_WEEK_SECONDS;
    }
    *week = static_cast<uint16_t>(w);
    *tow_s = tow + fraction;
    return 0;
}

uint32_t gps_week_near(uint32_t ref_week, uint32_t ref_tow_ms, uint32_t tow_ms)
{
    constexpr uint32_t half_week_ms = GPS_WEEK_MILLIS / 2;
    // Example: a reference of week 2000 at 604000000 ms and a tow of 1000 ms are more than
    // 302400000 ms apart, so the tow lies in week 2001.
    if (tow_ms < ref_tow_ms && ref_tow_ms - tow_ms > half_week_ms) return ref_week + 1;
    if (tow_ms > ref_tow_ms && tow_ms - ref_tow_ms > half_week_ms && ref_week > 0) return ref_week - 1;
    return ref_week;
}

}  // namespace navdigest
