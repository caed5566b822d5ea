#include "util/base64.h"

uint32_t GT_UTIL_Base64_Encode(const uint8_t*, uint32_t, char*, uint32_t*) { return 1; }
uint32_t GT_UTIL_Base64_Decode(const char*, uint32_t, uint8_t*, uint32_t*) { return 1; }
