/*
 * Keeps one thread filling chunks and another reading them, and they meet only under mutex_.
 * produced_ and consumed_ only grow; their difference, from 0 to chunk_count_, is how many chunks
 * are full, and the chunk at index produced_ % chunk_count_ is the one being filled. fill_ and
 * used_ belong to the producer alone.
 */
#include "frontend/chunk_ring.h"

namespace navdigest {

ChunkRing::ChunkRing(size_t chunk_size, size_t chunk_count)
    : chunk_size_(chunk_size),
      chunk_count_(chunk_count),
      memory_(new uint8_t[chunk_size * chunk_count]),
      sizes_(chunk_count, 0)
{
}

// With the lock held: the chunk being filled becomes the consumer's.
void ChunkRing::hand_over(std::unique_lock<std::mutex>&)
{
    // The fill size is stored per slot so that next() can give the exact span. Clearing fill_
    // sends the following reserve() through reserve_next.
    sizes_[produced_ % chunk_count_] = used_;
    ++produced_;
    fill_ = nullptr;
    used_ = 0;
    changed_.notify_all();
}

uint8_t* ChunkRing::reserve_next(size_t n)
{
    // A record larger than a whole chunk gets null even while the ring is not cancelled.
    if (n > chunk_size_) return nullptr;
    std::unique_lock<std::mutex> lock(mutex_);
    if (fill_ != nullptr) hand_over(lock);
    // The chunk at produced_ is free once fewer than all are full.
    changed_.wait(lock, [this] { return cancelled_ || produced_ - consumed_ < chunk_count_; });
    if (cancelled_) return nullptr;
    fill_ = memory_.get() + (produced_ % chunk_count_) * chunk_size_;
    return fill_;
}

void ChunkRing::flush()
{
    // fill_ and used_ are read before the lock because only the producer's thread changes them.
    if (fill_ == nullptr || used_ == 0) return;
    std::unique_lock<std::mutex> lock(mutex_);
    if (cancelled_) return;
    hand_over(lock);
}

void ChunkRing::finish()
{
    flush();
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    changed_.notify_all();
}

std::span<const uint8_t> ChunkRing::next()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return cancelled_ || consumed_ < produced_ || finished_; });
    // After finish(), the chunks that are still full come out before the empty span that marks the
    // end.
    if (cancelled_ || consumed_ == produced_) return {};
    const size_t index = consumed_ % chunk_count_;
    // consumed_ does not move until release(), so the producer cannot refill this memory while the
    // consumer reads it.
    return {memory_.get() + index * chunk_size_, sizes_[index]};
}

void ChunkRing::release()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (consumed_ < produced_) ++consumed_;
    changed_.notify_all();
}

void ChunkRing::cancel()
{
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    changed_.notify_all();
}

bool ChunkRing::cancelled() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return cancelled_;
}

}  // namespace navdigest
