/*
 * Splits a byte stream into QBP frames and bad-data spans. The caller writes new input into
 * space(), which first moves unread bytes to the buffer's front, then calls next until it returns
 * false. Each item points into the buffer, so its bytes move at the next space() call. At end of
 * input, next_at_end skips to the next frame with a good CRC and reports the bytes before it as
 * bad data, or hands out the rest as a tail.
 */
#include "protocol/frame_scanner.h"

#include <cstring>

namespace navdigest {

namespace {

// Offset of the first whole frame with a good CRC after the first byte of
// data[0..len), or 0 when there is none.
uint32_t next_good_frame(const uint8_t* data, uint32_t len)
{
    // The search starts at 1 so the current position, where parsing already failed, is never
    // returned; that is why 0 can mean none.
    for (uint32_t k = 1; k + qbp::FRAME_OVERHEAD <= len; ++k) {
        const void* hit = std::memchr(data + k, qbp::PREAMBLE, len - k);
        if (hit == nullptr) return 0;
        k = static_cast<uint32_t>(static_cast<const uint8_t*>(hit) - data);
        uint32_t consumed = 0;
        const uint8_t* msg = nullptr;
        uint32_t msg_len = 0;
        if (qbp::parse_frame(data + k, len - k, &consumed, &msg, &msg_len) == 0) return k;
    }
    return 0;
}

ScanItem bad_bytes(ScanItem::Kind kind, uint32_t code, const uint8_t* bytes, uint32_t length)
{
    return {kind, code, bytes, length, nullptr, 0};
}

}  // namespace

std::span<uint8_t> FrameScanner::space()
{
    if (pos_ != 0) {
        std::memmove(buffer_, buffer_ + pos_, buffered_ - pos_);
        buffered_ -= pos_;
        pos_ = 0;
    }
    return {buffer_ + buffered_, BUFFER_SIZE - buffered_};
}

bool FrameScanner::next(ScanItem& item)
{
    const uint32_t avail = buffered_ - pos_;
    // An empty range needs more data whatever the parser would say.
    if (avail == 0) return false;
    const uint8_t* const start = buffer_ + pos_;
    uint32_t consumed = 0;
    const uint8_t* msg = nullptr;
    uint32_t msg_len = 0;
    const uint32_t result = qbp::parse_frame(start, avail, &consumed, &msg, &msg_len);
    if (result == qbp::NEED_MORE_DATA) return false;
    // Never step outside the buffered bytes, and always make progress.
    if (consumed == 0) consumed = 1;
    if (consumed > avail) consumed = avail;
    if (result == 0)
        item = {ScanItem::Kind::Frame, 0, start, consumed, msg, msg_len};
    else
        item = bad_bytes(ScanItem::Kind::BadData, result, start, consumed);
    pos_ += consumed;
    return true;
}

bool FrameScanner::next_at_end(ScanItem& item)
{
    if (next(item)) return true;
    if (pos_ == buffered_) return false;
    const uint8_t* const start = buffer_ + pos_;
    // next returned false with bytes left, so they start an incomplete frame; a later good frame
    // shows those bytes are bad data.
    const uint32_t skip = next_good_frame(start, buffered_ - pos_);
    if (skip != 0) {
        item = bad_bytes(ScanItem::Kind::BadData, qbp::PACKET_ERROR, start, skip);
        pos_ += skip;
        return true;
    }
    return take_tail(item);
}

bool FrameScanner::take_tail(ScanItem& item)
{
    if (pos_ == buffered_) return false;
    item = bad_bytes(ScanItem::Kind::Tail, qbp::PACKET_ERROR, buffer_ + pos_, buffered_ - pos_);
    pos_ = buffered_;
    return true;
}

}  // namespace navdigest
