#include <gtest/gtest.h>

#include <cmath>

#include "util/geodesy.h"

using namespace navdigest;

namespace {

TEST(LocalFrame, EcefOfThePointsOnTheAxes)
{
    double e[3];
    geo::lla_to_ecef(0.0, 0.0, 0.0, e);
    EXPECT_NEAR(e[0], 6378137.0, 1e-9);
    EXPECT_NEAR(e[1], 0.0, 1e-9);
    geo::lla_to_ecef(90.0, 0.0, 0.0, e);
    EXPECT_NEAR(e[2], 6356752.314245179, 1e-6);
}

TEST(LocalFrame, EcefRoundTripsThroughTheGeodeticConversion)
{
    const double points[][3] = {{48.137, 11.575, 519.3}, {-33.8568, 151.2153, 45.2}, {71.0, -179.99, -30.0}};
    for (const auto& p : points) {
        double e[3];
        double lla[3];
        geo::lla_to_ecef(p[0], p[1], p[2], e);
        geo::ecef_to_lla(e, lla);
        EXPECT_NEAR(lla[0], p[0], 1e-10);
        EXPECT_NEAR(lla[1], p[1], 1e-10);
        EXPECT_NEAR(lla[2], p[2], 1e-6);
    }
}

TEST(LocalFrame, EastNorthUpOfKnownSteps)
{
    struct Case {
        double lat, lon;
        double delta[3];
        double enu[3];
    } cases[] = {
        {0, 0, {0, 1, 0}, {1, 0, 0}},    // at (0, 0) east is +y
        {0, 0, {0, 0, 1}, {0, 1, 0}},    // north is +z
        {0, 0, {1, 0, 0}, {0, 0, 1}},    // up is +x
        {90, 0, {0, 0, 1}, {0, 0, 1}},   // at the pole up is +z
        {0, 90, {-1, 0, 0}, {1, 0, 0}},  // at longitude 90 east is -x
    };
    for (const Case& c : cases) {
        double enu[3];
        geo::ecef_delta_to_enu(c.delta, c.lat, c.lon, enu);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(enu[k], c.enu[k], 1e-12) << c.lat << " " << c.lon << " " << k;
    }
}

// A point moved by a metre east in the frame of its own latitude is a metre
// east: the frame and the ellipsoid agree.
TEST(LocalFrame, SmallStepsAlongTheMeridianAndTheParallel)
{
    double a[3];
    double b[3];
    const double lat = 48.0;
    geo::lla_to_ecef(lat, 11.0, 500.0, a);
    geo::lla_to_ecef(lat + 1e-5, 11.0, 500.0, b);
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    double enu[3];
    geo::ecef_delta_to_enu(d, lat + 0.5e-5, 11.0, enu);
    EXPECT_NEAR(enu[0], 0.0, 1e-9);
    EXPECT_NEAR(enu[1], 1.1126, 1e-3);  // a hundred-thousandth of a degree of latitude
    EXPECT_NEAR(enu[2], 0.0, 1e-6);
}

}  // namespace
