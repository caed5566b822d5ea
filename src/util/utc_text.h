// UTC times as ISO 8601 text, and the calendar and GPS-time arithmetic behind
// them. Times are counted in milliseconds since 1970-01-01 00:00:00 UTC
// ("Unix milliseconds").
#pragma once

#include <cstdint>

namespace navdigest {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, and back.
int64_t GT_UTIL_DaysFromCivil(int32_t year, uint32_t month, uint32_t day);
void GT_UTIL_CivilFromDays(int64_t days, int32_t* year, uint32_t* month, uint32_t* day);

// GPS - UTC in seconds at a GPS time (seconds since the GPS epoch,
// 1980-01-06): 0 before the first leap second of 1981-07-01, 18 from
// 2017-01-01 on (no later leap second was announced).
uint32_t GT_UTIL_GpsLeapSeconds(int64_t gps_s);

// The UTC time of a GPS week and time of week.
int64_t GT_UTIL_GpsToUnixMs(uint32_t week, uint32_t tow_ms);

// "2024-12-18T11:59:42.000Z", 24 characters (years 0 to 9999).
constexpr int GT_ISO_UTC_LEN = 24;
char* GT_UTIL_FmtIsoUtc(char* p, char* end, int64_t unix_ms);

}  // namespace navdigest
