// Byte and message counters of one input, read by the statistics report.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "model/report.h"

namespace navdigest {

constexpr uint32_t MESSAGE_KINDS_MAX = 200;

struct MessageCount {
    uint32_t id;     // counter key; 0 marks a free entry
    uint32_t count;
    uint64_t bytes;  // frame lengths, payload plus 8
};

// Byte counts are 64-bit so that logs beyond 4 GiB keep exact figures.
struct DataCounters {
    uint64_t valid_length;  // bytes of all counted messages
    uint64_t error_length;  // bytes of all bad-data records
    uint32_t error_count;   // bad-data records, not bytes
};

class MessageCounters {
public:
    // Counts one message that passed the logging gate (its frame length), or
    // with sender qbp::ERROR_SENDER one bad-data record. Identifiers beyond
    // the 200 entries of the table count in the valid bytes only.
    void count(uint32_t sender, uint32_t id, uint32_t length);

    const DataCounters& totals() const { return totals_; }
    // Entries 0..total-1 in the order their identifiers first came.
    const MessageCount* entries() const { return entries_; }
    uint32_t entry_count() const { return entry_count_; }
    // The table in ascending identifier order with the catalogue names, in
    // the room given.
    std::span<const MessageTableEntry> sorted_table(std::array<MessageTableEntry, MESSAGE_KINDS_MAX>& room) const;

private:
    uint8_t& slot_of(uint32_t id);

    DataCounters totals_{};
    MessageCount entries_[MESSAGE_KINDS_MAX]{};
    uint32_t entry_count_ = 0;
    // Every message is counted, and a log has some dozens of identifiers:
    // each identifier's entry is remembered in the slot that a hash of it
    // picks (entry index + 1; 0 for none), so the table is searched only
    // when the slot holds another identifier.
    static constexpr uint32_t SLOT_BITS = 8;
    uint8_t entry_of_slot_[1u << SLOT_BITS]{};
};

}  // namespace navdigest
