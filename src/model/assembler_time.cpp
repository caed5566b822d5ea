/*
 * Gives each epoch and inertial line a RecordTime: GPS week, time of week and Unix-millisecond
 * UTC, each with its source. epoch() learns a GPS - UTC offset from epochs that carry both clocks.
 * It also keeps the last epoch with a week and time of week as the reference for later records
 * without a week. sample() only reads that state; utc_from_gps() turns a GPS time into UTC by the
 * learnt offset or by the leap-second table.
 */
#include <cstdlib>

#include "model/assembler_detail.h"
#include "util/gnss_time.h"

namespace navdigest::assembly {

namespace {

// An epoch's GPS and UTC times that differ by more than this from whole
// seconds, or by a count outside this range, teach no GPS - UTC offset.
constexpr int64_t OFFSET_FRACTION_MAX_MS = 250;
constexpr int64_t OFFSET_MAX_S = 64;

// A time of week counts only when it is flagged valid and lies below one week.
bool tow_usable(bool valid, uint32_t tow_ms)
{
    return valid && tow_ms < GPS_WEEK_MILLIS;
}

}  // namespace

void TimeKeeper::utc_from_gps(RecordTime& t) const
{
    if (offset_valid_) {
        t.gps_utc_offset_s = offset_s_;
        t.utc_ms = gps_to_unix_ms(t.gps_week, t.gps_tow_ms, offset_s_);
        t.utc_source = UtcSource::GpsLog;
    } else {
        t.gps_utc_offset_s = gps_utc_offset_at_gps_ms(gps_millis(t.gps_week, t.gps_tow_ms));
        t.utc_ms = gps_to_unix_ms_by_table(t.gps_week, t.gps_tow_ms);
        t.utc_source = UtcSource::GpsTable;
    }
    t.utc_valid = true;
}

RecordTime TimeKeeper::epoch(const Epoch& e)
{
    RecordTime t{};
    t.gps_tow_ms_valid = e.gps_tow_ms_valid;
    t.gps_tow_ms = e.gps_tow_ms;
    const bool tow_ok = tow_usable(e.gps_tow_ms_valid, e.gps_tow_ms);
    const bool utc_ok = e.utc_date_valid && e.utc_time_valid &&
                        utc_fields_valid(e.utc_year, e.utc_month, e.utc_day, e.utc_hour, e.utc_min, e.utc_sec);
    const int64_t utc_ms =
        utc_ok ? utc_to_unix_ms(e.utc_year, e.utc_month, e.utc_day, e.utc_hour, e.utc_min, e.utc_sec) : 0;

    if (e.gps_week_valid) {
        t.gps_week = e.gps_week;
        t.week_source = WeekSource::Message;
    } else if (reference_valid_) {
        // Without a usable time of week, the reference week is taken as it is.
        t.gps_week = tow_ok ? gps_week_near(reference_week_, reference_tow_ms_, e.gps_tow_ms) : reference_week_;
        t.week_source = WeekSource::Carried;
    } else if (utc_ok && tow_ok) {
        // The week whose time of week matches the UTC time best.
        const int32_t offset_s = offset_valid_ ? offset_s_ : gps_utc_offset_at_unix_ms(utc_ms);
        // UTC plus GPS - UTC is GPS time; less the time of week, it is the start of the week.
        const int64_t week_start_ms = utc_ms - GPS_EPOCH_UNIX_MS + offset_s * int64_t{1000} - e.gps_tow_ms;
        // Rounds to the nearest week: a start 3 s into week 2 gives (2w + 3 s + w/2) / w = 2.
        const int64_t week = (week_start_ms + GPS_WEEK_MILLIS / 2) / GPS_WEEK_MILLIS;
        // Keeps the week non-negative and within 16 bits; otherwise the week stays unknown.
        if (week_start_ms >= -int64_t{GPS_WEEK_MILLIS / 2} && week <= 65535) {
            t.gps_week = static_cast<uint32_t>(week);
            t.week_source = WeekSource::Utc;
        }
    }
    t.gps_week_valid = t.week_source != WeekSource::None;

    if (utc_ok) {
        t.utc_ms = utc_ms;
        t.utc_source = UtcSource::Message;
        t.utc_valid = true;
        // A week derived from this UTC time would only give back the assumed offset, so it teaches
        // none.
        if (t.gps_week_valid && t.week_source != WeekSource::Utc && tow_ok) {
            const int64_t shown_ms = gps_to_unix_ms(t.gps_week, e.gps_tow_ms, 0) - utc_ms;
            const int64_t whole_s = (shown_ms + (shown_ms >= 0 ? 500 : -500)) / 1000;
            // For example, a GPS - UTC of 18 120 ms rounds to 18 s with 120 ms left and is learnt;
            // 18 400 ms is not.
            if (std::llabs(shown_ms - whole_s * 1000) <= OFFSET_FRACTION_MAX_MS && whole_s >= 0 &&
                whole_s <= OFFSET_MAX_S) {
                offset_s_ = static_cast<int32_t>(whole_s);
                offset_valid_ = true;
            }
        }
        t.gps_utc_offset_s = offset_valid_ ? offset_s_ : gps_utc_offset_at_unix_ms(utc_ms);
    } else if (t.gps_week_valid && tow_ok) {
        utc_from_gps(t);
    }

    // Only such an epoch becomes the reference for later epochs and inertial lines.
    if (t.gps_week_valid && tow_ok) {
        reference_week_ = t.gps_week;
        reference_tow_ms_ = e.gps_tow_ms;
        reference_valid_ = true;
    }
    return t;
}

RecordTime TimeKeeper::sample(const InertialSample& s, const Epoch& open) const
{
    RecordTime t{};
    t.gps_tow_ms_valid = s.gps_tow_ms_valid;
    t.gps_tow_ms = s.gps_tow_ms;
    // Without a usable time of week, the line keeps only its raw time.
    if (!tow_usable(s.gps_tow_ms_valid, s.gps_tow_ms)) return t;
    if (open.gps_week_valid && tow_usable(open.gps_tow_ms_valid, open.gps_tow_ms))
        t.gps_week = gps_week_near(open.gps_week, open.gps_tow_ms, s.gps_tow_ms);
    else if (reference_valid_)
        t.gps_week = gps_week_near(reference_week_, reference_tow_ms_, s.gps_tow_ms);
    else
        return t;
    t.week_source = WeekSource::Carried;
    t.gps_week_valid = true;
    utc_from_gps(t);
    return t;
}

}  // namespace navdigest::assembly
