/*
 * Tests how Reference matches a receiver time to a truth trajectory and reports why a time has no
 * match. The helpers place samples at east/north/up offsets from a fixed origin, converting
 * exactly through ECEF. error_of places a receiver position the same way and compares it with
 * epoch_error against a match. Each test builds a Reference from samples or from a single point,
 * then queries at() with one cursor carried across all its calls. The checks cover match results,
 * interpolation span, the moving flag and local-frame errors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/accuracy.h"
#include "model/reference.h"
#include "util/geodesy.h"

using namespace navdigest;

namespace {

// Origin of every east/north/up offset in these tests.
constexpr double LAT0 = 48.0;
constexpr double LON0 = 11.0;
constexpr double H0 = 500.0;
// Times are in microseconds, so one second is 1000000.
constexpr int64_t T0 = 1000000000000000;  // some GPS time, microseconds

// A position east/north/up of (LAT0, LON0, H0), exactly through ECEF.
void offset(double east, double north, double up, double& lat, double& lon, double& h)
{
    // Degrees to radians for the rotation below.
    const double la = LAT0 * M_PI / 180.0, lo = LON0 * M_PI / 180.0;
    double e[3];
    geo::lla_to_ecef(LAT0, LON0, H0, e);
    // The three terms are the east, north and up unit vectors at the origin, expressed in ECEF,
    // each scaled by its offset.
    e[0] += -std::sin(lo) * east - std::sin(la) * std::cos(lo) * north + std::cos(la) * std::cos(lo) * up;
    e[1] += std::cos(lo) * east - std::sin(la) * std::sin(lo) * north + std::cos(la) * std::sin(lo) * up;
    e[2] += std::cos(la) * north + std::sin(la) * up;
    double lla[3];
    geo::ecef_to_lla(e, lla);
    lat = lla[0];
    lon = lla[1];
    h = lla[2];
}

ReferenceSample sample_at(int64_t t_us, double east, double north, double up)
{
    // The zero position is overwritten by offset just below.
    ReferenceSample s{t_us, 0, 0, 0};
    offset(east, north, up, s.lat_deg, s.lon_deg, s.height_m);
    return s;
}

// The truth is interpolated in latitude, longitude and height, the test
// positions lie in a plane: they part by micrometres over tens of metres.
constexpr double TOL = 1e-5;

// Receiver minus truth at the truth's position.
EpochError error_of(const ReferenceMatch& truth, double east, double north, double up)
{
    double lat, lon, h;
    offset(east, north, up, lat, lon, h);
    return epoch_error(lat, lon, true, h, truth);
}

// 1 Hz samples of a drive north at 10 m/s, with a 5 s hole after 10 s.
Reference northward()
{
    std::vector<ReferenceSample> s;
    // Samples every second from 0 to 10 s, 10 m apart, so at time k the truth is 10k m north.
    for (int k = 0; k <= 10; ++k) s.push_back(sample_at(T0 + k * 1000000, 0, 10.0 * k, 0));
    // There is no sample between 10 s and 15 s; that 5 s span exceeds the 2 s default gap.
    for (int k = 15; k <= 20; ++k) s.push_back(sample_at(T0 + k * 1000000, 0, 10.0 * k, 0));
    return Reference("csv", "north.csv", s);
}

TEST(Reference, MatchesByTimeAndSaysWhyNot)
{
    const Reference r = northward();
    // Intervals are ten of 1 s, one of 5 s and five of 1 s, so the median is 1 s and the gap limit
    // 2 s.
    EXPECT_NEAR(r.max_gap_s(), 2.0, 1e-12);  // twice the median interval
    struct Case {
        double t_s;
        MatchResult result;
    } cases[] = {
        {-0.001, MatchResult::BeforeReference}, {0.0, MatchResult::Matched},      {0.5, MatchResult::Matched},
        {10.0, MatchResult::Matched},           {12.0, MatchResult::ReferenceGap}, {15.0, MatchResult::Matched},
        {20.0, MatchResult::Matched},           {20.001, MatchResult::AfterReference}, {3.0, MatchResult::Matched},
    };
    // The cases keep this cursor in turn; the last case, 3.0 s, follows 20.001 s, so at() must
    // also search backward.
    size_t cursor = 0;
    for (const Case& c : cases) {
        const ReferenceMatch m = r.at(T0 + static_cast<int64_t>(c.t_s * 1e6), cursor);
        EXPECT_EQ(m.result, c.result) << c.t_s;
    }
}

TEST(Reference, AGivenLargestGapBridgesTheHole)
{
    std::vector<ReferenceSample> s = {sample_at(T0, 0, 0, 0), sample_at(T0 + 5000000, 0, 50, 0)};
    // An explicit limit of 6 s lets the single 5 s span be interpolated.
    const Reference r("csv", "x.csv", s, 6.0);
    size_t cursor = 0;
    // Midway between the samples, the truth is 25 m north.
    const ReferenceMatch m = r.at(T0 + 2500000, cursor);
    ASSERT_EQ(m.result, MatchResult::Matched);
    EXPECT_DOUBLE_EQ(m.span_s, 5.0);
    const EpochError e = error_of(m, 0, 25.0, 0);
    EXPECT_NEAR(e.horizontal_m, 0.0, TOL);
}

TEST(Reference, ErrorsInTheLocalFrameAlongAndAcrossTheTravel)
{
    const Reference r = northward();
    size_t cursor = 0;
    // Between the 2 s and 3 s samples, so the span is 1 s.
    const ReferenceMatch m = r.at(T0 + 2500000, cursor);  // 25 m north, moving north
    ASSERT_EQ(m.result, MatchResult::Matched);
    EXPECT_TRUE(m.moving);
    EXPECT_NEAR(m.span_s, 1.0, 1e-12);
    // The receiver is 1.5 m east, 2 m south and 0.8 m above the truth; horizontally that is
    // sqrt(1.5² + 2²) = 2.5 m.
    const EpochError e = error_of(m, 1.5, 25.0 - 2.0, 0.8);
    EXPECT_NEAR(e.east_m, 1.5, TOL);
    EXPECT_NEAR(e.north_m, -2.0, TOL);
    EXPECT_NEAR(e.up_m, 0.8, TOL);
    EXPECT_NEAR(e.horizontal_m, 2.5, TOL);
    EXPECT_NEAR(e.three_d_m, std::sqrt(2.5 * 2.5 + 0.64), TOL);
    EXPECT_NEAR(e.along_m, -2.0, TOL);  // behind
    EXPECT_NEAR(e.cross_m, 1.5, TOL);   // east of a northward drive is its right
}

TEST(Reference, OnASampleNothingIsInterpolated)
{
    const Reference r = northward();
    size_t cursor = 0;
    // Exactly on the 10 s sample, so the span is zero.
    const ReferenceMatch m = r.at(T0 + 10000000, cursor);  // the last sample before the hole
    ASSERT_EQ(m.result, MatchResult::Matched);
    EXPECT_EQ(m.span_s, 0.0);
    EXPECT_TRUE(m.moving);  // from the step before it, the one after being a hole
    EXPECT_NEAR(error_of(m, 0, 100.0, 0).horizontal_m, 0.0, TOL);
}

TEST(Reference, AStandingTruthHasNoDirection)
{
    // A 0.3 m step in one second is expected to count as standing.
    std::vector<ReferenceSample> s = {sample_at(T0, 0, 0, 0), sample_at(T0 + 1000000, 0.3, 0, 0)};
    const Reference r("csv", "x.csv", s);
    size_t cursor = 0;
    const ReferenceMatch m = r.at(T0 + 500000, cursor);
    EXPECT_FALSE(m.moving);
    EXPECT_FALSE(error_of(m, 1, 1, 1).along_valid);
}

TEST(Reference, APointIsTheTruthAtEveryTime)
{
    // A single fixed position with no samples and no times.
    const Reference r(LAT0, LON0, H0);
    size_t cursor = 0;
    for (const int64_t t : {int64_t{0}, T0, INT64_MAX / 2}) {
        const ReferenceMatch m = r.at(t, cursor);
        EXPECT_EQ(m.result, MatchResult::Matched);
        EXPECT_FALSE(m.span_valid);
        EXPECT_FALSE(m.moving);
        // The up offset of -1.2 is left out of the horizontal error: sqrt(0.3² + 0.4²) = 0.5.
        EXPECT_NEAR(error_of(m, 0.3, 0.4, -1.2).horizontal_m, 0.5, TOL);
    }
}

TEST(Reference, TheCursorFollowsTimeBackwardsToo)
{
    const Reference r = northward();
    size_t cursor = 0;
    // Times jump back and forth across the 10–15 s hole, and the truth at t is always 10t m north.
    for (const double t : {19.5, 0.25, 7.75, 7.85, 16.0, 0.0}) {
        const ReferenceMatch m = r.at(T0 + static_cast<int64_t>(t * 1e6), cursor);
        ASSERT_EQ(m.result, MatchResult::Matched) << t;
        EXPECT_NEAR(error_of(m, 0, 10.0 * t, 0).horizontal_m, 0.0, 1e-6) << t;
    }
}

// A 1 Hz truth on a circle against 10 Hz positions on it: the linear
// interpolation cuts the arc by at most the sagitta of one chord.
TEST(Reference, OnACircleTheErrorStaysWithinTheChordBound)
{
    const double radius = 40.0, speed = 12.0;
    // 12 m/s on a 40 m radius gives 0.3 rad/s, so each 1 s chord spans 0.3 rad.
    const double omega = speed / radius;
    std::vector<ReferenceSample> s;
    for (int k = 0; k <= 60; ++k)
        s.push_back(sample_at(T0 + k * 1000000, radius * std::sin(omega * k), radius * std::cos(omega * k), 0));
    const Reference r("csv", "circle.csv", s);
    // Half the chord angle is 0.15 rad, giving a sagitta of 40 × (1 − cos 0.15) ≈ 0.449 m.
    const double sagitta = radius * (1.0 - std::cos(omega * 1.0 / 2.0));
    size_t cursor = 0;
    double largest = 0.0;
    // Ten queries per second over the 60 s of samples, every 100000 µs.
    for (int k = 0; k <= 600; ++k) {
        const double t = k / 10.0;
        const ReferenceMatch m = r.at(T0 + k * 100000, cursor);
        ASSERT_EQ(m.result, MatchResult::Matched);
        const EpochError e = error_of(m, radius * std::sin(omega * t), radius * std::cos(omega * t), 0);
        EXPECT_LE(e.horizontal_m, sagitta + TOL) << t;
        largest = std::max(largest, e.horizontal_m);
    }
    EXPECT_NEAR(largest, sagitta, 1e-3);  // reached midway between two samples
}

TEST(Reference, DefaultLargestGapIsTwiceTheMedianInterval)
{
    std::vector<ReferenceSample> s;
    int64_t t = T0;
    // Six samples, five intervals; sorted they are 0.1, 0.1, 0.1, 0.2 and 5 s, so the median is
    // 0.1 s and the default 0.2 s.
    for (const int64_t step : {100000, 100000, 200000, 100000, 5000000}) {
        s.push_back({t, LAT0, LON0, H0});
        t += step;
    }
    s.push_back({t, LAT0, LON0, H0});
    EXPECT_EQ(default_max_gap_us(s), 200000);
    // A single sample has no interval, which gives 0.
    EXPECT_EQ(default_max_gap_us({s.front()}), 0);
}

}  // namespace
