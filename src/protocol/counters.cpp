/*
 * Tallies decoded messages by identifier, plus byte totals, for the statistics report. count
 * updates a fixed table of up to MESSAGE_KINDS_MAX entries, kept in the order identifiers first
 * came. A 256-slot cache keyed by a hash of the identifier lets count find an entry without
 * scanning the table. sorted_table copies the table into storage the caller provides, sorts it by
 * identifier and adds the catalogue names.
 */
#include "protocol/counters.h"

#include <algorithm>

#include "protocol/catalog.h"
#include "protocol/parser.h"

namespace navdigest {

// Each slot holds an entry index plus one in a byte, with 0 meaning empty, so every index + 1 must
// fit in a uint8_t and stay clear of 0.
static_assert(MESSAGE_KINDS_MAX < 255);

uint8_t& MessageCounters::slot_of(uint32_t id)
{
    // Multiplies with 32-bit wraparound and keeps the top SLOT_BITS bits, giving 0..255, which
    // matches the 256 slots.
    return entry_of_slot_[(id * 2654435761u) >> (32 - SLOT_BITS)];
}

void MessageCounters::count(uint32_t sender, uint32_t id, uint32_t length)
{
    if (sender == qbp::ERROR_SENDER) {
        ++totals_.error_count;
        totals_.error_length += length;
        return;
    }

    // Valid bytes are added before the identifier checks, so identifier 0 and identifiers refused
    // by a full table still count here.
    totals_.valid_length += length;
    // Identifier 0 marks a free entry, so it cannot have one of its own.
    if (id == 0) return;

    uint8_t& slot = slot_of(id);
    // If the slot already names this identifier, the scan below stops at once; otherwise it starts
    // at entry 0, and the slot is repointed to whatever entry it finds.
    uint32_t i = slot != 0 && entries_[slot - 1].id == id ? slot - 1u : 0;
    // Used entries are always 0..total-1, so the first free one is at total.
    while (i < entry_count_ && entries_[i].id != id) ++i;
    if (i < entry_count_) {
        ++entries_[i].count;
        entries_[i].bytes += length;
        slot = static_cast<uint8_t>(i + 1);
        return;
    }
    if (entry_count_ == MESSAGE_KINDS_MAX) return;

    entries_[entry_count_] = {id, 1, length};
    ++entry_count_;
    slot = static_cast<uint8_t>(entry_count_);
}

std::span<const MessageTableEntry> MessageCounters::sorted_table(
    std::array<MessageTableEntry, MESSAGE_KINDS_MAX>& room) const
{
    for (uint32_t i = 0; i < entry_count_; ++i) {
        const MessageCount& entry = entries_[i];
        room[i] = {entry.id, entry.count, entry.bytes, qbp::message_name(entry.id)};
    }
    std::sort(room.begin(), room.begin() + entry_count_,
              [](const MessageTableEntry& a, const MessageTableEntry& b) { return a.id < b.id; });
    return {room.data(), entry_count_};
}

}  // namespace navdigest
