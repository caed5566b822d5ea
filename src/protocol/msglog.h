// The message text log ("-msg.csv"): one line per framed message and one per
// run of bad bytes, in input order. A report like the others, but fed per
// message by the message hub rather than per epoch.
#pragma once

#include <cstdint>

#include "model/file_report.h"
#include "protocol/msglog_render.h"

namespace navdigest {

// A bad-data line shows the first bytes of its run, at most this many.
constexpr uint32_t MSGLOG_BAD_BYTES_SHOWN = (MSGLOG_DATA_MAX + 1) / 3 - 5;

class MessageLog : public FileReport {
public:
    MessageLog();

    uint32_t streams() const override { return 0; }
    void epoch(const Epoch&) override {}

    // A message: its sender, its counter key (the identifier), the decoded
    // record (none when the message gave none) and the frame length.
    void message(uint32_t sender, uint32_t key, const qbp::Record& record, uint32_t length);
    // A run of bad bytes with the parser result that rejected them.
    void bad_data(uint32_t code, const uint8_t* bytes, uint32_t length);

private:
    void write_head() override;

    // The first four columns, "%u,%u,0x%04X,%s,": sender, identifier in
    // decimal and hexadecimal, and name, kept formatted per sender and type.
    struct MessageHead {
        bool valid;
        uint32_t sender;
        uint32_t id;
        uint32_t len;
        char text[112];
    };
    // 64 sets of two: a few dozen pairs in a log, and a pair whose set
    // another busy pair shares keeps its place.
    static constexpr uint32_t HEAD_SET_BITS = 6;
    static constexpr uint32_t HEAD_WAYS = 2;

    const MessageHead& message_head(uint32_t sender, uint32_t id);
    void write_line(char* line, uint32_t prefix_len);
    char* line_start();

    char tow_[MSGLOG_TOW_MAX + 1];
    char data_[MSGLOG_DATA_MAX + 1];
    MessageText text_;
    MessageHead heads_[HEAD_WAYS << HEAD_SET_BITS]{};
};

}  // namespace navdigest
