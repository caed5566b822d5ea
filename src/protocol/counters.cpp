#include "protocol/counters.h"

#include <algorithm>
#include <iterator>

#include "protocol/parser.h"

namespace {

QBP_DataCounters counters;
QBP_MsgCnt msg_cnt[QBP_MSG_CNT_MAX];
uint32_t msg_cnt_total;

}  // namespace

uint32_t GT_PROTO_QBP_UTIL_DataCntInit()
{
    counters = {};
    std::fill(std::begin(msg_cnt), std::end(msg_cnt), QBP_MsgCnt{});
    msg_cnt_total = 0;
    return 0;
}

uint32_t GT_PROTO_QBP_UTIL_DataCnt(uint32_t sender, uint32_t id, uint32_t length)
{
    if (sender == QBP_ERROR_SENDER) {
        ++counters.error_count;
        counters.error_length += length;
        return 0;
    }

    counters.valid_length += length;
    // Identifier 0 marks a free entry, so it cannot have one of its own.
    if (id == 0) return 0;

    // Used entries are always 0..total-1, so the first free one is at total.
    for (uint32_t i = 0; i < msg_cnt_total; ++i) {
        if (msg_cnt[i].id != id) continue;
        ++msg_cnt[i].count;
        msg_cnt[i].bytes += length;
        return 0;
    }
    if (msg_cnt_total == QBP_MSG_CNT_MAX) return 0;

    msg_cnt[msg_cnt_total] = {id, 1, length};
    ++msg_cnt_total;
    return 0;
}

const QBP_DataCounters& GT_PROTO_QBP_UTIL_Counters() { return counters; }

const QBP_MsgCnt* GT_PROTO_QBP_UTIL_MsgCnt(uint32_t* total)
{
    *total = msg_cnt_total;
    return msg_cnt;
}

void GT_PROTO_QBP_UTIL_MsgCntSort()
{
    std::sort(msg_cnt, msg_cnt + msg_cnt_total,
              [](const QBP_MsgCnt& a, const QBP_MsgCnt& b) { return a.id < b.id; });
}
