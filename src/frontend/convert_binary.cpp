#include <cstdio>
#include <cstring>

#include "frontend/convert_run.h"
#include "model/assembler.h"
#include "protocol/counters.h"
#include "protocol/decoder.h"
#include "protocol/msglog.h"
#include "protocol/parser.h"
#include "protocol/qbp_records.h"
#include "util/le.h"

namespace {

constexpr uint32_t READ_BUFFER_SIZE = 16384;

// Holds the unparsed tail of the previous read followed by the new bytes.
uint8_t read_buffer[READ_BUFFER_SIZE];

void BadData(std::FILE* errors, uint32_t parser_result, const uint8_t* bytes, uint32_t count)
{
    if (errors != nullptr) std::fwrite(bytes, 1, count, errors);
    GT_PROTO_QBP_CSV_Line(QBP_ERROR_SENDER, parser_result, bytes, count);
    GT_PROTO_QBP_UTIL_DataCnt(QBP_ERROR_SENDER, parser_result, count);
}

// msg: the frame's message part (type, sender, length, payload), msg_len
// bytes long; frame_len: the whole frame with preamble and CRC.
void Frame(GT_ConvertRun& run, const uint8_t* msg, uint32_t msg_len, uint32_t frame_len)
{
    // Taken from the frame itself, so a decoder that gives up early still
    // leaves the message its own sender and identifier.
    uint32_t sender = le_u16(msg, msg_len, 2);
    uint32_t gtm_id = le_u16(msg, msg_len, 0) + GTM_QBP_FAMILY;
    uint32_t record_size = QBP_RECORD_BUFFER_SIZE;
    if (GT_PROTO_QBP_Decode(msg, msg_len, &sender, &gtm_id, run.record, &record_size) == 0)
        GT_GTM_New_Message(gtm_id, run.record, record_size);
    const void* record = record_size != 0 ? run.record : nullptr;
    if (!GT_Convert_LogGate(run, gtm_id & GTM_TYPE_MASK, record, record_size)) return;
    GT_PROTO_QBP_CSV_Line(sender, gtm_id, record, frame_len);
    GT_PROTO_QBP_UTIL_DataCnt(sender, gtm_id, frame_len);
}

// Parses the buffered bytes from pos on until the parser needs more data.
void ParseBuffered(GT_ConvertRun& run, std::FILE* errors, uint32_t& pos, uint32_t buffered)
{
    for (;;) {
        const uint32_t avail = buffered - pos;
        // An empty range needs more data whatever the parser would say.
        if (avail == 0) return;
        uint32_t consumed = 0;
        const uint8_t* msg = nullptr;
        uint32_t msg_len = 0;
        const uint32_t result = GT_PROTO_QBP_Parser(read_buffer + pos, avail, &consumed, &msg, &msg_len);
        if (result == QBP_PARSER_NEED_MORE_DATA) return;
        // Never step outside the buffered bytes, and always make progress.
        if (consumed == 0) consumed = 1;
        if (consumed > avail) consumed = avail;
        if (result == 0)
            Frame(run, msg, msg_len, consumed);
        else
            BadData(errors, result, read_buffer + pos, consumed);
        pos += consumed;
    }
}

// Offset of the first whole frame with a good CRC after the first byte of
// data[0..len), or 0 when there is none.
uint32_t NextFrame(const uint8_t* data, uint32_t len)
{
    for (uint32_t k = 1; k + QBP_FRAME_OVERHEAD <= len; ++k) {
        const void* hit = std::memchr(data + k, QBP_PREAMBLE, len - k);
        if (hit == nullptr) return 0;
        k = static_cast<uint32_t>(static_cast<const uint8_t*>(hit) - data);
        uint32_t consumed = 0;
        const uint8_t* msg = nullptr;
        uint32_t msg_len = 0;
        if (GT_PROTO_QBP_Parser(data + k, len - k, &consumed, &msg, &msg_len) == 0) return k;
    }
    return 0;
}

}  // namespace

void GT_Convert_ReadBinary(GT_ConvertRun& run, const char* errors_path)
{
    std::FILE* errors = std::fopen(errors_path, "wb");
    uint32_t buffered = 0;  // bytes in the buffer
    uint32_t pos = 0;       // start of the unparsed bytes
    size_t got = std::fread(read_buffer, 1, READ_BUFFER_SIZE, run.input);
    while (got > 0) {
        buffered += static_cast<uint32_t>(got);
        if (GT_Convert_ProgressStop(run, got)) {
            run.stopped = true;
            break;
        }
        ParseBuffered(run, errors, pos, buffered);
        const uint32_t avail = buffered - pos;
        std::memmove(read_buffer, read_buffer + pos, avail);
        buffered = avail;
        pos = 0;
        got = std::fread(read_buffer + buffered, 1, READ_BUFFER_SIZE - buffered, run.input);
    }
    // At the end of the input, a stray preamble whose length byte claims more
    // than is left would swallow the whole frames behind it into the tail.
    // It cannot start a frame: drop the bytes up to the next good frame as
    // junk and go on parsing.
    while (!run.stopped && buffered > pos) {
        const uint32_t skip = NextFrame(read_buffer + pos, buffered - pos);
        if (skip == 0) break;
        BadData(errors, QBP_PARSER_PACKET_ERROR, read_buffer + pos, skip);
        pos += skip;
        ParseBuffered(run, errors, pos, buffered);
    }
    // The tail too short for a frame is bad data, but not kept in the errors file.
    if (buffered > pos) {
        GT_PROTO_QBP_CSV_Line(QBP_ERROR_SENDER, QBP_PARSER_PACKET_ERROR, read_buffer + pos, buffered - pos);
        GT_PROTO_QBP_UTIL_DataCnt(QBP_ERROR_SENDER, QBP_PARSER_PACKET_ERROR, buffered - pos);
    }
    if (errors != nullptr) std::fclose(errors);
}
