#include "writers/html/html_sky.h"

#include <gtest/gtest.h>

#include <vector>

using namespace navdigest;

namespace {

std::vector<int64_t> times(const SkyTracks::Track& track)
{
    std::vector<int64_t> t;
    for (const SkyTracks::Point& p : track.points) t.push_back(p.t_ms);
    return t;
}

// Every second a position; a point is kept after a step of 30 s when it moved,
// after four steps when it did not, and the latest position at the end.
TEST(HtmlSky, KeepsAPointPerStepWhenTheSatelliteMoved)
{
    SkyTracks sky;
    for (int s = 0; s <= 200; ++s) {
        // G05 moves a degree every 10 s; S131 stands still.
        sky.add("GPS", 0, 5, s * 1000, 100 + s / 10, 40);
        sky.add("SBAS", 4, 131, s * 1000, 200, 30);
    }
    const std::vector<const SkyTracks::Track*> tracks = sky.finish();
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0]->sv, 5u);
    EXPECT_EQ(times(*tracks[0]), (std::vector<int64_t>{0, 30000, 60000, 90000, 120000, 150000, 180000, 200000}));
    EXPECT_EQ(tracks[0]->points.back().az_deg, 120);
    EXPECT_EQ(times(*tracks[1]), (std::vector<int64_t>{0, 120000, 200000}));
    EXPECT_EQ(sky.gap_ms(), 150000);
}

// Over the budget the step doubles and every track is thinned to it: the
// points stay bounded whatever the log's length.
TEST(HtmlSky, StaysWithinItsBudget)
{
    SkyTracks sky(400);
    const int64_t day_ms = 86400000;
    for (int64_t t = 0; t < day_ms; t += 1000) {
        for (uint32_t sv = 1; sv <= 10; ++sv) {
            sky.add("Galileo", 2, sv, t, static_cast<int>((t / 20000 + sv * 30) % 360), static_cast<int>(t / 60000 % 90));
        }
        ASSERT_LE(sky.points(), 400u);
    }
    EXPECT_GT(sky.step_ms(), SkyTracks::FIRST_STEP_MS);
    for (const SkyTracks::Track* track : sky.finish()) {
        ASSERT_GE(track->points.size(), 2u);
        EXPECT_EQ(track->points.front().t_ms, 0);
        EXPECT_EQ(track->points.back().t_ms, day_ms - 1000);
        for (size_t i = 1; i + 1 < track->points.size(); ++i)
            EXPECT_GE(track->points[i].t_ms - track->points[i - 1].t_ms, sky.step_ms());
    }
}

}  // namespace
