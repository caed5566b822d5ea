// Message log rendering of decoded records and bad-data runs, into a log
// opened on /dev/null.
//
// Input layout:
//   0-1  message type (u16)
//   2    control: bit 0 selects the JSON key form (the bare 32-bit message
//        type, upper half from bytes 3-4) instead of the binary one (type +
//        0x30000000); bit 1 adds a bad-data line with the whole input, whose
//        code bits 2-3 choose: packet error, checksum error, bytes 3-6 as a
//        code, or 0; bits 4-7 pick the sender
//   3-4  upper half of the message type in the JSON form
//   5-   payload, at most 1024 bytes (the bad-data line takes the whole input)
//
// The decoded record goes to the log as the decoder left it: a renderer that
// took another record type than the decoder made for the message type would
// throw std::bad_variant_access, which the fuzzer reports.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_check.h"
#include "protocol/decoder.h"
#include "protocol/msglog.h"
#include "protocol/parser.h"
#include "util/le.h"

using namespace navdigest;

namespace {

constexpr uint32_t max_payload = 1024;
constexpr uint32_t header_len = 5;
constexpr uint32_t gtm_family = 0x30000000;

qbp::Record record;
// Opened once on /dev/null: the fuzzer looks for faults, not at the text.
MessageLog* msglog = nullptr;

uint32_t bad_data_code(const uint8_t* data, uint32_t size, uint8_t control)
{
    switch ((control >> 2) & 3) {
    case 0: return qbp::PACKET_ERROR;
    case 1: return qbp::CHECKSUM_ERROR;
    case 2: return le_u32(data, size, 3);
    default: return 0;
    }
}

void render_message(const uint8_t* data, uint32_t size, uint8_t control)
{
    const uint32_t type16 = le_u16(data, size, 0);
    const bool json_form = control & 1;
    const uint32_t msg_type = json_form ? type16 | (static_cast<uint32_t>(le_u16(data, size, 3)) << 16) : type16;
    const uint32_t key = json_form ? msg_type : msg_type + gtm_family;
    const uint32_t sender = (control >> 4) * 0x1111u;

    const uint32_t rest = size > header_len ? size - header_len : 0;
    const uint32_t payload_len = rest < max_payload ? rest : max_payload;
    const std::unique_ptr<uint8_t[]> payload(new uint8_t[payload_len + 1]);
    if (payload_len > 0) std::memcpy(payload.get(), data + header_len, payload_len);

    qbp::decode_payload(payload.get(), payload_len, msg_type, record);
    msglog->message(sender, key, record, payload_len + 8);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    msglog = new MessageLog;
    FUZZ_REQUIRE(msglog->open("/dev/null"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A bad-data run can be a whole read block of the conversion run.
    if (size > 16384) return 0;
    const uint32_t n = static_cast<uint32_t>(size);
    const uint8_t control = le_u8(data, n, 2);

    render_message(data, n, control);
    if ((control & 2) && n > 0) msglog->bad_data(bad_data_code(data, n, control), data, n);
    return 0;
}
