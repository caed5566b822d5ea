#include "protocol/decoder.h"

uint32_t GT_PROTO_QBP_Decode(const uint8_t*, uint32_t, uint32_t*, uint32_t*, void*, uint32_t* record_size) { *record_size = 0; return 1; }
uint32_t GT_PROTO_QBP_DecodeMsg(const uint8_t*, uint32_t, uint32_t, void*, uint32_t* record_size) { *record_size = 0; return 1; }
