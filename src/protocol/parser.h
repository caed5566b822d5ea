// QBP framing: 0x55, type u16, sender u16, length L u8, L payload bytes,
// CRC-16 u16 over type..payload. A frame is L + 8 bytes, at most 263.
#pragma once

#include <cstdint>

namespace navdigest::qbp {

constexpr uint8_t PREAMBLE = 0x55;
constexpr uint32_t FRAME_OVERHEAD = 8;
// A message: type (2 bytes), sender (2), payload length (1), then the payload.
constexpr uint32_t MESSAGE_HEADER_LEN = 5;
constexpr uint32_t MAX_FRAME = 255 + FRAME_OVERHEAD;

constexpr uint32_t NEED_MORE_DATA = 0x1002;
constexpr uint32_t PACKET_ERROR = 0x1004;
constexpr uint32_t CHECKSUM_ERROR = 0x1005;

// Sender value that marks a bad-data record for the message log and counters.
constexpr uint32_t ERROR_SENDER = 0x80000000u;

// Looks for a frame at the start of data[0..len). Returns 0 with *consumed =
// L + 8 and *msg_len = L + 5 for a good frame, or one of the results above.
// *frame points at the byte after the preamble whenever one starts the range.
uint32_t parse_frame(const uint8_t* data, uint32_t len, uint32_t* consumed, const uint8_t** frame, uint32_t* msg_len);

}  // namespace navdigest::qbp
