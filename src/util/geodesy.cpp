#include "util/geodesy.h"

double GT_UTIL_Distance_LL(double, double, double, double) { return 0; }
double GT_UTIL_Distance_LLA(double, double, double, double, double, double) { return 0; }
void GT_UTIL_EcefToLla(const double[3], double lla[3]) { lla[0] = lla[1] = lla[2] = 0; }
double GT_UTIL_KeepWithin360(double a) { return a < 0 ? a + 360 : (a >= 360 ? a - 360 : a); }
uint8_t GT_UTIL_IsLeapYear(uint16_t) { return 0; }
uint32_t GT_UTIL_UtcToGpsTime(uint16_t, uint8_t, uint8_t, uint8_t, uint8_t, uint16_t*, double*, double) { return 0; }
