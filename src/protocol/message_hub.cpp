#include "protocol/message_hub.h"

#include "protocol/decoder.h"
#include "protocol/parser.h"
#include "util/le.h"

namespace navdigest {

namespace {

constexpr uint32_t FRAME_OVERHEAD = 8;

}  // namespace

MessageHub::MessageHub(const Options& options, EpochAssembler& assembler, MessageCounters& counters)
    : tow_range_(options.tow_range), assembler_(assembler), counters_(counters)
{
}

// A GPS-time record with a time source recomputes the gate from its time of
// week; every other message finds it as the last one left it.
bool MessageHub::log_gate(uint32_t msg_type, const qbp::Record& record)
{
    if (!tow_range_.enabled) return true;
    const auto* time = std::get_if<qbp::GpsTime>(&record);
    if (msg_type == qbp::msg::GPS_TIME && time != nullptr && (time->flags & 0x07u) != 0)
        gate_open_ = tow_in_range(tow_range_, time->tow_ms);
    return gate_open_;
}

void MessageHub::frame(const uint8_t* msg, uint32_t msg_len, uint32_t frame_len)
{
    // Taken from the frame itself, so a decoder that gives up early still
    // leaves the message its own sender and identifier.
    uint32_t sender = le_u16(msg, msg_len, 2);
    uint32_t gtm_id = le_u16(msg, msg_len, 0) + MESSAGE_FAMILY_QBP;
    if (qbp::decode_frame(msg, msg_len, &sender, &gtm_id, record_) == 0) assembler_.message(gtm_id, record_);
    if (!log_gate(gtm_id & MESSAGE_TYPE_MASK, record_)) return;
    if (log_ != nullptr) log_->message(sender, gtm_id, record_, frame_len);
    if (forward_ != nullptr) forward_->frame(sender, gtm_id, msg, msg_len, frame_len);
    counters_.count(sender, gtm_id, frame_len);
}

void MessageHub::json_message(const JsonMessage& m)
{
    if (qbp::decode_payload(m.payload, m.payload_len, m.msg_type, record_) == 0)
        assembler_.message(m.msg_type | MESSAGE_FAMILY_QBP, record_);
    const uint32_t length = m.payload_len + FRAME_OVERHEAD;
    if (!log_gate(m.msg_type & MESSAGE_TYPE_MASK, record_)) return;
    if (log_ != nullptr) log_->message(m.sender, m.msg_type, record_, length);
    if (forward_ != nullptr) forward_->json_message(m.sender, m.msg_type, m, length);
    counters_.count(m.sender, m.msg_type, length);
}

void MessageHub::bad_data(uint32_t code, const uint8_t* bytes, uint32_t length)
{
    if (log_ != nullptr) log_->bad_data(code, bytes, length);
    if (forward_ != nullptr) forward_->bad_data(code, bytes, length);
    counters_.count(qbp::ERROR_SENDER, code, length);
}

}  // namespace navdigest
