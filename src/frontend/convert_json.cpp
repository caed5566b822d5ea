#include <cstdio>
#include <cstring>

// The one translation unit that holds the tokenizer's code.
#include <jsmn.h>

#include "frontend/convert_run.h"
#include "model/assembler.h"
#include "protocol/counters.h"
#include "protocol/decoder.h"
#include "protocol/msglog.h"
#include "protocol/qbp_records.h"
#include "util/base64.h"

namespace {

constexpr int LINE_LEN = 4096;  // a longer line arrives in pieces
constexpr unsigned int MAX_TOKENS = 1024;
constexpr uint32_t PAYLOAD_TEXT_LEN = 1024;
constexpr uint32_t PAYLOAD_LEN = 1024;
constexpr uint32_t FRAME_OVERHEAD = 8;
constexpr long long FIELD_MAX = 0xFFFF;  // sender and type are 16-bit in a frame

char line[LINE_LEN];
jsmntok_t tokens[MAX_TOKENS];
char payload_text[PAYLOAD_TEXT_LEN];
uint8_t payload[PAYLOAD_LEN];

struct LineFields {
    long long sender;
    bool sender_found;
    long long msg_type;
    uint32_t payload_text_len;
    bool rejected;  // a payload text too long for its buffer
};

bool TokenIs(const jsmntok_t& tok, const char* word)
{
    const size_t len = std::strlen(word);
    return tok.type == JSMN_STRING && static_cast<size_t>(tok.end - tok.start) == len &&
           std::memcmp(line + tok.start, word, len) == 0;
}

// The decimal number at the start of the token, read like strtol in base 10
// but never beyond the token's end; saturates far outside the 16-bit range.
long long TokenNumber(const jsmntok_t& tok)
{
    const char* p = line + tok.start;
    const char* const end = line + tok.end;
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
LineFields SearchFields(int count)
{
    LineFields f{};
    int i = 1;
    while (i < count && !(f.sender_found && f.msg_type != 0 && f.payload_text_len != 0)) {
        const jsmntok_t& tok = tokens[i];
        const bool is_type = TokenIs(tok, "msg_type");
        const bool is_payload = TokenIs(tok, "payload");
        const bool is_sender = TokenIs(tok, "sender");
        if (!(is_type || is_payload || is_sender) || i + 1 >= count) {
            ++i;
            continue;
        }
        const jsmntok_t& value = tokens[i + 1];
        if (is_type) f.msg_type = TokenNumber(value);
        if (is_sender) {
            f.sender = TokenNumber(value);
            f.sender_found = true;
        }
        if (is_payload) {
            const uint32_t len = static_cast<uint32_t>(value.end - value.start);
            if (len > PAYLOAD_TEXT_LEN) {
                f.rejected = true;
                return f;
            }
            std::memcpy(payload_text, line + value.start, len);
            f.payload_text_len = len;
        }
        i += 2;
    }
    return f;
}

void Message(GT_ConvertRun& run, uint32_t sender, uint32_t msg_type, uint32_t payload_len)
{
    uint32_t record_size = QBP_RECORD_BUFFER_SIZE;
    if (GT_PROTO_QBP_DecodeMsg(payload, payload_len, msg_type, run.record, &record_size) == 0)
        GT_GTM_New_Message(msg_type | GTM_QBP_FAMILY, run.record, record_size);
    const void* record = record_size != 0 ? run.record : nullptr;
    if (!GT_Convert_LogGate(run, msg_type, record, record_size)) return;
    GT_PROTO_QBP_CSV_Line(sender, msg_type, record, payload_len + FRAME_OVERHEAD);
    GT_PROTO_QBP_UTIL_DataCnt(sender, msg_type, payload_len + FRAME_OVERHEAD);
}

void Line(GT_ConvertRun& run, uint32_t line_number)
{
    line[std::strcspn(line, "\r\n")] = '\0';
    jsmn_parser parser;
    jsmn_init(&parser);
    const int count = jsmn_parse(&parser, line, std::strlen(line), tokens, MAX_TOKENS);
    if (count < 0) {
        std::printf("ERROR: failed to parse JSON in line %u\n", line_number);
        return;
    }
    std::memset(payload_text, 0, sizeof payload_text);
    if (count < 2) return;

    const LineFields f = SearchFields(count);
    if (f.rejected || f.msg_type == 0 || f.payload_text_len == 0) return;
    if (f.msg_type < 0 || f.msg_type > FIELD_MAX || f.sender < 0 || f.sender > FIELD_MAX) {
        // No frame can carry it; say so, since the message is missing from every report.
        std::printf("ERROR: sender or msg_type out of range in line %u\n", line_number);
        return;
    }

    uint32_t payload_len = PAYLOAD_LEN;
    if (GT_UTIL_Base64_Decode(payload_text, f.payload_text_len, payload, &payload_len) != 0) return;
    Message(run, static_cast<uint32_t>(f.sender), static_cast<uint32_t>(f.msg_type), payload_len);
}

}  // namespace

void GT_Convert_ReadJson(GT_ConvertRun& run)
{
    uint32_t line_number = 0;
    while (std::fgets(line, LINE_LEN, run.input) != nullptr) {
        ++line_number;
        if (GT_Convert_ProgressStop(run, std::strlen(line))) {
            run.stopped = true;
            return;
        }
        Line(run, line_number);
    }
}
