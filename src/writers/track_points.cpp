/*
 * Turns a run's epochs into the points of a drawn track. record_time_of gives an epoch a time from
 * its own fields, and track_name names the track. TrackFollower, fed every epoch in order,
 * remembers the time of the last epoch and of the last point. From them it keeps the shortest
 * epoch interval seen and decides whether each point starts a new segment.
 */
#include "writers/track_points.h"

#include <algorithm>

#include "util/gnss_time.h"
#include "writers/kml_text.h"

namespace navdigest {

namespace {

// Steps shorter than this are not taken as the epoch interval.
constexpr int64_t min_interval_ms = 10;
// The interval gap_ms uses until a real step has been seen.
constexpr int64_t default_interval_ms = 1000;

}  // namespace

RecordTime record_time_of(const Epoch& e)
{
    RecordTime t{};
    t.gps_week_valid = e.gps_week_valid;
    t.gps_week = e.gps_week;
    t.week_source = e.gps_week_valid ? WeekSource::Message : WeekSource::None;
    t.gps_tow_ms_valid = e.gps_tow_ms_valid;
    t.gps_tow_ms = e.gps_tow_ms;
    // UTC from the epoch's own date and time is preferred; otherwise GPS week and TOW are
    // converted through the leap-second table.
    if (e.utc_date_valid && e.utc_time_valid &&
        utc_fields_valid(e.utc_year, e.utc_month, e.utc_day, e.utc_hour, e.utc_min, e.utc_sec)) {
        t.utc_valid = true;
        t.utc_ms = utc_to_unix_ms(e.utc_year, e.utc_month, e.utc_day, e.utc_hour, e.utc_min, e.utc_sec);
        t.utc_source = UtcSource::Message;
    } else if (e.gps_week_valid && e.gps_tow_ms_valid) {
        t.utc_valid = true;
        t.utc_ms = gps_to_unix_ms_by_table(e.gps_week, e.gps_tow_ms);
        t.utc_source = UtcSource::GpsTable;
    }
    // The GPS-UTC offset is looked up only when a UTC time exists.
    if (t.utc_valid) t.gps_utc_offset_s = gps_utc_offset_at_unix_ms(t.utc_ms);
    return t;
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

bool TrackFollower::step_ms(const When& a, const When& b, int64_t* step)
{
    // The UTC axis wins when both ends have it; TOW is used only as a fallback.
    if (a.utc_valid && b.utc_valid) {
        *step = b.utc_ms - a.utc_ms;
        return true;
    }
    if (a.tow_valid && b.tow_valid) {
        const int64_t week = GPS_WEEK_MILLIS;
        *step = ((int64_t{b.tow_ms} - int64_t{a.tow_ms}) % week + week) % week;
        return true;
    }
    return false;
}

int64_t TrackFollower::gap_ms() const
{
    // The rate caps how short the interval can be: at 5 Hz it is at least 200 ms.
    int64_t interval = interval_ms_ != 0 ? interval_ms_ : default_interval_ms;
    if (rate_hz_ != 0) interval = std::max<int64_t>(interval, 1000 / rate_hz_);
    // An interval of 100 ms gives max(500, 1100) = 1100 ms; one of 1 s gives 5000 ms.
    return std::max(5 * interval, interval + 1000);
}

bool TrackFollower::point(const Epoch& e, const RecordTime& time, bool* breaks)
{
    When now;
    now.utc_valid = time.utc_valid;
    now.utc_ms = time.utc_ms;
    now.tow_valid = e.gps_tow_ms_valid;
    now.tow_ms = e.gps_tow_ms;
    int64_t step = 0;
    // The interval only ever shrinks, and steps under 10 ms, such as repeated times, are ignored.
    if (step_ms(last_epoch_, now, &step) && step >= min_interval_ms && (interval_ms_ == 0 || step < interval_ms_)) {
        interval_ms_ = step;
    }
    if (now.utc_valid || now.tow_valid) last_epoch_ = now;

    // The KML's placemark test: a fix and a usable_position(), so that a
    // position off the globe (bad bytes can make any number) is no point.
    if (!kml_placemark_epoch(e)) {
        // Only a reported no-fix mode marks a break; an epoch dropped for other reasons does not.
        if (e.pos_mode_valid && e.pos_mode == PositionMode::NoFix) no_fix_since_point_ = true;
        return false;
    }
    // Epochs the rate drops neither break the track nor become points.
    if (!kml_rate_keeps(rate_hz_, e)) return false;

    bool gap = no_fix_since_point_;
    // A backwards step or one beyond gap_ms breaks the track, as does a no-fix epoch since the
    // last point.
    if (have_point_ && step_ms(last_point_, now, &step) && (step < 0 || step > gap_ms())) gap = true;
    *breaks = have_point_ && gap;
    have_point_ = true;
    no_fix_since_point_ = false;
    if (now.utc_valid || now.tow_valid) last_point_ = now;
    return true;
}

}  // namespace navdigest
