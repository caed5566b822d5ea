/*
 * Checks AccuracyAccumulator and compare_epoch with errors chosen so every figure can be worked by
 * hand. The error helper fills an EpochError from east, north and up, deriving the horizontal and
 * 3D distances, and marks along and cross valid only for a moving epoch.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/accuracy.h"

using namespace navdigest;

namespace {

EpochError error(double east, double north, double up, bool moving = false, double along = 0, double cross = 0)
{
    EpochError e{};
    e.east_m = east;
    e.north_m = north;
    e.horizontal_m = std::hypot(east, north);
    e.up_valid = true;
    e.up_m = up;
    e.three_d_m = std::sqrt(east * east + north * north + up * up);
    e.along_valid = moving;
    e.along_m = along;
    e.cross_m = cross;
    return e;
}

TEST(AccuracyAccumulator, FiguresOfKnownErrors)
{
    AccuracyAccumulator a;
    // Two mirrored RtkFixed errors of 5 m with EHPEs 6 and 2, a zero Sps error with no EHPE, and
    // two Sps epochs that found no reference.
    a.add(mode_code(PositionMode::RtkFixed), MatchResult::Matched, error(3, 4, -1, true, 5, 0), true, 6.0);
    a.add(mode_code(PositionMode::RtkFixed), MatchResult::Matched, error(-3, -4, 1, true, -5, 0), true, 2.0);
    a.add(mode_code(PositionMode::Sps), MatchResult::Matched, error(0, 0, 0), false, 0.0);
    a.add(mode_code(PositionMode::Sps), MatchResult::BeforeReference, EpochError{}, true, 1.0);
    a.add(mode_code(PositionMode::Sps), MatchResult::ReferenceGap, EpochError{}, true, 1.0);

    // All five epochs count as fixes; only the three matched ones feed the figures below.
    EXPECT_EQ(a.with_fix(), 5u);
    EXPECT_EQ(a.matched(), 3u);
    EXPECT_EQ(a.unmatched(MatchResult::BeforeReference), 1u);
    EXPECT_EQ(a.unmatched(MatchResult::AfterReference), 0u);
    EXPECT_EQ(a.unmatched(MatchResult::ReferenceGap), 1u);

    const AccuracyGroup& all = a.all();
    // Horizontal 5, 5 and 0: mean 10/3, RMS sqrt(50/3); east 3, -3 and 0 give RMS sqrt(18/3) =
    // sqrt(6).
    EXPECT_DOUBLE_EQ(all.horizontal.moments.mean(), 10.0 / 3);
    EXPECT_DOUBLE_EQ(all.horizontal.moments.rms(), std::sqrt(50.0 / 3));
    EXPECT_DOUBLE_EQ(all.twice_drms(), 2 * std::sqrt(50.0 / 3));
    EXPECT_EQ(all.horizontal.histogram.percentile(0.5), 5.0);
    EXPECT_EQ(all.horizontal.histogram.max(), 5.0);
    EXPECT_DOUBLE_EQ(all.east.mean(), 0.0);
    EXPECT_DOUBLE_EQ(all.east.rms(), std::sqrt(6.0));
    EXPECT_DOUBLE_EQ(all.vertical.moments.mean(), 2.0 / 3);  // of |up|
    EXPECT_DOUBLE_EQ(all.up.mean(), 0.0);
    // Only the two moving epochs have along values, 5 and -5: RMS 5.
    EXPECT_EQ(all.along.count, 2u);
    EXPECT_DOUBLE_EQ(all.along.rms(), 5.0);
    EXPECT_DOUBLE_EQ(all.beyond_ehpe_share(), 0.5);  // 5 > 2, 5 < 6; the third gave none

    ASSERT_NE(a.mode(mode_code(PositionMode::RtkFixed)), nullptr);
    EXPECT_EQ(a.mode(mode_code(PositionMode::RtkFixed))->horizontal.moments.count, 2u);
    ASSERT_NE(a.mode(mode_code(PositionMode::Sps)), nullptr);
    // The Sps group holds just the zero error, which had no EHPE and was not moving, so both
    // figures are NaN.
    EXPECT_TRUE(std::isnan(a.mode(mode_code(PositionMode::Sps))->beyond_ehpe_share()));
    EXPECT_TRUE(std::isnan(a.mode(mode_code(PositionMode::Sps))->along.mean()));
    // Neither Dgps nor code 12 received an epoch, so neither has a group.
    EXPECT_EQ(a.mode(mode_code(PositionMode::Dgps)), nullptr);
    EXPECT_EQ(a.mode(12), nullptr);
}

TEST(AccuracyAccumulator, WithoutAHeightOnlyTheHorizontalCounts)
{
    AccuracyAccumulator a;
    EpochError e = error(1, 0, 0);
    e.up_valid = false;
    a.add(mode_code(PositionMode::Sps), MatchResult::Matched, e, false, 0);
    EXPECT_EQ(a.all().horizontal.moments.count, 1u);
    // Without a valid up the epoch counts only horizontally; an empty histogram's percentile is
    // NaN.
    EXPECT_EQ(a.all().vertical.moments.count, 0u);
    EXPECT_EQ(a.all().three_d.moments.count, 0u);
    EXPECT_TRUE(std::isnan(a.all().vertical.histogram.percentile(0.95)));
}

TEST(CompareEpoch, OnlyFixesWithAUsablePositionAndATime)
{
    const Reference truth(48.0, 11.0, 500.0);
    Epoch e{};
    RecordTime t{};
    t.gps_week_valid = t.gps_tow_ms_valid = true;
    t.gps_week = 2345;
    t.gps_tow_ms = 1000;
    e.pos_mode_valid = true;
    e.pos_mode = PositionMode::Sps;
    e.lat_lon_deg_valid = true;
    e.lat_deg = 48.0;
    e.lon_deg = 11.0;
    size_t cursor = 0;
    EpochComparison c;
    ASSERT_TRUE(compare_epoch(truth, cursor, e, t, c));
    // Week 2345 times 604800000 ms plus 1000 ms, turned into microseconds.
    EXPECT_EQ(c.gps_us, (2345 * int64_t{604800000} + 1000) * 1000);
    EXPECT_FALSE(c.error.up_valid);  // no height given
    // The epoch lies on the reference's latitude and longitude, so the horizontal error is zero.
    EXPECT_NEAR(c.error.horizontal_m, 0.0, 1e-9);

    Epoch no_fix = e;
    no_fix.pos_mode = PositionMode::NoFix;
    // No fix, a latitude of 91 degrees or a time without its week each make compare_epoch refuse
    // the epoch.
    EXPECT_FALSE(compare_epoch(truth, cursor, no_fix, t, c));
    Epoch off_globe = e;
    off_globe.lat_deg = 91.0;
    EXPECT_FALSE(compare_epoch(truth, cursor, off_globe, t, c));
    RecordTime no_week = t;
    no_week.gps_week_valid = false;
    EXPECT_FALSE(compare_epoch(truth, cursor, e, no_week, c));
}

}  // namespace
