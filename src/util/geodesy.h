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

}  // namespace navdigest::geo

