// A bounded ring of large chunks from one thread to another: the producer
// fills a chunk with records in place and hands it over whole, the consumer
// takes full chunks in order and gives them back. The threads meet once per
// chunk, not per record, and the memory is fixed when the ring is made.
//
// The producer waits while every chunk is full, the consumer while none is;
// cancel() ends the exchange from either side at once, so that neither
// waits for the other any more.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace navdigest {

class ChunkRing {
public:
    ChunkRing(size_t chunk_size, size_t chunk_count);
    ChunkRing(const ChunkRing&) = delete;
    ChunkRing& operator=(const ChunkRing&) = delete;

    size_t chunk_size() const { return chunk_size_; }

    // Producer. Room for n bytes (at most the chunk size): in the chunk
    // being filled, or, when that has less left, in the next free one after
    // handing it over. Null once the ring is cancelled.
    uint8_t* reserve(size_t n)
    {
        if (fill_ != nullptr && chunk_size_ - used_ >= n) return fill_ + used_;
        return reserve_next(n);
    }
    // n bytes of the room that reserve() gave were written.
    void commit(size_t n) { used_ += n; }
    // Hands over the chunk being filled, if it holds anything.
    void flush();
    // Flushes; the consumer gets the end after the last chunk.
    void finish();

    // Consumer. The next full chunk, waiting for it; empty at the end or
    // once the ring is cancelled.
    std::span<const uint8_t> next();
    // Gives the chunk that next() returned back to the producer.
    void release();

    // Either side: no chunk is handed over or taken from now on, and
    // neither side waits any more.
    void cancel();
    bool cancelled() const;

private:
    static constexpr size_t CACHE_LINE = 64;

    uint8_t* reserve_next(size_t n);
    void hand_over(std::unique_lock<std::mutex>& lock);

    const size_t chunk_size_;
    const size_t chunk_count_;
    std::unique_ptr<uint8_t[]> memory_;
    std::vector<size_t> sizes_;  // bytes of each full chunk

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t produced_ = 0;  // chunks handed over
    uint64_t consumed_ = 0;  // chunks given back
    bool finished_ = false;
    bool cancelled_ = false;

    // The producer's own: the chunk being filled (index produced_ % count).
    // It moves with every record, so it has a cache line to itself, and the
    // ring's size is a whole number of lines: a field of the other thread's
    // on the same line would pass from core to core with every record.
    alignas(CACHE_LINE) uint8_t* fill_ = nullptr;
    size_t used_ = 0;
};

}  // namespace navdigest
