// QBP message decoder: payload bytes to the decoded records of qbp_records.h.
#pragma once

#include <cstdint>

namespace navdigest::qbp {

// frame: type u16, sender u16, length u8, payload (the parser's message part);
// frame_len = payload length + 5. record_size: capacity in, size used out.
// Returns 0 on success, 1 on failure; see qbp::decode_payload.
uint32_t decode_frame(const uint8_t* frame, uint32_t frame_len, uint32_t* sender, uint32_t* gtm_id,
                             void* record, uint32_t* record_size);

// Decodes one payload of the given type. A payload shorter than its type's
// fields reads the missing bytes as zero. Fails with record size 0 for an
// unknown type or a payload larger than the capacity; fails with the record
// zeroed (size kept) for list messages longer than their limit.
uint32_t decode_payload(const uint8_t* payload, uint32_t payload_len, uint32_t msg_type,
                                void* record, uint32_t* record_size);

}  // namespace navdigest::qbp
