// The one road of every message, from a binary frame or a JSON line alike:
// decoded into the record the hub owns, handed to the epoch
// assembler, passed through the logging gate of the TOW range, written to
// the message log and counted. Bad data goes to the log and the counters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/assembler.h"
#include "model/options.h"
#include "model/qbp_records.h"
#include "protocol/counters.h"
#include "protocol/json_lines.h"
#include "protocol/msglog.h"

namespace navdigest {

// Where the hub hands the messages that pass the logging gate, and the bad
// data, when the message log is written elsewhere (on another thread): each
// as the hub got it, to be decoded again there. Sender and key are the ones
// the hub logs and counts it under.
class MessageForward {
public:
    virtual ~MessageForward() = default;
    // A frame's message part (msg_len bytes) and the frame's length.
    virtual void frame(uint32_t sender, uint32_t key, const uint8_t* msg, uint32_t msg_len, uint32_t frame_len) = 0;
    // A JSON line's message; the key is its message type.
    virtual void json_message(uint32_t sender, uint32_t key, const JsonMessage& message, uint32_t length) = 0;
    virtual void bad_data(uint32_t code, const uint8_t* bytes, uint32_t length) = 0;
};

class MessageHub {
public:
    MessageHub(const Options& options, EpochAssembler& assembler, MessageCounters& counters);

    // The message log that gets a line per message; none until set.
    void log_to(MessageLog* log) { log_ = log; }
    MessageLog* log() const { return log_; }
    // Instead of a log: where the messages go to be logged elsewhere.
    void forward_to(MessageForward* forward)
    {
        forward_ = forward;
        log_ = nullptr;
    }

    // A frame with a good CRC: its message part (type, sender, length,
    // payload; msg_len bytes) and the whole frame's length.
    void frame(const uint8_t* msg, uint32_t msg_len, uint32_t frame_len);
    // A message of a JSON line; it counts as a frame of its payload plus 8.
    void json_message(const JsonMessage& message);
    // Bytes that form no frame, with the parser result.
    void bad_data(uint32_t code, const uint8_t* bytes, uint32_t length);

private:
    bool log_gate(uint32_t msg_type, const qbp::Record& record);

    // The one decoded record, reused for every message.
    qbp::Record record_;
    const TowRange tow_range_;
    // Only used with a TOW range: whether the last GPS time with a time
    // source lay inside it. Closed until the first one.
    bool gate_open_ = false;
    EpochAssembler& assembler_;
    MessageCounters& counters_;
    MessageLog* log_ = nullptr;
    MessageForward* forward_ = nullptr;
};

}  // namespace navdigest
