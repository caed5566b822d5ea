#include "protocol/counters.h"

#include <algorithm>
#include <iterator>

#include "protocol/parser.h"

namespace {

QBP_DataCounters counters;
QBP_MsgCnt msg_cnt[QBP_MSG_CNT_MAX];
uint32_t msg_cnt_total;

// Every message is counted, and a log has some dozens of identifiers: each
// identifier's entry is remembered in the slot that a hash of it picks
// (entry index + 1; 0 for none), so the table is searched only when the
// slot holds another identifier.
constexpr uint32_t SLOT_BITS = 8;
uint8_t entry_of_slot[1u << SLOT_BITS];
static_assert(QBP_MSG_CNT_MAX < 255);

uint8_t& slot_of(uint32_t id)
{
    return entry_of_slot[(id * 2654435761u) >> (32 - SLOT_BITS)];
}

}  // namespace

uint32_t GT_PROTO_QBP_UTIL_DataCntInit()
{
    counters = {};
    std::fill(std::begin(msg_cnt), std::end(msg_cnt), QBP_MsgCnt{});
    msg_cnt_total = 0;
    std::fill(std::begin(entry_of_slot), std::end(entry_of_slot), 0);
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

    uint8_t& slot = slot_of(id);
    uint32_t i = slot != 0 && msg_cnt[slot - 1].id == id ? slot - 1u : 0;
    // Used entries are always 0..total-1, so the first free one is at total.
    while (i < msg_cnt_total && msg_cnt[i].id != id) ++i;
    if (i < msg_cnt_total) {
        ++msg_cnt[i].count;
        msg_cnt[i].bytes += length;
        slot = static_cast<uint8_t>(i + 1);
        return 0;
    }
    if (msg_cnt_total == QBP_MSG_CNT_MAX) return 0;

    msg_cnt[msg_cnt_total] = {id, 1, length};
    ++msg_cnt_total;
    slot = static_cast<uint8_t>(msg_cnt_total);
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
    // The entries moved.
    std::fill(std::begin(entry_of_slot), std::end(entry_of_slot), 0);
}
