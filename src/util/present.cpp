#include "util/present.h"

uint32_t GT_UTIL_GetMaxRhumbs() { return 16; }
const char* GT_UTIL_GetRhumbName(uint32_t) { return ""; }
const char* GT_UTIL_DirectionToRhumbName(double) { return "N"; }
const char* GT_UTIL_ColorToString(int32_t) { return "Unknown"; }
uint32_t GT_UTIL_ColorToCode(int32_t) { return 0; }
uint32_t GT_UTIL_GnssModeToColor(uint32_t) { return GT_COLOR_GREY; }
const char* GT_UTIL_GnssModeToString(uint32_t) { return "Unknown"; }
uint32_t GT_UTIL_SecToDHMS(char* buf, uint32_t size, double) { if (size) buf[0] = 0; return 0; }
uint32_t GT_UTIL_BytesToKMGB(uint64_t, char* buf, uint32_t size) { if (size) buf[0] = 0; return 0; }
