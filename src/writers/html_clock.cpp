#include "writers/html_clock.h"

#include <cmath>

namespace navdigest {

namespace {

constexpr int64_t DAY_MS = 86400000;
constexpr uint32_t HALF_WEEK_MS = GTM_WEEK_MS / 2;
// An offset between GPS time and UTC beyond this is a receiver's bad date, not leap seconds.
constexpr int64_t MAX_OFFSET_MS = 3600000;

int64_t gps_ms(uint32_t week, uint32_t tow_ms)
{
    return GPS_EPOCH_UNIX_MS + static_cast<int64_t>(week) * GTM_WEEK_MS + tow_ms;
}

// The week of a time of week near a reference time of week in a known week.
uint32_t week_near(uint32_t week, uint32_t ref_tow_ms, uint32_t tow_ms)
{
    if (tow_ms + HALF_WEEK_MS < ref_tow_ms) return week + 1;
    if (tow_ms > ref_tow_ms + HALF_WEEK_MS && week > 0) return week - 1;
    return week;
}

// The epoch's UTC date and time in milliseconds, cut to whole milliseconds as
// the CSV files print them; false when either is missing or out of range.
bool utc_of(const Epoch& e, int64_t& utc_ms)
{
    if (!e.utc_date_valid || !e.utc_time_valid) return false;
    if (e.utc_month < 1 || e.utc_month > 12 || e.utc_day < 1 || e.utc_day > 31) return false;
    if (e.utc_hour > 23 || e.utc_min > 59 || !(e.utc_sec >= 0.0 && e.utc_sec < 61.0)) return false;
    const int64_t day = days_from_civil(e.utc_year, e.utc_month, e.utc_day);
    const int64_t ms_of_day = (e.utc_hour * 60 + e.utc_min) * 60000 + static_cast<int64_t>(std::floor(e.utc_sec * 1000.0));
    utc_ms = day * DAY_MS + ms_of_day;
    return true;
}

// Rounded to whole seconds: leap seconds are whole, the receiver's clocks may differ by a millisecond.
int64_t whole_seconds(int64_t ms)
{
    return (ms >= 0 ? (ms + 500) / 1000 : (ms - 500) / 1000) * 1000;
}

}  // namespace

int64_t days_from_civil(int64_t year, uint32_t month, uint32_t day)
{
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    const int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool RecordClock::epoch(const Epoch& e, Placed& placed)
{
    if (!e.gps_tow_ms_valid) return false;
    const uint32_t tow = e.gps_tow_ms;
    int64_t utc_ms = 0;
    const bool has_utc = utc_of(e, utc_ms);

    if (e.gps_week_valid) {
        week_ = e.gps_week;
        week_known_ = true;
    } else if (week_known_) {
        week_ = week_near(week_, tow_ms_, tow);
    } else if (has_utc) {
        const int64_t since_gps_epoch = utc_ms + offset_ms_ - GPS_EPOCH_UNIX_MS;
        if (since_gps_epoch >= 0) {
            week_ = static_cast<uint32_t>(since_gps_epoch / GTM_WEEK_MS);
            week_known_ = true;
        }
    }
    if (week_known_) tow_ms_ = tow;

    if (has_utc) {
        if (week_known_) {
            const int64_t offset = whole_seconds(gps_ms(week_, tow) - utc_ms);
            if (offset > -MAX_OFFSET_MS && offset < MAX_OFFSET_MS) offset_ms_ = offset;
        }
    } else if (week_known_) {
        utc_ms = gps_ms(week_, tow) - offset_ms_;
    } else {
        return false;
    }
    placed = {utc_ms, week_known_, week_};
    return true;
}

bool RecordClock::sample(uint32_t tow_ms, int64_t& utc_ms) const
{
    if (!week_known_) return false;
    utc_ms = gps_ms(week_near(week_, tow_ms_, tow_ms), tow_ms) - offset_ms_;
    return true;
}

}  // namespace navdigest
