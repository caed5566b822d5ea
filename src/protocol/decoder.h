// QBP message decoder: payload bytes to the decoded records of qbp_records.h.
#pragma once

#include <cstdint>

#include "model/qbp_records.h"

namespace navdigest::qbp {

// frame: type u16, sender u16, length u8, payload (the parser's message part);
// frame_len = payload length + 5. Returns 0 on success, 1 on failure; a frame
// whose length byte does not match leaves no record and sender and
// identifier as they were; see qbp::decode_payload.
uint32_t decode_frame(const uint8_t* frame, uint32_t frame_len, uint32_t* sender, uint32_t* gtm_id, Record& record);

// Decodes one payload of the given type into record. A payload shorter than
// its type's fields reads the missing bytes as zero. Fails with no record
// (std::monostate) for an unknown type; fails with the record of the type
// all zero for list messages longer than their limit.
uint32_t decode_payload(const uint8_t* payload, uint32_t payload_len, uint32_t msg_type, Record& record);

}  // namespace navdigest::qbp
