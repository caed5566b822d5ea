// Short-range distances, ECEF to WGS-84 geodetic, angle wrap.
#pragma once

#include <cstdint>

namespace navdigest::geo {

// Horizontal distance in metres (equirectangular, cosine of latitude 2).
double horizontal_distance(double lat1_deg, double lon1_deg, double lat2_deg, double lon2_deg);
// 3-D distance in metres.
double distance_3d(double lat1_deg, double lon1_deg, double h1_m, double lat2_deg, double lon2_deg, double h2_m);
// lla[0] latitude deg, lla[1] longitude deg, lla[2] height above the ellipsoid m.
void ecef_to_lla(const double ecef[3], double lla[3]);
// Moves the angle by at most one turn towards [0, 360).
double wrap_360(double angle_deg);
// ECEF coordinates (m) of a WGS-84 latitude, longitude (degrees) and height
// above the ellipsoid (m).
void lla_to_ecef(double lat_deg, double lon_deg, double height_m, double ecef[3]);
// An ECEF difference (m) as east, north and up in the local frame at a
// latitude and longitude (degrees).
void ecef_delta_to_enu(const double delta[3], double lat_deg, double lon_deg, double enu[3]);

}  // namespace navdigest::geo

