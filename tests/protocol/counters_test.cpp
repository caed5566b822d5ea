/*
 * Drives MessageCounters through a fixture that feeds (sender, identifier, length) triples and
 * reads back the totals and the per-identifier entries. Records from qbp::ERROR_SENDER only raise
 * error_count and error_length. Any other record adds to valid_length and also to an entry kept in
 * order of first appearance, unless its identifier is zero or the table already holds
 * MESSAGE_KINDS_MAX identifiers. sorted_table copies the used entries into caller storage, ordered
 * by full key and named from the catalog, and leaves the counters' own order alone.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "model/records.h"
#include "protocol/counters.h"
#include "protocol/parser.h"

using namespace navdigest;

namespace {

// A comparable copy of a MessageCount's three fields, so whole tables can be compared with one
// EXPECT_EQ; PrintTo makes a mismatch readable.
struct Entry {
    uint32_t id;
    uint32_t count;
    uint64_t bytes;
    bool operator==(const Entry&) const = default;
};

void PrintTo(const Entry& e, std::ostream* os) { *os << "{" << e.id << ", " << e.count << ", " << e.bytes << "}"; }

class Counters : public ::testing::Test {
protected:
    void count(uint32_t sender, uint32_t id, uint32_t length) { counters.count(sender, id, length); }
    const DataCounters& totals() const { return counters.totals(); }
    // Copies only the first entry_count() slots; the slots past them exist but are unused.
    std::vector<Entry> entries() const
    {
        std::vector<Entry> out;
        for (uint32_t i = 0; i < counters.entry_count(); ++i) {
            const MessageCount& e = counters.entries()[i];
            out.push_back({e.id, e.count, e.bytes});
        }
        return out;
    }

    MessageCounters counters;
};

TEST_F(Counters, NewCountersAreEmpty)
{
    const DataCounters& c = totals();
    EXPECT_EQ(c.valid_length, 0u);
    EXPECT_EQ(c.error_length, 0u);
    EXPECT_EQ(c.error_count, 0u);
    EXPECT_TRUE(entries().empty());
    // Slot 0 is readable and zeroed even before any entry is used.
    EXPECT_EQ(counters.entries()[0].id, 0u);
    EXPECT_EQ(counters.entries()[0].bytes, 0u);
}

TEST_F(Counters, ErrorRecordsCountOnlyAsErrors)
{
    count(qbp::ERROR_SENDER, qbp::PACKET_ERROR, 7);
    count(qbp::ERROR_SENDER, qbp::CHECKSUM_ERROR, 1);
    count(qbp::ERROR_SENDER, qbp::PACKET_ERROR, 300);

    const DataCounters& c = totals();
    EXPECT_EQ(c.error_count, 3u);
    EXPECT_EQ(c.error_length, 308u);
    EXPECT_EQ(c.valid_length, 0u);
    EXPECT_TRUE(entries().empty());
}

TEST_F(Counters, EntriesKeepTheOrderOfFirstAppearance)
{
    // Identifiers with and without the MESSAGE_FAMILY_QBP tag are separate keys, and an error
    // record sits in the middle to show that it takes no entry.
    const struct {
        uint32_t sender, id, length;
    } messages[] = {
        {7, MESSAGE_FAMILY_QBP | 0x209, 42}, {7, MESSAGE_FAMILY_QBP | 0x102, 19}, {7, MESSAGE_FAMILY_QBP | 0x209, 42},
        {qbp::ERROR_SENDER, qbp::PACKET_ERROR, 5}, {9, 0x102, 19},  // JSON keys carry no tag
        {7, MESSAGE_FAMILY_QBP | 0x102, 19}, {7, MESSAGE_FAMILY_QBP | 0x209, 40},
    };
    for (const auto& m : messages) count(m.sender, m.id, m.length);

    // Tagged 0x209 appears three times: 42+42+40 = 124. Tagged 0x102 appears twice: 19+19 = 38.
    // Untagged 0x102 appears once with 19. valid_length is 124+38+19 = 181, and the error record
    // adds only its 5 to error_length.
    const std::vector<Entry> expected = {
        {MESSAGE_FAMILY_QBP | 0x209, 3, 124}, {MESSAGE_FAMILY_QBP | 0x102, 2, 38}, {0x102, 1, 19}};
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(totals().valid_length, 181u);
    EXPECT_EQ(totals().error_count, 1u);
    EXPECT_EQ(totals().error_length, 5u);
}

TEST_F(Counters, TableHoldsTwoHundredIdentifiers)
{
    for (uint32_t i = 1; i <= MESSAGE_KINDS_MAX; ++i) count(1, i, 10);
    ASSERT_EQ(entries().size(), MESSAGE_KINDS_MAX);

    count(1, MESSAGE_KINDS_MAX + 1, 10);  // a 201st identifier
    count(1, 5, 10);                    // a known one still counts
    const std::vector<Entry> after = entries();
    ASSERT_EQ(after.size(), MESSAGE_KINDS_MAX);
    EXPECT_EQ(after[4], (Entry{5, 2, 20}));
    EXPECT_EQ(after.back(), (Entry{MESSAGE_KINDS_MAX, 1, 10}));
    // The dropped 201st identifier and the repeat of 5 both still add their 10 bytes, so the sum
    // is (MESSAGE_KINDS_MAX + 2) * 10.
    EXPECT_EQ(totals().valid_length, (MESSAGE_KINDS_MAX + 2) * 10u);
    EXPECT_EQ(totals().error_count, 0u);
}

TEST_F(Counters, IdentifierZeroNeverTakesAnEntry)
{
    // A zero identifier still adds to valid_length (8+19+8+42 = 77), but it never becomes an
    // entry.
    count(1, 0, 8);
    count(1, 0x102, 19);
    count(1, 0, 8);
    count(1, 0x209, 42);
    EXPECT_EQ(entries(), (std::vector<Entry>{{0x102, 1, 19}, {0x209, 1, 42}}));
    EXPECT_EQ(totals().valid_length, 77u);
}

TEST_F(Counters, ByteCountsGoBeyondFourGibibytes)
{
    for (int i = 0; i < 3; ++i) {
        // Three lengths of 0xF0000000 sum to 0x2D0000000, past 32 bits, so both totals and the
        // entry's bytes must be 64-bit.
        count(1, MESSAGE_FAMILY_QBP | 0x102, 0xF0000000u);
        count(qbp::ERROR_SENDER, qbp::PACKET_ERROR, 0xF0000000u);
    }
    const uint64_t expected = 3ull * 0xF0000000u;
    EXPECT_EQ(totals().valid_length, expected);
    EXPECT_EQ(totals().error_length, expected);
    EXPECT_EQ(entries(), (std::vector<Entry>{{MESSAGE_FAMILY_QBP | 0x102, 3, expected}}));
}

TEST_F(Counters, SortedTableOrdersUsedEntriesByFullKeyWithTheirNames)
{
    const uint32_t ids[] = {MESSAGE_FAMILY_QBP | 0x209, 0x102, MESSAGE_FAMILY_QBP | 0x102, 0xFFFF, 0x80000001u, 0x20};
    // Each length is the identifier's low byte: 0x209 gives 9 and 0xFFFF gives 0xFF. The extra
    // untagged 0x102 of length 1 makes that entry 2 messages of 2+1 = 3 bytes.
    for (const uint32_t id : ids) count(1, id, id & 0xFF);
    count(1, 0x102, 1);

    // sorted_table fills this caller-owned array, and the loop walks only the used entries it
    // yields.
    std::array<MessageTableEntry, MESSAGE_KINDS_MAX> room;
    std::vector<Entry> sorted;
    std::vector<std::string> names;
    for (const MessageTableEntry& e : counters.sorted_table(room)) {
        sorted.push_back({e.id, e.count, e.bytes});
        names.push_back(e.name);
    }
    const std::vector<Entry> expected = {
        {0x20, 1, 0x20}, {0x102, 2, 3}, {0xFFFF, 1, 0xFF}, {MESSAGE_FAMILY_QBP | 0x102, 1, 2},
        {MESSAGE_FAMILY_QBP | 0x209, 1, 9}, {0x80000001u, 1, 1}};
    EXPECT_EQ(sorted, expected);
    // The tagged and the untagged 0x102 both read GPS TIME; 0x20 and 0x80000001 match no catalog
    // entry.
    EXPECT_EQ(names, (std::vector<std::string>{"Unknown", "GPS TIME", "HEARTBEAT", "GPS TIME", "POS ECEF", "Unknown"}));
    EXPECT_EQ(entries().front(), (Entry{MESSAGE_FAMILY_QBP | 0x209, 1, 9}));  // the counters' own order stays
}

}  // namespace
