#include "protocol/msglog.h"

uint32_t GT_PROTO_QBP_CSV_Open(const char*) { return 0; }
uint32_t GT_PROTO_QBP_CSV_Line(uint32_t, uint32_t, const void*, uint32_t) { return 0; }
uint32_t GT_PROTO_QBP_CSV_Close() { return 1; }
