/*
 * Gives the truth at a GPS time, either as one surveyed point or as a trajectory that is linearly
 * interpolated between neighbouring samples. The constructor fixes the largest gap allowed between
 * two samples. at() finds the sample at or before the time, using a cursor the caller keeps, and
 * hands it to interpolate(), which fills the position and span and, through direction(), the unit
 * vector of travel. A time outside the samples or inside an overlong gap comes back as a
 * non-Matched result, with its position fields left zero.
 */
#include "model/reference.h"

#include <algorithm>
#include <cmath>

#include "util/geodesy.h"

namespace navdigest {

int64_t default_max_gap_us(const std::vector<ReferenceSample>& samples)
{
    // Example: times 0, 1, 2 and 4 s give intervals 1, 1 and 2 s; nth_element puts the median of 1
    // s at index 1, so the gap is 2 s. With an even count, the upper of the two middle values is
    // used.
    if (samples.size() < 2) return 0;
    std::vector<int64_t> intervals(samples.size() - 1);
    for (size_t i = 1; i < samples.size(); ++i) intervals[i - 1] = samples[i].gps_us - samples[i - 1].gps_us;
    const auto middle = intervals.begin() + static_cast<std::ptrdiff_t>(intervals.size() / 2);
    std::nth_element(intervals.begin(), middle, intervals.end());
    return 2 * *middle;
}

Reference::Reference(std::string kind, std::string path, std::vector<ReferenceSample> samples, double max_gap_s)
    : kind_(std::move(kind)), path_(std::move(path)), samples_(std::move(samples))
{
    // A positive max_gap_s is rounded to whole microseconds; zero or a negative value falls back
    // to the median rule, which gives 0 for a single sample.
    max_gap_us_ = max_gap_s > 0.0 ? std::llround(max_gap_s * 1e6) : default_max_gap_us(samples_);
}

// The single sample's time is 0 and is never read, because at() returns early for a point.
Reference::Reference(double lat_deg, double lon_deg, double height_m)
    : kind_("point"), samples_{{0, lat_deg, lon_deg, height_m}}, point_(true)
{
}

namespace {

// Longitude b as near to a as it can be written: across the antimeridian
// the interpolation takes the short way.
double lon_near(double a, double b)
{
    // Example: a = 179 and b = -179 give a - b = 358, so b becomes 181 and the interpolation
    // crosses +180 instead of running back over 0.
    if (b - a > 180.0) return b - 360.0;
    if (a - b > 180.0) return b + 360.0;
    return b;
}

}  // namespace

// The direction of travel over the samples from and from + 1, at the match.
bool Reference::direction(size_t from, ReferenceMatch& match) const
{
    const ReferenceSample& a = samples_[from];
    const ReferenceSample& b = samples_[from + 1];
    double ea[3];
    double eb[3];
    geo::lla_to_ecef(a.lat_deg, a.lon_deg, a.height_m, ea);
    geo::lla_to_ecef(b.lat_deg, b.lon_deg, b.height_m, eb);
    const double delta[3] = {eb[0] - ea[0], eb[1] - ea[1], eb[2] - ea[2]};
    double enu[3];
    // The step is projected onto east and north at the matched position, so the direction is local
    // to where the truth is, not to either sample.
    geo::ecef_delta_to_enu(delta, match.lat_deg, match.lon_deg, enu);
    const double distance = std::hypot(enu[0], enu[1]);
    const double seconds = static_cast<double>(b.gps_us - a.gps_us) / 1e6;
    // The step must beat 0.5 m/s over the sample interval; samples 1 s apart need more than 0.5 m
    // horizontally. The negated test also rejects a NaN or zero distance, so the division below
    // never divides by zero.
    if (!(distance > MOVING_SPEED_MPS * seconds)) return false;
    match.moving = true;
    match.dir_east = enu[0] / distance;
    match.dir_north = enu[1] / distance;
    return true;
}

ReferenceMatch Reference::interpolate(size_t i, int64_t gps_us) const
{
    const ReferenceSample& a = samples_[i];
    ReferenceMatch m{};
    m.result = MatchResult::Matched;
    m.span_valid = true;
    if (gps_us == a.gps_us) {
        m.lat_deg = a.lat_deg;
        m.lon_deg = a.lon_deg;
        m.height_m = a.height_m;
        // On a sample: the direction of the step after it, else of the one before.
        const bool after = i + 1 < samples_.size() && samples_[i + 1].gps_us - a.gps_us <= max_gap_us_;
        const bool before = i > 0 && a.gps_us - samples_[i - 1].gps_us <= max_gap_us_;
        // A neighbouring step counts only within the gap limit. The step after is preferred, and
        // with neither step, moving stays false.
        if (after) direction(i, m);
        else if (before) direction(i - 1, m);
        return m;
    }
    const ReferenceSample& b = samples_[i + 1];
    const int64_t span = b.gps_us - a.gps_us;
    // The gap is checked only after the exact-sample case, so a time exactly on a sample matches
    // even when both neighbouring gaps are too long.
    if (span > max_gap_us_) {
        m.result = MatchResult::ReferenceGap;
        return m;
    }
    // at() picks a so that a <= time < b, so f runs from 0 up to just below 1. With a at 10 s, b
    // at 12 s and a query at 11 s, f is 0.5.
    const double f = static_cast<double>(gps_us - a.gps_us) / static_cast<double>(span);
    m.lat_deg = a.lat_deg + (b.lat_deg - a.lat_deg) * f;
    double lon = a.lon_deg + (lon_near(a.lon_deg, b.lon_deg) - a.lon_deg) * f;
    // Interpolating toward a shifted longitude can pass ±180, so the result is wrapped back into
    // the range -180 to 180.
    if (lon > 180.0) lon -= 360.0;
    if (lon < -180.0) lon += 360.0;
    m.lon_deg = lon;
    m.height_m = a.height_m + (b.height_m - a.height_m) * f;
    m.span_s = static_cast<double>(span) / 1e6;
    direction(i, m);
    return m;
}

ReferenceMatch Reference::at(int64_t gps_us, size_t& cursor) const
{
    if (point_) {
        const ReferenceSample& s = samples_.front();
        // A point matches every time, with no span and no direction of travel.
        return {MatchResult::Matched, s.lat_deg, s.lon_deg, s.height_m, false, 0.0, false, 0.0, 0.0};
    }
    ReferenceMatch m{};
    // The bounds are tested first, so below there is always a sample at or before the time, and
    // upper_bound never returns the first sample.
    if (gps_us < samples_.front().gps_us) {
        m.result = MatchResult::BeforeReference;
        return m;
    }
    if (gps_us > samples_.back().gps_us) {
        m.result = MatchResult::AfterReference;
        return m;
    }
    // The last sample at or before the time: the cursor's or its next, else a search.
    const auto fits = [&](size_t i) {
        return i < samples_.size() && samples_[i].gps_us <= gps_us &&
               (i + 1 == samples_.size() || samples_[i + 1].gps_us > gps_us);
    };
    // In time order the cursor usually still fits or fits one step later. Otherwise upper_bound
    // finds the first later sample, and the one before it is taken; this also corrects a stale or
    // out-of-range cursor.
    if (!fits(cursor)) {
        if (fits(cursor + 1)) {
            ++cursor;
        } else {
            const auto after = std::upper_bound(samples_.begin(), samples_.end(), gps_us,
                                                [](int64_t t, const ReferenceSample& s) { return t < s.gps_us; });
            cursor = static_cast<size_t>(after - samples_.begin()) - 1;
        }
    }
    return interpolate(cursor, gps_us);
}

}  // namespace navdigest
