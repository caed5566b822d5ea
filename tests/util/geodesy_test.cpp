/*
 * Checks the geo helpers: flat-earth horizontal and 3-D distances, conversion from ECEF to
 * latitude, longitude and height on the WGS84 ellipsoid, and the wrap of angles by one turn. Most
 * distance cases compare results with each other, such as an equator step, its half at latitude 60
 * and a height added in quadrature; only one is a fixed metre value. The ECEF cases use points on
 * the axes, a round trip through a forward transform written out in the test, and the sign of a
 * negative zero at the pole.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "util/geodesy.h"

using namespace navdigest;

namespace {

TEST(Distance, EqualPointsAreZeroApart)
{
    EXPECT_EQ(geo::horizontal_distance(48.1, 11.5, 48.1, 11.5), 0.0);
    EXPECT_EQ(geo::distance_3d(48.1, 11.5, 500.0, 48.1, 11.5, 500.0), 0.0);
}

TEST(Distance, MillidegreeOfLatitudeAtTheEquator)
{
    // 111.195 m per millidegree is 111195 m per degree, which times 180/pi gives an earth radius
    // of about 6371 km; the tolerance is one millimetre.
    EXPECT_NEAR(geo::horizontal_distance(0.0, 0.0, 0.001, 0.0), 111.195, 0.001);
}

TEST(Distance, LongitudeStepUsesTheCosineOfTheSecondLatitude)
{
    const double equator = geo::horizontal_distance(0.0, 0.0, 0.0, 0.001);
    // cos 60 is 0.5, so the same longitude step at latitude 60 must come out as exactly half the
    // equator value.
    EXPECT_NEAR(geo::horizontal_distance(60.0, 0.0, 60.0, 0.001), equator / 2, 1e-9);
    // Only the second latitude's cosine counts: from the equator to 60 deg
    // the longitude part is halved too.
    const double lat_part = geo::horizontal_distance(0.0, 0.0, 60.0, 0.0);
    const double both = geo::horizontal_distance(0.0, 0.0, 60.0, 0.001);
    // The distance adds its parts in quadrature, so subtracting the squared pure latitude part
    // leaves the squared longitude part; that part must be the halved step of latitude 60, not the
    // full equator step.
    EXPECT_NEAR(both * both - lat_part * lat_part, (equator / 2) * (equator / 2), 0.05);
}

TEST(Distance, HeightDifferenceAddsInQuadrature)
{
    const double h = geo::horizontal_distance(0.0, 0.0, 0.0, 0.001);
    // The heights 10 and 14 differ by 4 m, so 16 is added under the root.
    EXPECT_NEAR(geo::distance_3d(0.0, 0.0, 10.0, 0.0, 0.001, 14.0), std::sqrt(h * h + 16.0), 1e-9);
}

struct EcefCase {
    double x, y, z;
    double lat, lon, height;
};

class EcefToLla : public ::testing::TestWithParam<EcefCase> {};

TEST_P(EcefToLla, GivesWgs84Coordinates)
{
    const EcefCase& c = GetParam();
    const double ecef[3] = {c.x, c.y, c.z};
    double lla[3];
    geo::ecef_to_lla(ecef, lla);
    EXPECT_NEAR(lla[0], c.lat, 1e-9);
    EXPECT_NEAR(lla[1], c.lon, 1e-9);
    EXPECT_NEAR(lla[2], c.height, 1e-6);
}

// The semi-major axis 6378137 lies on the x and y axes and the semi-minor axis lies on z; the last
// two cases add 100 m of height, which for the south pole moves z 100 m further down.
INSTANTIATE_TEST_SUITE_P(
    Points, EcefToLla,
    ::testing::Values(EcefCase{6378137.0, 0.0, 0.0, 0.0, 0.0, 0.0},
                      EcefCase{0.0, 0.0, 6356752.314245179, 90.0, 0.0, 0.0},
                      EcefCase{0.0, 0.0, -6356852.314245179, -90.0, 0.0, 100.0},
                      EcefCase{0.0, 6378237.0, 0.0, 0.0, 90.0, 100.0}));

// Round trip through the closed-form forward transform.
TEST(EcefToLla, InvertsTheForwardTransform)
{
    // The WGS84 semi-major axis and first eccentricity squared build ECEF from a known latitude,
    // longitude and height, so the expected values do not depend on the code under test.
    const double a = 6378137.0;
    const double e2 = 0.006694379990141316;
    const double pi = 3.141592653589793;
    const double points[][3] = {{48.0, 11.0, 500.0}, {-33.9, 151.2, 40.0}, {89.9, -120.0, 3000.0}, {0.5, 179.9, -20.0}};
    for (const auto& p : points) {
        const double lat = p[0] * pi / 180.0;
        const double lon = p[1] * pi / 180.0;
        // n is the prime vertical radius of curvature; z uses n(1 - e2) because the ellipsoid is
        // flattened at the poles. The points include a latitude near the pole, a longitude near
        // the antimeridian and a negative height.
        const double n = a / std::sqrt(1.0 - e2 * std::sin(lat) * std::sin(lat));
        const double ecef[3] = {(n + p[2]) * std::cos(lat) * std::cos(lon), (n + p[2]) * std::cos(lat) * std::sin(lon),
                                (n * (1.0 - e2) + p[2]) * std::sin(lat)};
        double lla[3];
        geo::ecef_to_lla(ecef, lla);
        EXPECT_NEAR(lla[0], p[0], 1e-9);
        EXPECT_NEAR(lla[1], p[1], 1e-9);
        EXPECT_NEAR(lla[2], p[2], 1e-6);
    }
}

TEST(EcefToLla, NegativeZeroAtThePoleIsSouth)
{
    // -0.0 compares equal to 0.0, yet the expected latitude is -90, so the conversion has to
    // respect the sign bit of z at the pole.
    const double ecef[3] = {0.0, 0.0, -0.0};
    double lla[3];
    geo::ecef_to_lla(ecef, lla);
    EXPECT_EQ(lla[0], -90.0);
}

TEST(KeepWithin360, MovesByOneTurnAtMost)
{
    // Only one turn is added or removed: -10 becomes 350 and 360 becomes 0, but -400 only reaches
    // -40 and 800 only drops to 440.
    EXPECT_EQ(geo::wrap_360(-10.0), 350.0);
    EXPECT_EQ(geo::wrap_360(360.0), 0.0);
    EXPECT_EQ(geo::wrap_360(359.9), 359.9);
    EXPECT_EQ(geo::wrap_360(-400.0), -40.0);
    EXPECT_EQ(geo::wrap_360(800.0), 440.0);
}

}  // namespace
