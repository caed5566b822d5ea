/*
 * Converts and measures positions on the Earth. horizontal_distance flattens a short span onto a
 * sphere of mean radius, scaling the longitude step by the cosine of the second latitude, and
 * distance_3d adds the height step to it by Pythagoras. ecef_to_lla turns Earth-centred
 * coordinates into WGS-84 latitude, longitude and ellipsoidal height. wrap_360 folds an angle by
 * one turn. Each function stands alone and keeps no state.
 */
#include "util/geodesy.h"

#include <cmath>

namespace navdigest {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double earth_radius_m = 6371008.8;

// WGS-84
constexpr double wgs84_a = 6378137.0;
constexpr double wgs84_b = 6356752.314245179;
constexpr double wgs84_e2 = 0.006694379990141316;
constexpr double wgs84_e = 0.08181919084262149;
constexpr double wgs84_ec = 0.9966471893352525;   // b / a
constexpr double wgs84_ec2 = 0.9933056200098587;  // (b / a)^2

double to_rad(double deg)
{
    return deg * pi / 180.0;
}

double to_deg(double rad)
{
    return rad * 180.0 / pi;
}

}  // namespace

double geo::horizontal_distance(double lat1_deg, double lon1_deg, double lat2_deg, double lon2_deg)
{
    const double lat1 = to_rad(lat1_deg);
    const double lat2 = to_rad(lat2_deg);
    const double dlat = lat2 - lat1;
    const double dlon = to_rad(lon2_deg) - to_rad(lon1_deg);
    const double x = dlon * std::cos(lat2);
    return earth_radius_m * std::sqrt(dlat * dlat + x * x);
}

double geo::distance_3d(double lat1_deg, double lon1_deg, double h1_m, double lat2_deg, double lon2_deg,
                            double h2_m)
{
    const double horizontal = geo::horizontal_distance(lat1_deg, lon1_deg, lat2_deg, lon2_deg);
    const double dh = h2_m - h1_m;
    return std::sqrt(dh * dh + horizontal * horizontal);
}

// Fukushima's iteration, renormalised so that S and C stay bounded.
void geo::ecef_to_lla(const double ecef[3], double lla[3])
{
    const double x = ecef[0];
    const double y = ecef[1];
    const double z = ecef[2];
    const double p = std::sqrt(x * x + y * y);
    // The iteration below runs on |z| only; this sign is put back on the latitude at the end.
    const bool south = std::signbit(z);
    const double abs_z = std::fabs(z);

    lla[1] = p != 0.0 ? to_deg(std::atan2(y, x)) : 0.0;

    // On the polar axis, or within about 6e-10 m of it, the iteration has no direction to work
    // with. The point is put at the pole and its height measured from the polar radius b.
    if (p < wgs84_a * 1e-16) {
        lla[0] = south ? -90.0 : 90.0;
        lla[2] = abs_z - wgs84_b;
        return;
    }

    const double P = p / wgs84_a;
    const double Z = abs_z * wgs84_ec / wgs84_a;
    double S = Z;
    double C = wgs84_ec * P;
    // After each normalisation one of S and C is exactly 1.0, so a previous value of -1 keeps the
    // first pass from stopping.
    double prev_S = -1.0;
    double prev_C = -1.0;
    for (int i = 0; i < 10; ++i) {
        const double A = std::sqrt(S * S + C * C);
        const double A3 = A * A * A;
        const double D = Z * A3 + wgs84_e2 * S * S * S;
        const double F = P * A3 - wgs84_e2 * C * C * C;
        const double B = 1.5 * wgs84_e * S * C * C * (A * (P * S - Z * C) - wgs84_e * S * C);
        const double new_S = D * F - B * S;
        const double new_C = F * F - B * C;
        S = new_S;
        C = new_C;
        // Only the ratio of S and C is used afterwards, so scaling the larger to 1 changes no
        // result. It keeps the cubic terms from growing without bound over the ten passes.
        if (S > C) {
            C = C / S;
            S = 1.0;
        } else {
            S = S / C;
            C = 1.0;
        }
        if (std::fabs(S - prev_S) < 1e-16 && std::fabs(C - prev_C) < 1e-16) break;
        prev_S = S;
        prev_C = C;
    }

    const double lat = to_deg(std::atan(S / (wgs84_ec * C)));
    lla[0] = south ? -lat : lat;
    const double A = std::sqrt(S * S + C * C);
    lla[2] = (p * wgs84_ec * C + abs_z * S - wgs84_b * A) / std::sqrt(wgs84_ec2 * C * C + S * S);
}

double geo::wrap_360(double angle_deg)
{
    if (angle_deg < 0.0) return angle_deg + 360.0;
    if (angle_deg >= 360.0) return angle_deg - 360.0;
    return angle_deg;
}

}  // namespace navdigest
