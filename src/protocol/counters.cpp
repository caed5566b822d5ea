#include "protocol/counters.h"

namespace { QBP_DataCounters counters; QBP_MsgCnt table[QBP_MSG_CNT_MAX]; }
uint32_t GT_PROTO_QBP_UTIL_DataCntInit() { counters = {}; return 0; }
uint32_t GT_PROTO_QBP_UTIL_DataCnt(uint32_t, uint32_t, uint32_t) { return 0; }
const QBP_DataCounters& GT_PROTO_QBP_UTIL_Counters() { return counters; }
const QBP_MsgCnt* GT_PROTO_QBP_UTIL_MsgCnt(uint32_t* total) { *total = 0; return table; }
void GT_PROTO_QBP_UTIL_MsgCntSort() {}
