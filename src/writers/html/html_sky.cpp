/*
 * Keeps each satellite's azimuth and elevation over time while holding the total number of points
 * under a budget. add finds or creates the satellite's track through index_, clamps the angles,
 * and keeps the point only when enough time has passed since the last kept one. Every kept point
 * counts in points_; passing the budget calls thin, which doubles the shared step and drops any
 * points of every track that are closer than it. finish, called once the positions are over,
 * appends each track's latest position and returns the tracks sorted.
 */
#include "writers/html/html_sky.h"

#include <algorithm>

namespace navdigest {

namespace {

// Satellite numbers are one byte.
constexpr uint32_t SV_SLOTS = 256;
constexpr int64_t MAX_STEP_MS = int64_t{1} << 40;

int16_t clamp_az(int az_deg)
{
    // Out-of-range angles saturate at the type's limits instead of wrapping in the narrowing cast.
    return static_cast<int16_t>(std::clamp(az_deg, -32768, 32767));
}

int8_t clamp_el(int el_deg)
{
    return static_cast<int8_t>(std::clamp(el_deg, -128, 127));
}

}  // namespace

SkyTracks::Track& SkyTracks::track(const char* sys, uint32_t order, uint32_t sv)
{
    // Order 2 and satellite 5 give key 2 * 256 + 5 = 517; index_ grows on demand, and 0 there
    // means the satellite has no track yet.
    const size_t key = static_cast<size_t>(order) * SV_SLOTS + (sv % SV_SLOTS);
    if (key >= index_.size()) index_.resize(key + 1, 0);
    if (index_[key] == 0) {
        tracks_.push_back({sys, sv, order, {}, {0, 0, 0}});
        index_[key] = static_cast<uint32_t>(tracks_.size());
    }
    return tracks_[index_[key] - 1];
}

void SkyTracks::add(const char* sys, uint32_t order, uint32_t sv, int64_t t_ms, int az_deg, int el_deg)
{
    Track& tr = track(sys, order, sv);
    const Point p{t_ms, clamp_az(az_deg), clamp_el(el_deg)};
    tr.latest = p;
    if (!tr.points.empty()) {
        const Point& last = tr.points.back();
        const int64_t since = t_ms - last.t_ms;
        const bool changed = p.az_deg != last.az_deg || p.el_deg != last.el_deg;
        // With the first 30 s step, a point 20 s after the last kept one is dropped, and an
        // unchanged point is dropped until 120 s have passed.
        if (since < step_ms_ || (!changed && since < 4 * step_ms_)) return;
    }
    tr.points.push_back(p);
    if (++points_ > budget_) thin();
}

// Doubles the step until the tracks, thinned to it, fit three quarters of the budget.
void SkyTracks::thin()
{
    // A track keeps at least its first point, so a very small budget stops the doubling somewhere.
    while (points_ > budget_ * 3 / 4 && step_ms_ < MAX_STEP_MS) {
        step_ms_ *= 2;
        points_ = 0;
        for (Track& tr : tracks_) {
            size_t kept = 0;
            for (size_t i = 0; i < tr.points.size(); ++i) {
                if (kept > 0 && tr.points[i].t_ms - tr.points[kept - 1].t_ms < step_ms_) continue;
                tr.points[kept++] = tr.points[i];
            }
            tr.points.resize(kept);
            points_ += kept;
        }
    }
}

std::vector<const SkyTracks::Track*> SkyTracks::finish()
{
    std::vector<const Track*> sorted;
    for (Track& tr : tracks_) {
        // The step may have dropped a satellite's last report; this puts it back unless it is
        // already the last kept point.
        if (tr.points.empty() || tr.points.back().t_ms != tr.latest.t_ms) tr.points.push_back(tr.latest);
        sorted.push_back(&tr);
    }
    std::sort(sorted.begin(), sorted.end(), [](const Track* a, const Track* b) {
        return a->order != b->order ? a->order < b->order : a->sv < b->sv;
    });
    return sorted;
}

}  // namespace navdigest
