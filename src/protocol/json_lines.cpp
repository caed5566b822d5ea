// The one translation unit that holds the tokenizer's code: it comes before
// the reader's header, which asks for the declarations only.
#include <jsmn.h>

#include "protocol/json_lines.h"

#include <cstring>

#include "util/base64.h"

namespace navdigest {

namespace {

constexpr long long FIELD_MAX = 0xFFFF;  // sender and type are 16-bit in a frame

bool primitive_char(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '-' ||
           c == '.';
}

jsmntok_t token(jsmntype_t type, size_t start, size_t end, int size)
{
    jsmntok_t t{};
    t.type = type;
    t.start = static_cast<int>(start);
    t.end = static_cast<int>(end);
    t.size = size;
    return t;
}

// The end of the string whose opening quote is at pos: its closing quote,
// or 0 when it has an escape or no end.
size_t string_end(const char* line, size_t len, size_t pos)
{
    for (size_t i = pos + 1; i < len; ++i) {
        if (line[i] == '"') return i;
        if (line[i] == '\\') return 0;
    }
    return 0;
}

}  // namespace

// jsmn gives such a line: the object (its size the number of keys, its end
// past the closing brace), then per member the key (a string of size 1,
// without its quotes) and the value (a string of size 0 without quotes, or
// a primitive of size 0 up to the comma or brace behind it).
int json_flat_tokens(const char* line, size_t len, jsmntok_t* tokens, unsigned max)
{
    if (len < 2 || line[0] != '{' || max == 0) return -1;
    unsigned count = 1;
    int keys = 0;
    size_t pos = 1;
    if (line[pos] != '}') {
        for (;;) {
            if (count + 2 > max || pos >= len || line[pos] != '"') return -1;
            const size_t key_end = string_end(line, len, pos);
            if (key_end == 0 || key_end + 2 >= len || line[key_end + 1] != ':') return -1;
            tokens[count++] = token(JSMN_STRING, pos + 1, key_end, 1);
            ++keys;
            pos = key_end + 2;
            if (line[pos] == '"') {
                const size_t value_end = string_end(line, len, pos);
                if (value_end == 0) return -1;
                tokens[count++] = token(JSMN_STRING, pos + 1, value_end, 0);
                pos = value_end + 1;
            } else {
                const size_t start = pos;
                while (pos < len && primitive_char(line[pos])) ++pos;
                if (pos == start) return -1;
                tokens[count++] = token(JSMN_PRIMITIVE, start, pos, 0);
            }
            if (pos >= len) return -1;
            if (line[pos] == '}') break;
            if (line[pos] != ',') return -1;
            ++pos;
        }
    }
    if (pos + 1 != len) return -1;
    tokens[0] = token(JSMN_OBJECT, 0, len, keys);
    return static_cast<int>(count);
}

struct JsonLineReader::Fields {
    long long sender;
    bool sender_found;
    long long msg_type;
    const char* payload_text;  // in the line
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
            f.payload_text = line_ + value.start;
            f.payload_text_len = len;
        }
        i += 2;
    }
    return f;
}

JsonLineReader::Result JsonLineReader::parse(JsonMessage& out)
{
    const size_t len = std::strcspn(line_, "\r\n");
    line_[len] = '\0';
    int count = json_flat_tokens(line_, len, tokens_, MAX_TOKENS);
    if (count < 0) {
        jsmn_parser parser;
        jsmn_init(&parser);
        count = jsmn_parse(&parser, line_, len, tokens_, MAX_TOKENS);
    }
    if (count < 0) return Result::ParseError;
    if (count < 2) return Result::Skipped;

    const Fields f = search_fields(count);
    if (f.rejected || f.msg_type == 0 || f.payload_text_len == 0) return Result::Skipped;
    if (f.msg_type < 0 || f.msg_type > FIELD_MAX || f.sender < 0 || f.sender > FIELD_MAX) return Result::OutOfRange;

    uint32_t payload_len = qbp::MAX_PAYLOAD;
    if (base64::decode(f.payload_text, f.payload_text_len, payload_, &payload_len) != 0) return Result::Skipped;
    out = {static_cast<uint32_t>(f.sender), static_cast<uint32_t>(f.msg_type), payload_, payload_len};
    return Result::Message;
}

}  // namespace navdigest
