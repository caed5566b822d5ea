#include "util/utc_text.h"

#include "util/fmt.h"

namespace navdigest {

namespace {

constexpr int64_t ms_per_day = 86400000;
constexpr int64_t gps_epoch_unix_s = 315964800;  // 1980-01-06
constexpr int64_t week_s = 604800;

// The UTC dates from which GPS - UTC grew by one second, the n-th to n seconds.
struct LeapDate {
    int32_t year;
    uint32_t month;
};
constexpr LeapDate leap_dates[] = {
    {1981, 7}, {1982, 7}, {1983, 7}, {1985, 7}, {1988, 1}, {1990, 1}, {1991, 1}, {1992, 7}, {1993, 7},
    {1994, 7}, {1996, 1}, {1997, 7}, {1999, 1}, {2006, 1}, {2009, 1}, {2012, 7}, {2015, 7}, {2017, 1},
};

}  // namespace

int64_t GT_UTIL_DaysFromCivil(int32_t year, uint32_t month, uint32_t day)
{
    const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t mp = (static_cast<int64_t>(month) + 9) % 12;
    const int64_t doy = (153 * mp + 2) / 5 + static_cast<int64_t>(day) - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void GT_UTIL_CivilFromDays(int64_t days, int32_t* year, uint32_t* month, uint32_t* day)
{
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    *day = static_cast<uint32_t>(doy - (153 * mp + 2) / 5 + 1);
    *month = static_cast<uint32_t>(mp < 10 ? mp + 3 : mp - 9);
    *year = static_cast<int32_t>(yoe + era * 400 + (*month <= 2 ? 1 : 0));
}

uint32_t GT_UTIL_GpsLeapSeconds(int64_t gps_s)
{
    uint32_t leap = 0;
    for (const LeapDate& date : leap_dates) {
        // At 00:00:00 UTC of the date, GPS time was already leap + 1 seconds ahead.
        const int64_t at_gps_s = GT_UTIL_DaysFromCivil(date.year, date.month, 1) * 86400 - gps_epoch_unix_s + leap + 1;
        if (gps_s < at_gps_s) break;
        ++leap;
    }
    return leap;
}

int64_t GT_UTIL_GpsToUnixMs(uint32_t week, uint32_t tow_ms)
{
    const int64_t gps_ms = static_cast<int64_t>(week) * week_s * 1000 + tow_ms;
    const int64_t leap_s = GT_UTIL_GpsLeapSeconds(gps_ms / 1000);
    return gps_ms + (gps_epoch_unix_s - leap_s) * 1000;
}

char* GT_UTIL_FmtIsoUtc(char* p, char* end, int64_t unix_ms)
{
    int64_t days = unix_ms / ms_per_day;
    int64_t ms_of_day = unix_ms % ms_per_day;
    if (ms_of_day < 0) {
        ms_of_day += ms_per_day;
        --days;
    }
    int32_t year = 0;
    uint32_t month = 0;
    uint32_t day = 0;
    GT_UTIL_CivilFromDays(days, &year, &month, &day);
    const auto ms = static_cast<uint32_t>(ms_of_day);
    p = GT_UTIL_FmtU32Zero(p, end, static_cast<uint32_t>(year < 0 ? 0 : year), 4);
    p = GT_UTIL_FmtChar(p, end, '-');
    p = GT_UTIL_FmtU32Zero(p, end, month, 2);
    p = GT_UTIL_FmtChar(p, end, '-');
    p = GT_UTIL_FmtU32Zero(p, end, day, 2);
    p = GT_UTIL_FmtChar(p, end, 'T');
    p = GT_UTIL_FmtU32Zero(p, end, ms / 3600000, 2);
    p = GT_UTIL_FmtChar(p, end, ':');
    p = GT_UTIL_FmtU32Zero(p, end, ms / 60000 % 60, 2);
    p = GT_UTIL_FmtChar(p, end, ':');
    p = GT_UTIL_FmtU32Zero(p, end, ms / 1000 % 60, 2);
    p = GT_UTIL_FmtChar(p, end, '.');
    p = GT_UTIL_FmtU32Zero(p, end, ms % 1000, 3);
    return GT_UTIL_FmtChar(p, end, 'Z');
}

}  // namespace navdigest
