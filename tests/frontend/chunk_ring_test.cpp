// The ring between a conversion's two threads: every record arrives once, in
// order, whatever the sizes; each side waits for the other; a cancel frees a
// side that waits, from either side.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "frontend/chunk_ring.h"

using namespace navdigest;

namespace {

// Records of 4 to 100 bytes: their number, then their length - 4 copies of
// its low byte.
size_t record_size(uint32_t n)
{
    return 4 + n % 97;
}

void put_record(ChunkRing& ring, uint32_t n)
{
    const size_t size = record_size(n);
    uint8_t* p = ring.reserve(size);
    ASSERT_NE(p, nullptr);
    std::memcpy(p, &n, 4);
    std::memset(p + 4, static_cast<int>(n & 0xFF), size - 4);
    ring.commit(size);
}

// Reads records until the end; the numbers must run 0, 1, 2, ...
uint32_t read_records(ChunkRing& ring)
{
    uint32_t expected = 0;
    for (std::span<const uint8_t> chunk = ring.next(); !chunk.empty(); chunk = ring.next()) {
        size_t at = 0;
        while (at < chunk.size()) {
            uint32_t n = 0;
            std::memcpy(&n, chunk.data() + at, 4);
            EXPECT_EQ(n, expected);
            const size_t size = record_size(n);
            for (size_t i = 4; i < size; ++i) EXPECT_EQ(chunk[at + i], n & 0xFF);
            at += size;
            ++expected;
        }
        EXPECT_EQ(at, chunk.size());
        ring.release();
    }
    return expected;
}

TEST(ChunkRing, EveryRecordArrivesOnceInOrder)
{
    // Far more records than the ring holds: both sides wait for the other.
    for (const size_t chunk_size : {100, 256, 4096}) {
        ChunkRing ring(chunk_size, 3);
        constexpr uint32_t count = 20000;
        std::thread producer([&] {
            for (uint32_t n = 0; n < count; ++n) put_record(ring, n);
            ring.finish();
        });
        EXPECT_EQ(read_records(ring), count) << chunk_size;
        producer.join();
    }
}

TEST(ChunkRing, FinishWithNothingGivesTheEnd)
{
    ChunkRing ring(64, 2);
    ring.flush();
    ring.finish();
    EXPECT_TRUE(ring.next().empty());
}

TEST(ChunkRing, ARecordLargerThanAChunkGetsNoRoom)
{
    ChunkRing ring(64, 2);
    EXPECT_EQ(ring.reserve(65), nullptr);
    EXPECT_NE(ring.reserve(64), nullptr);
}

TEST(ChunkRing, CancelFreesAProducerThatWaits)
{
    ChunkRing ring(64, 2);
    bool refused = false;
    std::thread producer([&] {
        // Nobody takes the chunks: the third one waits.
        for (int i = 0; i < 3; ++i) {
            uint8_t* p = ring.reserve(64);
            if (p == nullptr) {
                refused = true;
                return;
            }
            ring.commit(64);
        }
        refused = ring.reserve(64) == nullptr;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ring.cancel();
    producer.join();
    EXPECT_TRUE(refused);
    EXPECT_TRUE(ring.cancelled());
    EXPECT_TRUE(ring.next().empty());
}

TEST(ChunkRing, CancelFreesAConsumerThatWaits)
{
    ChunkRing ring(64, 2);
    std::span<const uint8_t> got{};
    bool returned = false;
    std::thread consumer([&] {
        got = ring.next();
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ring.cancel();
    consumer.join();
    EXPECT_TRUE(returned);
    EXPECT_TRUE(got.empty());
}

TEST(ChunkRing, NothingIsTakenAfterACancel)
{
    ChunkRing ring(64, 4);
    put_record(ring, 0);
    ring.flush();
    put_record(ring, 1);
    ring.cancel();
    ring.flush();
    EXPECT_EQ(ring.reserve(64), nullptr);
    EXPECT_TRUE(ring.next().empty());
}

}  // namespace
