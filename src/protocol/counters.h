// Byte and message counters of one input file, read by the statistics report.
#pragma once

#include <cstdint>

constexpr uint32_t QBP_MSG_CNT_MAX = 200;

struct QBP_MsgCnt {
    uint32_t id;     // counter key; 0 marks a free entry
    uint32_t count;
    uint64_t bytes;  // frame lengths, payload plus 8
};

// Byte counts are 64-bit so that logs beyond 4 GiB keep exact figures.
struct QBP_DataCounters {
    uint64_t valid_length;  // QBP_UTIL_Valid_Data_Length
    uint64_t error_length;  // QBP_UTIL_Error_Data_Length
    uint32_t error_count;   // QBP_UTIL_Error_Data_Cnt: bad-data records, not bytes
};

uint32_t GT_PROTO_QBP_UTIL_DataCntInit();
uint32_t GT_PROTO_QBP_UTIL_DataCnt(uint32_t sender, uint32_t id, uint32_t length);

const QBP_DataCounters& GT_PROTO_QBP_UTIL_Counters();
// GT_PROTO_QBP_MSG_Cnt and GT_PROTO_QBP_MSG_Cnt_Total: entries 0..total-1.
const QBP_MsgCnt* GT_PROTO_QBP_UTIL_MsgCnt(uint32_t* total);
// Sorts the used entries by their full 32-bit key, ascending.
void GT_PROTO_QBP_UTIL_MsgCntSort();
