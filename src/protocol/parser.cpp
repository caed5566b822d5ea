#include "protocol/parser.h"

#include <cstring>

#include "util/crc.h"
#include "util/le.h"

namespace navdigest {

namespace {

// Offsets inside a frame; the message part handed on starts at offset 1.
constexpr uint32_t LENGTH_OFFSET = 5;
constexpr uint32_t PAYLOAD_OFFSET = 6;

}  // namespace

uint32_t qbp::parse_frame(const uint8_t* data, uint32_t len, uint32_t* consumed, const uint8_t** frame,
                             uint32_t* msg_len)
{
    *msg_len = 0;
    if (len > 0 && data[0] == qbp::PREAMBLE) *frame = data + 1;
    if (len < qbp::FRAME_OVERHEAD) return qbp::NEED_MORE_DATA;

    if (data[0] != qbp::PREAMBLE) {
        // Junk: everything up to the next preamble is reported at once, so
        // each junk byte is looked at only here.
        const void* next = std::memchr(data + 1, qbp::PREAMBLE, len - 1);
        *consumed = next ? static_cast<uint32_t>(static_cast<const uint8_t*>(next) - data) : len;
        return qbp::PACKET_ERROR;
    }

    const uint32_t payload_len = data[LENGTH_OFFSET];
    const uint32_t frame_len = payload_len + qbp::FRAME_OVERHEAD;
    if (frame_len > len) return qbp::NEED_MORE_DATA;

    const uint16_t stored_crc = le_u16(data, len, PAYLOAD_OFFSET + payload_len);
    const uint16_t crc = crc16(data + 1, static_cast<int32_t>(payload_len + qbp::MESSAGE_HEADER_LEN), 0);
    if (crc != stored_crc) {
        // Drop only the preamble: a 0x55 inside the damaged frame may start
        // the real next frame.
        *consumed = 1;
        return qbp::CHECKSUM_ERROR;
    }

    *consumed = frame_len;
    *msg_len = payload_len + qbp::MESSAGE_HEADER_LEN;
    return 0;
}

}  // namespace navdigest
