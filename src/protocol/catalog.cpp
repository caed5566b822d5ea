#include "protocol/catalog.h"

const char* GT_PROTO_QBP_UTIL_GetMsgName(uint32_t) { return "Unknown"; }
