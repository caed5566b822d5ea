// Frame parser and decoder on arbitrary bytes. The input is read the way the
// conversion run reads a binary log: blocks into a fixed buffer, junk and
// checksum errors skipped, the unparsed tail moved to the front when the
// parser needs more data. The part of the buffer that holds no data is
// poisoned and every frame is decoded from an exact-size copy, so a read past
// what the parser or the decoder was given is caught.
//
// The same input is also read with a buffer only a little larger than the
// largest frame: the frames must come out the same whatever the block size,
// and so must the bad bytes with the leftover tail (a junk run that ends the
// input can be split at a block edge, leaving its last few bytes as tail).
//
// Finally the raw input goes straight to the decoder: the first two bytes
// are the message type, the rest (at most 1024 bytes) the payload.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_check.h"
#include "protocol/decoder.h"
#include "protocol/parser.h"
#include "util/le.h"

using namespace navdigest;

namespace {

constexpr uint32_t read_capacity = 16384;
constexpr uint32_t small_capacity = 300;
constexpr uint32_t max_raw_payload = 1024;
constexpr uint32_t gtm_family = 0x30000000;

qbp::Record record;

struct Totals {
    uint64_t valid = 0;
    uint64_t error = 0;
    uint64_t leftover = 0;
    uint32_t frames = 0;
};

// The input file as the conversion run sees it: reads of at most the asked
// count until it is exhausted.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t read(uint8_t* dst, uint32_t max)
    {
        const size_t left = size_ - pos_;
        const uint32_t n = left < max ? static_cast<uint32_t>(left) : max;
        std::memcpy(dst, data_ + pos_, n);
        pos_ += n;
        return n;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

void decode_frame(const uint8_t* msg, uint32_t msg_len)
{
    const std::unique_ptr<uint8_t[]> copy(new uint8_t[msg_len]);
    std::memcpy(copy.get(), msg, msg_len);

    uint32_t sender = 0;
    uint32_t gtm_id = 0;
    qbp::decode_frame(copy.get(), msg_len, &sender, &gtm_id, record);
    FUZZ_REQUIRE(sender == le_u16(msg, msg_len, 2));
    FUZZ_REQUIRE(gtm_id == le_u16(msg, msg_len, 0) + gtm_family);
}

// Unused buffer space is poisoned so that the parser cannot read past the
// bytes it was given without the sanitizer noticing.
void set_filled(uint8_t* buf, uint32_t filled, uint32_t capacity)
{
    ASAN_UNPOISON_MEMORY_REGION(buf, capacity);
    ASAN_POISON_MEMORY_REGION(buf + filled, capacity - filled);
}

Totals read_log(const uint8_t* data, size_t size, uint8_t* buf, uint32_t capacity)
{
    Totals totals;
    Input input(data, size);
    set_filled(buf, capacity, capacity);
    uint32_t last_read = input.read(buf, capacity);
    uint32_t buffered = last_read;
    uint32_t pos = 0;
    set_filled(buf, buffered, capacity);

    while (last_read > 0) {
        for (;;) {
            const uint32_t avail = buffered - pos;
            uint32_t consumed = 0xDEADBEEF;
            const uint8_t* frame = nullptr;
            uint32_t msg_len = 0xDEADBEEF;
            const uint32_t rc = qbp::parse_frame(buf + pos, avail, &consumed, &frame, &msg_len);
            if (rc == qbp::NEED_MORE_DATA) {
                FUZZ_REQUIRE(avail < qbp::MAX_FRAME);
                FUZZ_REQUIRE(msg_len == 0);
                break;
            }
            FUZZ_REQUIRE(consumed >= 1 && consumed <= avail);
            if (rc == qbp::PACKET_ERROR) {
                FUZZ_REQUIRE(buf[pos] != qbp::PREAMBLE);
                FUZZ_REQUIRE(consumed == avail || buf[pos + consumed] == qbp::PREAMBLE);
                totals.error += consumed;
            } else if (rc == qbp::CHECKSUM_ERROR) {
                FUZZ_REQUIRE(buf[pos] == qbp::PREAMBLE && consumed == 1);
                totals.error += consumed;
            } else {
                FUZZ_REQUIRE(rc == 0);
                FUZZ_REQUIRE(frame == buf + pos + 1);
                FUZZ_REQUIRE(consumed >= qbp::FRAME_OVERHEAD && consumed <= qbp::MAX_FRAME);
                FUZZ_REQUIRE(msg_len + 3 == consumed);
                decode_frame(frame, msg_len);
                totals.valid += consumed;
                ++totals.frames;
            }
            pos += consumed;
        }
        const uint32_t tail = buffered - pos;
        set_filled(buf, capacity, capacity);
        std::memmove(buf, buf + pos, tail);
        pos = 0;
        last_read = input.read(buf + tail, capacity - tail);
        buffered = tail + last_read;
        set_filled(buf, buffered, capacity);
    }
    totals.leftover = buffered - pos;
    set_filled(buf, capacity, capacity);
    return totals;
}

void decode_raw(const uint8_t* data, size_t size)
{
    if (size < 2) return;
    const uint32_t type = static_cast<uint32_t>(data[0] | (data[1] << 8));
    const size_t rest = size - 2;
    const uint32_t payload_len = rest < max_raw_payload ? static_cast<uint32_t>(rest) : max_raw_payload;
    // Exact-size copy (one byte more for an empty payload, poisoned) so that
    // any read past the payload is caught.
    const std::unique_ptr<uint8_t[]> payload(new uint8_t[payload_len + 1]);
    std::memcpy(payload.get(), data + 2, payload_len);
    ASAN_POISON_MEMORY_REGION(payload.get() + payload_len, 1);

    qbp::decode_payload(payload.get(), payload_len, type, record);
    ASAN_UNPOISON_MEMORY_REGION(payload.get() + payload_len, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::unique_ptr<uint8_t[]> big(new uint8_t[read_capacity]);
    static const std::unique_ptr<uint8_t[]> small(new uint8_t[small_capacity]);

    const Totals a = read_log(data, size, big.get(), read_capacity);
    FUZZ_REQUIRE(a.valid + a.error + a.leftover == size);
    FUZZ_REQUIRE(a.leftover < qbp::MAX_FRAME);
    const Totals b = read_log(data, size, small.get(), small_capacity);
    FUZZ_REQUIRE(a.valid == b.valid && a.frames == b.frames);
    FUZZ_REQUIRE(a.error + a.leftover == b.error + b.leftover);
    FUZZ_REQUIRE(b.leftover < qbp::MAX_FRAME);

    decode_raw(data, size);
    return 0;
}
