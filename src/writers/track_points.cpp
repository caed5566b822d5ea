#include "writers/track_points.h"

#include <algorithm>
#include <cmath>

#include "util/utc_text.h"
#include "writers/kml_text.h"

namespace navdigest {

namespace {

constexpr int64_t min_interval_ms = 10;
constexpr int64_t default_interval_ms = 1000;

}  // namespace

bool epoch_utc_ms(const Epoch& e, int64_t* unix_ms)
{
    if (e.utc_date_valid && e.utc_time_valid) {
        const int64_t days = GT_UTIL_DaysFromCivil(e.utc_year, e.utc_month, e.utc_day);
        const double ms_of_minute = std::floor(e.utc_sec * 1000.0);
        if (!(ms_of_minute >= 0.0 && ms_of_minute < 61000.0)) return false;
        *unix_ms = days * 86400000 + int64_t{e.utc_hour} * 3600000 + int64_t{e.utc_min} * 60000 +
                   static_cast<int64_t>(ms_of_minute);
        return true;
    }
    if (e.gps_week_valid && e.gps_tow_ms_valid) {
        *unix_ms = GT_UTIL_GpsToUnixMs(e.gps_week, e.gps_tow_ms);
        return true;
    }
    return false;
}

std::string track_name(const Options& options, const char* base_name)
{
    std::string title = options.title;
    // The command line stores "<title> - " cut to 20 characters.
    for (const char* tail : {" - ", " -", " "}) {
        const std::string_view t(tail);
        if (title.size() >= t.size() && title.compare(title.size() - t.size(), t.size(), t) == 0) {
            title.resize(title.size() - t.size());
            break;
        }
    }
    return title.empty() ? std::string(base_name) : title;
}

TrackFollower::GpsTime TrackFollower::time_of(const Epoch& e)
{
    GpsTime t;
    t.valid = e.gps_tow_ms_valid;
    t.tow_ms = e.gps_tow_ms;
    t.week_valid = e.gps_week_valid;
    t.week = e.gps_week;
    return t;
}

int64_t TrackFollower::step_ms(const GpsTime& a, const GpsTime& b)
{
    if (a.week_valid && b.week_valid) {
        return (int64_t{b.week} - int64_t{a.week}) * GTM_WEEK_MS + int64_t{b.tow_ms} - int64_t{a.tow_ms};
    }
    const int64_t week = GTM_WEEK_MS;
    return ((int64_t{b.tow_ms} - int64_t{a.tow_ms}) % week + week) % week;
}

int64_t TrackFollower::gap_ms() const
{
    int64_t interval = interval_ms_ != 0 ? interval_ms_ : default_interval_ms;
    if (rate_hz_ != 0) interval = std::max<int64_t>(interval, 1000 / rate_hz_);
    return std::max(5 * interval, interval + 1000);
}

bool TrackFollower::point(const Epoch& e, bool* breaks)
{
    const GpsTime now = time_of(e);
    if (now.valid && last_epoch_.valid) {
        const int64_t step = step_ms(last_epoch_, now);
        if (step >= min_interval_ms && (interval_ms_ == 0 || step < interval_ms_)) interval_ms_ = step;
    }
    if (now.valid) last_epoch_ = now;

    if (!kml_placemark_epoch(e)) {
        if (e.pos_mode_valid && e.pos_mode == GTM_MODE_NO_FIX) no_fix_since_point_ = true;
        return false;
    }
    if (!kml_rate_keeps(rate_hz_, e)) return false;
    // Bad bytes can make any number: a position off the globe is no point.
    if (!(std::fabs(e.lat_deg) <= 90.0 && std::fabs(e.lon_deg) <= 180.0)) return false;

    bool gap = no_fix_since_point_;
    if (have_point_ && now.valid && last_point_.valid) {
        const int64_t step = step_ms(last_point_, now);
        if (step < 0 || step > gap_ms()) gap = true;
    }
    *breaks = have_point_ && gap;
    have_point_ = true;
    no_fix_since_point_ = false;
    if (now.valid) last_point_ = now;
    return true;
}

}  // namespace navdigest
