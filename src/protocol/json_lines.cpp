// The one translation unit that holds the tokenizer's code: it comes before
// the reader's header, which asks for the declarations only.
#include <jsmn.h>

#include "protocol/json_lines.h"

#include <cstring>

#include "util/base64.h"

namespace navdigest {

namespace {

constexpr long long FIELD_MAX = 0xFFFF;  // sender and type are 16-bit in a frame

}  // namespace

struct JsonLineReader::Fields {
    long long sender;
    bool sender_found;
    long long msg_type;
    uint32_t payload_text_len;
    bool rejected;  // a payload text too long for its buffer
};

bool JsonLineReader::token_is(const jsmntok_t& tok, const char* word) const
{
    const size_t len = std::strlen(word);
    return tok.type == JSMN_STRING && static_cast<size_t>(tok.end - tok.start) == len &&
           std::memcmp(line_ + tok.start, word, len) == 0;
}

// The decimal number at the start of the token, read like strtol in base 10
// but never beyond the token's end; saturates far outside the 16-bit range.
long long JsonLineReader::token_number(const jsmntok_t& tok) const
{
    const char* p = line_ + tok.start;
    const char* const end = line_ + tok.end;
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    long long value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        if (value <= FIELD_MAX) value = value * 10 + (*p - '0');
    }
    return negative ? -value : value;
}

// Picks "sender", "msg_type" and "payload" out of the tokens, whatever their
// place in the object structure; a key without a value token is skipped.
JsonLineReader::Fields JsonLineReader::search_fields(int count)
{
    Fields f{};
    int i = 1;
    while (i < count && !(f.sender_found && f.msg_type != 0 && f.payload_text_len != 0)) {
        const jsmntok_t& tok = tokens_[i];
        const bool is_type = token_is(tok, "msg_type");
        const bool is_payload = token_is(tok, "payload");
        const bool is_sender = token_is(tok, "sender");
        if (!(is_type || is_payload || is_sender) || i + 1 >= count) {
            ++i;
            continue;
        }
        const jsmntok_t& value = tokens_[i + 1];
        if (is_type) f.msg_type = token_number(value);
        if (is_sender) {
            f.sender = token_number(value);
            f.sender_found = true;
        }
        if (is_payload) {
            const uint32_t len = static_cast<uint32_t>(value.end - value.start);
            if (len > PAYLOAD_TEXT_LEN) {
                f.rejected = true;
                return f;
            }
            std::memcpy(payload_text_, line_ + value.start, len);
            f.payload_text_len = len;
        }
        i += 2;
    }
    return f;
}

JsonLineReader::Result JsonLineReader::parse(JsonMessage& out)
{
    line_[std::strcspn(line_, "\r\n")] = '\0';
    jsmn_parser parser;
    jsmn_init(&parser);
    const int count = jsmn_parse(&parser, line_, std::strlen(line_), tokens_, MAX_TOKENS);
    if (count < 0) return Result::ParseError;
    std::memset(payload_text_, 0, sizeof payload_text_);
    if (count < 2) return Result::Skipped;

    const Fields f = search_fields(count);
    if (f.rejected || f.msg_type == 0 || f.payload_text_len == 0) return Result::Skipped;
    if (f.msg_type < 0 || f.msg_type > FIELD_MAX || f.sender < 0 || f.sender > FIELD_MAX) return Result::OutOfRange;

    uint32_t payload_len = PAYLOAD_LEN;
    if (GT_UTIL_Base64_Decode(payload_text_, f.payload_text_len, payload_, &payload_len) != 0) return Result::Skipped;
    out = {static_cast<uint32_t>(f.sender), static_cast<uint32_t>(f.msg_type), payload_, payload_len};
    return Result::Message;
}

}  // namespace navdigest
