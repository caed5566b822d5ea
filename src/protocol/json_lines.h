// A JSON log: one object per line with "sender", "msg_type" and "payload"
// (Base64). The reader owns the line, its tokens and the payload buffers; the
// caller reads each line into line() and asks parse() what it holds.
#pragma once

#include <cstddef>
#include <cstdint>

// Declarations only: the tokenizer's code lives in json_lines.cpp.
#define JSMN_HEADER
#include <jsmn.h>

#include "model/qbp_records.h"

namespace navdigest {

// The lines a receiver's log is made of are flat objects without a blank
// or an escape: {"key":value,...} with string values or primitives of
// letters, digits and + - . only. Such a line (len characters, no NUL) is
// tokenised here in one pass into exactly the tokens that jsmn_parse gives
// it, in its default non-strict mode: the count, or -1 for any other line
// (and for more tokens than max), which is for jsmn_parse to tokenise.
int json_flat_tokens(const char* line, size_t len, jsmntok_t* tokens, unsigned max);

struct JsonMessage {
    uint32_t sender;  // 0 when the line names none
    uint32_t msg_type;
    const uint8_t* payload;
    uint32_t payload_len;
};

class JsonLineReader {
public:
    static constexpr int LINE_LEN = 4096;  // a longer line arrives in pieces

    enum class Result {
        Message,     // a message to take the same road as a binary frame
        Skipped,     // nothing to do: no message type, no payload, bad Base64, ...
        ParseError,  // not a JSON object (or more than 1024 tokens)
        OutOfRange,  // a sender or message type that no frame could carry (beyond 16 bits)
    };

    char* line() { return line_; }
    // Parses the text in line() (cut at its first CR or LF). For a message,
    // out points into the reader's own payload buffer until the next call.
    Result parse(JsonMessage& out);

private:
    static constexpr unsigned MAX_TOKENS = 1024;
    static constexpr uint32_t PAYLOAD_TEXT_LEN = 1024;

    struct Fields;
    bool token_is(const jsmntok_t& tok, const char* word) const;
    long long token_number(const jsmntok_t& tok) const;
    Fields search_fields(int count);

    char line_[LINE_LEN];
    jsmntok_t tokens_[MAX_TOKENS];
    uint8_t payload_[qbp::MAX_PAYLOAD];
};

}  // namespace navdigest
